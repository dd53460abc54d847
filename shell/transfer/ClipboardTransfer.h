#pragma once

#include "shell/ValueTransferInterface.h"
#include "shell/transfer/KeystrokeSender.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

class QClipboard;
class QMimeData;

// F2: puts the number on the clipboard, hides the main window, types Ctrl+V into the window the
// user worked in before, and puts the user's own clipboard content back, every format of it,
// once the receiving program has read the number. Content that another program put on the
// clipboard in the meantime is newer than the saved one and stays.
//
// The restore waits for the receiver instead of a fixed time: the receiver's requests for the
// clipboard reach this process (it owns the clipboard meanwhile) and are reported to
// noteClipboardRequest(); the content goes back after a short quiet spell following the first
// one, or when the wait's limit runs out, so a program that never pastes can't hold Paradon.
class ClipboardTransfer : public QObject, public ValueTransferInterface {
    Q_OBJECT

public:
    // Bounds of the waits; the defaults suit a person at a desktop.
    struct Timing {
        std::chrono::milliseconds modifierRelease;
        std::chrono::milliseconds activation;
        std::chrono::milliseconds readLimit;
        std::chrono::milliseconds readQuiet;
    };
    static Timing defaultTiming();

    // clipboard defaults to the application's; keys must outlive this object.
    explicit ClipboardTransfer(KeystrokeSender& keys, QClipboard* clipboard = nullptr,
                               QObject* parent = nullptr);
    // Puts back the user's clipboard content if a transfer is still waiting for its receiver.
    ~ClipboardTransfer() override;

    void transfer(QWidget* mainWindow, const QString& number) override;

    // Replaces the bounds of the waits.
    void setTiming(const Timing& timing);
    // The window the number goes to on the next F2: the last active window not of this process.
    KeystrokeSender::WindowId previousWindow() const;
    // Whether a transfer has typed its keys and waits for the receiver to read the clipboard.
    bool isWaitingForReceiver() const;

public slots:
    // The desktop's active window changed; remembers it unless it belongs to this process.
    void noteActiveWindowChanged();
    // A window asked for the clipboard's text, in a format that this process serves.
    void noteClipboardRequest(KeystrokeSender::WindowId requestor);

signals:
    // A text to show in the main window: the number could not be typed and waits on the
    // clipboard for the user to paste it by hand.
    void messageForUser(const QString& text);
    // A transfer that typed its keys has ended: the user's clipboard content is back, or another
    // program's newer content was left in its place.
    void restored();

private:
    bool clipboardHoldsNumber(const QString& number) const;
    void putBack(std::unique_ptr<QMimeData> saved);
    bool putBackUnlessReplaced();
    void finishWaiting();

    KeystrokeSender& m_keys;
    QClipboard* m_clipboard;
    Timing m_timing;
    KeystrokeSender::WindowId m_previousWindow = 0;

    // The transfer waiting for its receiver; empty between transfers.
    std::unique_ptr<QMimeData> m_saved;
    QString m_number;
    KeystrokeSender::WindowId m_receiver = 0;
    int m_requests = 0;
    QElapsedTimer m_sinceF2;
    QElapsedTimer m_sinceKeys;
    QTimer m_quietTimer;
    QTimer m_limitTimer;
};
