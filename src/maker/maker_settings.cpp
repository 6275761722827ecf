// The choices as an INI file, through the system's profile calls.
#include "maker/maker_settings.h"

#include "archive/volume_sizes.h"
#include "stream/file_stream.h"
#include "stream/paths.h"
#include "text/utf.h"
#include "text/wide_calls_win32.h"

#include <array>
#include <vector>

namespace zrk::maker {
namespace {

// Every key is read from and written to this one section.
constexpr char kSection[] = "maker";

// Empty when the wide profile calls are not available, when the key is missing (the default passed
// is empty) or when the value itself is empty, so callers treat an empty result as no value. The
// returned count leaves out the terminator, so the view holds only the characters read.
std::string readValue(const std::string& path, const char* key) {
    if (!hasWideCalls() || !wideCalls().GetPrivateProfileStringW) return {};
    std::vector<char16_t> value(32768);
    const DWORD length = wideCalls().GetPrivateProfileStringW(
        wideChars(utf8ToWide(kSection)), wideChars(utf8ToWide(key)), L"", wideChars(value.data()),
        DWORD(value.size()), wideChars(utf8ToWide(path)));
    return wideToUtf8(std::u16string_view(value.data(), length));
}

// False when the wide calls are not available or the write call fails.
bool writeValue(const std::string& path, const char* key, const std::string& value) {
    return hasWideCalls() && wideCalls().WritePrivateProfileStringW &&
           wideCalls().WritePrivateProfileStringW(wideChars(utf8ToWide(kSection)), wideChars(utf8ToWide(key)),
                                                  wideChars(utf8ToWide(value)), wideChars(utf8ToWide(path)));
}

// Stored words for SizeKind and Protection in the enums' order: an entry's index is its enum
// number, which both loadChoices and saveChoices rely on.
constexpr std::array<const char*, 3> kSizeKinds = {"medium", "parts", "custom"};
constexpr std::array<const char*, 3> kProtections = {"none", "password", "keyfile"};

// The index of `value` in `names`, or `fallback`.
template <size_t N>
int indexOf(const std::array<const char*, N>& names, const std::string& value, int fallback) {
    for (size_t i = 0; i < N; ++i)
        if (value == names[i]) return int(i);
    return fallback;
}

} // namespace

std::string settingsPath() {
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", folder, MAX_PATH);
    // Zero means the variable is not set. A length at or above MAX_PATH is the size the value
    // would need, so a folder too long for the buffer is also treated as none.
    if (length == 0 || length >= MAX_PATH) return {};
    return joinPath(joinPath(wideToUtf8(reinterpret_cast<const char16_t*>(folder)), "ZRK"), "zrkmaker.ini");
}

void loadChoices(MakerWizard& wizard, const std::string& path) {
    if (path.empty()) return;
    // An unknown or missing word keeps the current kind, because indexOf returns the fallback
    // passed in.
    wizard.size.kind = SizeKind(indexOf(kSizeKinds, readValue(path, "size"), int(wizard.size.kind)));
    if (const std::string medium = readValue(path, "medium"); namedVolumeSize(medium))
        wizard.size.medium = medium;
    if (const std::string parts = readValue(path, "parts"); !parts.empty()) wizard.size.parts = parts;
    if (const std::string custom = readValue(path, "custom"); !custom.empty()) wizard.size.custom = custom;
    // kRecoveryChoices begins with the empty choice, so a missing key sets recovery to none
    // instead of keeping the wizard's value. A value outside the list is ignored.
    const std::string recovery = readValue(path, "recovery");
    for (const char* choice : kRecoveryChoices)
        if (recovery == choice) wizard.size.recovery = recovery;
    wizard.protection =
        Protection(indexOf(kProtections, readValue(path, "protection"), int(wizard.protection)));
    // Taken as read, like the folder below, so a missing key leaves the path empty.
    wizard.keyFilePath = readValue(path, "keyfile");
    if (const std::string language = readValue(path, "language"); !language.empty())
        wizard.englishWizard = language == "en";
    if (const std::string program = readValue(path, "program"); !program.empty())
        wizard.x64 = program == "x64";
    wizard.outputFolder = readValue(path, "folder");
    if (const std::string verify = readValue(path, "verify"); !verify.empty())
        wizard.verifyAfter = verify != "0";
}

int saveChoices(const MakerWizard& wizard, const std::string& path) {
    // 0 when no settings path is known or its folder cannot be made.
    if (path.empty() || !createFolder(parentFolder(path))) return 0;
    // The profile calls write a new file in the ANSI code page, which loses a folder
    // name outside it; a file that starts as UTF-16 stays UTF-16.
    if (!pathExists(path)) {
        FileStream file;
        const unsigned char mark[] = {0xFF, 0xFE};
        // A failure to create, mark or close the new file gives up before any value is written.
        if (!file.createNew(path) || file.write(mark, 2) != 2 || !file.close()) return 0;
    }
    // Only the key file path depends on another choice: it is written only with key-file
    // protection, and otherwise an empty value replaces any earlier one. The password fields are
    // not among these values.
    const std::pair<const char*, std::string> values[] = {
        {"size", kSizeKinds[size_t(wizard.size.kind)]},
        {"medium", wizard.size.medium},
        {"parts", wizard.size.parts},
        {"custom", wizard.size.custom},
        {"recovery", wizard.size.recovery},
        {"protection", kProtections[size_t(wizard.protection)]},
        {"keyfile", wizard.protection == Protection::KeyFile ? wizard.keyFilePath : ""},
        {"language", wizard.englishWizard ? "en" : "ja"},
        {"program", wizard.x64 ? "x64" : "x86"},
        {"folder", wizard.outputFolder},
        {"verify", wizard.verifyAfter ? "1" : "0"},
    };
    int written = 1;
    // &= does not short-circuit, so the remaining keys are still written after one fails. The
    // result is 1 only when all eleven writes succeed.
    for (const auto& [key, value] : values) written &= int(writeValue(path, key, value));
    return written;
}

} // namespace zrk::maker
