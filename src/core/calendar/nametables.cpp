/*
 * Turns one-based month and weekday numbers into English text. Each lookup keeps its own constant
 * table and hands it to one shared template, which checks the range before indexing.
 */
#include "core/calendar/nametables.h"

#include <array>

namespace calendar {

namespace {
const QString errorText = QStringLiteral("Error");

// N comes from the table itself, so the bound follows its length: with 12 names, 12 reads index
// 11, while 0 and 13 give the error text.
template <std::size_t N> QString entry(const std::array<const char16_t *, N> &table, int number)
{
    if (number < 1 || number > static_cast<int>(N))
        return errorText;
    return QString::fromUtf16(table[static_cast<std::size_t>(number - 1)]);
}
} // namespace

QString monthNameText(int month)
{
    static constexpr std::array<const char16_t *, 12> names
        = {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August",
            u"September", u"October", u"November", u"December"};
    return entry(names, month);
}

QString monthTabText(int month)
{
    static constexpr std::array<const char16_t *, 12> captions = {u"Jan", u"Feb", u"Mar", u"Apr",
        u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    return entry(captions, month);
}

QString weekdayNameText(int weekday)
{
    // Sunday must stay first to match CalendarDate::weekday(); QDate counts from Monday.
    static constexpr std::array<const char16_t *, 7> names
        = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
    return entry(names, weekday);
}

} // namespace calendar
