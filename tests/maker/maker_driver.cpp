// maker_driver: runs zrkmaker.exe, walks its pages as a user would (clicks by control
// identifier, the passwords typed as key events), answers its message boxes and prints
// one line per page, per box and for the exit code.
//
//   maker_driver run PROGRAM [--file F] [--size NAME | --parts N | --custom TEXT]
//                [--password P] [--key-file K] [--english-wizard] [--x64] [--output DIR]
//                [--no-verify] [--answer yes|no[,...]] [--cancel-at PAGE] [--back-at PAGE]
//                [--screenshot-dir DIR] [--timeout SECONDS]
//
// PAGE: file, size, protection, folder, summary, making, done. --file is passed on the
// program's command line, as a file dropped on its icon is. --size names a medium of
// the list (fat32, cd, dvd, dvd-dl, bd, email). Without --size, --parts or --custom the
// page is left as it comes (the remembered or default choice). --cancel-at making
// waits for the first progress before pressing cancel.
#include "../gui/driver_support.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace driver;

struct Options {
    std::string program, file, size, parts, custom, recovery, password, keyFile, output, cancelAt, backAt, screenshots;
    std::deque<std::string> answers;
    bool passwordGiven = false, englishWizard = false, x64 = false, noVerify = false;
    bool wentBack = false;
    int timeoutSeconds = 120;
};

struct Page {
    const char* name;
    int first;  // its left button; the middle and right ones follow
};
const Page kPages[] = {{"file", 101},    {"size", 111},   {"protection", 131}, {"folder", 151},
                       {"summary", 161}, {"making", 171}, {"done", 181}};
const char* const kMedia[] = {"fat32", "cd", "dvd", "dvd-dl", "bd", "email"};

// Both password fields by key events: Tab from the chosen radio to each field.
void typePasswords(HWND maker, const std::string& password) {
    if (!bringToFront(maker)) return;
    if (tabTo(maker, 136)) typeInto(maker, 136, "password", password);
    if (tabTo(maker, 137)) typeInto(maker, 137, "again", password);
}

void act(HWND maker, const Page& page, Options& options) {
    const std::string name = page.name;
    if (name == options.backAt && !options.wentBack) {
        options.wentBack = true;
        click(maker, page.first);
        return;
    }
    if (name == options.cancelAt) {
        if (name == "making") {
            // Some of the archive must be on the disk when the stop comes.
            for (int i = 0; i < 500 && windowText(GetDlgItem(maker, 174)).empty(); ++i) Sleep(10);
            say("progress " + oneLine(windowText(GetDlgItem(maker, 174))));
        }
        click(maker, page.first + 2);
        return;
    }
    if (name == "file" && !options.file.empty()) type(maker, 104, options.file);
    if (name == "size") {
        for (size_t i = 0; i < std::size(kMedia); ++i)
            if (options.size == kMedia[i]) {
                click(maker, 114);
                const HWND list = GetDlgItem(maker, 115);
                SendMessageW(list, CB_SETCURSEL, i, 0);
                // What the list tells its window when the user picks an entry.
                SendMessageW(maker, WM_COMMAND, MAKEWPARAM(115, CBN_SELCHANGE), LPARAM(list));
            }
        if (!options.parts.empty()) click(maker, 116), type(maker, 117, options.parts);
        if (!options.custom.empty()) click(maker, 118), type(maker, 119, options.custom);
        if (!options.recovery.empty()) {
            const char* const choices[] = {"none", "1", "2", "3", "10%", "20%"};
            for (size_t i = 0; i < std::size(choices); ++i)
                if (options.recovery == choices[i]) {
                    const HWND list = GetDlgItem(maker, 121);
                    SendMessageW(list, CB_SETCURSEL, i, 0);
                    SendMessageW(maker, WM_COMMAND, MAKEWPARAM(121, CBN_SELCHANGE), LPARAM(list));
                }
        }
        Sleep(200);
        say("preview " + oneLine(windowText(GetDlgItem(maker, 120))));
    }
    if (name == "protection") {
        if (options.passwordGiven) {
            click(maker, 135);
            Sleep(200);
            typePasswords(maker, options.password);
        } else if (!options.keyFile.empty()) {
            click(maker, 138);
            type(maker, 139, options.keyFile);
        } else {
            click(maker, 134);
        }
        click(maker, options.englishWizard ? 142 : 141);
        click(maker, options.x64 ? 144 : 143);
    }
    if (name == "folder" && !options.output.empty()) type(maker, 154, options.output);
    if (name == "summary") {
        say("summary " + oneLine(windowText(GetDlgItem(maker, 164))));
        const bool checked = SendMessageW(GetDlgItem(maker, 165), BM_GETCHECK, 0, 0) == BST_CHECKED;
        if (checked == options.noVerify) click(maker, 165);
    }
    if (name == "making") return;  // it moves on by itself
    if (name == "done") say("done " + oneLine(windowText(GetDlgItem(maker, 184))));
    click(maker, page.first + 1);
}

