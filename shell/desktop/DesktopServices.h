#pragma once

#include <QtGlobal>

class QString;
class QUrl;
class QWidget;

// What the windows ask of the desktop. Tests replace it to record what would have happened.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    // Opens an address with the desktop's default handler and returns without waiting.
    virtual void openUrl(const QUrl& url) = 0;
    // Shows an error that left an event handler: stop icon, OK button, the given title.
    virtual void reportError(QWidget* parent, const QString& title, const QString& message) = 0;
    // Tells the user something without waiting for an answer: information icon, OK button.
    // Services that have no use for such messages (benchmarks) need not answer it.
    virtual void showMessage(QWidget* parent, const QString& title, const QString& message)
    {
        Q_UNUSED(parent);
        Q_UNUSED(title);
        Q_UNUSED(message);
    }
};
