#pragma once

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
};
