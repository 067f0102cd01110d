#pragma once

#include <QString>

namespace calendar {

// Fixed English names: the status bar and the day page speak English whatever the locale;
// only the grid's weekday headings follow the locale. Out-of-range numbers give "Error".
QString monthNameText(int month); // 1 = January ... 12 = December
QString monthTabText(int month); // 1 = Jan ... 12 = Dec, the month tabs' captions
QString weekdayNameText(int weekday); // 1 = Sunday ... 7 = Saturday

} // namespace calendar
