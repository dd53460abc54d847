// Long random sequences of user actions, checked after every action. A failure names the run;
// PARADON_RANDOM_RUN=<run> repeats just that one.
#include "CalculatorFixture.h"
#include "numbertext/AmountText.h"
#include "numbertext/Exception.h"
#include "numbertext/NumberServices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using calculator::Calculator;
using calculator::Field;

namespace {

constexpr int kRuns = 300;
constexpr int kActionsPerRun = 500;

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isDigits(const std::string& text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the breakdown label fits the new-lira text, by what the label must say rather than by
// working it out again: empty for "" and "0"; the text and " YTL" without a comma; otherwise the
// lira part, " YTL,", the kuruş and " YKr". A tail of up to two characters is written out to two
// places; a longer tail of digits gives a whole number of kuruş that, with the lira part (into
// which 100 kuruş carry), is the text's value rounded to the kuruş.
bool labelFits(const std::string& text, const std::string& label)
{
    if (text.empty() || text == "0") {
        return label.empty();
    }
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) {
        return label == text + " YTL";
    }
    const std::string lira = text.substr(0, comma);
    const std::string tail = text.substr(comma + 1);
    const std::size_t split = label.find(" YTL,");
    if (split == std::string::npos || !endsWith(label, " YKr") || split + 9 > label.size()) {
        return false;
    }
    const std::string shownLira = label.substr(0, split);
    const std::string kurus = label.substr(split + 5, label.size() - split - 9);
    const std::size_t tailLength = numbertext::characterCount(tail);
    if (tailLength <= 2) {
        return shownLira == lira && kurus == tail + std::string(2 - tailLength, '0');
    }
    const bool carried = kurus == "00";
    if (shownLira != lira && !carried) {
        return false;
    }
    if (!isDigits(tail)) {
        return true; // the tail's odd reading (an exponent, say) is the conversion's business
    }
    if (!isDigits(kurus) || kurus.size() > 2 ||
        (kurus.size() == 2 && kurus[0] == '0' && !carried)) {
        return false;
    }
    try {
        const long double value = numbertext::amountValue(text);
        const std::string liraDigits = numbertext::StringReplace(shownLira, ".", "");
        const bool negative = !liraDigits.empty() && liraDigits.front() == '-';
        const long double whole = liraDigits.empty() ? 0 : numbertext::StrToFloat(liraDigits);
        const long double cents = std::stoi(kurus) / 100.0L;
        const long double shown = negative ? whole - cents : whole + cents;
        return std::fabs(shown - value) <= 0.005L + std::fabs(value) * 1e-15L + 1e-12L;
    } catch (const numbertext::Exception&) {
        return true; // a lira part that is no number: the structure is all there is to check
    }
}

// One run: a fresh calculator in its start state, so that a run repeats on its own.
class RandomRun {
public:
    RandomRun()
    {
        calc.formCreate();
        calc.focusField(&calc.txteskitl);
    }

