// The maker's own texts in Japanese and English. The texts it shares with the
// combining wizard (Back, Next, Cancel, Browse, the folder page) come from that
// wizard's message table in the same language.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zrk::maker {

enum MakerText : size_t {
    kTitle,
    kMake,
    kFileHeading,
    kFileLabel,
    kFilePrompt,
    kFileSize,
    kFileMissing,
    kFileIsFolder,
    kFileEmpty,
    kSizeHeading,
    kSizeMedium,
    kSizeParts,
    kSizePartsUnit,
    kSizeCustom,
    kSizeUnitsHint,
    kPreview,
    kPreviewBadSize,
    kPreviewBadParts,
    kPreviewNoRoom,
    kPreviewTooMany,
    kPreviewTooManyForRecovery,
    kPreviewRecovery,
    kRecoveryLabel,
    kRecoveryNone,
    kProtectHeading,
    kProtectNone,
    kProtectPassword,
    kProtectAgain,
    kProtectKeyFile,
    kRecipientLanguage,
    kRecipientJapanese,
    kRecipientEnglish,
    kRecipientProgram,
    kProgram32,
    kProgram64,
    kPasswordEmpty,
    kPasswordsDiffer,
    kKeyFileMissing,
    kKeyFileEmpty,
    kSummaryHeading,
    kSummaryPrompt,
    kSummaryFile,
    kSummarySize,
    kSummaryParts,
    kSummaryProtection,
    kSummaryWizard,
    kSummaryFolder,
    kSummaryRecovery,
    kSummaryCommand,
    kVerifyAfter,
    kStubMissing,
    kAskReplace,
    kAskManyVolumes,
    kSameAsInput,
    kMakingHeading,
    kVerifyingHeading,
    kProgressLine,
    kTimeLeftSeconds,
    kTimeLeftMinutes,
    kAskStop,
    kAskStopCheck,
    kMadeBeforeStop,
    kDoneHeading,
    kDoneSend,
    kVerified,
    kVerifyFailed,
    kOpenFolder,
    kMakeFailed,
    kMakerTextCount
};

using MakerTexts = std::array<std::string_view, kMakerTextCount>;

const MakerTexts& japaneseTexts();
const MakerTexts& englishTexts();

// A named volume size (volume_sizes.h) as the size list shows it; empty for a name
// the list does not know.
std::string_view mediumLabel(std::string_view name, bool japanese);

} // namespace zrk::maker
