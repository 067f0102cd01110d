#pragma once

#include "core/settings/settings.h"
#include "core/settings/settingsroutines.h"

#include <QByteArray>
#include <QRect>
#include <QString>

// The settings file as the program writes it itself, with SaveOnExit on, so that a save of the
// same bounds changes no byte of it.
inline QByteArray programFile(const QRect &bounds, bool maximized = false)
{
    return QStringLiteral("[Application]\r\nProgramName=Dgls141.exe\r\nVersion=1.41\r\n"
                          "[Properties]\r\nTop=%1\r\nLeft=%2\r\nHeight=%3\r\nWidth=%4\r\n"
                          "Maximized=%5\r\nPageMode=0\r\nSaveOnExit=1\r\n")
        .arg(bounds.top())
        .arg(bounds.left())
        .arg(bounds.height())
        .arg(bounds.width())
        .arg(maximized ? 1 : 0)
        .toLatin1();
}

// The bounds a settings file holds, as the program reads them.
inline QRect storedBounds(const QString &path)
{
    settings::Settings read;
    settings::LoadSettings(read, path);
    return QRect(read.Left, read.Top, read.Width, read.Height);
}
