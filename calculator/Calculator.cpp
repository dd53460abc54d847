#include "calculator/Calculator.h"

#include "numbertext/AmountText.h"
#include "numbertext/CheckedArithmetic.h"
#include "numbertext/Exception.h"
#include "numbertext/NumberServices.h"

namespace calculator {

using numbertext::basamakla;
using numbertext::characterCount;
using numbertext::characterOffset;
using numbertext::checkedDivide;
using numbertext::checkedMultiply;
using numbertext::encodeCharacter;
using numbertext::FloatFormat;
using numbertext::FloatToStrF;

namespace {

constexpr std::size_t kAmountLength = 19;
constexpr std::size_t kOldRateLength = 15;

// The texts an untouched field shows; a pasted line break may follow the "0".
bool isZeroText(const std::string& text)
{
    return text == "0" || text == "0\r\n" || text == "0\n";
}

// The virtual-key code of the key that types a character, for the key-down handler.
int virtualKeyFor(char32_t c)
{
    if (c == U'\r') {
        return Calculator::kKeyEnter;
    }
    if (c == U'\b') {
        return 8;
    }
    if (c >= U'a' && c <= U'z') {
        return static_cast<int>(c - U'a' + U'A');
    }
    if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U' ') {
        return static_cast<int>(c);
    }
    if (c == U',') {
        return 0xBC;
    }
    if (c == U'.') {
        return 0xBE;
    }
    return 0;
}

// The error report shows the message with a full stop added when its last character sorts
// after "." in byte order.
std::string reportText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + ".";
    }
    return message;
}

std::string carryIntoLira(const std::string& lira)
{
    // Kuruş that round up to a whole lira carry into the lira part; a lira part that is no
    // plain number is left alone.
    try {
        const std::string digits = numbertext::StringReplace(lira, ".", "");
        const bool negative = !digits.empty() && digits.front() == '-';
        const long double value = digits.empty() ? 0.0L : numbertext::StrToFloat(digits);
        const long double carried = value + (negative ? -1.0L : 1.0L);
        if (lira.find('.') != std::string::npos) {
            return numbertext::FormatFloat("#,##", carried);
        }
        return FloatToStrF(carried, FloatFormat::Fixed, 18, 0);
    } catch (const numbertext::Exception&) {
        return lira;
    }
}

// The user's edit that puts `inserted` in place of the selection (at the caret when nothing is
// selected), cut to what the typed length limit leaves room for. When none of it fits, the
// field stays as it is.
void replaceSelection(Field& field, std::string_view inserted)
{
    const std::string text = field.text();
    const std::size_t start = field.selectionStart();
    const std::size_t from = characterOffset(text, start);
    std::string result =
        text.substr(0, from) + text.substr(characterOffset(text, field.selectionEnd()));
    const std::size_t length = characterCount(result);
    const std::size_t room = length < field.maxLength() ? field.maxLength() - length : 0;
    const std::string_view kept = inserted.substr(0, characterOffset(inserted, room));
    if (kept.empty()) {
        return;
    }
    result.insert(from, kept);
    field.userEdit(result, start + characterCount(kept));
}

} // namespace

Calculator::Calculator(Desktop& desktop)
    : txteskitl("txteskitl", kAmountLength, true),
      txteskidolar("txteskidolar", kAmountLength, true),
      txteskieuro("txteskieuro", kAmountLength, true), txtyenitl("txtyenitl", kAmountLength, true),
      txteskidolarkur("txteskidolarkur", kOldRateLength, true),
      txtyenidolarkur("txtyenidolarkur", kAmountLength, true),
      txteskieurokur("txteskieurokur", kOldRateLength, true),
      txtyenieurokur("txtyenieurokur", kAmountLength, true),
      txtbasamaksayisi("txtbasamaksayisi", 1, false),
      m_desktop(desktop), m_memos{&txteskieurokur,  &txteskidolarkur, &txtyenieurokur,
                                  &txtyenidolarkur, &txteskitl,       &txteskidolar,
                                  &txteskieuro,     &txtyenitl}
{
    // The texts of the window's layout, before any handler is bound.
    for (Field* field : m_memos) {
        field->setText("0");
    }
    txtyenidolarkur.setText("");
    txtyenitl.setText("");
    txtbasamaksayisi.setText("2");

    txteskitl.setChangeHandler([this](Field& f) { basamaklaChange(f); });
    txteskidolar.setChangeHandler([this](Field& f) { basamaklaChange(f); });
    txteskieuro.setChangeHandler([this](Field& f) { basamaklaChange(f); });
    txtyenitl.setChangeHandler([this](Field& f) { txtyenitlChange(f); });
    for (Field* rate : {&txteskidolarkur, &txtyenidolarkur, &txteskieurokur, &txtyenieurokur}) {
        rate->setChangeHandler([this](Field& f) { rateChange(f); });
    }
}

