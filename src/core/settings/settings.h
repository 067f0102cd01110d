#pragma once

#include <QtGlobal>

namespace settings {

// The seven remembered values: zero and false until the settings file is read.
struct Settings
{
    // The main window's outer bounds, frame included, in screen pixels.
    qint32 Top = 0;
    qint32 Left = 0;
    qint32 Height = 0;
    qint32 Width = 0;
    bool Maximized = false;
    bool PageMode = false;
    bool SaveOnExit = false;
};

} // namespace settings
