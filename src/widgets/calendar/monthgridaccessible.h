#pragma once

// Screen readers read the month grid as a table, as they read a desktop's own calendars: seven
// columns headed by the short weekday names from Sunday, one row per week of the held month, each
// cell named by its day number (empty outside the month) and described by its whole date in the
// locale's long format, the held day's cell selected. The table's name is the held date. The
// grid takes no input, so neither do its cells.
void installMonthGridAccessibleFactory();
