#pragma once

#include "calculator/Desktop.h"
#include "calculator/Field.h"
#include "calculator/Key.h"
#include "calculator/RunawayGuard.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>

namespace calculator {

enum class ButtonColor { Default, Red };

// How a calculated result is made from its operands; it is written in the currency form.
enum class Operation {
    DividedByM,    // source / M, N decimals
    TimesM,        // source x M, whole old lira
    DividedByRate, // source / rate, N decimals
    TimesRate,     // source x rate, whole old lira
};

// The calculator of the main window: nine fields and the rules that tie them together, driven
// by calls. Each public event method is an event of its own: an error of the Exception family
// that leaves it goes to Desktop::reportError, and the calculator goes on. When the outermost
// event ends, the desktop is told once to show the calculator as it now stands.
class Calculator {
public:
    static constexpr Key kKeyEnter = Key::Enter;
    static constexpr Key kKeyF2 = Key::F2;
    // Old lira per new lira.
    static constexpr long double kM = 1000000.0L;

    explicit Calculator(Desktop& desktop);
    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;

    // The eight memo fields in the window's creation order.
    const std::array<Field*, 8>& memoFields() const { return m_memos; }
    // All nine fields, the decimals field last.
    std::array<Field*, 9> allFields();
    std::array<const Field*, 9> allFields() const;
    // The field with this name, or nullptr.
    Field* fieldNamed(const std::string& name);

    Field* aktifkutu() const { return m_aktifkutu; }
    Field* sonkutu() const { return m_sonkutu; }
    // The field that holds the input focus; nullptr while a button or nothing of ours has it.
    Field* focused() const { return m_focused; }
    // The breakdown label under the new-lira field.
    const std::string& bilgi() const { return m_bilgi; }
    bool reminderTimerEnabled() const { return m_timerEnabled; }
    // How often the reminder timer has been switched on: each new count starts a fresh
    // 500 ms period.
    std::size_t reminderTimerStarts() const { return m_timerStarts; }
    ButtonColor hesaplaColor() const { return m_hesaplaColor; }

    // --- Events from the desktop.

    // The window's creation step: every memo field emptied and set to "0" in creation order,
    // sonkutu := txteskitl.
    void formCreate();
    // The user moved the focus to `field` (nullptr: to a button). Exit handler, then enter handler.
    void focusField(Field* field);
    // A key went down in a field (Shift, Ctrl and Alt are not looked at).
    void keyDown(Field& field, Key key);
    // A key that types `character` (backspace is U+0008, Enter is U+000D): key-down, the key
    // filter, then the character replaces the selection, or goes in at the caret, within the
    // typed length limit.
    void typeCharacter(Field& field, char32_t character);
    // The user's own edit (delete, cut, undo): the new text and caret; the change handler runs
    // when the text differs.
    void edit(Field& field, const std::string& text, std::size_t caret);
    // The field's paste command: `text` replaces the selection, or goes in at the caret, cut
    // to the typed length limit.
    void paste(Field& field, const std::string& text);
    // The user moved the caret or changed the selection; no handler runs and nothing is shown.
    void select(Field& field, std::size_t anchor, std::size_t caret);
    // The calculate button "H&ESAPLA".
    void hesaplaClick();
    // The reset button "SI&FIRLA".
    void cxButton1Click();
    // A tick of the reminder timer.
    void Timer1Timer();

    // The key filter of the memo fields; sets `key` to 0 to discard it. Returns whether it passes.
    static bool keyPress(const Field& field, char32_t& key);

private:
    // Before the fields, which run their change handlers under it.
    RunawayGuard m_guard;

public:
    Field txteskitl;
    Field txteskidolar;
    Field txteskieuro;
    Field txtyenitl;
    Field txteskidolarkur;
    Field txtyenidolarkur;
    Field txteskieurokur;
    Field txtyenieurokur;
    Field txtbasamaksayisi;

private:
    friend class TestAccess;

    void runEvent(const std::function<void()>& handler);
    // Calls the desktop for a report or a transfer, with the screen up to date. Events that
    // arrive meanwhile (a message box runs an event loop) are outermost events of their own.
    void callDesktop(const std::function<void()>& call);
    // The one focus move: the exit handler of the field that had the focus, then the enter
    // handler of the new one (nullptr: a button), both only when the focus changes.
    void moveFocus(Field* field);
    void enterField(Field& field);
    void exitField(Field& field);

    void txtyenitlChange(Field& field);
    void rateChange(Field& field);

    void enterCascade(Field& field);
    void amountCascade(Field& field);
    void rateCascade(Field& rate);
    void clickCalculate();
    void degeral(Field& field);

    // Writes the result of `operation` into `target`; the operands are read with basamaksizyap,
    // source first, then the rate (nullptr for the operations with M).
    void write(Field& target, Operation operation, Field& source, Field* rate);

    // The value of a field for a calculation; stops the reminder when it succeeds.
    double basamaksizyap(Field& field);
    // The number of decimals of calculated amounts, read from the decimals field.
    int decimals() const;

    void startReminder();
    void stopReminder();

    Desktop& m_desktop;
    std::array<Field*, 8> m_memos;
    Field* m_aktifkutu = nullptr;
    Field* m_sonkutu = nullptr;
    Field* m_focused = nullptr;
    std::string m_bilgi;
    bool m_timerEnabled = false;
    std::size_t m_timerStarts = 0;
    ButtonColor m_hesaplaColor = ButtonColor::Default;
    int m_eventDepth = 0;
};

} // namespace calculator
