/*
 * Reads the clock's pieces once from a locale's short time format into LocaleTexts, from which
 * longTimeText later assembles the time by hand. The two date functions leave the wording to the
 * QLocale stored there.
 */
#include "core/calendar/localetexts.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace calendar {

namespace {
// The format with its quoted literals removed, so that letters inside quotes count for nothing.
QString unquoted(const QString &format)
{
    QString result;
    // A doubled quote flips the flag twice, so it drops out without changing the state.
    bool inQuote = false;
    for (const QChar c : format) {
        if (c == u'\'')
            inQuote = !inQuote;
        else if (!inQuote)
            result += c;
    }
    return result;
}
} // namespace

LocaleTexts localeTextsOf(const QLocale &locale)
{
    LocaleTexts texts;
    texts.locale = locale;
    texts.amDesignator = locale.amText();
    texts.pmDesignator = locale.pmText();

    const QString format = unquoted(locale.timeFormat(QLocale::ShortFormat));
    texts.twelveHourClock = format.contains(u'a', Qt::CaseInsensitive);

    // Without an hour field the defaults stay: no leading zero and ":" as separator.
    const auto hourStart = format.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    if (hourStart < 0)
        return texts;
    auto hourEnd = hourStart;
    while (hourEnd < format.size() && (format[hourEnd] == u'h' || format[hourEnd] == u'H'))
        ++hourEnd;
    texts.hourLeadingZero = hourEnd - hourStart >= 2;

    // "HH.mm" gives hourEnd 2 and minuteStart 3, so ".". In "H 'h' mm" only blanks remain once
    // unquoted; they trim to nothing and ":" is used.
    const auto minuteStart = format.indexOf(u'm', hourEnd);
    if (minuteStart > hourEnd)
        texts.timeSeparator = format.mid(hourEnd, minuteStart - hourEnd).trimmed();
    if (texts.timeSeparator.isEmpty())
        texts.timeSeparator = QStringLiteral(":");
    return texts;
}

QString shortDateText(QDate date, const LocaleTexts &texts)
{
    return texts.locale.toString(date, QLocale::ShortFormat);
}

QString longDateText(QDate date, const LocaleTexts &texts)
{
    return texts.locale.toString(date, QLocale::LongFormat);
}

QString longTimeText(QTime time, const LocaleTexts &texts)
{
    int hour = time.hour();
    if (texts.twelveHourClock) {
        // Hours 0 and 12 both leave 0 and are shown as 12; 13 becomes 1.
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    const auto twoDigits
        = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QString text = texts.hourLeadingZero ? twoDigits(hour) : QString::number(hour);
    text += texts.timeSeparator + twoDigits(time.minute()) + texts.timeSeparator
        + twoDigits(time.second());
    // Tests the unreduced hour, as the reduced one no longer tells 3 from 15: 15:04:05 ends in the
    // PM designator.
    if (texts.twelveHourClock)
        text += u' ' + (time.hour() < 12 ? texts.amDesignator : texts.pmDesignator);
    return text;
}

} // namespace calendar
