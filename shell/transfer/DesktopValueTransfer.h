#pragma once

#include "shell/transfer/ValueTransferInterface.h"

#include <QObject>
#include <memory>

class ClipboardTransfer;
class TransferDesktop;

// The value transfer for the desktop this process runs on: the clipboard transfer with the X11
// layer when the application runs on X11; in a Wayland session, with the wlroots layer where the
// compositor offers its protocols, else with the desktop portal where there is one (F2 types the
// number's characters); and with Qt's clipboard alone elsewhere (where F2 leaves the number on
// the clipboard and says so).
class DesktopValueTransfer : public QObject, public ValueTransferInterface {
    Q_OBJECT

public:
    // Needs the QGuiApplication to exist already.
    explicit DesktopValueTransfer(QObject* parent = nullptr);
    ~DesktopValueTransfer() override;

    void transfer(Caller& caller, const QString& number) override;
    bool isBusy() const override;

signals:
    // A text to show in the main window (see ClipboardTransfer::messageForUser).
    void messageForUser(const QString& text);
    // A transfer has ended, however it ended.
    void ended();

private:
    // The desktop first: the transfer uses it up to the end of its own destruction.
    std::unique_ptr<TransferDesktop> m_desktop;
    std::unique_ptr<ClipboardTransfer> m_transfer;
};
