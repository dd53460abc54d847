// Long random sequences of user actions, checked after every action. A failure names the run;
// PARADON_RANDOM_RUN=<run> repeats just that one.
#include "CalculatorFixture.h"
#include "numbertext/AmountText.h"
#include "numbertext/Exception.h"
#include "numbertext/NumberServices.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

using calculator::Calculator;
using calculator::Field;

namespace {

constexpr int kRuns = 300;
constexpr int kActionsPerRun = 500;

// What the breakdown label reads for a text of the new-lira field, or nothing when the kuruş
// part does not read as a number (the handler then reports an error and keeps the old label).
std::optional<std::string> labelFor(const std::string& s)
{
    if (s.empty() || s == "0") {
        return std::string();
    }
    const std::size_t comma = s.find(',');
    if (comma == std::string::npos) {
        return s + " YTL";
    }
    std::string lira = s.substr(0, comma);
    std::string tail = s.substr(comma + 1);
    const std::size_t length = numbertext::characterCount(tail);
    if (length < 2) {
        return lira + " YTL," + tail + std::string(2 - length, '0') + " YKr";
    }
    if (length == 2) {
        return lira + " YTL," + tail + " YKr";
    }
    std::size_t split = 0;
    for (int k = 0; k < 2; ++k) {
        do {
            ++split;
        } while (split < tail.size() && (static_cast<unsigned char>(tail[split]) & 0xC0) == 0x80);
    }
    long double kurus = 0;
    try {
        kurus = numbertext::StrToFloat(tail.substr(0, split) + "," + tail.substr(split));
    } catch (const numbertext::EConvertError&) {
        return std::nullopt;
    }
    std::string rounded = numbertext::FloatToStrF(kurus, numbertext::FloatFormat::Fixed, 18, 0);
    if (rounded == "100") {
        try {
            const std::string digits = numbertext::StringReplace(lira, ".", "");
            long double value = digits.empty() ? 0 : numbertext::StrToFloat(digits);
            value += (!digits.empty() && digits[0] == '-') ? -1 : 1;
            lira = lira.find('.') != std::string::npos
                       ? numbertext::FormatFloat("#,##", value)
                       : numbertext::FloatToStrF(value, numbertext::FloatFormat::Fixed, 18, 0);
        } catch (const numbertext::EConvertError&) {
        }
        rounded = "00";
    }
    return lira + " YTL," + rounded + " YKr";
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
                    focused->setCaretPosition(static_cast<std::size_t>(pick(20)));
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
        const std::optional<std::string> expected = labelFor(text);
        if (expected && calc.bilgi() == *expected) {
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
