// What the user does in the main window reaches the calculator, and the window shows what the
// calculator holds: typing key by key, the clipboard, Enter and the access keys, the reminder,
// error reports, the reset and the focus moves.
#include "RecordingDesktopServices.h"
#include "ShellTestMain.h"
#include "shell/look/FormColors.h"
#include "shell/widgets/MemoField.h"
#include "shell/widgets/PictureButton.h"
#include "shell/windows/Uparadon.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <memory>

// Drives a real TForm1 with simulated keys, mouse clicks and clipboard contents, then checks both
// the widgets and the values the calculator behind the form holds, so each test shows that a user
// action reaches calc() and comes back on screen.
class MainWindowInputTest : public QObject {
    Q_OBJECT
private slots:
    // A fresh form per test keeps focus, field text and the blink timer from carrying over between
    // tests.
    void init()
    {
        m_services = std::make_unique<RecordingDesktopServices>();
        // The form is built on *m_services, which records the titles and messages of the error
        // reports checked in anErrorIsReportedWithTheTitleAndTheMessage.
        m_form = std::make_unique<TForm1>(*m_services);
        m_form->show();
        // Key clicks only reach the focused widget of an active window, so every test waits for
        // activation first.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // Each test starts with txteskitl focused and empty, so the first typed keys go there
        // without a click.
        QVERIFY(field("txteskitl")->hasFocus());
    }

    void cleanup()
    {
        // The form goes before the services it was built on, matching the reverse of the
        // construction order in init.
        m_form.reset();
        m_services.reset();
    }

    void typingRegroupsKeyByKeyWithTheCaretAtTheEnd()
    {
        MemoField* eskitl = field("txteskitl");
        // Seven keys '1' to '7'; after each, the digits are regrouped in threes from the right
        // with dots, e.g. after the fourth key "1234" shows as "1.234".
        const QStringList shown = {"1", "12", "123", "1.234", "12.345", "123.456", "1.234.567"};
        for (qsizetype i = 0; i < shown.size(); ++i) {
            QTest::keyClick(eskitl, char('1' + i));
            QCOMPARE(eskitl->text(), shown[i]);
            // The caret must stay after the last character even though regrouping rewrites the
            // whole text and inserts dots in front of it.
            QCOMPARE(eskitl->cursorPosition(), eskitl->text().size());
            // The calculator's copy of the field must match the widget after every single key, not
            // only after a recalculation.
            QCOMPARE(QString::fromStdString(m_form->calc().txteskitl.text()), shown[i]);
        }
    }

