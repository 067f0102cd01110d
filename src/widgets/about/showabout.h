#pragma once

class TForm2;

// Shows the About window modally; the windows behind it take no input until it is closed.
// Returns when it closes (it is hidden then, not destroyed).
void ShowAbout(TForm2 &form);