int run(Options& options) {
    std::wstring commandLine = L"\"" + wide(options.program) + L"\"";
    if (!options.file.empty()) commandLine += L" \"" + wide(options.file) + L"\"";
    options.file.clear();  // given once, on the command line
    PROCESS_INFORMATION process{};
    if (!startProgram(commandLine, process)) return 2;
    const DWORD deadline = GetTickCount() + DWORD(options.timeoutSeconds) * 1000;
    HWND seenMarker = nullptr;
    DWORD seenAt = 0;
    bool sawWindow = false, closedStuck = false;
    int shot = 0;
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
        if (GetTickCount() > deadline) {
            say("timeout");
            TerminateProcess(process.hProcess, 99);
            return 3;
        }
        const Found found = findWindows(process.dwProcessId, L"ZRK Maker");
        if (found.box) {
            answerBox(found.box, options.answers);
            seenAt = GetTickCount();
            continue;
        }
        if (!found.wizard) continue;
        sawWindow = true;
        for (const Page& page : kPages) {
            HWND marker = GetDlgItem(found.wizard, page.first + 1);
            if (!marker) continue;
            const bool making = std::strcmp(page.name, "making") == 0;
            if (marker != seenMarker) {
                seenMarker = marker;
                seenAt = GetTickCount();
                Sleep(300);  // let the page paint before it is captured or left
                say(std::string("page ") + page.name);
                say(std::string("texts ") + page.name + ": " + pageTexts(found.wizard));
                if (!options.screenshots.empty()) {
                    char file[32];
                    std::snprintf(file, sizeof file, "%02d-", ++shot);
                    screenshot(found.wizard, options.screenshots + "\\" + file + page.name + ".bmp");
                }
                act(found.wizard, page, options);
            } else if (!making && !closedStuck && GetTickCount() - seenAt > 4000) {
                say(std::string("stayed ") + page.name);
                closedStuck = true;
                PostMessageW(found.wizard, WM_CLOSE, 0, 0);
            }
            break;
        }
    }
    if (!sawWindow) say("no window");
    const DWORD code = finishProgram(process);
    say("exit " + std::to_string(code));
    return 0;
}

int usage() {
    say("usage: maker_driver run PROGRAM [--file F] [--size NAME | --parts N | --custom TEXT] [--recovery none|N|P%]"
        " [--password P]"
        " [--key-file K] [--english-wizard] [--x64] [--output DIR] [--no-verify] [--answer yes|no[,..]]"
        " [--cancel-at PAGE] [--back-at PAGE] [--screenshot-dir DIR] [--timeout SECONDS]");
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** wideArgv) {
    std::vector<std::string> argv;
    for (int i = 0; i < argc; ++i) argv.push_back(utf8(wideArgv[i]));
    if (argc < 3 || argv[1] != "run") return usage();
    Options options;
    options.program = argv[2];
    for (int i = 3; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--english-wizard")
            options.englishWizard = true;
        else if (flag == "--x64")
            options.x64 = true;
        else if (flag == "--no-verify")
            options.noVerify = true;
        else if (i + 1 >= argc)
            return usage();
        else {
            const std::string value = argv[++i];
            if (flag == "--file")
                options.file = value;
            else if (flag == "--size")
                options.size = value;
            else if (flag == "--parts")
                options.parts = value;
            else if (flag == "--custom")
                options.custom = value;
            else if (flag == "--recovery")
                options.recovery = value;
            else if (flag == "--password")
                options.password = value, options.passwordGiven = true;
            else if (flag == "--key-file")
                options.keyFile = value;
            else if (flag == "--output")
                options.output = value;
            else if (flag == "--answer")
                options.answers = list(value);
            else if (flag == "--cancel-at")
                options.cancelAt = value;
            else if (flag == "--back-at")
                options.backAt = value;
            else if (flag == "--screenshot-dir")
                options.screenshots = value;
            else if (flag == "--timeout")
                options.timeoutSeconds = std::atoi(value.c_str());
            else
                return usage();
        }
    }
    return run(options);
}