    void theKeyFilterDropsWhatIsNoAmount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Each row is typed one character at a time; "shown" is what the field keeps after the
        // filter and the regrouping.
        QTest::newRow("letters, blanks and signs") << "1a2 -+b3"
                                                   << "123";
        QTest::newRow("a typed dot vanishes before a comma") << "1234."
                                                             << "1.234";
        QTest::newRow("after a comma dots and digits stay") << "1234,5.6"
                                                            << "1.234,5.6";
        // With the three-quarters sign inside, "12¾34" is not regrouped into "1.234" but stays as
        // typed.
        QTest::newRow("three-quarters sign passes and blocks regrouping") << "12¾34"
                                                                          << "12¾34";
        QTest::newRow("Enter inserts no line break") << "12\r3"
                                                     << "123";
    }

    void theKeyFilterDropsWhatIsNoAmount()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        MemoField* eskitl = field("txteskitl");
        for (const QChar character : typed) {
            // A carriage return in the row stands for the Return key, since keyClicks would not
            // send it as Enter.
            if (character == QLatin1Char('\r')) {
                QTest::keyClick(eskitl, Qt::Key_Return);
            } else {
                QTest::keyClicks(eskitl, QString(character));
            }
        }
        QCOMPARE(eskitl->text(), shown);
        // Return recalculates rather than inserting a line, so no line break may reach the field.
        QVERIFY(!eskitl->text().contains(QLatin1Char('\n')));
    }

    void theTypedLengthLimitHolds()
    {
        MemoField* rate = field("txteskidolarkur");
        QTest::mouseClick(rate, Qt::LeftButton);
        QVERIFY(rate->hasFocus());
        // Twenty digits typed into a rate field.
        QTest::keyClicks(rate, QStringLiteral("12345678901234567890"));
        // 15 characters, dots included: the sixteenth and later keys type nothing.
        QCOMPARE(rate->text(), QStringLiteral("123.456.789.012"));
        // The partner rate shows the old rate divided by 1,000,000 with two decimals: 123456789012
        // / 1000000 = 123456.789012, shown as "123.456,79".
        QCOMPARE(field("txtyenidolarkur")->text(), QStringLiteral("123.456,79"));
    }

    void deletingRegroups()
    {
        MemoField* eskitl = field("txteskitl");
        QTest::keyClicks(eskitl, QStringLiteral("1234"));
        QTest::keyClick(eskitl, Qt::Key_Backspace);
        QCOMPARE(eskitl->text(), QStringLiteral("123"));
        QTest::keyClicks(eskitl, QStringLiteral("45"));
        QCOMPARE(eskitl->text(), QStringLiteral("12.345"));
        // Home then Delete removes the leading "1" of "12.345"; the rest is regrouped to "2.345"
        // and the caret goes back to the end.
        QTest::keyClick(eskitl, Qt::Key_Home);
        QTest::keyClick(eskitl, Qt::Key_Delete);
        QCOMPARE(eskitl->text(), QStringLiteral("2.345"));
        QCOMPARE(eskitl->cursorPosition(), eskitl->text().size());
        // Typing over a selection replaces it through the key filter.
        QTest::keyClick(eskitl, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(eskitl, QStringLiteral("x"));
        // The filtered "x" inserts nothing, so the selected "2.345" is not deleted either.
        QCOMPARE(eskitl->text(), QStringLiteral("2.345"));
        QTest::keyClicks(eskitl, QStringLiteral("9"));
        QCOMPARE(eskitl->text(), QStringLiteral("9"));
    }

    void typingOverASelectionReplacesIt_data()
    {
        QTest::addColumn<QString>("before");
        // Only two modes are exercised: -1 for select-all, or a count of Shift+Left presses from
        // the end of the grouped text.
        QTest::addColumn<int>("selectedFromEnd"); // characters selected back from the end; -1: all
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted"); // pasted before the typing
        QTest::addColumn<QString>("shown");
        QTest::newRow("same first character") << "5" << -1 << "50" << QString() << "50";
        QTest::newRow("same first character, seven") << "7" << -1 << "78" << QString() << "78";
        QTest::newRow("the same grouped text") << "1234" << -1 << "12345" << QString() << "12.345";
        QTest::newRow("longer") << "5" << -1 << "123456" << QString() << "123.456";
        QTest::newRow("shorter") << "123456" << -1 << "9" << QString() << "9";
        // "12345" shows as "12.345"; selecting three characters from the end takes "345", leaving
        // "12.", and the typed "9" gives "12.9", which regroups to "129".
        QTest::newRow("part of the text") << "12345" << 3 << "9" << QString() << "129";
        QTest::newRow("pasting the same text") << "5" << -1 << "0"
                                               << "5"
                                               << "50";
        QTest::newRow("pasting longer") << "5" << -1 << QString() << "5000000"
                                        << "5.000.000";
        QTest::newRow("pasting shorter") << "5000000" << -1 << QString() << "7"
                                         << "7";
    }

    void typingOverASelectionReplacesIt()
    {
        QFETCH(QString, before);
        QFETCH(int, selectedFromEnd);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        // The same row runs in txteskitl and in the rate field txtyenidolarkur, so both kinds of
        // field must follow the same selection rules.
        for (const char* name : {"txteskitl", "txtyenidolarkur"}) {
            MemoField* memo = field(name);
            QTest::mouseClick(memo, Qt::LeftButton);
            // Select-all plus Backspace empties the field before "before" is typed, whatever an
            // earlier pass left.
            QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(memo, Qt::Key_Backspace);
            QTest::keyClicks(memo, before);
            if (selectedFromEnd < 0) {
                QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
            } else {
                QTest::keyClick(memo, Qt::Key_End);
                for (int i = 0; i < selectedFromEnd; ++i) {
                    QTest::keyClick(memo, Qt::Key_Left, Qt::ShiftModifier);
                }
            }
            // Guards the row itself: without a selection the case under test would not happen.
            QVERIFY(memo->hasSelectedText());
            if (!pasted.isEmpty()) {
                // Only rows with a pasted value use the clipboard; an empty typed value then sends
                // no keys.
                QGuiApplication::clipboard()->setText(pasted);
                QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
            }
            QTest::keyClicks(memo, typed);
            QCOMPARE(memo->text(), shown);
            QVERIFY(!memo->hasSelectedText());
            // After replacing, nothing stays selected and the caret sits at the end of the
            // regrouped text.
            QCOMPARE(memo->cursorPosition(), memo->text().size());
        }
    }

    // txtbasamaksayisi is a plain QLineEdit holding one character, checked at the widget and in
    // the calculator.
    void thePastedCharacterOfTheDecimalsFieldIsWhole()
    {
        // An emoji is two UTF-16 units but one character: it fills the one-character field
        // whole, never as half a surrogate pair.
        auto* decimals = m_form->findChild<QLineEdit*>(QStringLiteral("txtbasamaksayisi"));
        QTest::mouseClick(decimals, Qt::LeftButton);
        QTest::keyClick(decimals, Qt::Key_A, Qt::ControlModifier);
        // "😀7" is pasted into the selected, one-character field; only the emoji fits, so the "7"
        // is dropped.
        QGuiApplication::clipboard()->setText(QStringLiteral("😀7"));
        QTest::keyClick(decimals, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(decimals->text(), QStringLiteral("😀"));
        QCOMPARE(QString::fromStdString(m_form->calc().txtbasamaksayisi.text()),
                 QStringLiteral("😀"));
        // Full: a second character does not fit, typed or pasted.
        QTest::keyClick(decimals, Qt::Key_End);
        QTest::keyClicks(decimals, QStringLiteral("4"));
        // Both a typed "4" and a second paste of the same clipboard are refused while the field is
        // full.
        QTest::keyClick(decimals, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(decimals->text(), QStringLiteral("😀"));
        // Typed over, it gives way to a digit again.
        QTest::keyClick(decimals, Qt::Key_A, Qt::ControlModifier);
        // With the emoji selected, a typed digit replaces it, and the calculator's copy follows.
        QTest::keyClicks(decimals, QStringLiteral("3"));
        QCOMPARE(decimals->text(), QStringLiteral("3"));
        QCOMPARE(QString::fromStdString(m_form->calc().txtbasamaksayisi.text()),
                 QStringLiteral("3"));
    }

    void clipboardShortcuts()
    {
        MemoField* eskitl = field("txteskitl");
        QClipboard* clipboard = QGuiApplication::clipboard();
        QTest::keyClicks(eskitl, QStringLiteral("1234"));
        QTest::keyClick(eskitl, Qt::Key_A, Qt::ControlModifier);
        // Copy takes the grouped text with its dots, "1.234", not the digits as typed.
        QTest::keyClick(eskitl, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("1.234"));
        QTest::keyClick(eskitl, Qt::Key_X, Qt::ControlModifier);
        // Cut empties both the widget and the calculator's field.
        QCOMPARE(eskitl->text(), QString());
        QCOMPARE(QString::fromStdString(m_form->calc().txteskitl.text()), QString());

        // Pasted text is not filtered but regrouped, and the typed length limit bounds it.
        clipboard->setText(QStringLiteral("5000000"));
        QTest::keyClick(eskitl, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(eskitl->text(), QStringLiteral("5.000.000"));
        MemoField* rate = field("txteskidolarkur");
        QTest::mouseClick(rate, Qt::LeftButton);
        clipboard->setText(QStringLiteral("123456789012345678901234"));
        QTest::keyClick(rate, Qt::Key_V, Qt::ControlModifier);
        // Twenty-four pasted digits are cut to their first fifteen, which regroup to nineteen
        // characters, longer than the fifteen a typed entry can reach in theTypedLengthLimitHolds.
        QCOMPARE(rate->text(), QStringLiteral("123.456.789.012.345"));
        // A paste replaces the selection.
        clipboard->setText(QStringLiteral("7"));
        QTest::keyClick(rate, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(rate, Qt::Key_V, Qt::ControlModifier);
        // Select-all then paste of "7" replaces the nineteen characters entirely.
        QCOMPARE(rate->text(), QStringLiteral("7"));
    }

    void aPastedCharacterTheFormsFontLacksIsDrawnWithAFallbackFont()
    {
        // The form's font has no Turkish lira sign; the field borrows it while it shows one.
        const char32_t liraSign = 0x20BA;
        MemoField* eskitl = field("txteskitl");
        // Precondition of the test: if the form's font already had the sign, the later check would
        // prove nothing.
        QVERIFY(!QFontMetrics(eskitl->font()).inFontUcs4(liraSign));
        QGuiApplication::clipboard()->setText(QStringLiteral("₺5"));
        QTest::keyClick(eskitl, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(eskitl, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(eskitl->text(), QStringLiteral("₺5"));
        QVERIFY(QFontMetrics(eskitl->font()).inFontUcs4(liraSign));
        // Family and pixel size stay the form's; only the fallback lets the sign be drawn.
        QCOMPARE(eskitl->font().family(), m_form->font().family());
        QCOMPARE(eskitl->font().pixelSize(), m_form->font().pixelSize());
        // Back to amounts: back to the form's font alone.
        QTest::keyClick(eskitl, Qt::Key_F, Qt::AltModifier);
        QCOMPARE(eskitl->text(), QStringLiteral("0"));
        QCOMPARE(eskitl->font().styleStrategy(), m_form->font().styleStrategy());
    }

    void theContextMenusPasteGoesThroughTheRules()
    {
        MemoField* rate = field("txteskieurokur");
        QTest::mouseClick(rate, Qt::LeftButton);
        QGuiApplication::clipboard()->setText(QStringLiteral("1700000"));
        // A keyboard-triggered context menu opens at (5, 5) in the field without needing a real
        // right click.
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                  rate->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(rate, &request);
        // The standard menu is looked up as a child of the field, so the test can reach its
        // actions.
        auto* menu = rate->findChild<QMenu*>();
        QVERIFY(menu);
        QAction* paste = nullptr;
        for (QAction* action : menu->actions()) {
            // startsWith rather than equality, because the action's text may carry a shortcut
            // after the translated label.
            if (action->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste"))) {
                paste = action;
            }
        }
        QVERIFY(paste);
        paste->trigger();
        menu->close();
        QCOMPARE(rate->text(), QStringLiteral("1.700.000"));
        // The rate being edited pairs its partner.
        QCOMPARE(field("txtyenieurokur")->text(), QStringLiteral("1,70"));
    }

    void enterRecalculates()
    {
        MemoField* eskitl = field("txteskitl");
        QTest::keyClicks(eskitl, QStringLiteral("5000000"));
        QTest::keyClick(eskitl, Qt::Key_Return);
        QCOMPARE(field("txtyenitl")->text(), QStringLiteral("5,00"));
        // The info label splits the new amount into whole units and hundredths: 5,00 becomes "5
        // YTL,00 YKr".
        QCOMPARE(label("bilgi")->text(), QStringLiteral("5 YTL,00 YKr"));
        QCOMPARE(eskitl->text(), QStringLiteral("5.000.000"));
        QVERIFY(eskitl->hasFocus());
        // A recalculation stops Timer1, the timer behind the blinking calculate button.
        QVERIFY(!m_form->Timer1().isActive());
    }

    void altERecalculatesTheFieldLeftLast()
    {
        MemoField* eskitl = field("txteskitl");
        MemoField* yenitl = field("txtyenitl");
        QTest::keyClicks(eskitl, QStringLiteral("5000000"));
        QTest::keyClick(eskitl, Qt::Key_E, Qt::AltModifier);
        // Alt+E recalculates from txteskitl while it keeps the focus.
        QCOMPARE(yenitl->text(), QStringLiteral("5,00"));
        QVERIFY(eskitl->hasFocus());

        QTest::keyClick(eskitl, Qt::Key_Tab);
        QVERIFY(yenitl->hasFocus());
        QTest::keyClick(yenitl, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(yenitl, QStringLiteral("9"));
        QCOMPARE(yenitl->text(), QStringLiteral("9"));
        // The access key clicks without moving the focus: the field left last recalculates.
        QTest::keyClick(yenitl, Qt::Key_E, Qt::AltModifier);
        QVERIFY(eskitl->hasFocus());
        QCOMPARE(yenitl->text(), QStringLiteral("5,00"));
        QCOMPARE(m_form->calc().sonkutu(), &m_form->calc().txtyenitl);
    }

    void aMouseClickOnTheCalculateButtonRecalculatesTheFieldJustLeft()
    {
        MemoField* eurokur = field("txteskieurokur");
        QTest::mouseClick(eurokur, Qt::LeftButton);
        // The euro rate 1.700.000 is typed first; clicking txteskieuro then leaves the rate field,
        // which becomes the one left last.
        QTest::keyClicks(eurokur, QStringLiteral("1700000"));
        MemoField* euro = field("txteskieuro");
        QTest::mouseClick(euro, Qt::LeftButton);
        QTest::keyClicks(euro, QStringLiteral("20"));
        auto* calculate = button("hesapla");
        QTest::mouseClick(calculate, Qt::LeftButton);
        // 20 euros at 1,700,000 each give 34,000,000 in txteskitl and 34,00 in txtyenitl, so the
        // click recalculated from txteskieuro.
        QCOMPARE(field("txteskitl")->text(), QStringLiteral("34.000.000"));
        QCOMPARE(field("txtyenitl")->text(), QStringLiteral("34,00"));
        // The mouse click on the calculate button leaves the focus in txteskieuro.
        QVERIFY(euro->hasFocus());
        QVERIFY(!m_form->Timer1().isActive());
    }

    void theCalculateButtonBlinksUntilTheNextConversion()
    {
        MemoField* eskitl = field("txteskitl");
        PictureButton* calculate = button("hesapla");
        QTest::keyClicks(eskitl, QStringLiteral("5"));
        // Any typed key starts Timer1; the button has no normal colour set yet.
        QVERIFY(m_form->Timer1().isActive());
        QVERIFY(!calculate->normalColor().isValid());
        // Red 500 ms after the key, in the painted face too.
        QTRY_COMPARE_WITH_TIMEOUT(calculate->normalColor(), formcolors::red(), 1500);
        // Checks the painted face as well as the stored colour, one pixel inside the border.
        QCOMPARE(calculate->grab().toImage().pixelColor(3, 3), formcolors::red());
        QTRY_VERIFY_WITH_TIMEOUT(!calculate->normalColor().isValid(), 1500);
        QTRY_COMPARE_WITH_TIMEOUT(calculate->normalColor(), formcolors::red(), 1500);
        QTest::keyClick(eskitl, Qt::Key_Return);
        QVERIFY(!m_form->Timer1().isActive());
        QVERIFY(!calculate->normalColor().isValid());
        // Enter stops the timer and both the stored colour and the painted face return to their
        // resting state.
        QCOMPARE(calculate->grab().toImage().pixelColor(3, 3), formcolors::buttonFace());
    }

    void anErrorIsReportedWithTheTitleAndTheMessage()
    {
        MemoField* rate = field("txteskidolarkur");
        QTest::mouseClick(rate, Qt::LeftButton);
        // A rate of "0,0" makes the next conversion divide by zero.
        QTest::keyClicks(rate, QStringLiteral("0,0"));
        MemoField* eskitl = field("txteskitl");
        QTest::mouseClick(eskitl, Qt::LeftButton);
        QTest::keyClicks(eskitl, QStringLiteral("5"));
        QTest::keyClick(eskitl, Qt::Key_Return);
        // Exactly one report, with "Paradon" as its title and the division error as its message.
        QCOMPARE(m_services->titles, QStringList{QStringLiteral("Paradon")});
        QCOMPARE(m_services->messages,
                 QStringList{QStringLiteral("Floating point division by zero.")});
        // What the cascade wrote before the error stays; the failing step wrote nothing.
        QCOMPARE(field("txtyenitl")->text(), QStringLiteral("0,00"));
        QCOMPARE(field("txteskidolar")->text(), QStringLiteral("0"));
        // The program goes on.
        QTest::keyClicks(eskitl, QStringLiteral("0"));
        // After the report the field still takes keys: typing "0" after the earlier "5" gives
        // "50".
        QCOMPARE(eskitl->text(), QStringLiteral("50"));
    }

    void theResetClearsTheAmountsOnly()
    {
        MemoField* rate = field("txteskidolarkur");
        QTest::mouseClick(rate, Qt::LeftButton);
        // The dollar rate 1.350.000 is set first so the reset can be shown to keep it.
        QTest::keyClicks(rate, QStringLiteral("1350000"));
        MemoField* eskitl = field("txteskitl");
        QTest::mouseClick(eskitl, Qt::LeftButton);
        QTest::keyClicks(eskitl, QStringLiteral("1000000"));
        QTest::keyClick(eskitl, Qt::Key_Return);
        // 1.000.000 converts to 1,00, shown in the label as "1 YTL,00 YKr".
        QCOMPARE(label("bilgi")->text(), QStringLiteral("1 YTL,00 YKr"));
        QTest::keyClick(eskitl, Qt::Key_F, Qt::AltModifier);
        // Alt+F puts "0" in each of these four amount fields, while the rate fields and their
        // partners keep their values and the label is emptied.
        for (const char* amount : {"txteskitl", "txteskidolar", "txteskieuro", "txtyenitl"}) {
            QCOMPARE(field(amount)->text(), QStringLiteral("0"));
        }
        QCOMPARE(rate->text(), QStringLiteral("1.350.000"));
        QCOMPARE(field("txtyenidolarkur")->text(), QStringLiteral("1,35"));
        QCOMPARE(label("bilgi")->text(), QString());
    }

    void focusMovesRunTheEnterAndExitHandlers()
    {
        calculator::Calculator& calc = m_form->calc();
        MemoField* eskitl = field("txteskitl");
        MemoField* yenitl = field("txtyenitl");
        QCOMPARE(eskitl->text(), QString());
        QTest::keyClick(eskitl, Qt::Key_Tab);
        // Leaving the empty field puts "0" back; entering a "0" empties it.
        QCOMPARE(eskitl->text(), QStringLiteral("0"));
        QCOMPARE(yenitl->text(), QString());
        // sonkutu follows the field just left and aktifkutu the field just entered.
        QCOMPARE(calc.sonkutu(), &calc.txteskitl);
        QCOMPARE(calc.aktifkutu(), &calc.txtyenitl);
        // A button's focus is no field's.
        QTest::mouseClick(button("cxButton1"), Qt::LeftButton);
        // Clicking a button leaves no field focused, yet still runs the exit handler of txtyenitl,
        // which puts its "0" back and makes it sonkutu.
        QCOMPARE(calc.focused(), nullptr);
        QCOMPARE(yenitl->text(), QStringLiteral("0"));
        QCOMPARE(calc.sonkutu(), &calc.txtyenitl);
        auto* decimals = m_form->findChild<QLineEdit*>(QStringLiteral("txtbasamaksayisi"));
        QTest::mouseClick(decimals, Qt::LeftButton);
        // The decimals field counts as a focused field too, although it is a QLineEdit and not a
        // MemoField.
        QCOMPARE(calc.focused(), &calc.txtbasamaksayisi);
    }

    void theDecimalsFieldSetsTheDigitsOfResults()
    {
        auto* decimals = m_form->findChild<QLineEdit*>(QStringLiteral("txtbasamaksayisi"));
        QTest::mouseClick(decimals, Qt::LeftButton);
        QTest::keyClick(decimals, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(decimals, QStringLiteral("4"));
        QCOMPARE(QString::fromStdString(m_form->calc().txtbasamaksayisi.text()),
                 QStringLiteral("4"));
        MemoField* eskitl = field("txteskitl");
        QTest::mouseClick(eskitl, Qt::LeftButton);
        QTest::keyClicks(eskitl, QStringLiteral("1234567"));
        QTest::keyClick(eskitl, Qt::Key_Return);
        // With 4 decimals, 1.234.567 / 1,000,000 = 1.234567 rounds to "1,2346".
        QCOMPARE(field("txtyenitl")->text(), QStringLiteral("1,2346"));
    }

    void switchingWindowsRunsNoHandler()
    {
        calculator::Calculator& calc = m_form->calc();
        // A second top-level window takes the activation away from the form and then gives it
        // back.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // The old-lira field stays empty and is still the field that holds the focus.
        QCOMPARE(field("txteskitl")->text(), QString());
        QCOMPARE(calc.focused(), &calc.txteskitl);
        QCOMPARE(calc.sonkutu(), &calc.txteskitl);
    }

private:
    // The three helpers look widgets up by object name among the form's children and return
    // nullptr when none matches.
    MemoField* field(const char* name) const
    {
        return m_form->findChild<MemoField*>(QString::fromLatin1(name));
    }
    PictureButton* button(const char* name) const
    {
        return m_form->findChild<PictureButton*>(QString::fromLatin1(name));
    }
    QLabel* label(const char* name) const
    {
        return m_form->findChild<QLabel*>(QString::fromLatin1(name));
    }

    // Declared before m_form, so on destruction the form goes first, in the same order cleanup
    // uses.
    std::unique_ptr<RecordingDesktopServices> m_services;
    std::unique_ptr<TForm1> m_form;
};

PARADON_WIDGET_TEST_MAIN(MainWindowInputTest)
#include "MainWindowInputTest.moc"
