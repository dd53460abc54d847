#include "shell/SystemDesktopServices.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

void SystemDesktopServices::openUrl(const QUrl& url)
{
    // The desktop's handler starts detached; its result is not looked at.
    QDesktopServices::openUrl(url);
}

void SystemDesktopServices::reportError(QWidget* parent, const QString& title,
                                        const QString& message)
{
    QMessageBox::critical(parent, title, message, QMessageBox::Ok);
}
