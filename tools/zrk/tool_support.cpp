// Shared helpers of the commands: paths, keys, archive status texts.
#include "tool_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "archive/archive_records.h"
#include "archive/archive_status.h"
#include "console.h"
#include "stream/system_error.h"
#include "interrupt.h"
#include "platform/scope_exit.h"
#include "stream/file_stream.h"
#include "stream/paths.h"
#include "text/text_format.h"
#include "text/utf.h"

namespace zrk::tool {
namespace fs = std::filesystem;

namespace {

// The UTF-8 bytes are handed over unchanged as char8_t, so the host path is built from UTF-8 and
// not from the local code page.
fs::path hostPath(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

// The path is made absolute and normalized, its trailing separators are dropped, and every '/'
// becomes '\'. For example, "C:/data/out/" becomes "C:\data\out". A separator right after a drive
// colon is kept, and a one-character path is left as is.
std::string corePath(const std::string& userPath) {
    if (userPath.empty()) throw ToolError("an empty path was given");
    std::error_code error;
    fs::path absolute = fs::absolute(hostPath(userPath), error);
    if (error) throw ToolError(userPath + ": " + error.message());
    std::string text = utf8Of(absolute.lexically_normal());
    // A folder given with a trailing separator: the core joins names itself.
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\') && text[text.size() - 2] != ':')
        text.pop_back();
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

// The path goes through shownPath first, so on hosts whose separator is '/' the core's backslashes
// become slashes.
std::filesystem::path hostOf(const std::string& core) { return hostPath(shownPath(core)); }

std::string shownPath(const std::string& core) {
    std::string text = core;
    if (fs::path::preferred_separator == '/')
        for (char& c : text)
            if (c == '\\') c = '/';
    return text;
}

std::optional<std::string> passwordInFile(const std::string& bytes) {
    std::string text;
    // Editors on Windows like to start a file with a byte-order mark, and save
    // "Unicode" as UTF-16.
    const bool little = bytes.rfind("\xFF\xFE", 0) == 0, big = bytes.rfind("\xFE\xFF", 0) == 0;
    if (little || big) {
        // The length includes the two-byte mark, so a whole file of UTF-16 units is always even;
        // an odd length is refused.
        if (bytes.size() % 2 != 0) return std::nullopt;
        std::u16string wide;
        for (size_t i = 2; i < bytes.size(); i += 2) {
            const auto first = static_cast<unsigned char>(bytes[i]),
                       second = static_cast<unsigned char>(bytes[i + 1]);
            // The units are combined in the order the mark gives. For example, FF FE 61 00 0A 00
            // reads as "a\n" and is then cut to "a".
            wide += char16_t(little ? first | second << 8 : first << 8 | second);
        }
        wide = wide.substr(0, wide.find(u'\n'));
        text = wideToUtf8(wide);
        // An empty conversion from non-empty UTF-16 is taken as invalid input.
        if (text.empty() && !wide.empty()) return std::nullopt;
    } else {
        text = bytes.substr(bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
        // When there is no newline, find returns npos, and min keeps the whole text.
        text.resize(std::min(text.size(), text.find('\n')));
    }
    // A Windows line ending leaves a '\r' before the cut, so "pass\r\n" gives "pass".
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

// A key file comes first, then a password file, then the prompt; with none of them, the empty Key
// is returned.
Key readKey(const KeyOptions& options, bool newArchive) {
    if (!options.keyFile.empty()) {
        const std::string path = corePath(options.keyFile);
        std::error_code error;
        const fs::file_status status = fs::status(hostOf(path), error);
        // A missing path sets the error_code as well, so the type is checked first to give the
        // specific message.
        if (status.type() == fs::file_type::not_found)
            throw ToolError(options.keyFile + ": the key file does not exist");
        if (status.type() == fs::file_type::directory)
            throw ToolError(options.keyFile + ": the key file is a folder");
        if (error) throw ToolError(options.keyFile + ": cannot read the key file: " + error.message());
        if (status.type() != fs::file_type::regular)
            throw ToolError(options.keyFile + ": the key file is not a regular file");
        FileStream file;
        if (!file.open(path, ReadExisting))
            throw ToolError(options.keyFile + ": cannot read the key file: " + lastSystemErrorText());
        // An empty key file is the empty key, which anyone has.
        if (newArchive && file.size() == 0) throw ToolError(options.keyFile + ": the key file is empty");
        return Key::keyFile(path);
    }
    std::string password;
    // The password is wiped on every way out of this function, including each throw below.
    ScopeExit wipe([&] { wipeString(password); });
    if (!options.passwordFile.empty()) {
        std::ifstream file(hostPath(options.passwordFile), std::ios::binary);
        if (!file)
            throw ToolError(options.passwordFile + ": cannot read the password file: " + lastSystemErrorText());
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::optional<std::string> text = passwordInFile(bytes);
        wipeString(bytes);
        if (!text) throw ToolError(options.passwordFile + ": the password file is not valid UTF-16");
        password = std::move(*text);
        if (password.empty()) throw ToolError(options.passwordFile + ": the first line (the password) is empty");
        return Key::password(password);
    }
    if (!options.prompt) return Key();
    if (!readHiddenLine("Password: ", password)) {
        throwIfInterrupted();  // Ctrl-C at the prompt ends the wait (and the echo is back on)
        throw ToolError("no password was entered");
    }
    if (password.empty()) throw ToolError("the password is empty");
    // Piped in, the password is one line, read once: there is no typing to check.
    if (newArchive && stdinIsTerminal()) {
        std::string again;
        const bool read = readHiddenLine("Repeat the password: ", again);
        const bool same = read && again == password;
        wipeString(again);
        // When the repeat could not be read and no Ctrl-C was pending, the refusal below reports
        // the two passwords as different.
        if (!read) throwIfInterrupted();
        if (!same) throw ToolError("the two passwords differ");
    }
    return Key::password(password);
}

namespace {

std::string statusReason(uint32_t code, const std::string& detail, const std::string& subject) {
    // The file named in the detail, when given, is preferred over the subject.
    const std::string file = shownPath(detail.empty() ? subject : detail);
    switch (code) {
    case ARCERR_OPEN:
        return file + ": cannot open the file";
    case ARCERR_READ:
        return file + ": read error (the file is cut short or damaged)";
    case ARCERR_WRITE:
        return file + ": write error";
    case ARCERR_CREATE:
        return file + ": cannot create the file";
    case ARCERR_CREATE_FOLDER:
        return file + ": cannot create the folder";
    case ARCERR_NOT_FOUND: {
        // The detail is "<target> <index>/<count>".
        const size_t space = detail.find_last_of(' ');
        const std::string which = space == std::string::npos ? detail : detail.substr(space + 1);
        return shownPath(subject) + ": volume " + which + " is missing from " + shownPath(parentFolder(subject));
    }
    case ARCERR_KEY:
    case ARCERR_KEY_ARCHIVE:
        return file + ": wrong password or key file";
    case ARCNOTE_ENCRYPTED:
    case ARCNOTE_ENCRYPTED_ARCHIVE:
        return file + ": the archive is encrypted; give --password-prompt, --password-file or -k";
    case ARCERR_CRC:
        return file + ": CRC error, the volume is damaged";
    case ARCERR_ABNORMAL:
        // The detail, when there is one, is the rule the name broke (storedNameProblem).
        return shownPath(subject) + ": the stored file name is unusable" +
               (detail.empty() ? "" : " (" + detail + ")") + "; the archive is damaged";
    case ARCERR_VERSION:
        return file + ": archive of an unknown version";
    default:
        return file + formatText(": the archive is damaged (status 0x%08X)", unsigned(code));
    }
}

} // namespace

// The most specific text found is used, in this order: a file failure, then the explanation, then
// the volume's path when there is no detail, and finally the status code with its detail.
std::string failureReason(const SplitArchive& archive, const std::string& subject) {
    const std::optional<ArchiveFailure>& failure = archive.failure();
    if (!failure) return shownPath(subject) + ": the archive cannot be read";
    if (const std::optional<FileFailure>& file = failure->file)
        return shownPath(file->path) + ": " + file->what +
               (file->reason.empty() ? "" : " (" + file->reason + ")");
    if (!failure->explanation.empty()) return shownPath(subject) + ": " + failure->explanation;
    // A failure inside a piece names no file in its report; the record names the volume.
    if (failure->volume && !failure->volume->path.empty() && failure->detail.empty())
        return statusReason(failure->code, failure->volume->path, subject);
    return statusReason(failure->code, failure->detail, subject);
}

void openArchive(SplitArchive& archive, const std::string& path, const Key& key) {
    if (!pathExists(path) || (getAttributes(path) & kAttributeFolder))
        throw ToolError(shownPath(path) + ": no such file");
    if (!archive.ready()) throw ToolError("out of memory for the transfer buffer");
    // Each result is handled; only Opened returns normally.
    switch (archive.open(path, key)) {
    case SplitArchive::OpenResult::CannotOpen:
        throw ToolError(shownPath(path) + ": cannot open the file");
    case SplitArchive::OpenResult::NotAnArchive:
        throw ToolError(shownPath(path) + ": not a ZRK archive (no archive description)");
    case SplitArchive::OpenResult::Opened:
        break;
    }
}

std::string sizeText(uint64_t bytes) {
    const std::string digits = groupedNumber(bytes);
    const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
    double value = double(bytes);
    int unit = -1;
    // The value is divided until it is below 1024 or has reached TiB. For example, 1536 bytes
    // gives the grouped digits followed by " bytes (1.5 KiB)". Below 1024, only the byte count is
    // shown.
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    if (unit < 0) return digits + " bytes";
    return digits + formatText(" bytes (%.1f %s)", value, units[unit]);
}

} // namespace zrk::tool
