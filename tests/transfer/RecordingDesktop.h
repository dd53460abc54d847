#pragma once

#include "shell/transfer/TransferDesktop.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

// A desktop that types nothing: its three roles write each call that changes something into a
// log that the test shares with its other observers (the caller's hide and show), keep the
// clipboard in memory, and answer as the test sets them up through the fields below. Window ids
// follow X11's shape: the bits above clientMask name the client.
class RecordingDesktop {
public:
    using WindowId = WindowRole::WindowId;
    using Window = WindowRole::Window;

    static constexpr WindowId clientMask = 0xffe00000;
    static constexpr WindowId ownClient = 0x01200000;

    explicit RecordingDesktop(QStringList& log)
        : m_log(log), m_roles(std::make_unique<Windows>(*this), std::make_unique<Keys>(*this),
                              std::make_unique<Clipboard>(*this), QStringLiteral("recording"))
    {}

    const TransferDesktop& roles() const { return m_roles; }
    bool offer(const ClipboardContent& content) { return m_roles.clipboard().offer(content); }
    // The user lets go of every modifier.
    void releaseModifiers() { static_cast<Keys&>(m_roles.keys()).release(); }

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
    // Keys that report the modifiers' changes (modifiersChanged()) instead of being asked again.
    bool reportsModifiers = false;
    bool pasteSucceeds = true;
    bool clipboardStalls = false;
    bool restoresClipboard = true;
    bool typingReady = true;
    // With typingReady false: the user refused, rather than the desktop offering no way.
    bool userRefuses = false;
    bool typeSucceeds = true;
    // Keys that wait for the user's consent also before a paste, and take it on their own time.
    bool asksConsent = false;
    bool pasteTakenLater = true;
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
    class Windows : public WindowRole {
    public:
        explicit Windows(RecordingDesktop& d) : m_d(d) {}

        Window activeWindow() override { return m_d.windowNamed(m_d.active); }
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
            return window.id != 0 && !m_d.closed.contains(window.id) &&
                   m_d.windowNamed(window.id) == window;
        }
        void requestActivation(WindowId window) override
        {
            m_d.m_log << QStringLiteral("activate %1").arg(window, 0, 16);
            if (m_d.activationSucceeds) {
                m_d.active = window;
                emit activeWindowChanged();
            }
        }

    private:
        RecordingDesktop& m_d;
    };

    class Keys : public KeyRole {
    public:
        explicit Keys(RecordingDesktop& d) : m_d(d) {}

        bool canTypeKeys() override { return m_d.available; }
        bool modifiersHeld() override
        {
            if (!m_d.m_log.contains(QStringLiteral("wait for modifiers"))) {
                m_d.m_log << QStringLiteral("wait for modifiers");
                if (m_d.whileWaitingForModifiers) {
                    m_d.whileWaitingForModifiers();
                }
            }
            return m_d.modifiersStayHeld;
        }
        bool reportsModifierChanges() override { return m_d.reportsModifiers; }
        // The user lets go of the keys: the keys report it where they report changes.
        void release()
        {
            m_d.modifiersStayHeld = false;
            emit modifiersChanged();
        }
        bool sendPaste() override
        {
            m_d.m_log << QStringLiteral("paste");
            if (m_d.whilePasting) {
                m_d.whilePasting();
            }
            if (m_d.asksConsent) {
                QTimer::singleShot(0, this, [this] { emit textTyped(m_d.pasteTakenLater); });
            }
            return m_d.pasteSucceeds;
        }
        void endPaste() override {}
        bool typingRefused() const override { return !m_d.typingReady && m_d.userRefuses; }
        bool asksConsent() const override { return m_d.asksConsent; }
        void prepareTyping() override
        {
            m_d.m_log << QStringLiteral("prepare typing");
            // A consent dialog answers on the user's time, never within the call.
            QTimer::singleShot(0, this, [this] { emit typingPrepared(m_d.typingReady); });
        }
        void typeText(const QString& text) override
        {
            m_d.m_log << QStringLiteral("type %1").arg(text);
            if (m_d.whileTyping) {
                m_d.whileTyping();
            }
            // The desktop takes the keys on its own time, never within the call.
            QTimer::singleShot(0, this, [this] { emit textTyped(m_d.typeSucceeds); });
        }

    private:
        RecordingDesktop& m_d;
    };

    class Clipboard : public ClipboardRole {
    public:
        explicit Clipboard(RecordingDesktop& d) : m_d(d) {}

        bool canRestoreUnfocused() const override { return m_d.restoresClipboard; }
        void readClipboard(std::chrono::milliseconds) override
        {
            if (m_d.clipboardStalls) {
                // An owner that never answers: the desktop gives up when the budget is spent.
                QTimer::singleShot(m_d.budgetSpent, this,
                                   [this] { emit clipboardRead({}, false); });
                return;
            }
            const ClipboardContent content = m_d.clipboard;
            QTimer::singleShot(0, this, [this, content] { emit clipboardRead(content, true); });
        }
        bool offer(const ClipboardContent& content) override
        {
            ++m_d.offers;
            m_d.clipboard = content;
            m_d.owned = !content.empty();
            return true;
        }
        bool ownsClipboard() const override { return m_d.owned; }
        void keepClipboardAfterExit() override { m_d.m_log << QStringLiteral("keep after exit"); }

    private:
        RecordingDesktop& m_d;
    };

    QStringList& m_log;
    TransferDesktop m_roles;
};
