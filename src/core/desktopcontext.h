#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>

// What the windows take from the desktop: the clock, the locale, the screen's density and
// where its settings file lives. Tests hand in their own.
struct DesktopContext
{
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    std::function<QLocale()> locale = [] { return QLocale::system(); };
    qreal logicalDpi = 96;
    // Device pixels per logical pixel: an X screen at 120 dpi is 96 logical dpi at 1.25.
    qreal devicePixelRatio = 1;
    QString settingsPath;
};
