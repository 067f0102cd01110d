#pragma once

#include <QLatin1String>

namespace settings {

// Texts of the stored format itself: the settings file's name, and the program name it records.
inline constexpr QLatin1String settingsFileName("Dgls141.ini");
inline constexpr QLatin1String storedProgramName("Dgls141.exe");

} // namespace settings
