#pragma once

#include "shell/ValueTransferInterface.h"

#include <QObject>
#include <memory>

class ClipboardTransfer;
class KeystrokeSender;
class X11DesktopWatcher;

// The value transfer for the desktop this process runs on: the clipboard transfer with the
// X11 keystroke layer and event watcher when the application runs on X11, and without keystrokes
// elsewhere (where F2 leaves the number on the clipboard and says so).
class DesktopValueTransfer : public QObject, public ValueTransferInterface {
    Q_OBJECT

public:
    // Needs the QGuiApplication to exist already.
    explicit DesktopValueTransfer(QObject* parent = nullptr);
    ~DesktopValueTransfer() override;

    void transfer(QWidget* mainWindow, const QString& number) override;

signals:
    // A text to show in the main window (see ClipboardTransfer::messageForUser).
    void messageForUser(const QString& text);

private:
    // The watcher first: the keystroke layer takes an atom that the watcher has asked for.
    std::unique_ptr<X11DesktopWatcher> m_watcher;
    std::unique_ptr<KeystrokeSender> m_keys;
    std::unique_ptr<ClipboardTransfer> m_transfer;
};
