#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

// The keys of a desktop as F2 needs them: Ctrl+V, or the number's characters typed one by one,
// into the window with the keyboard focus. Every call returns at once; what the desktop does on
// its own time is reported by a signal.
class KeyRole : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Does ahead of the first F2 what the keys need every time (libraries loaded, the keyboard's
    // mapping learnt, a keyboard of their own made), so that F2 does only what must happen then.
    // Asks the user nothing.
    virtual void getReady() {}
    // Whether synthetic keystrokes can be typed on this desktop at all.
    virtual bool canTypeKeys() = 0;
    // Whether the user holds a modifier key (Shift, Ctrl, Alt, ...; not a Caps Lock that is on).
    virtual bool modifiersHeld() = 0;
    // Whether modifiersChanged() reports each change of the modifiers held; where it does not,
    // whoever waits for a release asks modifiersHeld() again every few milliseconds.
    virtual bool reportsModifierChanges() { return false; }
    // Types Ctrl down, V down, V up, Ctrl up into the window with the keyboard focus; false when
    // the keys could not be handed to the desktop. A desktop that takes them on its own time
    // reports a failure later by textTyped(false), and textTyped(true) once it has taken them.
    virtual bool sendPaste() = 0;
    // Undoes what sendPaste() changed for its keystroke (a key borrowed for "v"), once the
    // receiver has handled it.
    virtual void endPaste() = 0;

    // Whether the user refused this desktop's consent to type keys (for this run).
    virtual bool typingRefused() const { return false; }
    // Whether keys wait for the user's consent, asked by prepareTyping(), also before a paste.
    virtual bool asksConsent() const { return false; }
    // Readies typeText() and, where asksConsent(), sendPaste(); a desktop may first ask the
    // user's consent. typingPrepared() follows.
    virtual void prepareTyping()
    {
        QMetaObject::invokeMethod(
            this, [this] { emit typingPrepared(canTypeKeys()); }, Qt::QueuedConnection);
    }
    // Starts typing each character of the text as a key press and release into the window with
    // the keyboard focus; textTyped() follows once the desktop has taken every key, or failed.
    virtual void typeText(const QString&)
    {
        QMetaObject::invokeMethod(
            this, [this] { emit textTyped(false); }, Qt::QueuedConnection);
    }

signals:
    // The modifiers the user holds changed (where reportsModifierChanges()).
    void modifiersChanged();
    // The preparation started by prepareTyping() ended: ready is false when nothing can be typed
    // (the user refused, or the desktop offers no way).
    void typingPrepared(bool ready);
    // The typing started by typeText() ended: done is false when a key could not be handed to
    // the desktop (no key is then left held down).
    void textTyped(bool done);
};
