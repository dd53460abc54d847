#include "shell/transfer/TransferSteps.h"

#include <QLoggingCategory>
#include <algorithm>
#include <iterator>

// Timings of each transfer; QT_LOGGING_RULES="paradon.transfer.debug=true" prints them.
Q_LOGGING_CATEGORY(lcTransfer, "paradon.transfer", QtWarningMsg)

namespace {

using namespace std::chrono_literals;

// How often the wait for the modifiers' release asks again, where the keys do not report their
// changes: a release is seen within a few milliseconds, without flooding the server.
constexpr std::chrono::milliseconds pollInterval = 5ms;
// How long after the start the roles get ready for F2: after the window's first paint, long
// before a person presses F2.
constexpr std::chrono::milliseconds getReadyDelay = 250ms;
// The read of a clipboard that another program took while the receiver pasted, to tell a
// clipboard manager re-offering the number from newer content.
constexpr std::chrono::milliseconds replacementBudget = 150ms;

qint64 millisecondsOf(const QElapsedTimer& timer)
{
    return timer.isValid() ? timer.elapsed() : -1;
}

} // namespace

TransferSteps::Timing TransferSteps::defaultTiming()
{
    // Clipboard owners answer within milliseconds, a slow one that makes an image within a
    // second; the silence only ends a save whose owner stopped. Receivers read within tens of
    // milliseconds; the limit only guards against one that never pastes. The quiet spell lets a
    // receiver that asks twice (first for a format it prefers) finish before the content changes
    // under it.
    return Timing{1500ms, 1000ms, 500ms, 2000ms, 50ms};
}

TransferSteps::TransferSteps(const TransferDesktop& desktop, QObject* parent)
    : QObject(parent), m_windows(desktop.windows()), m_keys(desktop.keys()),
      m_clipboard(desktop.clipboard()), m_timing(defaultTiming())
{
    m_pollTimer.setSingleShot(true);
    m_deadlineTimer.setSingleShot(true);
    m_quietTimer.setSingleShot(true);
    m_limitTimer.setSingleShot(true);
    connect(&m_quietTimer, &QTimer::timeout, this, &TransferSteps::finishWaiting);
    connect(&m_limitTimer, &QTimer::timeout, this, &TransferSteps::finishWaiting);
    // The waits end on the desktop's events; their timers only bound them.
    const auto lookAgain = [this] {
        if (m_step == Step::WaitingForModifiers) {
            checkModifiers();
        } else if (m_step == Step::Activating) {
            checkActivation();
        }
    };
    connect(&m_pollTimer, &QTimer::timeout, this, lookAgain);
    m_deadlineTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_deadlineTimer, &QTimer::timeout, this, [this, lookAgain] {
        m_deadlinePassed = true;
        lookAgain();
    });
    connect(&m_keys, &KeyRole::modifiersChanged, this, [this] {
        if (m_step == Step::WaitingForModifiers) {
            checkModifiers();
        }
    });
    connect(&m_windows, &WindowRole::activeWindowChanged, this,
            &TransferSteps::noteActiveWindowChanged);
    connect(&m_windows, &WindowRole::windowClosed, this, &TransferSteps::noteWindowClosed);
    connect(&m_keys, &KeyRole::typingPrepared, this, &TransferSteps::typingPrepared);
    connect(&m_keys, &KeyRole::textTyped, this, &TransferSteps::textTyped);
    connect(&m_clipboard, &ClipboardRole::clipboardRead, this, &TransferSteps::clipboardRead);
    connect(&m_clipboard, &ClipboardRole::clipboardRequested, this,
            &TransferSteps::noteClipboardRequest);
    // The window active at start is the one the user worked in before starting Paradon.
    noteActiveWindowChanged();
    // Once the window has come up, the roles get ready for the first F2.
    QTimer::singleShot(getReadyDelay, this, [this] {
        m_keys.getReady();
        m_clipboard.getReady(numberContent(QStringLiteral("0")));
    });
}

TransferSteps::~TransferSteps()
{
    // The program ends (its window closed, a signal, the session ending): a content that waits
    // to go back goes back now, and stays on the clipboard after the program has gone.
    if (m_offered && m_clipboard.ownsClipboard()) {
        m_clipboard.offer(m_saved);
    }
    m_keys.endPaste();
    m_clipboard.keepClipboardAfterExit();
}

