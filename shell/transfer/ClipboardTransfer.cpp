#include "shell/transfer/ClipboardTransfer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QWidget>

// Timings of each transfer; QT_LOGGING_RULES="paradon.transfer.debug=true" prints them.
Q_LOGGING_CATEGORY(lcTransfer, "paradon.transfer", QtWarningMsg)

namespace {

// A copy of every real format the clipboard offers. X11 owners also list atoms such as TARGETS,
// MULTIPLE or TIMESTAMP; they are no content, and a MIME type always has a "/". A format whose
// conversion yields nothing is left out: offered empty, it could be the one a program picks.
std::unique_ptr<QMimeData> copyOf(const QMimeData* content)
{
    auto copy = std::make_unique<QMimeData>();
    if (content == nullptr) {
        return copy;
    }
    for (const QString& format : content->formats()) {
        if (!format.contains(QLatin1Char('/'))) {
            continue;
        }
        const QByteArray data = content->data(format);
        if (!data.isEmpty()) {
            copy->setData(format, data);
        }
    }
    return copy;
}

QMimeData* numberContent(const QString& number)
{
    auto* content = new QMimeData;
    content->setText(number);
    // GTK programs ask for this target first; without it they try again a few milliseconds later
    // with UTF8_STRING, and the first, refused request would look like the read.
    content->setData(QStringLiteral("text/plain;charset=utf-8"), number.toUtf8());
    // Keeps the short-lived number out of clipboard managers' history (KDE Klipper, CopyQ).
    content->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    return content;
}

qint64 millisecondsOf(const QElapsedTimer& timer)
{
    return timer.isValid() ? timer.elapsed() : -1;
}

} // namespace

ClipboardTransfer::Timing ClipboardTransfer::defaultTiming()
{
    using namespace std::chrono_literals;
    // Receivers read within tens of milliseconds; the limit only guards against one that never
    // pastes. The quiet spell lets a receiver that asks twice (first for a format it prefers)
    // finish before the content changes under it.
    return Timing{1000ms, 500ms, 2000ms, 50ms};
}

ClipboardTransfer::ClipboardTransfer(KeystrokeSender& keys, QClipboard* clipboard, QObject* parent)
    : QObject(parent), m_keys(keys),
      m_clipboard(clipboard != nullptr ? clipboard : QGuiApplication::clipboard()),
      m_timing(defaultTiming())
{
    m_quietTimer.setSingleShot(true);
    m_limitTimer.setSingleShot(true);
    connect(&m_quietTimer, &QTimer::timeout, this, &ClipboardTransfer::finishWaiting);
    connect(&m_limitTimer, &QTimer::timeout, this, &ClipboardTransfer::finishWaiting);
    // The window active at start is the one the user worked in before starting Paradon.
    noteActiveWindowChanged();
}

ClipboardTransfer::~ClipboardTransfer()
{
    if (m_saved) {
        putBackUnlessReplaced();
    }
}

void ClipboardTransfer::setTiming(const Timing& timing)
{
    m_timing = timing;
}

KeystrokeSender::WindowId ClipboardTransfer::previousWindow() const
{
    return m_previousWindow;
}

bool ClipboardTransfer::isWaitingForReceiver() const
{
    return m_saved != nullptr;
}

void ClipboardTransfer::noteActiveWindowChanged()
{
    const KeystrokeSender::WindowId active = m_keys.activeWindow();
    if (active != 0 && !m_keys.isOwnWindow(active)) {
        m_previousWindow = active;
    }
}

