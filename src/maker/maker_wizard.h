// The maker's state kept across its pages, its control and command numbers, and the
// page builders. Like the combining wizard, a page is rebuilt from the state each time.
#pragma once

#include "archive/archive_records.h"
#include "maker/maker_texts.h"
#include "maker/split_plan.h"
#include "platform/windows_api.h"
#include "startup/message_table.h"
#include "window/window.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zrk::maker {

// Each page's three buttons are its first identifier and the next two.
enum MakerControl : int {
    IDC_FILE_BACK = 101,
    IDC_FILE_NEXT,
    IDC_FILE_CANCEL,
    IDC_FILE_EDIT,
    IDC_FILE_BROWSE,
    IDC_FILE_SIZE,
    IDC_SIZE_BACK = 111,
    IDC_SIZE_NEXT,
    IDC_SIZE_CANCEL,
    IDC_SIZE_MEDIUM,
    IDC_SIZE_MEDIUM_LIST,
    IDC_SIZE_PARTS,
    IDC_SIZE_PARTS_EDIT,
    IDC_SIZE_CUSTOM,
    IDC_SIZE_CUSTOM_EDIT,
    IDC_SIZE_PREVIEW,
    IDC_SIZE_RECOVERY_LIST,
    IDC_PROTECT_BACK = 131,
    IDC_PROTECT_NEXT,
    IDC_PROTECT_CANCEL,
    IDC_PROTECT_NONE,
    IDC_PROTECT_PASSWORD,
    IDC_PASSWORD_EDIT,
    IDC_PASSWORD_AGAIN,
    IDC_PROTECT_KEYFILE,
    IDC_KEYFILE_EDIT,
    IDC_KEYFILE_BROWSE,
    IDC_LANGUAGE_JAPANESE,
    IDC_LANGUAGE_ENGLISH,
    IDC_PROGRAM_32,
    IDC_PROGRAM_64,
    IDC_FOLDER_BACK = 151,
    IDC_FOLDER_NEXT,
    IDC_FOLDER_CANCEL,
    IDC_FOLDER_EDIT,
    IDC_FOLDER_BROWSE,
    IDC_SUMMARY_BACK = 161,
    IDC_SUMMARY_NEXT,
    IDC_SUMMARY_CANCEL,
    IDC_SUMMARY_TEXT,
    IDC_VERIFY_AFTER,
    IDC_MAKING_BACK = 171,
    IDC_MAKING_NEXT,
    IDC_MAKING_CANCEL,
    IDC_MAKING_STATUS,
    IDC_DONE_BACK = 181,
    IDC_DONE_NEXT,
    IDC_DONE_CANCEL,
    IDC_DONE_TEXT,
    IDC_OPEN_FOLDER,
};

enum MakerCommand : int {
    CMD_SHOW_FILE = 201,
    CMD_SHOW_SIZE,
    CMD_SHOW_PROTECTION,
    CMD_SHOW_FOLDER,
    CMD_SHOW_SUMMARY,
    CMD_START_MAKING,
    CMD_SHOW_MAKING,
    CMD_SHOW_DONE,
};

enum class Protection : int { None = 0, Password = 1, KeyFile = 2 };

struct MakerWizard {
    MakerWizard() = default;
    MakerWizard(const MakerWizard&) = delete;
    MakerWizard& operator=(const MakerWizard&) = delete;
    ~MakerWizard() { forgetPassword(); }
    void forgetPassword() {
        wipeString(password);
        wipeString(passwordAgain);
    }

    Window* window = nullptr;
    const MessageTable* messages = nullptr;  // the combining wizard's texts: buttons, folder page
    const MakerTexts* texts = nullptr;
    bool japanese = false;
    HFONT font = nullptr;
    int32_t width = 520, height = 300;

    std::string inputPath;
    uint64_t inputSize = 0;
    SizeChoice size;
    Protection protection = Protection::None;
    std::string password, passwordAgain, keyFilePath;
    bool englishWizard = false;
    bool x64 = false;
    std::string outputFolder;
    bool verifyAfter = true;

    // Written by the making thread, read by the window's thread.
    std::atomic<int32_t> jobRunning{0};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> verifying{false};
    std::atomic<bool> stopMeantMaking{false};  // the stop was confirmed as one that removes the files
    std::atomic<uint64_t> done{0}, total{0};
    std::atomic<uint32_t> startedAt{0};  // GetTickCount at the start of the current phase
    // The outcome, read once the job has posted CMD_SHOW_DONE.
    std::vector<std::string> madeFiles;
    std::string checkResult;  // empty: not checked; else the line to show

    std::string text(MakerText index) const { return std::string((*texts)[index]); }
    CommandChoices commandChoices() const;
    SplitPlan plan() const;
    // Why the plan cannot be made, in the user's words; empty when it can.
    std::string planProblem(const SplitPlan& plan) const;
};

MakerWizard& makerWizard();

void FilePage(MakerWizard& wizard);
void SizePage(MakerWizard& wizard);
void ProtectionPage(MakerWizard& wizard);
void FolderPage(MakerWizard& wizard);
void SummaryPage(MakerWizard& wizard);
void MakingPage(MakerWizard& wizard);
void DonePage(MakerWizard& wizard);

// The file page's size line for the file chosen now.
void showFileSize(MakerWizard& wizard);
// The preview line of the size page for the choice its controls hold now.
void updateSizePreview(MakerWizard& wizard);
// Enables the fields of the chosen protection.
void updateProtectionFields(HWND window);
// The progress page's line: bytes, rate and time left.
std::string progressLine(const MakerWizard& wizard, uint64_t done, uint64_t total, uint32_t elapsedMs);

} // namespace zrk::maker