void TransferSteps::setTiming(const Timing& timing)
{
    m_timing = timing;
}

WindowRole::Window TransferSteps::previousWindow() const
{
    return m_previousWindow;
}

bool TransferSteps::isBusy() const
{
    // A save that a transfer gave up still runs to its end: the next one waits for it.
    return m_step != Step::Idle || m_saving;
}

bool TransferSteps::isWaitingForReceiver() const
{
    return m_step == Step::WaitingForReceiver;
}

void TransferSteps::noteActiveWindowChanged()
{
    if (m_step == Step::Activating) {
        checkActivation();
        return;
    }
    // Between the hide and the keys the window manager may pass the focus through other windows
    // on its own; those are no choice of the user's. A user who goes on to another window while
    // the save ends is seen by the last look before the keys.
    if (m_step == Step::WaitingForModifiers || m_step == Step::WaitingForSave) {
        return;
    }
    // The window manager's own windows (its panel, its desktop) are no place to type into; the
    // one remembered is watched from now on, so that it is forgotten when it closes.
    const WindowRole::Window active = m_windows.activeWindow();
    if (active.id != 0 && !m_windows.isOwnWindow(active.id) && m_windows.isUserWindow(active)) {
        m_previousWindow = active;
    }
}

void TransferSteps::noteWindowClosed(WindowRole::WindowId window)
{
    if (window == m_previousWindow.id) {
        m_previousWindow = {};
    }
}

void TransferSteps::transfer(Caller& caller, const QString& number)
{
    // A second F2 while the first still waits for its receiver (the window shown again from the
    // tray): the first one's content goes back now, so that it is what this one saves. A second
    // F2 earlier than that is the same keystroke held down: it is let go.
    if (m_step == Step::WaitingForReceiver || m_step == Step::Checking) {
        finishWaiting();
    }
    if (isBusy()) {
        return;
    }
    m_caller = &caller;
    m_number = number;
    m_saved.clear();
    m_offered = false;
    m_requests = 0;
    m_sinceF2.start();
    m_sinceKeys.invalidate();
    m_typing = !m_clipboard.canRestoreUnfocused();
    m_clipboardKept = false;
    if (m_typing || m_keys.asksConsent()) {
        m_step = Step::Preparing;
        m_keys.prepareTyping();
        return;
    }
    if (!m_keys.canTypeKeys()) {
        // Nothing types here: the number goes on the clipboard for the user, after the save.
        m_step = Step::Saving;
        startSaving();
        return;
    }
    if (!hasEarlierWindow()) {
        end();
        return;
    }
    // The save and the way to the earlier window run side by side: the window hides, the user
    // lets go of the keys and the window manager activates the earlier window while the owner
    // answers, and the number is offered and pasted once both are done.
    startSaving();
    hideAndWaitForModifiers();
}

void TransferSteps::startSaving()
{
    m_saving = true;
    m_clipboard.readClipboard(m_timing.saveSilence);
}

void TransferSteps::clipboardRead(const ClipboardContent& content, bool complete)
{
    if (m_step == Step::Checking) {
        replacementRead(content);
        return;
    }
    if (!m_saving) {
        return;
    }
    m_saving = false;
    if (m_step == Step::Idle) {
        // The transfer that asked for it has ended already.
        return;
    }
    if (!complete) {
        typeInsteadOfSaving();
        return;
    }
    saved(content);
}

bool TransferSteps::focusLeftDuringTheSave()
{
    // The user went on to another window while the clipboard was read: the keys would land
    // where the user works now.
    const WindowRole::Window active = m_windows.activeWindow();
    if (active.id != 0 && !m_windows.isOwnWindow(active.id)) {
        qCDebug(lcTransfer) << "the focus left the window during the save; nothing typed";
        return true;
    }
    return false;
}

