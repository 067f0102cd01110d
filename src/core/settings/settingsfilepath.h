#pragma once

#include <QString>

namespace settings {

// Where the settings file lives: Dgls141.ini in $XDG_CONFIG_HOME/dayglass, or in
// ~/.config/dayglass when XDG_CONFIG_HOME is unset, empty or not an absolute path. The home
// folder is $HOME when that is an absolute path, else the user's entry in the password database.
// Empty when there is no home folder, or when the folder's name is not valid in the file-name
// encoding (its bytes would not come back from a QString): the file is then read as missing and
// every save is refused, never made in another folder.
QString userSettingsPath();

} // namespace settings
