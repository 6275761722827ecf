// The process-wide maker and what its choices amount to.
#include "maker/maker_wizard.h"

namespace zrk::maker {

MakerWizard& makerWizard() {
    static MakerWizard wizard;
    return wizard;
}

SplitPlan MakerWizard::plan() const {
    const size_t slash = inputPath.find_last_of('\\');
    return planSplit(slash == std::string::npos ? inputPath : inputPath.substr(slash + 1), inputSize, size);
}

CommandChoices MakerWizard::commandChoices() const {
    CommandChoices choices;
    choices.input = inputPath;
    choices.outputFolder = outputFolder;
    choices.size = size;
    choices.protection = int(protection);
    choices.keyFile = keyFilePath;
    choices.english = englishWizard;
    choices.x64 = x64;
    return choices;
}

}  // namespace zrk::maker