void Calculator::formCreate()
{
    runEvent([this] {
        for (Field* field : m_memos) {
            field->clearLines();
            field->setText("0");
        }
        m_sonkutu = &txteskitl;
    });
}

std::array<Field*, 9> Calculator::allFields()
{
    return {&txteskitl,       &txteskidolar,   &txteskieuro,    &txtyenitl,       &txteskidolarkur,
            &txtyenidolarkur, &txteskieurokur, &txtyenieurokur, &txtbasamaksayisi};
}

Field* Calculator::fieldNamed(const std::string& name)
{
    for (Field* field : allFields()) {
        if (field->name() == name) {
            return field;
        }
    }
    return nullptr;
}

// --- Events

void Calculator::runEvent(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const numbertext::Exception& error) {
        m_desktop.reportError(reportText(error.message()));
    }
}

void Calculator::focusField(Field* field)
{
    runEvent([this, field] {
        if (field == m_focused) {
            return;
        }
        Field* previous = m_focused;
        m_focused = field;
        if (previous != nullptr) {
            exitField(*previous);
        }
        if (field != nullptr) {
            enterField(*field);
        }
    });
}

void Calculator::keyDown(Field& field, int key)
{
    runEvent([this, &field, key] {
        if (!field.isMemo()) {
            return;
        }
        startReminder();
        if (key == kKeyEnter) {
            enterCascade(field);
        } else if (key == kKeyF2) {
            degeral(field);
        }
    });
}

bool Calculator::keyPress(Field& field, char32_t& key)
{
    if (field.isMemo() && !numbertext::isAmountKey(key)) {
        key = 0;
        return false;
    }
    return true;
}

void Calculator::typeCharacter(Field& field, char32_t character)
{
    // The key-down and the typed character are two events, as they are two window messages.
    keyDown(field, virtualKeyFor(character));
    runEvent([this, &field, character] {
        char32_t key = character;
        if (!keyPress(field, key)) {
            return;
        }
        if (key == U'\b') {
            const std::string text = field.text();
            std::size_t from = field.selectionStart();
            const std::size_t to = field.selectionEnd();
            if (from == to && from > 0) {
                --from;
            }
            if (from < to) {
                field.userEdit(text.substr(0, characterOffset(text, from)) +
                                   text.substr(characterOffset(text, to)),
                               from);
            }
            return;
        }
        // Enter and other control characters insert nothing.
        if (key >= U' ') {
            replaceSelection(field, encodeCharacter(key));
        }
    });
}

void Calculator::edit(Field& field, const std::string& text, std::size_t caret)
{
    runEvent([&field, &text, caret] { field.userEdit(text, caret); });
}

void Calculator::paste(Field& field, const std::string& text)
{
    runEvent([&field, &text] { replaceSelection(field, text); });
}

void Calculator::hesaplaClick()
{
    runEvent([this] { clickCalculate(); });
}

void Calculator::cxButton1Click()
{
    runEvent([this] {
        for (Field* field : m_memos) {
            if (field == &txteskidolarkur || field == &txteskieurokur ||
                field == &txtyenidolarkur || field == &txtyenieurokur) {
                continue;
            }
            field->clearLines();
            field->setText("0");
        }
    });
}

void Calculator::Timer1Timer()
{
    runEvent([this] {
        setHesaplaColor(m_hesaplaColor == ButtonColor::Default ? ButtonColor::Red
                                                               : ButtonColor::Default);
    });
}

// --- Focus

void Calculator::giveFocus(Field& field)
{
    if (m_focused == &field) {
        return;
    }
    Field* previous = m_focused;
    // Set before the handlers run, so that the desktop's own focus event for this move finds
    // the field focused already and runs nothing twice.
    m_focused = &field;
    if (previous != nullptr) {
        exitField(*previous);
    }
    enterField(field);
    m_desktop.focusChanged(field);
}

