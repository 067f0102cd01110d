#pragma once

// Finds the display the program will open and sets the Qt platform for it, before the
// application object exists. When there is none it prints why on standard error and returns
// false: Qt itself would abort.
bool prepareDisplay();
