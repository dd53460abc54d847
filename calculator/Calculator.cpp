#include "calculator/Calculator.h"

#include "calculator/Regrouping.h"
#include "numbertext/AmountText.h"
#include "numbertext/CheckedArithmetic.h"
#include "numbertext/Exception.h"
#include "numbertext/NumberServices.h"
#include "numbertext/Utf8Text.h"

#include <optional>
#include <string_view>
#include <utility>

namespace calculator {

using numbertext::characterCount;
using numbertext::characterOffset;
using numbertext::FloatFormat;
using numbertext::FloatToStrF;

namespace {

constexpr std::size_t kAmountLength = 19;
constexpr std::size_t kOldRateLength = 15;
constexpr std::size_t kDecimalsLength = 1;

using FieldOf = Field Calculator::*;

// The text of an untouched field: "0", which a pasted line break may follow.
bool isZeroLine(const std::string& text)
{
    return text == "0" || text == "0\r\n" || text == "0\n";
}

// The tests in front of the cascades' currency steps. They differ on purpose, as the rules do:
// only the new lira's cascade also skips a rate that reads "0" followed by a line break; the
// other cascades divide by such a rate (and report what that gives), as they do by "0,0".
enum class Guard {
    Always,
    // The rate's text is not exactly "0".
    RateTextIsNotExactly0,
    // The rate's text is neither "0" nor "0" followed by a line break.
    RateTextIsNotAZeroLine,
};

bool passes(Guard guard, const Field* rate)
{
    switch (guard) {
    case Guard::RateTextIsNotExactly0:
        return rate->textRef() != "0";
    case Guard::RateTextIsNotAZeroLine:
        return !isZeroLine(rate->textRef());
    case Guard::Always:
        break;
    }
    return true;
}

// One step of an amount field's Enter cascade: the target gets the operation's result when the
// guard on the rate lets it.
struct Step {
    FieldOf target;
    Operation operation;
    FieldOf source;
    FieldOf rate; // nullptr for the operations with M
    Guard guard;
};

struct AmountCascade {
    FieldOf field;
    Step steps[3];
};

constexpr FieldOf kNoRate = nullptr;

// The Enter cascades of the four amount fields, step by step in their order. The operands are
// read with basamaksizyap in the order given: source, then rate.
constexpr AmountCascade kAmountCascades[] = {
    {&Calculator::txteskitl,
     {{&Calculator::txtyenitl, Operation::DividedByM, &Calculator::txteskitl, kNoRate,
       Guard::Always},
      {&Calculator::txteskieuro, Operation::DividedByRate, &Calculator::txteskitl,
       &Calculator::txteskieurokur, Guard::RateTextIsNotExactly0},
      {&Calculator::txteskidolar, Operation::DividedByRate, &Calculator::txteskitl,
       &Calculator::txteskidolarkur, Guard::RateTextIsNotExactly0}}},
    {&Calculator::txtyenitl,
     {{&Calculator::txteskitl, Operation::TimesM, &Calculator::txtyenitl, kNoRate, Guard::Always},
      {&Calculator::txteskieuro, Operation::DividedByRate, &Calculator::txteskitl,
       &Calculator::txteskieurokur, Guard::RateTextIsNotAZeroLine},
      {&Calculator::txteskidolar, Operation::DividedByRate, &Calculator::txteskitl,
       &Calculator::txteskidolarkur, Guard::RateTextIsNotAZeroLine}}},
    {&Calculator::txteskidolar,
     {{&Calculator::txteskitl, Operation::TimesRate, &Calculator::txteskidolar,
       &Calculator::txteskidolarkur, Guard::Always},
      {&Calculator::txtyenitl, Operation::DividedByM, &Calculator::txteskitl, kNoRate,
       Guard::Always},
      {&Calculator::txteskieuro, Operation::DividedByRate, &Calculator::txteskitl,
       &Calculator::txteskieurokur, Guard::RateTextIsNotExactly0}}},
    {&Calculator::txteskieuro,
     {{&Calculator::txteskitl, Operation::TimesRate, &Calculator::txteskieuro,
       &Calculator::txteskieurokur, Guard::Always},
      {&Calculator::txtyenitl, Operation::DividedByM, &Calculator::txteskitl, kNoRate,
       Guard::Always},
      {&Calculator::txteskidolar, Operation::DividedByRate, &Calculator::txteskitl,
       &Calculator::txteskidolarkur, Guard::RateTextIsNotExactly0}}},
};

// Each currency: its amount, and its rate in old and in new lira. The rate pairing and the
// rates' Enter cascades read it.
struct Currency {
    FieldOf amount;
    FieldOf oldRate;
    FieldOf newRate;
};

constexpr Currency kCurrencies[] = {
    {&Calculator::txteskidolar, &Calculator::txteskidolarkur, &Calculator::txtyenidolarkur},
    {&Calculator::txteskieuro, &Calculator::txteskieurokur, &Calculator::txtyenieurokur},
};

// What a rate field writes into its partner: the old rate divided by M into the new one, the
// new rate times M into the old one; and the currency whose amount its cascade may recalculate.
struct RatePairing {
    Field& partner;
    Operation operation;
    Field& amount;
};

std::optional<RatePairing> pairingOf(Calculator& calc, const Field& rate)
{
    for (const Currency& currency : kCurrencies) {
        if (&rate == &(calc.*currency.oldRate)) {
            return RatePairing{calc.*currency.newRate, Operation::DividedByM,
                               calc.*currency.amount};
        }
        if (&rate == &(calc.*currency.newRate)) {
            return RatePairing{calc.*currency.oldRate, Operation::TimesM, calc.*currency.amount};
        }
    }
    return std::nullopt;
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
std::optional<std::pair<std::string, std::size_t>> replacingSelection(const Field& field,
                                                                      std::string_view inserted)
{
    const std::string& text = field.textRef();
    const std::size_t start = field.selectionStart();
    const std::size_t from = characterOffset(text, start);
    std::string result =
        text.substr(0, from) + text.substr(characterOffset(text, field.selectionEnd()));
    const std::size_t length = characterCount(result);
    const std::size_t room = length < field.maxLength() ? field.maxLength() - length : 0;
    const std::string_view kept = inserted.substr(0, characterOffset(inserted, room));
    if (kept.empty()) {
        return std::nullopt;
    }
    result.insert(from, kept);
    return std::make_pair(std::move(result), start + characterCount(kept));
}

} // namespace

Calculator::Calculator(Desktop& desktop)
    : txteskitl("txteskitl", kAmountLength, true, m_guard),
      txteskidolar("txteskidolar", kAmountLength, true, m_guard),
      txteskieuro("txteskieuro", kAmountLength, true, m_guard),
      txtyenitl("txtyenitl", kAmountLength, true, m_guard),
      txteskidolarkur("txteskidolarkur", kOldRateLength, true, m_guard),
      txtyenidolarkur("txtyenidolarkur", kAmountLength, true, m_guard),
      txteskieurokur("txteskieurokur", kOldRateLength, true, m_guard),
      txtyenieurokur("txtyenieurokur", kAmountLength, true, m_guard),
      txtbasamaksayisi("txtbasamaksayisi", kDecimalsLength, false, m_guard),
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