void Calculator::enterField(Field& field)
{
    if (!field.isMemo()) {
        return;
    }
    m_aktifkutu = &field;
    if (isZeroText(field.text())) {
        field.setText("");
    }
    if (field.lineCount() > 1) {
        field.clearLines();
    }
}

void Calculator::exitField(Field& field)
{
    if (!field.isMemo()) {
        // A decimals field left empty would make every calculation fail.
        if (&field == &txtbasamaksayisi && field.text().empty()) {
            field.setText("2");
        }
        return;
    }
    if (field.text().empty()) {
        field.setText("0");
    }
    m_sonkutu = &field;
}

// --- Change handlers

void Calculator::basamaklaChange(Field& field)
{
    basamakla(field);
}

void Calculator::txtyenitlChange(Field& field)
{
    basamakla(field);
    const std::string s = field.text();
    if (s.empty() || s == "0") {
        m_bilgi.clear();
        return;
    }
    const std::size_t comma = s.find(',');
    if (comma == std::string::npos) {
        m_bilgi = s + " YTL";
        return;
    }
    std::string lira = s.substr(0, comma);
    const std::string tail = s.substr(comma + 1);
    const std::size_t tailLength = characterCount(tail);
    std::string kurus;
    if (tailLength == 0) {
        kurus = "00";
    } else if (tailLength == 1) {
        // One digit after the comma is tenths of a lira.
        kurus = tail + "0";
    } else if (tailLength == 2) {
        kurus = tail;
    } else {
        const std::size_t two = characterOffset(tail, 2);
        const long double value =
            numbertext::StrToFloat(tail.substr(0, two) + "," + tail.substr(two));
        kurus = FloatToStrF(value, FloatFormat::Fixed, 18, 0);
        if (kurus == "100") {
            lira = carryIntoLira(lira);
            kurus = "00";
        }
    }
    m_bilgi = lira + " YTL," + kurus + " YKr";
}

void Calculator::rateChange(Field& field)
{
    try {
        basamakla(field);
        if (field.lineCount() > 1) {
            field.clearLines();
        }
        if (field.text().empty() || m_aktifkutu != &field) {
            return;
        }
        if (&field == &txteskidolarkur) {
            writeQuotient(txtyenidolarkur, txteskidolarkur);
        } else if (&field == &txteskieurokur) {
            writeQuotient(txtyenieurokur, txteskieurokur);
        } else if (&field == &txtyenidolarkur) {
            writeProduct(txteskidolarkur, txtyenidolarkur);
        } else if (&field == &txtyenieurokur) {
            writeProduct(txteskieurokur, txtyenieurokur);
        }
    } catch (const numbertext::Exception&) {
        // The partner keeps its text while the rate does not read as a number.
    }
}

// --- Recalculation

void Calculator::enterCascade(Field& field)
{
    if (field.lineCount() > 1) {
        field.clearLines();
    }
    if (field.text().empty()) {
        field.setText("0");
    }
    if (&field == &txteskitl || &field == &txtyenitl || &field == &txteskidolar ||
        &field == &txteskieuro) {
        amountCascade(field);
    } else {
        rateCascade(field);
    }
}

void Calculator::amountCascade(Field& field)
{
    if (&field == &txteskitl) {
        writeQuotient(txtyenitl, txteskitl);
        if (txteskieurokur.text() != "0") {
            writeDivided(txteskieuro, txteskitl, txteskieurokur);
        }
        if (txteskidolarkur.text() != "0") {
            writeDivided(txteskidolar, txteskitl, txteskidolarkur);
        }
    } else if (&field == &txtyenitl) {
        writeProduct(txteskitl, txtyenitl);
        if (!isZeroText(txteskieurokur.text())) {
            writeDivided(txteskieuro, txteskitl, txteskieurokur);
        }
        if (!isZeroText(txteskidolarkur.text())) {
            writeDivided(txteskidolar, txteskitl, txteskidolarkur);
        }
    } else if (&field == &txteskidolar) {
        writeMultiplied(txteskitl, txteskidolar, txteskidolarkur);
        writeQuotient(txtyenitl, txteskitl);
        if (txteskieurokur.text() != "0") {
            writeDivided(txteskieuro, txteskitl, txteskieurokur);
        }
    } else if (&field == &txteskieuro) {
        writeMultiplied(txteskitl, txteskieuro, txteskieurokur);
        writeQuotient(txtyenitl, txteskitl);
        if (txteskidolarkur.text() != "0") {
            writeDivided(txteskidolar, txteskitl, txteskidolarkur);
        }
    }
}

