// The plan follows zrk split's own arithmetic (volume_sizes.h), so the preview names
// exactly the files the writer makes.
#include "maker/split_plan.h"

#include "archive/volume_sizes.h"
#include "recovery/recovery_table.h"
#include "recovery_amount.h"
#include "size_parser.h"
#include "text/text_format.h"

#include <optional>

namespace zrk::maker {

// A leading dot does not start an extension, so ".profile" stays whole, while "a.tar.gz" becomes
// "a.tar".
std::string archiveStem(const std::string& fileName) {
    const size_t dot = fileName.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

namespace {

// The recovery files the choice asks for beside the plan's volumes; a set of more than
// the code holds is a problem of the plan.
SplitPlan withRecovery(SplitPlan plan, const std::string& recovery) {
    const std::optional<tool::RecoveryAmount> amount = tool::parseRecovery(recovery);
    // No recovery is added to a plan that already has a problem, when parseRecovery gives no
    // amount, or to the zero volumes of an empty file.
    if (plan.problem != PlanProblem::None || !amount || plan.count == 0) return plan;
    const uint64_t files = tool::recoveryFiles(*amount, plan.count);
    // Volumes and recovery files together must fit within kMaxBlocks. Otherwise recoveryFiles
    // stays 0 and the plan carries the problem.
    if (plan.count + files > RecoveryTable::kMaxBlocks) {
        plan.problem = PlanProblem::TooManyForRecovery;
        return plan;
    }
    plan.recoveryFiles = uint32_t(files);
    return plan;
}

SplitPlan planVolumes(const std::string& fileName, uint64_t fileSize, const SizeChoice& choice) {
    SplitPlan plan;
    plan.stem = archiveStem(fileName);
    if (choice.kind == SizeKind::Parts) {
        const std::string& text = choice.parts;
        const bool digits =
            !text.empty() && text.size() <= 6 && text.find_first_not_of("0123456789") == std::string::npos;
        const uint64_t parts = digits ? std::stoull(text) : 0;
        if (parts == 0) {
            plan.problem = PlanProblem::BadParts;
            return plan;
        }
        // A plan by count leaves volumeSize at 0, while the size plans below leave volumeCount at
        // 0.
        plan.volumeCount = uint32_t(parts);
        plan.count = parts;
        return plan;
    }
    const std::optional<uint64_t> size =
        choice.kind == SizeKind::Medium ? namedVolumeSize(choice.medium) : tool::parseSize(choice.custom);
    if (!size) {
        plan.problem = PlanProblem::BadSize;
        return plan;
    }
    plan.volumeSize = *size;
    const uint64_t piece = volumeDataCapacity(fileName.size(), *size);
    if (piece == 0 && fileSize != 0) {
        plan.problem = PlanProblem::NoRoom;
        // For NoRoom, count holds volumeFileSize for one byte of data, which the message shows as
        // the smallest volume.
        plan.count = volumeFileSize(fileName.size(), 1);
        return plan;
    }
    // Rounds up: 10 bytes in pieces of 4 give 2 + 1 = 3 volumes. An empty file gives 0 volumes
    // whatever the size.
    plan.count = piece == 0 ? 0 : fileSize / piece + (fileSize % piece != 0);
    if (plan.count > kMostVolumes) plan.problem = PlanProblem::TooMany;
    return plan;
}

} // namespace

SplitPlan planSplit(const std::string& fileName, uint64_t fileSize, const SizeChoice& choice) {
    return withRecovery(planVolumes(fileName, fileSize, choice), choice.recovery);
}

std::vector<std::string> archiveNames(const std::string& stem, uint64_t count) {
    // The .exe comes first, then one name per volume, so the result has count + 1 entries.
    std::vector<std::string> names{stem + ".exe"};
    for (uint64_t v = 1; v <= count; ++v)
        names.push_back(formatText("%s.%03u.zrd", stem.c_str(), unsigned(v)));
    return names;
}

std::string namesPreview(const std::string& stem, uint64_t count) {
    // Past four volumes, only the first two and the last are shown: a count of 7 gives "x.exe,
    // x.001.zrd, x.002.zrd … x.007.zrd".
    if (count > 4)
        return formatText("%s.exe, %s.001.zrd, %s.002.zrd … %s.%03u.zrd", stem.c_str(), stem.c_str(),
                          stem.c_str(), stem.c_str(), unsigned(count));
    std::string text;
    for (const std::string& name : archiveNames(stem, count)) text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::string quoteArgument(const std::string& argument) {
    // An argument with none of these characters goes out bare. An empty argument is quoted so that
    // it still counts as an argument.
    if (!argument.empty() && argument.find_first_of(" \t\"&|<>^()%!") == std::string::npos) return argument;
    // Backslashes are doubled only where a quote follows them, the closing one included.
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Held-back backslashes are written once each, or doubled plus one before an escaped
        // quote: a\"b becomes a\\\"b inside the quotes.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

std::string splitCommandLine(const CommandChoices& choices) {
    std::string line = "zrk split " + quoteArgument(choices.input);
    switch (choices.size.kind) {
        case SizeKind::Medium:
            line += " -s " + choices.size.medium;
            break;
        case SizeKind::Parts:
            line += " -n " + choices.size.parts;
            break;
        case SizeKind::Custom:
            line += " -s " + quoteArgument(choices.size.custom);
            break;
    }
    // Protection numbers follow CommandChoices: 1 is a password and 2 is a key file, while 0 adds
    // nothing.
    if (choices.protection == 1) line += " --password-prompt";
    if (choices.protection == 2) line += " -k " + quoteArgument(choices.keyFile);
    if (choices.english) line += " --lang en";
    if (choices.x64) line += " --arch x64";
    if (!choices.recovery.empty()) line += " --recovery " + choices.recovery;
    return line + " -o " + quoteArgument(choices.outputFolder);
}

} // namespace zrk::maker
