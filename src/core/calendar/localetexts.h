#pragma once

#include <QLocale>
#include <QString>

class QDate;
class QTime;

namespace calendar {

// What the date texts take from the locale: the short date format for the application title and
// the pieces of the long time format that the clock is built from.
struct LocaleTexts
{
    QLocale locale;
    QString timeSeparator = QStringLiteral(":");
    bool hourLeadingZero = false;
    bool twelveHourClock = false;
    QString amDesignator;
    QString pmDesignator;
};

// Reads the pieces from the locale's short time format, which, unlike the long one, carries no
// time zone and no hours or minutes spelled in words.
LocaleTexts localeTextsOf(const QLocale &locale);

QString shortDateText(QDate date, const LocaleTexts &texts);
// The whole date with the weekday and the month spelled out, as a screen reader speaks it.
QString longDateText(QDate date, const LocaleTexts &texts);

// Hours, separator, two-digit minutes, separator, two-digit seconds; on a 12-hour clock the hours
// run 1-12 and a blank and the AM or PM designator follow.
QString longTimeText(QTime time, const LocaleTexts &texts);

} // namespace calendar
