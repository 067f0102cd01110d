#include "widgets/defaulthandler.h"

#include <QMessageBox>
#include <QWidget>

void showFailure(QWidget *window, const QString &message)
{
    // The application title is the main window's icon text, the text taskbars show.
    const QString title = window ? window->window()->windowIconText() : QString();
    QMessageBox box(QMessageBox::Critical, title, message + u'.', QMessageBox::Ok, window);
    box.exec();
}
