// What the maker's choices make: the volume size or count given to ArchiveWriter, how
// many volumes and which names result, and the same split as a `zrk split` command.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zrk::maker {

enum class SizeKind { Medium, Parts, Custom };

struct SizeChoice {
    SizeKind kind = SizeKind::Medium;
    std::string medium = "dvd";   // a name of namedVolumeSizes()
    std::string parts = "2";      // as typed
    std::string custom = "700M";  // as typed, in the units `zrk split -s` takes
    std::string recovery;         // as `zrk split --recovery` takes it ("2", "10%"); empty: none
};

enum class PlanProblem { None, BadSize, BadParts, NoRoom, TooMany, TooManyForRecovery };

struct SplitPlan {
    PlanProblem problem = PlanProblem::None;
    uint64_t volumeSize = 0;  // one of the two goes to ArchiveWriter
    uint32_t volumeCount = 0;
    uint64_t count = 0;  // the volumes it makes; for NoRoom, the smallest volume
    uint32_t recoveryFiles = 0;  // the recovery files beside them
    std::string stem;    // <stem>.exe, <stem>.001.zrd ...
};

// Volume numbers have at most six digits in the names the writer gives.
inline constexpr uint64_t kMostVolumes = 999999;
// More than this asks before making them: a slip of the unit is likelier.
inline constexpr uint64_t kVolumesWithoutQuestion = 10000;

// The recovery choices offered, as `zrk split --recovery` takes them; the first is none.
inline constexpr std::array<const char*, 6> kRecoveryChoices = {"", "1", "2", "3", "10%", "20%"};

SplitPlan planSplit(const std::string& fileName, uint64_t fileSize, const SizeChoice& choice);

// The file's name without its extension, as the writer names the archive.
std::string archiveStem(const std::string& fileName);
// "<stem>.exe" and the volume names, in order.
std::vector<std::string> archiveNames(const std::string& stem, uint64_t count);
// The names for a preview: all of them up to four volumes, else the first two, "…"
// and the last.
std::string namesPreview(const std::string& stem, uint64_t count);

struct CommandChoices {
    std::string input, outputFolder;
    SizeChoice size;
    int protection = 0;  // 0 none, 1 password, 2 key file
    std::string keyFile;
    bool english = false;
    bool x64 = false;
    std::string recovery;  // empty: none
};
// The equivalent command line; the password is asked for, never written out.
std::string splitCommandLine(const CommandChoices& choices);
// An argument as the Windows command line takes it back whole.
std::string quoteArgument(const std::string& argument);

} // namespace zrk::maker
