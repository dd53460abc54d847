#include "shell/transfer/DesktopValueTransfer.h"

#include "shell/transfer/ClipboardTransfer.h"
#include "shell/transfer/X11DesktopWatcher.h"
#include "shell/transfer/X11KeystrokeSender.h"
#include "shell/transfer/wayland/WaylandSession.h"

#include <QGuiApplication>

namespace {

// The clipboard targets that Qt serves for the number: text/plain and its X11 text atoms, and
// the UTF-8 type that ClipboardTransfer adds. A request for anything else (TARGETS, the password
// manager hint) is no read of the number.
QByteArrayList numberTargets()
{
    return {QByteArrayLiteral("UTF8_STRING"), QByteArrayLiteral("STRING"),
            QByteArrayLiteral("TEXT"),        QByteArrayLiteral("COMPOUND_TEXT"),
            QByteArrayLiteral("text/plain"),  QByteArrayLiteral("text/plain;charset=utf-8")};
}

std::unique_ptr<KeystrokeSender> x11Keystrokes(const X11DesktopWatcher& watcher)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Under XWayland, X11 keystrokes reach X11 programs only, and the program the user worked in
    // is most likely a Wayland one: there F2 leaves the number on the clipboard and says so.
    if (x11 == nullptr || wayland::isWaylandSession()) {
        return std::make_unique<X11KeystrokeSender>(nullptr, nullptr);
    }
    return std::make_unique<X11KeystrokeSender>(x11->display(), x11->connection(),
                                                watcher.activeWindowAtom());
}

} // namespace

DesktopValueTransfer::DesktopValueTransfer(QObject* parent)
    : QObject(parent), m_watcher(std::make_unique<X11DesktopWatcher>(numberTargets())),
      m_keys(x11Keystrokes(*m_watcher)), m_transfer(std::make_unique<ClipboardTransfer>(*m_keys))
{
    connect(m_watcher.get(), &X11DesktopWatcher::activeWindowChanged, m_transfer.get(),
            &ClipboardTransfer::noteActiveWindowChanged);
    connect(m_watcher.get(), &X11DesktopWatcher::clipboardRequested, m_transfer.get(),
            &ClipboardTransfer::noteClipboardRequest);
    connect(m_transfer.get(), &ClipboardTransfer::messageForUser, this,
            &DesktopValueTransfer::messageForUser);
}

// The transfer goes first: its destructor may still put the user's clipboard content back.
DesktopValueTransfer::~DesktopValueTransfer()
{
    m_transfer.reset();
    m_watcher.reset();
}

void DesktopValueTransfer::transfer(QWidget* mainWindow, const QString& number)
{
    m_transfer->transfer(mainWindow, number);
}
