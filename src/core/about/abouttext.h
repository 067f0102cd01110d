#pragma once

#include <QStringList>

namespace about {

// The About window's help text, one entry per line; empty entries are the blank lines.
QStringList aboutMemoLines();

} // namespace about
