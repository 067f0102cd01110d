#pragma once

#include "filebytes.h"
#include "widgets/calendar/tform1.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

inline const QDateTime fixtureStart(QDate(2024, 1, 31), QTime(13, 5, 9));

// A main window on a fixed clock and locale, with its settings file (when given) in a fresh
// folder.
struct TForm1Fixture
{
    explicit TForm1Fixture(
        const QDateTime &start = fixtureStart, const QByteArray &settingsFile = {})
        : now(std::make_shared<QDateTime>(start))
        , locale(std::make_shared<QLocale>(QLocale::English, QLocale::UnitedStates))
    {
        if (!settingsFile.isNull())
            writeFileBytes(settingsPath(), settingsFile);
        DesktopContext context;
        context.clock = [clock = now] { return *clock; };
        context.locale = [desktopLocale = locale] { return *desktopLocale; };
        context.logicalDpi = 96;
        context.settingsPath = settingsPath();
        form = std::make_unique<TForm1>(context);
    }

    // Shows the window and waits until it can be seen.
    bool showExposed() const
    {
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }

    QString settingsPath() const { return folder.filePath(QStringLiteral("Dgls141.ini")); }

    template <typename T> T *child(const QString &name) const { return form->findChild<T *>(name); }

    QTemporaryDir folder;
    // What the desktop reports; a test may change either, as a user would.
    std::shared_ptr<QDateTime> now;
    std::shared_ptr<QLocale> locale;
    std::unique_ptr<TForm1> form;
};
