#pragma once

class QPalette;

// A dark palette for checking that every text stays legible when the desktop's colours are
// dark: light text on dark faces, in all three colour groups.
QPalette darkPalette();
