#pragma once

#include <QString>

namespace settings {

// Where the settings file lives: Dgls141.ini in $XDG_CONFIG_HOME/dayglass, or in
// ~/.config/dayglass when XDG_CONFIG_HOME is unset, empty or not an absolute path.
QString userSettingsPath();

} // namespace settings