void TransferSteps::typeInsteadOfSaving()
{
    qCDebug(lcTransfer).nospace() << "the clipboard could not be saved whole in "
                                  << m_sinceF2.elapsed() << " ms; it stays as it is";
    m_clipboardKept = true;
    if (m_step != Step::Saving) {
        // On the way to the earlier window already: the number is typed once it is active.
        // Keys that type without the user's consent are ready whenever they can type at all.
        m_typing = true;
        if (m_step == Step::WaitingForSave) {
            paste();
        }
        return;
    }
    if (focusLeftDuringTheSave()) {
        end();
        return;
    }
    if (!m_keys.canTypeKeys()) {
        emit messageForUser(clipboardKeptMessage());
        end();
        return;
    }
    m_typing = true;
    m_step = Step::Preparing;
    m_keys.prepareTyping();
}

void TransferSteps::saved(const ClipboardContent& content)
{
    m_saved.clear();
    std::copy_if(content.begin(), content.end(), std::back_inserter(m_saved),
                 clipboardcontent::isContent);
    qCDebug(lcTransfer).nospace() << "saved " << m_saved.size() << " format(s) in "
                                  << m_sinceF2.elapsed() << " ms";
    const bool onTheWay = m_step != Step::Saving;

    if (!onTheWay && focusLeftDuringTheSave()) {
        end();
        return;
    }

    if (!m_keys.canTypeKeys()) {
        // Nothing can type the keys here (a Wayland session, an X server without XTest): the
        // number stays on the clipboard and the window stays shown, so the user can paste it.
        qCDebug(lcTransfer) << "no keystrokes on this desktop; the number stays on the clipboard";
        leaveNumberOnClipboard(noKeysHereMessage());
        return;
    }

    if (!onTheWay && !hasEarlierWindow()) {
        end();
        return;
    }

    if (!m_clipboard.offerForKeyPress(numberContent(m_number))) {
        qCDebug(lcTransfer) << "the clipboard could not be taken; nothing typed";
        if (onTheWay) {
            m_caller->showAfterTransfer();
        }
        end();
        return;
    }
    m_offered = true;
    if (!onTheWay) {
        hideAndWaitForModifiers();
    } else if (m_step == Step::WaitingForSave) {
        paste();
    }
}

void TransferSteps::typingPrepared(bool ready)
{
    if (m_step != Step::Preparing) {
        return;
    }
    if (!ready) {
        if (m_keys.typingRefused()) {
            qCDebug(lcTransfer) << "the user refused the keystrokes; the number stays on the "
                                   "clipboard";
            leaveNumberOnClipboard(consentRefusedMessage());
            return;
        }
        qCDebug(lcTransfer) << "no keystrokes on this desktop; the number stays on the clipboard";
        leaveNumberOnClipboard(noKeysHereMessage());
        return;
    }
    qCDebug(lcTransfer).nospace() << "typing ready at " << m_sinceF2.elapsed() << " ms";
    if (!m_typing) {
        // The consent is given: the paste goes on with the save, the window still shown, since
        // the consent dialog hands the focus back on the desktop's own time.
        m_step = Step::Saving;
        startSaving();
        return;
    }
    // Unlike after the save, the active window is not looked at here: a consent dialog that the
    // desktop showed meanwhile held the focus, and hands it back on the desktop's own time.
    if (!hasEarlierWindow()) {
        end();
        return;
    }
    hideAndWaitForModifiers();
}

bool TransferSteps::hasEarlierWindow()
{
    // From what the desktop has reported: the last look before the keys asks it.
    if (m_previousWindow.id != 0 && m_windows.seemsUserWindow(m_previousWindow)) {
        return true;
    }
    qCDebug(lcTransfer) << "no window to type into; nothing typed";
    m_previousWindow = {};
    emit messageForUser(tr("Değerin yazılacağı pencere bulunamadı. Önce değerin gideceği "
                           "alanı tıklayın, sonra bu pencereye dönüp F2'ye basın."));
    return false;
}

void TransferSteps::hideAndWaitForModifiers()
{
    m_caller->hideForTransfer();
    m_step = Step::WaitingForModifiers;
    m_sinceStep.start();
    m_modifiersReported = m_keys.reportsModifierChanges();
    m_deadlinePassed = false;
    if (m_modifiersReported) {
        m_deadlineTimer.start(m_timing.modifierRelease);
    }
    checkModifiers();
}

