// The process-wide maker and what its choices amount to.
#include "maker/maker_wizard.h"

#include "recovery_amount.h"
#include "text/text_format.h"

#include <optional>

namespace zrk::maker {

MakerWizard& makerWizard() {
    // Built on the first call and then shared by every page for the rest of the process.
    static MakerWizard wizard;
    return wizard;
}

SplitPlan MakerWizard::plan() const {
    // Only the name after the last backslash reaches planSplit, whose volume capacity depends on
    // the name's length: "C:\in\movie.mp4" is planned as "movie.mp4".
    const size_t slash = inputPath.find_last_of('\\');
    return planSplit(slash == std::string::npos ? inputPath : inputPath.substr(slash + 1), inputSize, size);
}

std::string MakerWizard::planProblem(const SplitPlan& plan) const {
    switch (plan.problem) {
        case PlanProblem::None:
            return {};
        case PlanProblem::BadSize:
            return text(kPreviewBadSize);
        case PlanProblem::BadParts:
            return text(kPreviewBadParts);
        case PlanProblem::NoRoom:
            return formatText(text(kPreviewNoRoom).c_str(), groupedNumber(plan.count).c_str());
        case PlanProblem::TooMany:
            return formatText(text(kPreviewTooMany).c_str(), groupedNumber(plan.count).c_str());
        // The recovery count is worked out again from the typed choice so the message can name it.
        // A choice that does not parse shows 0.
        case PlanProblem::TooManyForRecovery: {
            const std::optional<tool::RecoveryAmount> amount = tool::parseRecovery(size.recovery);
            return formatText(text(kPreviewTooManyForRecovery).c_str(), groupedNumber(plan.count).c_str(),
                              groupedNumber(amount ? tool::recoveryFiles(*amount, plan.count) : 0).c_str());
        }
    }
    // Reached only by a value outside the enum.
    return {};
}

// The passwords are not copied, and protection becomes its enum number (0 to 2), as CommandChoices
// takes it.
CommandChoices MakerWizard::commandChoices() const {
    CommandChoices choices;
    choices.input = inputPath;
    choices.outputFolder = outputFolder;
    choices.size = size;
    choices.protection = int(protection);
    choices.keyFile = keyFilePath;
    choices.english = englishWizard;
    choices.x64 = x64;
    choices.recovery = size.recovery;
    return choices;
}

} // namespace zrk::maker
