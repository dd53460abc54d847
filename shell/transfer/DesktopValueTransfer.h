#pragma once

#include "shell/transfer/ValueTransferInterface.h"

#include <QObject>
#include <memory>

class TransferSteps;
class TransferDesktop;

// The value transfer for the desktop this process runs on: the transfer's steps on the roles
// this desktop supplies, combined once at start (shell/transfer/README.md says which desktop gets
// which combination).
class DesktopValueTransfer : public QObject, public ValueTransferInterface {
    Q_OBJECT

public:
    // Needs the QGuiApplication to exist already.
    explicit DesktopValueTransfer(QObject* parent = nullptr);
    ~DesktopValueTransfer() override;

    void transfer(Caller& caller, const QString& number) override;
    bool isBusy() const override;

signals:
    // A text to show in the main window (see TransferSteps::messageForUser).
    void messageForUser(const QString& text);
    // A transfer has ended, however it ended.
    void ended();

private:
    // The desktop first: the transfer uses its roles up to the end of its own destruction.
    std::unique_ptr<TransferDesktop> m_desktop;
    std::unique_ptr<TransferSteps> m_transfer;
};
