#pragma once

#include "calculator/Desktop.h"
#include "calculator/Field.h"

#include <array>
#include <functional>
#include <string>

namespace calculator {

// The calculator of the main window: nine fields and the rules that tie them together, driven
// by calls. Each public event method is an event of its own: an error of the Exception family
// that leaves it goes to Desktop::reportError, and the calculator goes on.
class Calculator {
public:
    // Virtual-key codes that the key-down handlers look at.
    static constexpr int kKeyEnter = 13;
    static constexpr int kKeyF2 = 113;
    // Old lira per new lira.
    static constexpr long double kM = 1000000.0L;

    explicit Calculator(Desktop& desktop);
    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;

    // The window's creation step: every memo field emptied and set to "0" in creation order,
    // sonkutu := txteskitl.
    void formCreate();

    // The eight memo fields in the window's creation order.
    const std::array<Field*, 8>& memoFields() const { return m_memos; }
    // All nine fields, the decimals field last.
    std::array<Field*, 9> allFields();
    // The field with this name, or nullptr.
    Field* fieldNamed(const std::string& name);

    Field* aktifkutu() const { return m_aktifkutu; }
    Field* sonkutu() const { return m_sonkutu; }
    // The field that holds the input focus; nullptr while a button or nothing of ours has it.
    Field* focused() const { return m_focused; }
    // The breakdown label under the new-lira field.
    const std::string& bilgi() const { return m_bilgi; }
    bool reminderTimerEnabled() const { return m_timerEnabled; }
    ButtonColor hesaplaColor() const { return m_hesaplaColor; }

    // --- Events from the desktop.

    // The user moved the focus to `field` (nullptr: to a button). Exit handler, then enter handler.
    void focusField(Field* field);
    // A key went down in a field (virtual-key code; Shift, Ctrl and Alt are not looked at).
    void keyDown(Field& field, int key);
    // The key filter of the memo fields; sets `key` to 0 to discard it. Returns whether it passes.
    bool keyPress(Field& field, char32_t& key);
    // A key that types `character` (backspace is U+0008, Enter is U+000D): key-down, the key
    // filter, then the character replaces the selection, or goes in at the caret, within the
    // typed length limit.
    void typeCharacter(Field& field, char32_t character);
    // The user's own edit (delete, cut, a typed character over a selection): the new text and
    // caret; the change handler runs when the text differs.
    void edit(Field& field, const std::string& text, std::size_t caret);
    // The field's paste command: `text` replaces the selection, or goes in at the caret, cut
    // to the typed length limit.
    void paste(Field& field, const std::string& text);
    // The calculate button "H&ESAPLA".
    void hesaplaClick();
    // The reset button "SI&FIRLA".
    void cxButton1Click();
    // A tick of the reminder timer.
    void Timer1Timer();

    // --- Rules, public for the tests.

    // The value of a field for a calculation; stops the reminder when it succeeds.
    double basamaksizyap(Field& field);
    // The number of decimals of calculated amounts, read from the decimals field.
    int decimals() const;

private:
    void runEvent(const std::function<void()>& handler);
    void giveFocus(Field& field);
    void enterField(Field& field);
    void exitField(Field& field);

    void basamaklaChange(Field& field);
    void txtyenitlChange(Field& field);
    void rateChange(Field& field);

    void enterCascade(Field& field);
    void amountCascade(Field& field);
    void rateCascade(Field& rate);
    void clickCalculate();
    void degeral(Field& field);

    // Results, each written in the currency form into its target; the operands are read in
    // the order given, each with basamaksizyap.
    void writeQuotient(Field& target, Field& source);                  // source / M, N digits
    void writeProduct(Field& target, Field& source);                   // source x M, 0 digits
    void writeDivided(Field& target, Field& dividend, Field& divisor); // N digits
    void writeMultiplied(Field& target, Field& a, Field& b);           // 0 digits
    void write(Field& target, long double value, int digits);

    void startReminder();
    void stopReminder();
    void setHesaplaColor(ButtonColor color);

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
    Desktop& m_desktop;
    std::array<Field*, 8> m_memos;
    Field* m_aktifkutu = nullptr;
    Field* m_sonkutu = nullptr;
    Field* m_focused = nullptr;
    std::string m_bilgi;
    bool m_timerEnabled = false;
    ButtonColor m_hesaplaColor = ButtonColor::Default;
};

} // namespace calculator