void TransferSteps::checkModifiers()
{
    // The user may still hold the Shift, Ctrl or Alt of Shift+F2 and the like; typed now, Ctrl+V
    // would arrive as Ctrl+Shift+V, another command in many programs. CopyQ waits the same way.
    if (!m_keys.modifiersHeld()) {
        qCDebug(lcTransfer).nospace() << "modifiers released at " << m_sinceF2.elapsed() << " ms";
        m_deadlineTimer.stop();
        startActivation();
    } else if (m_deadlinePassed || m_sinceStep.elapsed() >= m_timing.modifierRelease.count()) {
        giveUp("modifiers still held");
    } else if (!m_modifiersReported) {
        m_pollTimer.start(pollInterval);
    }
}

void TransferSteps::startActivation()
{
    // The window manager gives the focus back after the hide on its own time (icewm a few
    // milliseconds later); keys typed before that are lost, so activate the earlier window and
    // wait until it is active.
    m_step = Step::Activating;
    m_sinceStep.start();
    m_deadlinePassed = false;
    m_deadlineTimer.start(m_timing.activation);
    if (m_windows.activeWindowId() != m_previousWindow.id) {
        m_windows.requestActivation(m_previousWindow.id);
    }
    checkActivation();
}

void TransferSteps::checkActivation()
{
    if (m_step != Step::Activating) {
        return;
    }
    if (m_windows.activeWindowId() == m_previousWindow.id) {
        qCDebug(lcTransfer).nospace() << "window 0x" << Qt::hex << m_previousWindow.id << Qt::dec
                                      << " active at " << m_sinceF2.elapsed() << " ms";
        m_deadlineTimer.stop();
        if (m_saving) {
            m_step = Step::WaitingForSave;
            return;
        }
        paste();
    } else if (m_deadlinePassed || m_sinceStep.elapsed() >= m_timing.activation.count()) {
        giveUp("the earlier window did not become active");
    }
}

void TransferSteps::paste()
{
    // The last look before the keys: still that window of that program, and the number still on
    // the clipboard. The desktop's reports of the window have been handled up to its activation,
    // which came after them.
    if (!m_windows.seemsUserWindow(m_previousWindow)) {
        m_previousWindow = {};
        giveUp("the earlier window is gone");
        return;
    }
    if (m_step == Step::WaitingForSave && m_windows.activeWindowId() != m_previousWindow.id) {
        // The user went on to another window while the clipboard was read.
        giveUp("the focus left the earlier window during the save");
        return;
    }
    if (m_typing) {
        typeCharacters();
        return;
    }
    if (!m_clipboard.ownsClipboard()) {
        // Another program took the clipboard meanwhile: typing would paste its content, and
        // putting the saved content back would throw away the newer one.
        qCDebug(lcTransfer) << "the clipboard changed before the keys; nothing typed";
        m_offered = false;
        m_caller->showAfterTransfer();
        end();
        return;
    }
    if (!m_keys.sendPaste()) {
        qCDebug(lcTransfer) << "the keys could not be typed; the number stays on the clipboard";
        m_offered = false;
        m_keys.endPaste();
        m_caller->showAfterTransfer();
        emit messageForUser(keysFailedMessage());
        end();
        return;
    }
    m_sinceKeys.start();
    qCDebug(lcTransfer).nospace() << "keys sent " << m_sinceF2.elapsed() << " ms after F2";
    m_step = Step::WaitingForReceiver;
    m_limitTimer.start(m_timing.readLimit);
}

void TransferSteps::typeCharacters()
{
    // The desktop takes the keys one after another, on its own time; the window stays hidden
    // until it has taken the last one.
    m_step = Step::Typing;
    m_keys.typeText(m_number);
}

void TransferSteps::textTyped(bool done)
{
    if (m_step == Step::WaitingForReceiver && !m_typing && !done) {
        // A desktop that takes the paste's keys on its own time could not take them all: the
        // number stays on the clipboard, as when the keys could not be handed over at once.
        qCDebug(lcTransfer) << "the paste's keys failed; the number stays on the clipboard";
        m_limitTimer.stop();
        m_quietTimer.stop();
        m_offered = false;
        m_caller->showAfterTransfer();
        emit messageForUser(keysFailedMessage());
        end();
        return;
    }
    if (m_step != Step::Typing) {
        return;
    }
    if (!done) {
        qCDebug(lcTransfer) << "the characters could not be typed; the number stays on the "
                               "clipboard";
        m_caller->showAfterTransfer();
        leaveNumberOnClipboard(keysFailedMessage());
        return;
    }
    qCDebug(lcTransfer).nospace() << "characters typed " << m_sinceF2.elapsed()
                                  << " ms after F2; the clipboard untouched";
    end();
}

