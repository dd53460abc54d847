#include "shell/transfer/DesktopValueTransfer.h"

#include "shell/transfer/TransferSteps.h"
#include "shell/transfer/portal/PortalKeys.h"
#include "shell/transfer/roles/FocusOnlyWindows.h"
#include "shell/transfer/roles/NoKeys.h"
#include "shell/transfer/roles/QtClipboard.h"
#include "shell/transfer/wayland/WaylandSession.h"
#include "shell/transfer/wayland/WlrootsDesktop.h"
#include "shell/transfer/x11/X11Desktop.h"

#include <QGuiApplication>
#include <QLoggingCategory>

// Which desktop layer F2 uses and why; QT_LOGGING_RULES="paradon.transfer.choice.info=true".
Q_LOGGING_CATEGORY(lcTransferChoice, "paradon.transfer.choice", QtWarningMsg)

namespace {

TransferDesktop qtClipboardAlone(bool restoresUnfocused)
{
    return TransferDesktop(std::make_unique<FocusOnlyWindows>(), std::make_unique<NoKeys>(),
                           std::make_unique<QtClipboard>(restoresUnfocused),
                           QStringLiteral("Qt's clipboard alone: no keys (F2 leaves the number on "
                                          "the clipboard)"));
}

// The one place that combines the roles for this session, and says which and why.
TransferDesktop desktopOfThisSession()
{
    const wayland::SessionFacts session = wayland::currentSession();
    qCInfo(lcTransferChoice).nospace()
        << "session: Qt platform " << session.platformName << ", WAYLAND_DISPLAY "
        << session.waylandDisplay << ", XDG_SESSION_TYPE " << session.sessionType;
    if (!wayland::isWaylandSession(session)) {
        if (session.platformName == QLatin1String("xcb")) {
            if (std::optional<TransferDesktop> x11 = x11::x11Desktop()) {
                return std::move(*x11);
            }
            qCInfo(lcTransferChoice) << "X11, but no connection of its own to the display";
        }
        return qtClipboardAlone(true);
    }
    // Under XWayland, X11 keystrokes reach X11 programs only, and the program the user worked in
    // is most likely a Wayland one: the compositor itself is asked, whatever platform Qt runs
    // on. First the wlroots protocols (sway and its kin).
    wlroots::Roles compositor = wlroots::compositorRoles();
    if (compositor.keys && compositor.clipboard) {
        const bool listed = compositor.windows != nullptr;
        std::unique_ptr<WindowRole> windows = listed ? std::move(compositor.windows)
                                                     : std::make_unique<FocusOnlyWindows>();
        return TransferDesktop(
            std::move(windows), std::move(compositor.keys), std::move(compositor.clipboard),
            QStringLiteral("wlroots: virtual keyboard, data control, ") +
                (listed ? QStringLiteral("foreign toplevels")
                        : QStringLiteral("no window list (the focus alone tells the windows)")),
            std::move(compositor.connection));
    }
    // GNOME and Plasma: keys through the desktop portal, which asks the user once. Whether the
    // portal offers RemoteDesktop is learnt at the first F2 without blocking; where it does not,
    // F2 ends as with no keys.
    if (PortalKeys::portalOnBus(QDBusConnection::sessionBus())) {
        if (compositor.clipboard) {
            // Data control without a virtual keyboard (KWin): the clipboard is saved and put
            // back as on sway, and one Ctrl+V goes through the portal, so that the number's
            // characters pass through no keyboard layout.
            return TransferDesktop(std::make_unique<FocusOnlyWindows>(),
                                   std::make_unique<PortalKeys>(), std::move(compositor.clipboard),
                                   QStringLiteral("the desktop portal's keys, data control; the "
                                                  "number pasted"),
                                   std::move(compositor.connection));
        }
        // Qt's clipboard cannot be put back once another program has the focus (mutter offers
        // no data control): the number's characters are typed, the clipboard left alone.
        return TransferDesktop(std::make_unique<FocusOnlyWindows>(),
                               std::make_unique<PortalKeys>(), std::make_unique<QtClipboard>(false),
                               QStringLiteral("the desktop portal's keys, Qt's clipboard; the "
                                              "number's characters are typed"));
    }
    // Nothing types keys here: F2 leaves the number on the clipboard and says so.
    qCInfo(lcTransferChoice) << "a Wayland session with neither wlroots' virtual keyboard nor "
                                "the desktop portal";
    return qtClipboardAlone(false);
}

} // namespace

DesktopValueTransfer::DesktopValueTransfer(QObject* parent)
    : QObject(parent), m_desktop(std::make_unique<TransferDesktop>(desktopOfThisSession())),
      m_transfer(std::make_unique<TransferSteps>(*m_desktop))
{
    qCInfo(lcTransferChoice).noquote() << m_desktop->description();
    connect(m_transfer.get(), &TransferSteps::messageForUser, this,
            &DesktopValueTransfer::messageForUser);
    connect(m_transfer.get(), &TransferSteps::ended, this, &DesktopValueTransfer::ended);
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
