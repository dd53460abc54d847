#include "shell/transfer/DesktopValueTransfer.h"

#include "shell/transfer/ClipboardTransfer.h"
#include "shell/transfer/QtClipboardDesktop.h"
#include "shell/transfer/portal/PortalTransferDesktop.h"
#include "shell/transfer/wayland/WaylandSession.h"
#include "shell/transfer/wayland/WlrootsTransferDesktop.h"
#include "shell/transfer/x11/X11TransferDesktop.h"

#include <QGuiApplication>
#include <QLoggingCategory>

// Which desktop layer F2 uses and why; QT_LOGGING_RULES="paradon.transfer.choice.info=true".
Q_LOGGING_CATEGORY(lcTransferChoice, "paradon.transfer.choice", QtWarningMsg)

namespace {

// The one place that chooses the desktop layer for this session, and says why.
std::unique_ptr<TransferDesktop> desktopOfThisSession()
{
    const wayland::SessionFacts session = wayland::currentSession();
    qCInfo(lcTransferChoice).nospace()
        << "session: Qt platform " << session.platformName << ", WAYLAND_DISPLAY "
        << session.waylandDisplay << ", XDG_SESSION_TYPE " << session.sessionType;
    if (!wayland::isWaylandSession(session)) {
        if (session.platformName == QLatin1String("xcb")) {
            auto x11 = std::make_unique<X11TransferDesktop>();
            if (x11->isConnected()) {
                qCInfo(lcTransferChoice) << "X11: windows, XTest keys and the clipboard on a "
                                            "connection of its own";
                return x11;
            }
            qCInfo(lcTransferChoice) << "X11, but no connection of its own to the display";
        }
        qCInfo(lcTransferChoice) << "Qt's clipboard alone: no windows, no keys (F2 leaves the "
                                    "number on the clipboard)";
        return std::make_unique<QtClipboardDesktop>();
    }
    // Under XWayland, X11 keystrokes reach X11 programs only, and the program the user worked in
    // is most likely a Wayland one: the compositor itself is asked, whatever platform Qt runs
    // on. First the wlroots protocols (sway and its kin).
    auto wlroots = std::make_unique<WlrootsTransferDesktop>();
    if (wlroots->isUsable()) {
        qCInfo(lcTransferChoice).nospace()
            << "wlroots: virtual keyboard, data control, "
            << (wlroots->listsWindows() ? "foreign toplevels"
                                        : "no window list (the focus alone tells the windows)");
        return wlroots;
    }
    // GNOME and Plasma: keys through the desktop portal, which asks the user once. Whether the
    // portal offers RemoteDesktop is learnt at the first F2 without blocking; where it does not,
    // F2 ends as on QtClipboardDesktop.
    if (PortalTransferDesktop::portalOnBus(QDBusConnection::sessionBus())) {
        qCInfo(lcTransferChoice) << "the desktop portal's keys (the compositor offers no virtual "
                                    "keyboard or data control), Qt's clipboard; the number's "
                                    "characters are typed";
        return std::make_unique<PortalTransferDesktop>();
    }
    // Nothing types keys here: F2 leaves the number on the clipboard and says so.
    qCInfo(lcTransferChoice) << "Qt's clipboard alone: a Wayland session with neither wlroots' "
                                "protocols nor the desktop portal";
    return std::make_unique<QtClipboardDesktop>();
}

} // namespace

DesktopValueTransfer::DesktopValueTransfer(QObject* parent)
    : QObject(parent), m_desktop(desktopOfThisSession()),
      m_transfer(std::make_unique<ClipboardTransfer>(*m_desktop))
{
    connect(m_desktop.get(), &TransferDesktop::activeWindowChanged, m_transfer.get(),
            &ClipboardTransfer::noteActiveWindowChanged);
    connect(m_desktop.get(), &TransferDesktop::windowClosed, m_transfer.get(),
            &ClipboardTransfer::noteWindowClosed);
    connect(m_desktop.get(), &TransferDesktop::clipboardRequested, m_transfer.get(),
            &ClipboardTransfer::noteClipboardRequest);
    connect(m_transfer.get(), &ClipboardTransfer::messageForUser, this,
            &DesktopValueTransfer::messageForUser);
    connect(m_transfer.get(), &ClipboardTransfer::ended, this, &DesktopValueTransfer::ended);
}

DesktopValueTransfer::~DesktopValueTransfer() = default;

void DesktopValueTransfer::transfer(Caller& caller, const QString& number)
{
    m_transfer->transfer(caller, number);
}

bool DesktopValueTransfer::isBusy() const
{
    return m_transfer->isBusy();
}
