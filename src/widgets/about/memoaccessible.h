#pragma once

// Screen readers read a read-only multi-line edit (the About window's memo) through an interface
// of ours that answers every text query within the text. Qt's own answers the extents of a range
// by asking for each character up to and including the range's end, and for the character at the
// end of the text reads one past it: a QTextCursor warning each time a screen reader's flat review
// reaches the last line. Lines are the lines as the memo shows them, wrapped or not.
void installMemoAccessibleFactory();