    void runActions(unsigned run)
    {
        std::mt19937 random(run);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const auto all = calc.allFields();
        const std::vector<Field*> fields(all.begin(), all.end());
        const std::vector<std::string> keys = {"0", "1", "2", "5", "9",  "7",  ",", ".", "\u00BE",
                                               "T", "a", " ", "-", "\b", "\b", "3", "4", "8"};
        const std::vector<std::string> pastes = {
            "1.234,56 TL", "TTT",   "5\r\n6", "1E18", "0\r\n", "12345678901234567890", ",", "-5",
            "0,0",         "9,999", "1,2,3",  "ş¾T",  ""};
        std::string label = calc.bilgi();
        std::string newLira = calc.txtyenitl.text();

        for (int step = 0; step < kActionsPerRun; ++step) {
            SCOPED_TRACE("action " + std::to_string(step));
            const std::size_t errorsBefore = desktop.errors.size();
            Field* focused = calc.focused();
            Field* enteredIn = nullptr;
            const int action = pick(100);
            try {
                if (action < 45 && focused != nullptr) {
                    const std::u32string key = decode(keys[pick(static_cast<int>(keys.size()))]);
                    calc.typeCharacter(*focused, key[0]);
                } else if (action < 55 && focused != nullptr) {
                    enteredIn = focused;
                    calc.keyDown(*focused, Calculator::kKeyEnter);
                } else if (action < 58 && focused != nullptr) {
                    calc.keyDown(*focused, Calculator::kKeyF2);
                } else if (action < 72) {
                    const int target = pick(static_cast<int>(fields.size()) + 1);
                    calc.focusField(target == 0 ? nullptr : fields[target - 1]);
                } else if (action < 77) {
                    calc.focusField(nullptr);
                    calc.hesaplaClick();
                } else if (action < 79) {
                    calc.cxButton1Click();
                } else if (action < 84 && focused != nullptr) {
                    calc.paste(*focused, pastes[pick(static_cast<int>(pastes.size()))]);
                } else if (action < 90) {
                    calc.Timer1Timer();
                } else if (action < 95 && focused != nullptr) {
                    const auto position = static_cast<std::size_t>(pick(20));
                    calc.select(*focused, position, position);
                } else {
                    const char* decimals[] = {"0", "2", "4", "9", "x", ""};
                    calc.focusField(&calc.txtbasamaksayisi);
                    calc.edit(calc.txtbasamaksayisi, decimals[pick(6)], 0);
                }
            } catch (const std::exception& error) {
                FAIL() << "an exception escaped: " << error.what();
            }

            const bool reported = desktop.errors.size() > errorsBefore;
            for (std::size_t i = errorsBefore; i < desktop.errors.size(); ++i) {
                ASSERT_EQ(desktop.errors[i].find("nested"), std::string::npos) << desktop.errors[i];
            }
            checkLabel(label, newLira, reported);
            if (enteredIn != nullptr && !reported) {
                checkCascade(*enteredIn);
            }
            label = calc.bilgi();
            newLira = calc.txtyenitl.text();
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }

    void checkLabel(const std::string& previous, const std::string& previousText, bool reported)
    {
        const std::string text = calc.txtyenitl.text();
        if (labelFits(text, calc.bilgi())) {
            return;
        }
        // The label keeps its text while the field's text stays, when the handler failed, or
        // when the field was emptied without a change (a multi-line text emptied on entering).
        EXPECT_EQ(calc.bilgi(), previous) << "new-lira text \"" << text << '"';
        EXPECT_TRUE(text == previousText || reported || text.empty())
            << "new-lira text \"" << text << "\", label \"" << calc.bilgi() << '"';
    }

    // Every amount that a completed cascade wrote reads back as the exact result rounded to
    // its digits.
    void checkCascade(Field& field)
    {
        const auto value = [](Field& f) {
            return static_cast<long double>(numbertext::amountValue(f.text()));
        };
        // A cascade that needed no decimals completes with a decimals field of any text.
        int n = -1;
        try {
            n = numbertext::StrToInt(calc.txtbasamaksayisi.text());
        } catch (const numbertext::EConvertError&) {
        }
        const auto near = [](Field& f, long double exact, int digits) {
            const long double shown = numbertext::amountValue(f.text());
            const long double tolerance =
                0.5L * std::pow(10.0L, -digits) * (1 + 1e-12L) + std::fabs(exact) * 1e-15L;
            EXPECT_LE(std::fabs(shown - exact), tolerance)
                << f.name() << " \"" << f.text() << "\" for " << static_cast<double>(exact);
        };
        const long double m = Calculator::kM;
        Field& tl = calc.txteskitl;
        if (&field == &calc.txteskidolar) {
            near(tl, value(calc.txteskidolar) * value(calc.txteskidolarkur), 0);
        } else if (&field == &calc.txteskieuro) {
            near(tl, value(calc.txteskieuro) * value(calc.txteskieurokur), 0);
        } else if (&field == &calc.txtyenitl) {
            near(tl, value(calc.txtyenitl) * m, 0);
        } else if (&field != &calc.txteskitl) {
            return; // the rate cascades click the calculate button, checked by its own tests
        }
        if (n < 0) {
            return;
        }
        if (&field != &calc.txtyenitl) {
            near(calc.txtyenitl, value(tl) / m, n);
        }
        // The new lira's cascade also skips a rate that reads "0" and a line break.
        const auto skips = [&](Field& rate) {
            const std::string& t = rate.textRef();
            return t == "0" || (&field == &calc.txtyenitl && (t == "0\r\n" || t == "0\n"));
        };
        if (&field != &calc.txteskieuro && !skips(calc.txteskieurokur)) {
            near(calc.txteskieuro, value(tl) / value(calc.txteskieurokur), n);
        }
        if (&field != &calc.txteskidolar && !skips(calc.txteskidolarkur)) {
            near(calc.txteskidolar, value(tl) / value(calc.txteskidolarkur), n);
        }
    }

private:
    static std::u32string decode(std::string_view utf8)
    {
        return numbertext::decodeCharacters(utf8);
    }

    RecordingDesktop desktop;
    Calculator calc{desktop};
};

TEST(RandomActions, NoActionBreaksTheRules)
{
    if (const char* only = std::getenv("PARADON_RANDOM_RUN")) {
        const unsigned run = static_cast<unsigned>(std::strtoul(only, nullptr, 10));
        SCOPED_TRACE("run " + std::to_string(run));
        RandomRun().runActions(run);
        return;
    }
    for (unsigned run = 1; run <= kRuns && !::testing::Test::HasFailure(); ++run) {
        SCOPED_TRACE("run " + std::to_string(run) +
                     " (repeat with PARADON_RANDOM_RUN=" + std::to_string(run) + ")");
        RandomRun().runActions(run);
    }
}

} // namespace