void TransferSteps::leaveNumberOnClipboard(const QString& message)
{
    m_offered = false;
    if (m_clipboardKept) {
        // The user's content could not be saved: the number does not take its place.
        emit messageForUser(clipboardKeptMessage());
        end();
        return;
    }
    if (m_clipboard.offer(numberContent(m_number))) {
        emit messageForUser(message);
    }
    end();
}

void TransferSteps::noteClipboardRequest(WindowRole::WindowId requestor, bool forContent)
{
    if (m_step != Step::WaitingForReceiver || !forContent) {
        return;
    }
    // Only the receiving program counts: a clipboard manager reads every new content at once,
    // before the receiver, and restoring on its request would paste the old content. A reader
    // the desktop does not name counts as the receiver: the manager's read of the number came
    // before the keys, when the transfer was not yet waiting.
    if (requestor != 0 && !m_windows.sameClient(requestor, m_previousWindow.id)) {
        qCDebug(lcTransfer).nospace()
            << "request from 0x" << Qt::hex << requestor << Qt::dec << " ignored: not the receiver";
        return;
    }
    ++m_requests;
    m_quietTimer.start(requestor == 0 ? m_timing.pipeReadQuiet : m_timing.readQuiet);
}

void TransferSteps::finishWaiting()
{
    if (m_step == Step::Checking) {
        // A second F2 while the replacement is looked at: the newer content stays.
        qCDebug(lcTransfer) << "left newer content";
        m_offered = false;
        emit restored();
        end();
        return;
    }
    if (m_step != Step::WaitingForReceiver) {
        return;
    }
    m_quietTimer.stop();
    m_limitTimer.stop();
    m_keys.endPaste();
    const qint64 afterKeys = millisecondsOf(m_sinceKeys);
    qCDebug(lcTransfer).nospace() << afterKeys << " ms after the keys, " << m_sinceF2.elapsed()
                                  << " ms after F2: " << m_requests
                                  << " request(s) from the receiver"
                                  << (m_requests == 0 ? ", limit reached" : "");
    if (m_clipboard.ownsClipboard()) {
        m_clipboard.offer(m_saved);
        m_offered = false;
        qCDebug(lcTransfer).nospace() << "restored " << m_sinceF2.elapsed() << " ms after F2";
        emit restored();
        end();
        return;
    }
    // Another program owns the clipboard now: newer content stays, unless it is the number
    // re-offered by a clipboard manager that takes every content over.
    m_step = Step::Checking;
    m_clipboard.readClipboard(replacementBudget);
}

void TransferSteps::replacementRead(const ClipboardContent& content)
{
    m_offered = false;
    if (textOf(content) == m_number) {
        m_clipboard.offer(m_saved);
        qCDebug(lcTransfer).nospace() << "restored " << m_sinceF2.elapsed()
                                      << " ms after F2, over the number kept by another program";
    } else {
        qCDebug(lcTransfer) << "left newer content";
    }
    emit restored();
    end();
}

void TransferSteps::giveUp(const char* reason)
{
    qCDebug(lcTransfer).nospace() << reason << " at " << m_sinceF2.elapsed()
                                  << " ms; nothing typed, clipboard put back";
    m_pollTimer.stop();
    m_deadlineTimer.stop();
    // A transfer that types characters put nothing on the clipboard: a number an earlier F2 left
    // there for the user stays.
    if (m_offered && m_clipboard.ownsClipboard()) {
        m_clipboard.offer(m_saved);
    }
    m_offered = false;
    m_caller->showAfterTransfer();
    end();
}

void TransferSteps::end()
{
    qCDebug(lcTransfer).nospace() << "transfer ended " << m_sinceF2.elapsed() << " ms after F2";
    m_pollTimer.stop();
    m_deadlineTimer.stop();
    m_step = Step::Idle;
    m_caller = nullptr;
    emit ended();
}
