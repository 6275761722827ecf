// The split's transaction: every file of the archive is written under a temporary
// name of its own and takes its place only when all are complete; the files of those
// names that were there go back however the split ends short of that.
#include "archive/archive_writer.h"

#include "platform/scope_exit.h"
#include "stream/paths.h"
#include "stream/system_error.h"

namespace zrk {

int ArchiveWriter::write() {
    staged_.clear();
    leftovers_.clear();
    // However write() ends short of a complete archive in place (a failure, an
    // exception from the progress call), what it moved goes back and what it made goes.
    ScopeExit undoWrite([this] { undo(); });
    auto create = [this](const std::string& target) { return stage(target); };
    if (!writeFiles(create) || !commit()) return 0;
    undoWrite.dismiss();
    for (const Staged& file : staged_)
        if (!file.backup.empty() && !files_.removeFile(file.backup)) leftovers_.push_back(file.backup);
    return 1;
}

std::unique_ptr<FileStream> ArchiveWriter::createTemporary(std::string& path, std::string& reason) {
    std::unique_ptr<FileStream> file = createUniqueFile(files_, options_.outputFolder, "~zrk", ".tmp", path);
    if (!file) reason = systemErrorText(files_.lastError());
    return file;
}

std::unique_ptr<FileStream> ArchiveWriter::stage(const std::string& target) {
    std::string path, reason;
    std::unique_ptr<FileStream> file = createTemporary(path, reason);
    if (file)
        staged_.push_back(Staged{path, target, "", false, false});
    else
        error_ = target + ": cannot create a temporary file in its folder: " + reason;
    return file;
}

int ArchiveWriter::commit() {
    // The earlier files first go aside under reserved names, so that any failure until
    // the last new file is in place can put every one of them back.
    for (Staged& file : staged_) {
        std::string reason;
        std::unique_ptr<FileStream> reserved = createTemporary(file.backup, reason);
        if (!reserved || !reserved->close()) {
            if (!reserved) file.backup.clear();
            return fail(file.target + ": cannot create a temporary file in its folder: " + reason);
        }
        if (files_.replaceFile(file.target, file.backup)) {
            file.hasOld = true;
            continue;
        }
        reason = lastSystemErrorText();
        // Where there is still a file, it could not be moved; where there is none, there
        // was none to keep.
        if (files_.getAttributes(file.target) != kNoAttributes)
            return fail(file.target + ": cannot replace it: " + reason);
        if (files_.removeFile(file.backup)) file.backup.clear();
    }
    for (Staged& file : staged_) {
        if (!files_.replaceFile(file.temporary, file.target))
            return fail(file.target + ": cannot put the new file in place: " + lastSystemErrorText());
        file.placed = true;
    }
    return 1;
}

void ArchiveWriter::undo() {
    for (auto file = staged_.rbegin(); file != staged_.rend(); ++file) {
        const std::string& made = file->placed ? file->target : file->temporary;
        // Moving the earlier file back replaces a new one in its place.
        const bool restored = file->hasOld && files_.replaceFile(file->backup, file->target);
        if (file->hasOld && !restored) {
            leftovers_.push_back(file->backup);
            error_ += (error_.empty() ? "the earlier " : "; the earlier ") + file->target + " is kept as " +
                      file->backup;
        }
        if (file->hasOld) file->backup.clear();
        if (!(file->placed && restored) && !files_.removeFile(made)) leftovers_.push_back(made);
        if (!file->backup.empty() && !files_.removeFile(file->backup)) leftovers_.push_back(file->backup);
    }
    staged_.clear();
}

} // namespace zrk
