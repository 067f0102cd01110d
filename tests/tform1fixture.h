#pragma once

#include "desktopfixture.h"
#include "filebytes.h"
#include "widgets/calendar/tform1.h"

#include <QTest>
#include <memory>

// A main window on a fixed clock and locale, with its settings file (when given) in a fresh
// folder.
struct TForm1Fixture : DesktopFixture
{
    explicit TForm1Fixture(
        const QDateTime &start = fixtureStart, const QByteArray &settingsFile = {})
        : DesktopFixture(start)
    {
        if (!settingsFile.isNull())
            writeFileBytes(settingsPath(), settingsFile);
        form = std::make_unique<TForm1>(context());
    }

    // Shows the window and waits until it can be seen.
    bool showExposed() const
    {
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }

    template <typename T> T *child(const QString &name) const { return form->findChild<T *>(name); }

    std::unique_ptr<TForm1> form;
};
