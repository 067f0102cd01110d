#pragma once

#include "core/failure.h"

#include <QString>

class QWidget;

// Shows a failure as the application's default handler does: the message and a full stop in a
// stop box with an OK button, titled with the application title. The program then runs on.
void showFailure(QWidget *window, const QString &message);

// Runs an event handler so that no exception leaves it into Qt's event loop. Returns whether
// the handler completed.
template <typename Handler> bool runHandler(QWidget *window, Handler &&handler) noexcept
{
    try {
        handler();
        return true;
    } catch (const Failure &failure) {
        showFailure(window, failure.message());
    } catch (const std::exception &error) {
        showFailure(window, QString::fromLocal8Bit(error.what()));
    }
    return false;
}
