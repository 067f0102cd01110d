#pragma once

#include "core/desktopcontext.h"

#include <QDateTime>
#include <QLocale>
#include <QTemporaryDir>
#include <memory>

inline const QDateTime fixtureStart(QDate(2024, 1, 31), QTime(13, 5, 9));

// The desktop a window test hands its windows: a fixed clock and locale, the screen's density
// as given, and the settings file in a fresh folder of its own.
struct DesktopFixture
{
    explicit DesktopFixture(
        const QDateTime &start = fixtureStart, qreal logicalDpi = 96, qreal devicePixelRatio = 1)
        : now(std::make_shared<QDateTime>(start))
        , locale(std::make_shared<QLocale>(QLocale::English, QLocale::UnitedStates))
        , m_logicalDpi(logicalDpi)
        , m_devicePixelRatio(devicePixelRatio)
    { }

    QString settingsPath() const { return folder.filePath(QStringLiteral("Dgls141.ini")); }

    DesktopContext context() const
    {
        DesktopContext context;
        context.clock = [clock = now] { return *clock; };
        context.locale = [desktopLocale = locale] { return *desktopLocale; };
        context.logicalDpi = m_logicalDpi;
        context.devicePixelRatio = m_devicePixelRatio;
        context.settingsPath = settingsPath();
        return context;
    }

    QTemporaryDir folder;
    // What the desktop reports; a test may change either, as a user would.
    std::shared_ptr<QDateTime> now;
    std::shared_ptr<QLocale> locale;

private:
    qreal m_logicalDpi;
    qreal m_devicePixelRatio;
};