void Calculator::rateCascade(Field& rate)
{
    Field* amounts[3] = {};
    if (&rate == &txteskidolarkur) {
        writeQuotient(txtyenidolarkur, txteskidolarkur);
        amounts[2] = &txteskidolar;
    } else if (&rate == &txteskieurokur) {
        writeQuotient(txtyenieurokur, txteskieurokur);
        amounts[2] = &txteskieuro;
    } else if (&rate == &txtyenidolarkur) {
        writeProduct(txteskidolarkur, txtyenidolarkur);
        amounts[2] = &txteskidolar;
    } else {
        writeProduct(txteskieurokur, txtyenieurokur);
        amounts[2] = &txteskieuro;
    }
    amounts[0] = &txteskitl;
    amounts[1] = &txtyenitl;

    for (Field* amount : amounts) {
        if (amount->text() == "0") {
            continue;
        }
        giveFocus(*amount);
        m_sonkutu = amount;
        clickCalculate();
        giveFocus(rate);
        rate.setCaretPosition(characterCount(rate.text()));
        return;
    }
}

void Calculator::clickCalculate()
{
    if (m_sonkutu != nullptr) {
        // Taking the focus runs the current field's exit handler, which changes sonkutu: the
        // Enter goes to the field that had been left last before the click.
        Field& target = *m_sonkutu;
        giveFocus(target);
        // The typed Enter is an event of its own: its error is reported and the click goes on.
        keyDown(target, kKeyEnter);
    }
    stopReminder();
}

void Calculator::degeral(Field& field)
{
    // The number is worked out before anything touches the clipboard: a field that does not
    // read as a number ends the transfer quietly with the user's clipboard as it was.
    std::string number;
    try {
        number = numbertext::FloatToStr(basamaksizyap(field));
    } catch (const numbertext::Exception&) {
        return;
    }
    m_desktop.transferValue(number);
}

// --- Values and results

double Calculator::basamaksizyap(Field& field)
{
    const double value = numbertext::amountValue(field.text());
    stopReminder();
    return value;
}

int Calculator::decimals() const
{
    return numbertext::StrToInt(txtbasamaksayisi.text());
}

void Calculator::writeQuotient(Field& target, Field& source)
{
    const long double value = checkedDivide(basamaksizyap(source), kM);
    write(target, value, decimals());
}

void Calculator::writeProduct(Field& target, Field& source)
{
    const long double value = checkedMultiply(basamaksizyap(source), kM);
    write(target, value, 0);
}

void Calculator::writeDivided(Field& target, Field& dividend, Field& divisor)
{
    const long double a = basamaksizyap(dividend);
    const long double b = basamaksizyap(divisor);
    const long double value = checkedDivide(a, b);
    write(target, value, decimals());
}

void Calculator::writeMultiplied(Field& target, Field& a, Field& b)
{
    const long double x = basamaksizyap(a);
    const long double y = basamaksizyap(b);
    write(target, checkedMultiply(x, y), 0);
}

void Calculator::write(Field& target, long double value, int digits)
{
    target.setText(FloatToStrF(value, FloatFormat::Currency, 18, digits));
}

// --- Reminder

void Calculator::startReminder()
{
    if (!m_timerEnabled) {
        m_timerEnabled = true;
        m_desktop.reminderTimerChanged(true);
    }
}

void Calculator::stopReminder()
{
    if (m_timerEnabled) {
        m_timerEnabled = false;
        m_desktop.reminderTimerChanged(false);
    }
    setHesaplaColor(ButtonColor::Default);
}

void Calculator::setHesaplaColor(ButtonColor color)
{
    if (color != m_hesaplaColor) {
        m_hesaplaColor = color;
        m_desktop.calculateButtonColorChanged(color);
    }
}

} // namespace calculator
