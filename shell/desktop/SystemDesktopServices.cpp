#include "shell/desktop/SystemDesktopServices.h"

#include "shell/look/Appearance.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

// The desktop style puts a stock icon on dialog buttons; no other button of the program has one.
void withoutButtonIcons(QMessageBox& box)
{
    for (QAbstractButton* button : box.buttons()) {
        button->setIcon(QIcon());
    }
}

} // namespace

void SystemDesktopServices::openUrl(const QUrl& url)
{
    // The desktop's handler starts detached; its result is not looked at.
    QDesktopServices::openUrl(url);
}

void SystemDesktopServices::reportError(QWidget* parent, const QString& title,
                                        const QString& message)
{
    QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::Ok, parent);
    box.setFont(appearance::formFontWithFallback());
    withoutButtonIcons(box);
    box.exec();
}

void SystemDesktopServices::showMessage(QWidget* parent, const QString& title,
                                        const QString& message)
{
    // Not modal: the event that produced the message goes on.
    auto* box = new QMessageBox(QMessageBox::Information, title, message, QMessageBox::Ok, parent);
    box->setFont(appearance::formFontWithFallback());
    withoutButtonIcons(*box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
