#pragma once

#include "shell/transfer/TransferDesktop.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

// A desktop that types nothing: it writes each call that changes something into a log that the
// test shares with its other observers (the caller's hide and show), keeps the clipboard in
// memory, and answers as the test sets it up. Window ids follow X11's shape: the bits above
// clientMask name the client.
class RecordingTransferDesktop : public TransferDesktop {
public:
    static constexpr WindowId clientMask = 0xffe00000;
    static constexpr WindowId ownClient = 0x01200000;

    explicit RecordingTransferDesktop(QStringList& log) : m_log(log) {}

    bool canTypeKeys() override { return available; }
    Window activeWindow() override { return windowNamed(active); }
    bool isOwnWindow(WindowId window) const override
    {
        return window != 0 && (window & clientMask) == ownClient;
    }
    bool sameClient(WindowId first, WindowId second) const override
    {
        return first != 0 && second != 0 && (first & clientMask) == (second & clientMask);
    }
    bool isUserWindow(const Window& window) override
    {
        return window.id != 0 && !closed.contains(window.id) && windowNamed(window.id) == window;
    }
    void requestActivation(WindowId window) override
    {
        m_log << QStringLiteral("activate %1").arg(window, 0, 16);
        if (activationSucceeds) {
            active = window;
            emit activeWindowChanged();
        }
    }
    bool modifiersHeld() override
    {
        if (!m_log.contains(QStringLiteral("wait for modifiers"))) {
            m_log << QStringLiteral("wait for modifiers");
            if (whileWaitingForModifiers) {
                whileWaitingForModifiers();
            }
        }
        return modifiersStayHeld;
    }
    bool sendPaste() override
    {
        m_log << QStringLiteral("paste");
        if (whilePasting) {
            whilePasting();
        }
        return pasteSucceeds;
    }
    void endPaste() override {}
    bool canRestoreClipboard() override { return restoresClipboard; }
    bool typingRefused() const override { return !typingReady && userRefuses; }
    void prepareTyping() override
    {
        m_log << QStringLiteral("prepare typing");
        // A consent dialog answers on the user's time, never within the call.
        QTimer::singleShot(0, this, [this] { emit typingPrepared(typingReady); });
    }
    void typeText(const QString& text) override
    {
        m_log << QStringLiteral("type %1").arg(text);
        if (whileTyping) {
            whileTyping();
        }
        // The desktop takes the keys on its own time, never within the call.
        QTimer::singleShot(0, this, [this] { emit textTyped(typeSucceeds); });
    }

    void readClipboard(std::chrono::milliseconds) override
    {
        if (clipboardStalls) {
            // An owner that never answers: the desktop gives up when the budget is spent.
            QTimer::singleShot(budgetSpent, this, [this] { emit clipboardRead({}, false); });
            return;
        }
        const ClipboardContent content = clipboard;
        QTimer::singleShot(0, this, [this, content] { emit clipboardRead(content, true); });
    }
    bool offer(const ClipboardContent& content) override
    {
        ++offers;
        clipboard = content;
        owned = !content.empty();
        return true;
    }
    bool ownsClipboard() const override { return owned; }
    void keepClipboardAfterExit() override { m_log << QStringLiteral("keep after exit"); }

    // Another program takes the clipboard with this text.
    void copyElsewhere(const QString& text)
    {
        clipboard = {{"UTF8_STRING", "UTF8_STRING", 8, text.toUtf8()}};
        owned = false;
    }
    QString clipboardText() const
    {
        for (const ClipboardFormat& format : clipboard) {
            if (format.name == "UTF8_STRING" || format.name == "text/plain") {
                return QString::fromUtf8(format.data);
            }
        }
        return {};
    }
    // The identity a window id stands for now: one program per client, unless recycled.
    Window windowNamed(WindowId id) const
    {
        if (id == 0) {
            return {};
        }
        return {id, recycled.contains(id) ? 4242 : qint64(id >> 21), "receiver"};
    }

    bool available = true;
    WindowId active = 0;
    bool activationSucceeds = true;
    bool modifiersStayHeld = false;
    bool pasteSucceeds = true;
    bool clipboardStalls = false;
    bool restoresClipboard = true;
    bool typingReady = true;
    // With typingReady false: the user refused, rather than the desktop offering no way.
    bool userRefuses = false;
    bool typeSucceeds = true;
    int budgetSpent = 50;
    QList<WindowId> closed;
    QList<WindowId> recycled;
    ClipboardContent clipboard;
    bool owned = false;
    int offers = 0;
    std::function<void()> whileWaitingForModifiers;
    std::function<void()> whilePasting;
    std::function<void()> whileTyping;

private:
    QStringList& m_log;
};
