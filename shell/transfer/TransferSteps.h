#pragma once

#include "shell/transfer/TransferDesktop.h"
#include "shell/transfer/ValueTransferInterface.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>

// F2, in steps run on the three roles of a desktop (TransferDesktop): saves the user's
// clipboard, puts the number on it, hides the caller's window, types Ctrl+V into the window the
// user worked in before, and puts the user's own content back, every format of it byte for byte,
// once the receiving program has read the number. Content that another
// program put on the clipboard in the meantime is newer than the saved one and stays.
//
// Every wait is a step of its own driven by the event loop (the desktop's signals, each wait
// bounded by a timer), so that the window answers throughout. The keys go only to the window the user
// worked in before, only while it is still that window of that program and active, and only
// once the user has let go of every modifier; otherwise nothing is typed and the clipboard is
// put back.
//
// Where the desktop cannot put the clipboard back once the receiver has the focus, the number's
// characters are typed instead: the clipboard is neither saved nor changed, unless nothing can be
// typed, and then the number is left on it for the user to paste, with a message.
//
// The user's clipboard is saved whole, every format of it, or not taken at all: where its owner
// falls silent before every format has come, or the content is too large to hold
// (clipboardcontent::maxSavedBytes), the number's characters are typed instead and the clipboard
// is left as it is; where nothing can be typed either, the window stays and says so.
//
// The restore waits for the receiver instead of a fixed time: the receiver's requests for the
// clipboard are reported to noteClipboardRequest(); the content goes back after a short quiet
// spell following the first one, or when the wait's limit runs out.
class TransferSteps : public QObject, public ValueTransferInterface {
    Q_OBJECT

public:
    // Bounds of the waits; the defaults suit a person at a desktop.
    struct Timing {
        // How long the clipboard's owner may be silent while it is saved: data still arriving
        // keeps the save going.
        std::chrono::milliseconds saveSilence;
        std::chrono::milliseconds modifierRelease;
        std::chrono::milliseconds activation;
        std::chrono::milliseconds readLimit;
        std::chrono::milliseconds readQuiet;
        // The quiet spell after a read through a pipe, by a reader the desktop does not name
        // (data control): the pipe is empty, but the receiver's toolkit finishes the read on
        // its own time, and GTK drops a read whose selection changed before it had.
        std::chrono::milliseconds pipeReadQuiet = std::chrono::milliseconds(250);
    };
    static Timing defaultTiming();

    // The content put on the clipboard for the number: its text in the usual text formats, and
    // the marks that keep it out of clipboard managers' histories.
    static ClipboardContent numberContent(const QString& number);
    // The text of a content, from its UTF-8 or plain text format; empty when it has none.
    static QString textOf(const ClipboardContent& content);

    // desktop's roles must outlive this object.
    explicit TransferSteps(const TransferDesktop& desktop, QObject* parent = nullptr);
    // Puts back the user's clipboard content if a transfer is still under way, and leaves it
    // with the desktop to keep after the program has gone.
    ~TransferSteps() override;

    void transfer(Caller& caller, const QString& number) override;

    // Replaces the bounds of the waits.
    void setTiming(const Timing& timing);
    // The window the number goes to on the next F2: the last active window not of this process.
    WindowRole::Window previousWindow() const;
    // Whether a transfer runs: from F2 until the user's content is back.
    bool isBusy() const override;
    // Whether a transfer has typed its keys and waits for the receiver to read the clipboard.
    bool isWaitingForReceiver() const;

public slots:
    // The desktop's active window changed; remembers it unless it belongs to this process.
    void noteActiveWindowChanged();
    // A window is gone; it is forgotten if it was the previous one.
    void noteWindowClosed(WindowRole::WindowId window);
    // A window asked for the offered content.
    void noteClipboardRequest(WindowRole::WindowId requestor, bool forContent);

signals:
    // A text to show in the main window: why nothing was typed.
    void messageForUser(const QString& text);
    // A transfer that typed its keys has ended: the user's clipboard content is back, or another
    // program's newer content was left in its place.
    void restored();
    // A transfer has ended, however it ended.
    void ended();

private:
    enum class Step {
        Idle,
        Saving,
        Preparing,
        WaitingForModifiers,
        Activating,
        // The earlier window is active; the save has not ended yet.
        WaitingForSave,
        Typing,
        WaitingForReceiver,
        Checking
    };

    void clipboardRead(const ClipboardContent& content, bool complete);
    void startSaving();
    void typingPrepared(bool ready);
    // Whether there is a window to type into; says so to the user when there is none.
    bool hasEarlierWindow();
    void hideAndWaitForModifiers();
    void saved(const ClipboardContent& content);
    void checkModifiers();
    void startActivation();
    void checkActivation();
    void paste();
    void typeCharacters();
    void textTyped(bool done);
    // Ends a transfer that cannot type: the number stays on the clipboard for the user to paste.
    void leaveNumberOnClipboard(const QString& message);
    static QString noKeysHereMessage();
    static QString consentRefusedMessage();
    static QString keysFailedMessage();
    static QString clipboardKeptMessage();
    // The user's clipboard could not be saved whole: it is not taken, and the number typed.
    void typeInsteadOfSaving();
    // Whether another program's window became the active one while the clipboard was read.
    bool focusLeftDuringTheSave();
    void finishWaiting();
    void replacementRead(const ClipboardContent& content);
    // Ends a transfer that put the number on the clipboard but typed nothing.
    void giveUp(const char* reason);
    void end();

    WindowRole& m_windows;
    KeyRole& m_keys;
    ClipboardRole& m_clipboard;
    Timing m_timing;
    WindowRole::Window m_previousWindow;

    // The transfer under way; Idle between transfers.
    Step m_step = Step::Idle;
    Caller* m_caller = nullptr;
    QString m_number;
    // Whether this transfer types the number's characters instead of pasting it.
    bool m_typing = false;
    // Whether the user's clipboard must stay as it is (it could not be saved whole).
    bool m_clipboardKept = false;
    ClipboardContent m_saved;
    // Whether the user's clipboard is being read.
    bool m_saving = false;
    bool m_offered = false;
    int m_requests = 0;
    QElapsedTimer m_sinceF2;
    QElapsedTimer m_sinceStep;
    QElapsedTimer m_sinceKeys;
    // Whether the keys report the modifiers' changes, so that their wait needs no polling.
    bool m_modifiersReported = false;
    QTimer m_pollTimer;
    QTimer m_deadlineTimer;
    bool m_deadlinePassed = false;
    QTimer m_quietTimer;
    QTimer m_limitTimer;
};