    for (Field* amount : {&txteskitl, &txteskidolar, &txteskieuro}) {
        amount->setChangeHandler([](Field& f) { basamakla(f); });
    }
    txtyenitl.setChangeHandler([this](Field& f) { txtyenitlChange(f); });
    for (const Currency& currency : kCurrencies) {
        for (FieldOf rate : {currency.oldRate, currency.newRate}) {
            (this->*rate).setChangeHandler([this](Field& f) { rateChange(f); });
        }
    }
}

std::array<Field*, 9> Calculator::allFields()
{
    return {&txteskitl,       &txteskidolar,   &txteskieuro,    &txtyenitl,       &txteskidolarkur,
            &txtyenidolarkur, &txteskieurokur, &txtyenieurokur, &txtbasamaksayisi};
}

std::array<const Field*, 9> Calculator::allFields() const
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
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    };
    {
        Depth depth(m_eventDepth);
        try {
            handler();
        } catch (const numbertext::Exception& error) {
            const std::string report = reportText(error.message());
            callDesktop([this, &report] { m_desktop.reportError(report); });
        }
    }
    if (m_eventDepth == 0) {
        m_desktop.show(*this);
    }
}

void Calculator::callDesktop(const std::function<void()>& call)
{
    m_desktop.show(*this);
    const int depth = m_eventDepth;
    m_eventDepth = 0;
    try {
        call();
    } catch (...) {
        m_eventDepth = depth;
        throw;
    }
    m_eventDepth = depth;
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

void Calculator::focusField(Field* field)
{
    runEvent([this, field] { moveFocus(field); });
}

void Calculator::keyDown(Field& field, Key key)
{
    runEvent([this, &field, key] {
        if (!field.isMemo()) {
            return;
        }
        startReminder();
        if (key == Key::Enter) {
            enterCascade(field);
        } else if (key == Key::F2) {
            degeral(field);
        }
    });
}

bool Calculator::keyPress(const Field& field, char32_t& key)
{
    if (field.isMemo() && !numbertext::isAmountKey(key)) {
        key = 0;
        return false;
    }
    return true;
}

void Calculator::typeCharacter(Field& field, char32_t character)
{
    // The key-down and the typed character are two events, as they are two window messages;
    // the screen is shown once, after both.
    runEvent([this, &field, character] {
        keyDown(field, character == U'\r' ? Key::Enter : Key::Other);
        runEvent([&field, character] {
            char32_t key = character;
            if (!keyPress(field, key)) {
                return;
            }
            if (key == U'\b') {
                const std::string& text = field.textRef();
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
                if (auto edit = replacingSelection(field, numbertext::encodeCharacter(key))) {
                    field.userEdit(edit->first, edit->second);
                }
            }
        });
    });
}

void Calculator::edit(Field& field, const std::string& text, std::size_t caret)
{
    runEvent([&field, &text, caret] { field.userEdit(text, caret); });
}

void Calculator::paste(Field& field, const std::string& text)
{
    runEvent([&field, &text] {
        if (auto edit = replacingSelection(field, text)) {
            field.userEdit(edit->first, edit->second);
        }
    });
}

void Calculator::select(Field& field, std::size_t anchor, std::size_t caret)
{
    field.setSelection(anchor, caret);
}

void Calculator::hesaplaClick()
{
    runEvent([this] { clickCalculate(); });
}

void Calculator::cxButton1Click()
{
    runEvent([this] {
        for (Field* field : {&txteskitl, &txteskidolar, &txteskieuro, &txtyenitl}) {
            field->clearLines();
            field->setText("0");
        }
    });
}

void Calculator::Timer1Timer()
{
    runEvent([this] {
        m_hesaplaColor =
            m_hesaplaColor == ButtonColor::Default ? ButtonColor::Red : ButtonColor::Default;
    });
}

// --- Focus

void Calculator::moveFocus(Field* field)
{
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
}

void Calculator::enterField(Field& field)
{
    if (!field.isMemo()) {
        return;
    }
    m_aktifkutu = &field;
    if (isZeroLine(field.textRef())) {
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
        if (&field == &txtbasamaksayisi && field.textRef().empty()) {
            field.setText("2");
        }
        return;
    }
    if (field.textRef().empty()) {
        field.setText("0");
    }
    m_sonkutu = &field;
}

// --- Change handlers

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
        // Only the rate the user is in drives its partner, so a partner written here does not
        // write back.
        if (field.textRef().empty() || m_aktifkutu != &field) {
            return;
        }
        if (const auto pairing = pairingOf(*this, field)) {
            write(pairing->partner, pairing->operation, field, nullptr);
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
    if (field.textRef().empty()) {
        field.setText("0");
    }
    for (const AmountCascade& cascade : kAmountCascades) {
        if (&field == &(this->*cascade.field)) {
            for (const Step& step : cascade.steps) {
                Field* rate = step.rate ? &(this->*step.rate) : nullptr;
                if (passes(step.guard, rate)) {
                    write(this->*step.target, step.operation, this->*step.source, rate);
                }
            }
            return;
        }
    }
    rateCascade(field);
}

void Calculator::rateCascade(Field& rate)
{
    const auto pairing = pairingOf(*this, rate);
    if (!pairing) {
        return;
    }
    write(pairing->partner, pairing->operation, rate, nullptr);
    // The first amount that is not exactly "0" is recalculated with the rate as it now stands,
    // by the calculate button, as the user would.
    for (Field* amount : {&txteskitl, &txtyenitl, &pairing->amount}) {
        if (amount->textRef() == "0") {
            continue;
        }
        moveFocus(amount);
        m_sonkutu = amount;
        clickCalculate();
        moveFocus(&rate);
        rate.setCaretPosition(characterCount(rate.textRef()));
        return;
    }
}

void Calculator::clickCalculate()
{
    if (m_sonkutu != nullptr) {
        // Taking the focus runs the current field's exit handler, which changes sonkutu: the
        // Enter goes to the field that had been left last before the click.
        Field& target = *m_sonkutu;
        moveFocus(&target);
        // The typed Enter is an event of its own: its error is reported and the click goes on.
        keyDown(target, Key::Enter);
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
    callDesktop([this, &number] { m_desktop.transferValue(number); });
}

// --- Values and results

double Calculator::basamaksizyap(Field& field)
{
    const double value = numbertext::amountValue(field.textRef());
    stopReminder();
    return value;
}

int Calculator::decimals() const
{
    return numbertext::StrToInt(txtbasamaksayisi.textRef());
}

void Calculator::write(Field& target, Operation operation, Field& source, Field* rate)
{
    long double value = 0;
    int digits = 0;
    switch (operation) {
    case Operation::DividedByM:
        value = numbertext::checkedDivide(basamaksizyap(source), kM);
        digits = decimals();
        break;
    case Operation::TimesM:
        value = numbertext::checkedMultiply(basamaksizyap(source), kM);
        break;
    case Operation::DividedByRate: {
        const long double dividend = basamaksizyap(source);
        value = numbertext::checkedDivide(dividend, basamaksizyap(*rate));
        digits = decimals();
        break;
    }
    case Operation::TimesRate: {
        const long double factor = basamaksizyap(source);
        value = numbertext::checkedMultiply(factor, basamaksizyap(*rate));
        break;
    }
    }
    target.setText(FloatToStrF(value, FloatFormat::Currency, 18, digits));
}

// --- Reminder

void Calculator::startReminder()
{
    if (!m_timerEnabled) {
        m_timerEnabled = true;
        ++m_timerStarts;
    }
}

void Calculator::stopReminder()
{
    m_timerEnabled = false;
    m_hesaplaColor = ButtonColor::Default;
}

} // namespace calculator
