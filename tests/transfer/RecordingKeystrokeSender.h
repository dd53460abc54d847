#pragma once

#include "shell/transfer/KeystrokeSender.h"

#include <QString>
#include <QStringList>
#include <functional>

// A keystroke layer that types nothing: it writes each call into a log that the test shares with
// its other observers (the window's hide, the clipboard at the moment of the keys), and answers
// as the test sets it up. Window ids follow X11's shape: the bits above clientMask name the client.
class RecordingKeystrokeSender : public KeystrokeSender {
public:
    static constexpr WindowId clientMask = 0xffe00000;
    static constexpr WindowId ownClient = 0x01200000;

    explicit RecordingKeystrokeSender(QStringList& log) : m_log(log) {}

    bool isAvailable() const override { return available; }
    WindowId activeWindow() const override { return active; }
    bool isOwnWindow(WindowId window) const override
    {
        return window != 0 && (window & clientMask) == ownClient;
    }
    bool sameClient(WindowId first, WindowId second) const override
    {
        return first != 0 && second != 0 && (first & clientMask) == (second & clientMask);
    }
    bool activateWindow(WindowId window, std::chrono::milliseconds) override
    {
        m_log << QStringLiteral("activate %1").arg(window, 0, 16);
        if (activationSucceeds) {
            active = window;
        }
        return activationSucceeds;
    }
    bool waitForModifiersReleased(std::chrono::milliseconds) override
    {
        m_log << QStringLiteral("wait for modifiers");
        if (whileWaitingForModifiers) {
            whileWaitingForModifiers();
        }
        return modifiersReleased;
    }
    bool sendPaste() override
    {
        m_log << QStringLiteral("paste");
        if (whilePasting) {
            whilePasting();
        }
        return pasteSucceeds;
    }

    bool available = true;
    WindowId active = 0;
    bool activationSucceeds = true;
    bool modifiersReleased = true;
    bool pasteSucceeds = true;
    std::function<void()> whileWaitingForModifiers;
    std::function<void()> whilePasting;

private:
    QStringList& m_log;
};
