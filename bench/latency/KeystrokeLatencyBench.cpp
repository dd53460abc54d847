// What one keystroke costs in the real main window on Qt's offscreen platform: the key event
// through the field's key filter, the calculator's change handlers and regrouping, every
// widget shown again and the window repainted (the posted update requests are processed inside
// the timed part). Resetting the field between iterations is not timed.
#include "CountingDesktopServices.h"
#include "shell/look/Appearance.h"
#include "shell/windows/Uparadon.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// One window for every benchmark: building it is start-up's cost, not a keystroke's.
struct Window {
    CountingDesktopServices services;
    TForm1 form{services};

    QLineEdit* field(const char* name) const
    {
        return form.findChild<QLineEdit*>(QString::fromLatin1(name));
    }
};

Window* window = nullptr;

void settle()
{
    QCoreApplication::processEvents();
}

// A key typed as the user types it, and the window brought up to date afterwards.
void press(QWidget* widget, Qt::Key key, char character = 0)
{
    if (character != 0) {
        QTest::keyClick(widget, character);
    } else {
        QTest::keyClick(widget, key);
    }
    settle();
}

// Leaves `name` focused and holding exactly the typed digits (shown regrouped).
void typeInto(const char* name, const char* digits)
{
    QLineEdit* field = window->field(name);
    field->setFocus(Qt::TabFocusReason);
    settle();
    while (!field->text().isEmpty()) {
        field->end(false);
        press(field, Qt::Key_Backspace);
    }
    QTest::keyClicks(field, QString::fromLatin1(digits));
    settle();
}

// One digit at the end of a six-digit amount: the field regroups "123.456" into "1.234.567",
// the reminder starts, the breakdown label and the calculate button's colour are shown again.
void BM_TypeDigit(benchmark::State& state)
{
    typeInto("txteskitl", "123456");
    QLineEdit* field = window->field("txteskitl");
    for (auto _ : state) {
        press(field, Qt::Key_7, '7');
        state.PauseTiming();
        press(field, Qt::Key_Backspace);
        state.ResumeTiming();
    }
    state.counters["error_reports"] = window->services.errorReports;
}
BENCHMARK(BM_TypeDigit)->Unit(benchmark::kMicrosecond);

// Enter in the old-lira field: new lira, dollars and euros are calculated from the rates and
// every field and label is shown again. The amount alternates between two values (untimed) so
// that every Enter writes new texts.
void BM_EnterCascade(benchmark::State& state)
{
    typeInto("txteskidolarkur", "1350000");
    press(window->field("txteskidolarkur"), Qt::Key_Return);
    typeInto("txteskieurokur", "1650000");
    press(window->field("txteskieurokur"), Qt::Key_Return);
    typeInto("txteskitl", "5000000");
    QLineEdit* field = window->field("txteskitl");
    bool longer = true;
    for (auto _ : state) {
        press(field, Qt::Key_Return);
        state.PauseTiming();
        field->end(false);
        if (longer) {
            press(field, Qt::Key_Backspace);
        } else {
            press(field, Qt::Key_0, '0');
        }
        longer = !longer;
        state.ResumeTiming();
    }
    state.counters["error_reports"] = window->services.errorReports;
}
BENCHMARK(BM_EnterCascade)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char* argv[])
{
    // The offscreen platform unless the caller chose one: no display needed, nothing shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    appearance::setUp(application);
    auto owned = std::make_unique<Window>();
    window = owned.get();
    window->form.show();
    if (!QTest::qWaitForWindowActive(&window->form)) {
        std::fprintf(stderr, "keystroke_bench: the main window did not become active\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const calculator::Calculator& calc = window->form.calc();
    std::printf("\nlast state: txteskitl \"%s\", txtyenitl \"%s\", txteskidolar \"%s\", "
                "txteskieuro \"%s\", error reports %d\n",
                calc.txteskitl.textRef().c_str(), calc.txtyenitl.textRef().c_str(),
                calc.txteskidolar.textRef().c_str(), calc.txteskieuro.textRef().c_str(),
                window->services.errorReports);
    return window->services.errorReports == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
