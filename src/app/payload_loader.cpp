// The payload loader and the command-line split (see payload_loader.h).
#include "app/payload_loader.h"

#include "archive/split_archive.h"
#include "chunk/chunk_tags.h"
#include "chunk/locate_chunk.h"
#include "startup/settings_container.h"
#include "stream/paths.h"
#include "wizard/combine_job_win32.h"
#include "wizard/wizard_pages.h"

namespace zrk {

// Opens the program with an empty Key and finds the settings chunk. It reads the container from
// that position to the end of the file and then the encryption flag. Any failure gives 0.
int loadPayloadFrom(SplitArchive& archive, const std::string& programPath, LoadedPayload& payload) {
    // One open of the program serves the settings, the texts and every record after.
    if (archive.open(programPath, Key()) != SplitArchive::OpenResult::Opened) return 0;
    FileStream& program = *archive.ownFile();
    const uint64_t position = locateChunk(program, tags::kSettings);
    const uint64_t size = program.size();
    // A position at or beyond the size would leave nothing to read, and size - position would wrap
    // around.
    if (position == kChunkNotFound || position >= size) return 0;
    if (!readSettingsContainer(program, position, size - position, payload.settings, payload.messages)) return 0;
    uint32_t encrypted = 0;
    if (!archive.isEncrypted(encrypted)) return 0;
    // Any nonzero flag bits are stored as 1.
    payload.encrypted = encrypted ? 1 : 0;
    return 1;
}

int loadPayload() {
    LoadedPayload payload;
    // On failure nothing of the wizard is changed.
    if (!loadPayloadFrom(wizardArchive(), modulePath(), payload)) return 0;
    CombineWizard& wizard = combineWizard();
    wizard.settings = payload.settings;
    wizardMessages() = payload.messages;
    wizard.archiveEncrypted = int32_t(payload.encrypted);
    wizard.password.clear();
    wizard.keyFilePath.clear();
    return 1;
}

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
} // namespace

// Example: for the line `  "C:\a b\x.exe"  -q`, the leading blanks are skipped, program is C:\a
// b\x.exe and arguments is -q. Without the closing quote, program runs to the end of the line and
// arguments is empty.
CommandLineParts splitCommandLine(std::string_view line) {
    size_t at = 0;
    while (at < line.size() && isBlank(line[at])) ++at;
    size_t start = at, end;
    if (at < line.size() && line[at] == '"') {
        start = ++at;
        end = line.find('"', at);
        if (end == std::string_view::npos) {
            end = line.size();
            at = end;
        } else {
            at = end + 1;
        }
    } else {
        // An unquoted name ends at the first space or tab, or at the end of the line.
        end = at;
        while (end < line.size() && !isBlank(line[end])) ++end;
        at = end;
    }
    CommandLineParts parts;
    parts.program = std::string(line.substr(start, end - start));
    while (at < line.size() && isBlank(line[at])) ++at;
    parts.arguments = std::string(line.substr(at));
    return parts;
}

// For C:\dir\x.exe this gives C:\dir. Forward slashes do not count as separators.
std::string folderOfPath(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

} // namespace zrk
