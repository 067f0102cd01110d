#pragma once

#include <QIcon>

// The window's icon: our own pictures where the program is installed (the hicolor folders of the
// XDG data directories), or the one compiled in.
QIcon programIcon();
