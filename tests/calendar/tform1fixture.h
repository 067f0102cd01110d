#pragma once

#include "calendar/tform1.h"

#include <QTemporaryDir>

#include <memory>

// A main window on a fixed clock and locale, with its settings file in a fresh folder.
struct TForm1Fixture
{
    explicit TForm1Fixture(QDateTime start = QDateTime(QDate(2024, 1, 31), QTime(13, 5, 9)))
        : now(std::make_shared<QDateTime>(start))
    {
        DesktopContext context;
        context.clock = [clock = now] { return *clock; };
        context.locale = [] { return QLocale(QLocale::English, QLocale::UnitedStates); };
        context.logicalDpi = 96;
        context.settingsPath = folder.filePath(QStringLiteral("Dgls141.ini"));
        form = std::make_unique<TForm1>(context);
    }

    template <typename T>
    T *child(const QString &name) const
    {
        return form->findChild<T *>(name);
    }

    QTemporaryDir folder;
    std::shared_ptr<QDateTime> now;
    std::unique_ptr<TForm1> form;
};
