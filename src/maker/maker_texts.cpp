// The maker's texts; %s and %u are filled in by the pages, in the order given.
#include "maker/maker_texts.h"

namespace zrk::maker {
namespace {

// One text in both languages, tagged with the MakerText slot it fills.
struct Pair {
    MakerText index;
    std::string_view japanese, english;
};

// Entries may appear in any order, because table() places each one by its index. & marks the
// letter of a control's keyboard shortcut. The %s and %u placeholders must match what the caller
// passes in count and order: kPreviewTooManyForRecovery takes the volume count, then the recovery
// file count, as planProblem passes them. The limits quoted in kPreviewBadParts and
// kPreviewTooMany match the six-digit check in planVolumes and kMostVolumes.
constexpr Pair kTexts[] = {
    {kTitle, "ZRK Maker", "ZRK Maker"},
    {kMake, "作成(&M)", "&Make"},
    {kFileHeading, "分割するファイルを選んでください。", "Choose the file to split."},
    {kFileLabel, "ファイル", "File"},
    {kFilePrompt, "ファイルをこのウィンドウにドロップすることもできます。",
     "You can also drop the file onto this window."},
    {kFileSize, "サイズ: %s バイト", "Size: %s bytes"},
    {kFileMissing, "ファイルが見つかりません。", "The file does not exist."},
    {kFileIsFolder, "フォルダは分割できません。ファイルを選んでください。",
     "That is a folder; choose a file."},
    {kFileEmpty, "ファイルを選んでください。", "Choose a file first."},
    {kSizeHeading, "ボリュームの大きさを選んでください。", "How large should each volume be?"},
    {kSizeMedium, "メディアに合わせる(&M)", "For a &medium"},
    {kSizeParts, "等分する(&E)", "&Equal parts"},
    {kSizePartsUnit, "個", "parts"},
    {kSizeCustom, "サイズを指定(&S)", "&Size"},
    {kSizeUnitsHint, "例: 700M, 4.7G, 1.5GiB", "e.g. 700M, 4.7G, 1.5GiB"},
    {kPreview, "ボリューム %s 個: %s", "Volumes (%s): %s"},
    {kPreviewBadSize, "700M や 1.5GiB のように入力してください。", "Type a size such as 700M or 1.5GiB."},
    {kPreviewBadParts, "1 から 999999 までの数を入力してください。", "Type a number from 1 to 999999."},
    {kPreviewNoRoom, "小さすぎます。最小は %s バイトです。", "Too small: the smallest volume is %s bytes."},
    {kPreviewTooMany, "ボリュームが %s 個になります。最大は 999,999 個です。",
     "That makes %s volumes; an archive can have at most 999,999."},
    {kPreviewTooManyForRecovery, "ボリューム %s 個と修復ファイル %s 個は、合わせて 65,536 個を超えます。",
     "%s volumes and %s recovery files are more than the 65,536 files a recovery set can have."},
    {kPreviewRecovery, "修復ファイル %s 個: 欠けたり壊れたりしたボリュームをこの数まで修復できます。",
     "Recovery files (%s): as many lost or damaged volumes can be rebuilt."},
    {kRecoveryLabel, "修復ファイル(&R):", "&Recovery files:"},
    {kRecoveryNone, "なし", "None"},
    {kProtectHeading, "アーカイブを保護しますか？", "Protect the archive?"},
    {kProtectNone, "保護しない(&O)", "N&one"},
    {kProtectPassword, "パスワード(&P)", "&Password"},
    {kProtectAgain, "確認:", "Again:"},
    {kProtectKeyFile, "キーファイル(&K)", "&Key file"},
    {kRecipientLanguage, "受け取る人のウィザード:", "Recipient's wizard:"},
    {kRecipientJapanese, "日本語(&J)", "&Japanese"},
    {kRecipientEnglish, "英語(&G)", "En&glish"},
    {kRecipientProgram, "結合プログラム:", "Combining program:"},
    {kProgram32, "32 ビット版(&3)", "&32-bit"},
    {kProgram64, "64 ビット版(&6)", "&64-bit"},
    {kPasswordEmpty, "パスワードを 2 か所に入力してください。", "Type the password in both fields."},
    {kPasswordsDiffer, "2 つのパスワードが一致しません。", "The two passwords differ."},
    {kKeyFileMissing, "キーファイルが見つかりません。", "The key file does not exist."},
    {kKeyFileEmpty, "キーファイルが空です。中身のあるファイルを選んでください。",
     "The key file is empty; choose a file with content."},
    {kSummaryHeading, "次の内容でアーカイブを作成します。", "The archive will be made as follows."},
    {kSummaryPrompt, "[作成]を押してください。", "Press [Make]."},
    {kSummaryFile, "ファイル: ", "File: "},
    {kSummarySize, "大きさ: ", "Size: "},
    {kSummaryParts, "%s 個に等分", "%s equal parts"},
    {kSummaryProtection, "保護: ", "Protection: "},
    {kSummaryWizard, "ウィザード: ", "Wizard: "},
    {kSummaryFolder, "出力先: ", "Folder: "},
    {kSummaryRecovery, "修復ファイル: ", "Recovery files: "},
    {kSummaryCommand, "同じことをコマンドラインで:", "The same on the command line:"},
    {kVerifyAfter, "作成後に読み戻して検証する(&V)", "&Verify the archive after making it"},
    {kStubMissing, "結合プログラムが見つかりません。", "The combining program was not found."},
    {kAskReplace, "次のファイルは既にあります。置き換えますか？", "These files exist already. Replace them?"},
    {kAskManyVolumes, "ボリュームが %s 個になります。作成しますか？",
     "That makes %s volumes. Make them all?"},
    {kSameAsInput, "出力ファイルが元のファイルと同じです。別のフォルダを選んでください。",
     "An output file would be the file itself; choose another folder."},
    {kMakingHeading, "アーカイブを作成中...", "Making the archive..."},
    {kVerifyingHeading, "アーカイブを検証中...", "Verifying the archive..."},
    {kProgressLine, "%s / %s   %s/秒   残り %s", "%s of %s   %s/s   %s left"},
    {kTimeLeftSeconds, "%u 秒", "%u s"},
    {kTimeLeftMinutes, "%u 分 %u 秒", "%u min %u s"},
    {kAskStop, "作成を中止しますか？\n作成中のファイルはすべて削除されます。",
     "Stop making the archive?\nEvery file made so far is removed."},
    {kAskStopCheck, "検証を中止しますか？\nアーカイブは作成済みで、そのまま残ります。",
     "Stop the check?\nThe archive is made and stays."},
    {kMadeBeforeStop, "停止の前にアーカイブは完成していたため、そのまま残してあります。",
     "The archive was complete before the stop, so it stays."},
    {kDoneHeading, "アーカイブを作成しました。", "The archive is ready."},
    {kDoneSend, "次のファイルをまとめて送ってください:", "Send these files together:"},
    {kVerified, "検証しました: すべてのボリュームを正しく読み戻せます。",
     "Verified: every volume reads back whole."},
    {kVerifyFailed, "検証に失敗しました:", "The check failed:"},
    {kOpenFolder, "フォルダを開く(&O)", "&Open folder"},
    {kMakeFailed, "アーカイブを作成できませんでした。", "The archive could not be made."},
};
// Checks the count only. An index listed twice while another is missing still passes, and the
// missing slot then stays an empty view in both tables.
static_assert(std::size(kTexts) == kMakerTextCount);

// Builds one language's table. Japanese is a template argument, so each instantiation always picks
// the same column.
template <bool Japanese>
MakerTexts table() {
    // Value-initialized, so any slot that no entry names is an empty view.
    MakerTexts texts{};
    // The views point into the string literals of kTexts, which last for the whole program, so the
    // returned table's views stay valid.
    for (const Pair& pair : kTexts) texts[pair.index] = Japanese ? pair.japanese : pair.english;
    return texts;
}

// A size name with its label in each language.
struct Medium {
    std::string_view name, japanese, english;
};
// Looked up by name alone. A size name not listed here gets an empty label from mediumLabel.
constexpr Medium kMedia[] = {
    {"fat32", "FAT32 ドライブ (4 GiB - 1 バイト)", "FAT32 drive (4 GiB - 1 byte)"},
    {"cd", "CD-R (700 MB)", "CD-R (700 MB)"},
    {"dvd", "DVD (4.7 GB)", "DVD (4.7 GB)"},
    {"dvd-dl", "2 層 DVD (8.5 GB)", "Dual-layer DVD (8.5 GB)"},
    {"bd", "Blu-ray (25 GB)", "Blu-ray disc (25 GB)"},
    {"email", "メール添付 (25 MB)", "E-mail attachment (25 MB)"},
};

} // namespace

const MakerTexts& japaneseTexts() {
    // Built once on first use; every later call returns the same table.
    static const MakerTexts texts = table<true>();
    return texts;
}

const MakerTexts& englishTexts() {
    // The same as japaneseTexts, filled from the English column.
    static const MakerTexts texts = table<false>();
    return texts;
}

// A linear search over the media table. The comparison is exact, so the case of the name must
// match.
std::string_view mediumLabel(std::string_view name, bool japanese) {
    for (const Medium& medium : kMedia)
        if (medium.name == name) return japanese ? medium.japanese : medium.english;
    return {};
}

} // namespace zrk::maker