void ClipboardTransfer::transfer(QWidget* mainWindow, const QString& number)
{
    // A second F2 while the first still waits (the window shown again from the tray): the first
    // one's content goes back now, so that it is what this one saves.
    if (m_saved) {
        finishWaiting();
    }
    m_sinceF2.start();
    m_sinceKeys.invalidate();

    auto saved = copyOf(m_clipboard->mimeData());
    m_clipboard->setMimeData(numberContent(number));
    if (!clipboardHoldsNumber(number)) {
        qCDebug(lcTransfer) << "the clipboard could not be written; nothing typed";
        putBack(std::move(saved));
        return;
    }

    if (!m_keys.isAvailable()) {
        // Nothing can type the keys here (a Wayland session, an X server without XTest): the
        // number stays on the clipboard and the window stays shown, so the user can paste it.
        qCDebug(lcTransfer) << "no keystrokes on this desktop; the number stays on the clipboard";
        emit messageForUser(tr("Değer panoya kopyalandı, ancak bu masaüstünde kendiliğinden "
                               "yapıştırılamıyor. Ctrl+V ile yapıştırabilirsiniz."));
        return;
    }

    if (mainWindow != nullptr) {
        mainWindow->hide();
    }
    const bool released = m_keys.waitForModifiersReleased(m_timing.modifierRelease);
    const qint64 modifiersDone = m_sinceF2.elapsed();

    // The window manager gives the focus back after the hide on its own time (icewm a few
    // milliseconds later); keys typed before that are lost, so activate the earlier window and
    // wait until it is active.
    bool activated = false;
    if (m_previousWindow != 0) {
        activated = m_keys.activateWindow(m_previousWindow, m_timing.activation);
    }
    const qint64 activationDone = m_sinceF2.elapsed();
    KeystrokeSender::WindowId receiver = m_keys.activeWindow();
    if (receiver == 0 || m_keys.isOwnWindow(receiver)) {
        receiver = m_previousWindow;
    }

    if (!clipboardHoldsNumber(number)) {
        // Another program took the clipboard meanwhile: typing would paste its content, and
        // putting the saved content back would throw away the newer one.
        qCDebug(lcTransfer) << "the clipboard changed before the keys; nothing typed";
        return;
    }
    if (!m_keys.sendPaste()) {
        qCDebug(lcTransfer) << "the keys could not be typed; the number stays on the clipboard";
        if (mainWindow != nullptr) {
            mainWindow->show();
        }
        emit messageForUser(tr("Değer panoya kopyalandı, ancak tuşlara basılamadı. "
                               "Ctrl+V ile yapıştırabilirsiniz."));
        return;
    }
    m_sinceKeys.start();
    qCDebug(lcTransfer).nospace() << "keys sent " << m_sinceF2.elapsed() << " ms after F2"
                                  << " (modifiers " << (released ? "released" : "still held")
                                  << " at " << modifiersDone << " ms, window 0x" << Qt::hex
                                  << m_previousWindow << Qt::dec
                                  << (activated ? " active" : " not activated") << " at "
                                  << activationDone << " ms)";

    m_saved = std::move(saved);
    m_number = number;
    m_receiver = receiver;
    m_requests = 0;
    m_limitTimer.start(m_timing.readLimit);
}

void ClipboardTransfer::noteClipboardRequest(KeystrokeSender::WindowId requestor)
{
    if (!m_saved) {
        return;
    }
    // Only the receiving program counts: a clipboard manager reads every new content at once,
    // before the receiver, and restoring on its request would paste the old content.
    const bool fromReceiver =
        m_receiver != 0 ? m_keys.sameClient(requestor, m_receiver) : !m_keys.isOwnWindow(requestor);
    if (!fromReceiver) {
        qCDebug(lcTransfer).nospace()
            << "request from 0x" << Qt::hex << requestor << Qt::dec << " ignored: not the receiver";
        return;
    }
    ++m_requests;
    m_quietTimer.start(m_timing.readQuiet);
}

bool ClipboardTransfer::clipboardHoldsNumber(const QString& number) const
{
    const QMimeData* content = m_clipboard->mimeData();
    return content != nullptr && content->hasText() && content->text() == number;
}

void ClipboardTransfer::putBack(std::unique_ptr<QMimeData> saved)
{
    if (saved->formats().isEmpty()) {
        m_clipboard->clear();
    } else {
        m_clipboard->setMimeData(saved.release());
    }
}

bool ClipboardTransfer::putBackUnlessReplaced()
{
    // Still the number, possibly re-offered by a clipboard manager that took it over: the
    // user's content goes back. Anything else was copied after F2 and is newer.
    if (!clipboardHoldsNumber(m_number)) {
        m_saved.reset();
        return false;
    }
    putBack(std::move(m_saved));
    return true;
}

void ClipboardTransfer::finishWaiting()
{
    if (!m_saved) {
        return;
    }
    m_quietTimer.stop();
    m_limitTimer.stop();
    const qint64 afterKeys = millisecondsOf(m_sinceKeys);
    const bool wasPutBack = putBackUnlessReplaced();
    qCDebug(lcTransfer).nospace() << (wasPutBack ? "restored " : "left newer content, ")
                                  << afterKeys << " ms after the keys, " << m_sinceF2.elapsed()
                                  << " ms after F2; " << m_requests
                                  << " request(s) from the receiver"
                                  << (m_requests == 0 ? ", limit reached" : "");
    emit restored();
}
