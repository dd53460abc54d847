#pragma once

#include "shell/transfer/roles/KeyRole.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <functional>

class QDBusMessage;

// The keys on Wayland desktops that offer no protocol of their own to type them (GNOME, Plasma):
// keystrokes go through the desktop portal's RemoteDesktop interface, which asks the user's
// consent once.
//
// https://flatpak.github.io/xdg-desktop-portal/docs/doc-org.freedesktop.portal.RemoteDesktop.html
//
// Each key is handed to the portal only once it has answered for the one before: the portal
// serves every call in a thread of its own and passes it on to the desktop in whatever order
// those threads finish, so keys sent without waiting arrive swapped, and a release that overtakes
// its press leaves the key held down.
//
// The session is set up at the first F2 of a run (CreateSession, SelectDevices, Start, each
// answered by a Request's Response signal) and kept open for the later ones. A refusal holds
// for the rest of the run: no second dialog. Where the portal lets the consent persist, its
// restore token is kept in a small file and handed back at the next run's first F2, so that the
// desktop need not ask again.
class PortalKeys : public KeyRole {
    Q_OBJECT

public:
    // Whether the portal's service is on the bus or can be started by it; asks the bus daemon
    // only, which answers at once. Whether the portal offers RemoteDesktop is learnt at the
    // first F2.
    static bool portalOnBus(const QDBusConnection& bus);
    // Where the restore token is kept: in the user's configuration folder for this program.
    static QString defaultTokenFile();

    // bus and tokenFile default to the session bus and defaultTokenFile().
    explicit PortalKeys(QDBusConnection bus = QDBusConnection::sessionBus(),
                                   QString tokenFile = defaultTokenFile(),
                                   QObject* parent = nullptr);
    // Closes the session; the portal would close it anyway once this process leaves the bus.
    ~PortalKeys() override;

    bool canTypeKeys() override;
    bool typingRefused() const override { return m_state == State::Refused; }
    bool modifiersHeld() override;
    bool asksConsent() const override { return true; }
    // Ctrl+V as four keysyms, each sent once the portal has answered for the one before;
    // textTyped() reports the end. Where the clipboard can be put back (data control), the
    // number then goes through no keyboard layout.
    bool sendPaste() override;
    // The keys of the paste release themselves, also when one fails.
    void endPaste() override {}
    void prepareTyping() override;
    void typeText(const QString& text) override;

    // The keysym that types the character: Latin-1 characters are their own keysyms, others
    // the Unicode keysym range (X11's keysymdef.h convention, which the portal follows).
    static quint32 keysymOf(char32_t character);

private slots:
    // QtDBus connects bus signals by the slot's signature; the message names the Request.
    void noteResponse(uint response, const QVariantMap& results, const QDBusMessage& message);
    void noteSessionClosed();

private:
    enum class State { Unknown, Asking, Started, Refused, Unavailable };

    void versionRead(const QDBusMessage& reply);
    void createSession();
    void selectDevices();
    void start();
    void started(const QVariantMap& results);
    // Calls a portal method that answers with a Request; then is called with its Response's
    // results when the response is 0, and any other ending makes the desktop give up.
    void callWithRequest(const QString& method, QVariantList arguments, QVariantMap options,
                         std::function<void(const QVariantMap&)> then);
    void giveUp(State state, const char* reason);
    void finishPreparing(bool ready);
    // Starts sending the keys, each a press or a release; false while other keys are on their
    // way or no session has started.
    bool startKeys(QList<QPair<quint32, uint>> keys);
    // Hands the next key of m_keys to the portal once it has answered for the one before.
    void sendNextKey();
    void keyAnswered(const QDBusMessage& reply);
    // Ends a typing that failed: every key still down is released, then textTyped(false).
    void abandonTyping(const QString& reason);
    void releaseHeldKeys();
    QString readToken() const;
    void writeToken(const QString& token) const;

    QDBusConnection m_bus;
    QString m_tokenFile;
    State m_state = State::Unknown;
    uint m_version = 0;
    QString m_session;
    // What each Request awaiting its Response continues with, by the Request's path.
    QHash<QString, std::function<void(const QVariantMap&)>> m_requests;
    int m_tokens = 0;
    QString m_tokenPrefix;
    // Runs from a consent given until our window has the focus again.
    QTimer m_focusBack;

    // The keys of the text being typed, each a press or a release, and the next one to send.
    struct KeyEvent {
        quint32 keysym;
        uint state;
    };
    QList<KeyEvent> m_keys;
    qsizetype m_nextKey = 0;
    bool m_typing = false;
    // Keys whose press was sent and whose release the portal has not yet answered for.
    QList<quint32> m_held;
};
