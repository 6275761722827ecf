// The maker's last choices, kept per user in "ZRK\zrkmaker.ini" under the user's
// application-data folder. Passwords are never written.
#pragma once

#include "maker/maker_wizard.h"

#include <string>

namespace zrk::maker {

// Empty when the system names no application-data folder: nothing is kept then.
std::string settingsPath();

// Values that are missing or not understood keep the wizard's defaults.
void loadChoices(MakerWizard& wizard, const std::string& path = settingsPath());
// The folder is made when missing; 1 when the file was written.
int saveChoices(const MakerWizard& wizard, const std::string& path = settingsPath());

} // namespace zrk::maker
