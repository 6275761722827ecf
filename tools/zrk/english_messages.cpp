// English texts of the combine wizard, by index of the message table.
#include "english_messages.h"

#include <array>
#include <string_view>

namespace zrk::tool {

// Fills the wizard's message table with English: every indexed text by position, then five further
// texts set through setExtra, which have no entry among the kMessageCount indexed ones.
MessageTable englishMessages() {
    // Each entry pairs an index constant with its text, so the texts are tied to their constants
    // by name and not by where they stand in this list. kTextUnused still has an entry, with empty
    // text.
    static constexpr NamedText kNamed[] = {
        {kTextBack, "< &Back"},
        {kTextNext, "&Next >"},
        {kTextOk, "OK"},
        {kTextCancel, "Cancel"},
        {kTextFinish, "Finish"},
        {kTextUnused, ""},
        {kTextOutputFolderLabel, "Output folder"},
        {kTextBrowse, "B&rowse..."},
        {kTextIntroHeading, "This program combines split files."},
        {kTextIntroPrompt, "Press [Next]."},
        {kTextFolderHeading, "Choose the output folder."},
        {kTextFolderPrompt, "Then press [Next]."},
        {kTextReadyHeading, "The combine is about to start."},
        {kTextReadyPrompt, "Press [Next]."},
        {kTextCombiningHeading, "Combining..."},
        {kTextFinishedHeading, "The combine has finished."},
        {kTextDecryptionHeading, "Choose how to decrypt."},
        {kTextDecryptionPrompt, "Then press [Next]."},
        {kTextPasswordChoice, "Password"},
        {kTextKeyFileChoice, "Key file"},
        {kTextJobFailed, "The combine failed."},
        {kTextNoticeCaption, "Notice"},
        {kTextAskStopCombine, "Stop the combine now?"},
        {kTextOutputFile, "The output file"},
        {kTextAlreadyExists, "already exists."},
        {kTextAskOverwrite, "Replace it?"},
        {kTextAskCreateFolder, "Create the folder?"},
        {kTextKeyFileMissing, "The key file does not exist."},
        {kTextKeyFileInvalid, "The key file is not valid."},
        {kTextPathMissing, "The path does not exist."},
        {kTextPathInvalid, "The path is not valid."},
        {kTextErrorCaption, "Error"},
        {kTextCannotOpenFile, "The file cannot be opened."},
        {kTextReadError, "Error reading the file."},
        {kTextWriteError, "Error writing the file."},
        {kTextFileNotFound, "The file was not found."},
        {kTextCrcError, "CRC error in the file."},
        {kTextFileDamaged, "The file is damaged."},
        {kTextUnknownFormat, "Unknown format."},
        {kTextCannotCreateFolder, "The folder cannot be created."},
        {kTextArchiveEncrypted, "This archive is encrypted."},
        {kTextWrongKey, "The password or key file is wrong."},
        {kTextUnknownArchiveVersion, "The archive is of an unknown version."},
        {kTextUnknownArchiveFormat, "The archive is of an unknown format."},
        {kTextArchiveAbnormal, "The archive is damaged."},
    };
    // Being static constexpr, this is worked out at compile time, giving one string_view for each
    // index from 0 to kMessageCount−1.
    static constexpr std::array<std::string_view, kMessageCount> kTexts = textsInIndexOrder(kNamed);
    MessageTable table;
    // Each slot gets its own std::string copy, taken from views into static text, in index order.
    for (size_t i = 0; i < kMessageCount; ++i) table[i] = std::string(kTexts[i]);
    // These are set after the loop, through setExtra, because none of them is among the kNamed
    // entries.
    table.setExtra(kTextAskReplaceFile, "The output file already exists. Replace it?");
    table.setExtra(kTextRepairedVolumes,
                   "These volumes were missing or damaged; they were repaired from the recovery files and combined:");
    table.setExtra(kTextCannotRepair, "Too many volumes are missing or damaged for the recovery files to repair.");
    table.setExtra(kTextLostVolumes, "Volumes missing or damaged:");
    table.setExtra(kTextRepairableVolumes, "The recovery files can repair:");
    // A new table is built on each call; only kNamed and kTexts are made once.
    return table;
}

} // namespace zrk::tool
