#pragma once

// The About window's two caption panels, name and version and the release date, as screen readers
// read them: labels that label the window. A screen reader opening a dialog says its name and the
// labels that label nothing, or else the dialog's description, and skips such labels of fewer than
// three words, "Dayglass v1.41" among them; labelling the window, the captions are said through
// its description, both of them, in their order.
void installCaptionAccessibleFactory();
