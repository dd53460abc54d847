// The About box, the help window and the three links.
#include "RecordingDesktopServices.h"
#include "ShellTestMain.h"
#include "shell/desktop/SystemDesktopServices.h"
#include "shell/widgets/FormLabel.h"
#include "shell/widgets/LinkPicture.h"
#include "shell/windows/Hakkinda.h"
#include "shell/windows/Uparadon.h"
#include "shell/windows/ScreenPlacement.h"
#include "shell/windows/Usorupas.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

// Each test gets a new TForm1, TAboutBox and TForm2, all built on one RecordingDesktopServices, so
// the addresses and messages they hand to the desktop are collected in its lists and can be
// compared afterwards. The private helpers find the box's and form's widgets by object name.
class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    // The services are made first because the form and the about box are built on a reference to
    // them. The form then gets plain pointers to the box and the help window, which this fixture
    // keeps owning. Waiting for the form to be active matters because the keyboard tests send
    // their keys to it.
    void init()
    {
        m_services = std::make_unique<RecordingDesktopServices>();
        m_form = std::make_unique<TForm1>(*m_services);
        m_about = std::make_unique<TAboutBox>(*m_services);
        m_help = std::make_unique<TForm2>();
        m_form->setAboutBox(m_about.get());
        m_form->setHelpWindow(m_help.get());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    // Teardown runs in the reverse order of init. The services go last, since the form and the box
    // were built on a reference to them.
    void cleanup()
    {
        m_help.reset();
        m_about.reset();
        m_form.reset();
        m_services.reset();
    }

    // Two passes show that the box opens again after Enter has closed it once. In each pass, the
    // check is queued before the shortcut because the shortcut does not return until the box has
    // closed.
    void theAboutBoxIsModalAndEnterClosesIt()
    {
        QVERIFY(!m_about->isVisible());
        for (int time = 0; time < 2; ++time) {
            // The offscreen platform gives the activation back to no window after a box.
            m_form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
            // Becomes true only if the check reaches its end and Return has hidden the box. A
            // check that never runs, or stops early on a failure, leaves it false and fails the
            // QVERIFY after the shortcut.
            bool seen = false;
            whileModal([this, &seen] {
                QCOMPARE(QApplication::activeModalWidget(), m_about.get());
                QVERIFY(m_about->isModal());
                QCOMPARE(m_about->windowTitle(), QStringLiteral("Program Hakkında"));
                QCOMPARE(m_about->size(), QSize(232, 267));
                QCOMPARE(label("ProductName")->text(), QStringLiteral("Paradon"));
                // The labels without a set size are as large as their texts.
                for (const char* sized : {"ProductName", "Label1", "Label4", "Label5", "Label6"}) {
                    QCOMPARE(label(sized)->size(), label(sized)->sizeHint());
                }
                QCOMPARE(label("Label1")->text(), QStringLiteral("Versiyon 1.0"));
                QCOMPARE(label("Label6")->text(), QStringLiteral("Rev 0.0.2"));
                // The logo is read when the box opens.
                QCOMPARE(m_about->findChild<LinkPicture*>(QStringLiteral("ProgramIcon"))
                             ->pixmap()
                             .size(),
                         QSize(126, 58));
                auto* ok = m_about->findChild<QPushButton*>(QStringLiteral("OKButton"));
                QCOMPARE(ok->text(), QStringLiteral("Tamam"));
                QVERIFY(ok->isDefault());
                // The button's exact designed place inside the 232 by 267 box.
                QCOMPARE(ok->geometry(), QRect(79, 238, 75, 25));
                QVERIFY(QTest::qWaitForWindowActive(m_about.get()));
                // Focus on the default OK button is what makes the Return click below press it.
                QCOMPARE(QApplication::focusWidget(), ok);
                QTest::keyClick(ok, Qt::Key_Return);
                seen = !m_about->isVisible();
            });
            // Alt+H opens the box modally, so this call returns only once the queued check has
            // closed it.
            QTest::keyClick(m_form.get(), Qt::Key_H, Qt::AltModifier);
            QVERIFY(seen);
            QVERIFY(!m_about->isVisible());
            // Accepted, rather than the Rejected that whileModal would leave, proves that Return
            // pressed OK.
            QCOMPARE(m_about->result(), int(QDialog::Accepted));
        }
    }

    // Checks the box's texts and colours without opening it.
    void theAboutBoxSendsTheUserToTheProjectsPage()
    {
        QCOMPARE(label("Label2")->text(),
                 QStringLiteral("Programı beğendiyseniz, programa kendi takdir edeceğiniz "
                                "bedeli aşağıdaki hesap numarasına yatırabilirsiniz."));
        const QString support = label("Label3")->text();
        QVERIFY(support.contains(QStringLiteral("https://www.paradon.example/")));
        // No account number that could belong to someone.
        QVERIFY(!support.contains(QRegularExpression(QStringLiteral("\\d{6,}"))));
        QVERIFY(!support.contains(QStringLiteral("IBAN"), Qt::CaseInsensitive));
        QVERIFY(label("Copyright")->text().contains(QRegularExpression(QStringLiteral("\\d{4}"))));
        QCOMPARE(label("Label2")->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(label("Label3")->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(label("Label4")->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(label("Label4")->cursor().shape(), Qt::PointingHandCursor);
    }

    // The box is opened twice by Button3Click. Each time, the queued check reads the frame's
    // centre and accepts the box.
    void theAboutBoxIsCentredOnEveryOpening()
    {
        const QRect screen = m_about->screen()->availableGeometry();
        QList<QPoint> places;
        for (int time = 0; time < 2; ++time) {
            whileModal([this, &places] {
                QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
                places.append(m_about->frameGeometry().center());
                m_about->accept();
            });
            m_form->Button3Click();
        }
        // Two places prove that the check ran on both openings, so the comparisons below compare
        // real readings.
        QCOMPARE(places.size(), 2);
        // The same place the first time (before the box had a frame) as later.
        QCOMPARE(places.at(0), places.at(1));
        // QRect::center rounds an odd span down, so the centre may lie one pixel from the screen's
        // centre and still pass.
        QVERIFY((places.at(0) - screen.center()).manhattanLength() <= 1);
    }

    // The panel is 217 by 227, so its last pixel column is 216 and its last row is 226. Coordinate
    // 100 samples each edge well away from the corners, where the bevels meet.
    void theAboutBoxDrawsItsPanelsAtTheirSizes()
    {
        m_about->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
        auto* panel = m_about->findChild<QWidget*>(QStringLiteral("Panel1"));
        QCOMPARE(panel->size(), QSize(217, 227));
        const QImage drawn = panel->grab().toImage();
        const QPalette colors = panel->palette();
        // Outer bevel lowered: dark along the top and left edge, light along the bottom and
        // right edge, on the panel's last pixel column and row.
        QCOMPARE(drawn.pixelColor(100, 0).rgb(), colors.color(QPalette::Dark).rgb());
        QCOMPARE(drawn.pixelColor(0, 100).rgb(), colors.color(QPalette::Dark).rgb());
        QCOMPARE(drawn.pixelColor(100, 226).rgb(), colors.color(QPalette::Light).rgb());
        QCOMPARE(drawn.pixelColor(216, 100).rgb(), colors.color(QPalette::Light).rgb());
        // Inner bevel raised, one pixel in.
        QCOMPARE(drawn.pixelColor(100, 1).rgb(), colors.color(QPalette::Light).rgb());
        QCOMPARE(drawn.pixelColor(215, 100).rgb(), colors.color(QPalette::Dark).rgb());
        m_about->hide();
    }

    void theSupportAddressStaysWholeOnOneLine()
    {
        FormLabel* support = label("Label3");
        const QString address = QStringLiteral("https://www.paradon.example/");
        QVERIFY(support->text().endsWith(address));
        // shownText is the label's text as wrapped for display. Splitting it on newlines gives the
        // shown lines, and the address must be the whole second one.
        const QStringList lines = support->shownText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(1), address);
        const QFontMetrics metrics(support->font());
        for (const QString& line : lines) {
            QVERIFY2(metrics.horizontalAdvance(line) <= support->width(), qPrintable(line));
        }
        // Two lines fit the label's height.
        QVERIFY(2 * metrics.lineSpacing() <= support->height());
    }

    // A dark palette is built from the desktop's, with dark backgrounds and light text. The box's
    // colours are read under both palettes and must match.
    void theAboutBoxKeepsItsColoursOnADarkDesktop()
    {
        const QPalette desktop = QApplication::palette();
        QPalette dark = desktop;
        for (const auto role : {QPalette::Window, QPalette::Button, QPalette::Base}) {
            dark.setColor(role, QColor(40, 40, 40));
        }
        for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
            dark.setColor(role, QColor(230, 230, 230));
        }
        // The colours are read while the box is shown and then it is hidden again, so both
        // readings see the box in the same state.
        const auto colours = [this] {
            m_about->show();
            QList<QColor> seen = {m_about->palette().color(QPalette::Window),
                                  label("Label5")->palette().color(QPalette::WindowText),
                                  label("Label4")->palette().color(QPalette::WindowText),
                                  label("Label2")->palette().color(QPalette::WindowText),
                                  label("Copyright")->palette().color(QPalette::WindowText)};
            m_about->hide();
            return seen;
        };
        const QList<QColor> light = colours();
        QApplication::setPalette(dark);
        const QList<QColor> onDark = colours();
        // The desktop palette is restored before any comparison, so a failing QCOMPARE does not
        // leave the dark palette in place for later tests.
        QApplication::setPalette(desktop);
        QCOMPARE(onDark, light);
        // Index 1 is Label5's text and index 2 is Label4's, as listed in the colours lambda. Index
        // 0 is the window colour, which must stay light.
        QCOMPARE(onDark.at(1), QColor(Qt::black));
        QCOMPARE(onDark.at(2), QColor(Qt::blue));
        QVERIFY(onDark.at(0).lightness() > 200);
    }

    // reportError blocks in a modal box, so its buttons are checked from a timer that fires inside
    // that box's loop. showMessage returns with its box still open as a child of the form, so that
    // box is checked directly.
    void messageBoxButtonsCarryNoIcon()
    {
        SystemDesktopServices services;
        bool checked = false;
        // A failed QTRY_VERIFY or QVERIFY returns from the lambda early. That leaves checked
        // false, and the QVERIFY after reportError then fails.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            QVERIFY(!box->buttons().isEmpty());
            for (const QAbstractButton* button : box->buttons()) {
                QVERIFY(button->icon().isNull());
            }
            checked = true;
            box->close();
        });
        services.reportError(m_form.get(), QStringLiteral("Paradon"),
                             QStringLiteral("Floating point division by zero."));
        QVERIFY(checked);
        services.showMessage(m_form.get(), QStringLiteral("Paradon"), QStringLiteral("Bilgi"));
        auto* box = m_form->findChild<QMessageBox*>();
        QVERIFY(box != nullptr);
        for (const QAbstractButton* button : box->buttons()) {
            QVERIFY(button->icon().isNull());
        }
        box->close();
    }

    void theLinksOpenTheirAddresses()
    {
        QTest::mouseClick(picture("Image1"), Qt::LeftButton);
        // Image2 is clicked at (100, 12) rather than at its centre, which is where QTest clicks by
        // default.
        QTest::mouseClick(picture("Image2"), Qt::LeftButton, {}, QPoint(100, 12));
        QTest::mouseClick(label("Label4"), Qt::LeftButton);
        QTest::mouseClick(label("Label5"), Qt::LeftButton);
        const QList<QUrl> expected = {
            QUrl(QStringLiteral("https://www.paradon.example/")),
            QUrl(QStringLiteral("https://www.paradon.example/gelistirici")),
            QUrl(QStringLiteral("mailto:iletisim@paradon.example")),
            QUrl(QStringLiteral("mailto:iletisim@paradon.example"))};
        // The addresses are recorded in click order: both pictures first, then both labels, which
        // lead to the same mail address.
        QCOMPARE(m_services->urls, expected);
        QCOMPARE(picture("Image1")->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(picture("Image2")->cursor().shape(), Qt::PointingHandCursor);
        // The help text's source line is plain text, and the banners say where they lead.
        QVERIFY(m_services->titles.isEmpty());
    }

    // showUserMessage must go to the title-and-message lists, not to the plain message list.
    void theTransfersMessagesAreShownUnderTheTitle()
    {
        m_form->showUserMessage(QStringLiteral("Değer panoya kopyalandı."));
        QCOMPARE(m_services->shownTitles, QStringList{QStringLiteral("Paradon")});
        QCOMPARE(m_services->shownMessages,
                 QStringList{QStringLiteral("Değer panoya kopyalandı.")});
        QVERIFY(m_services->messages.isEmpty());
    }

    void theDesktopsMessageBoxesShowCharactersTheFormsFontLacks()
    {
        // A message may quote what the user pasted, the Turkish lira sign among it.
        const QString message = QStringLiteral("'₺5' is not a valid floating point value.");
        // Finds the label that shows exactly the message. It reports whether that label's font has
        // a glyph for U+20BA, and false if no label shows the message.
        const auto showsMessage = [&message](const QWidget* box) {
            for (const QLabel* text : box->findChildren<QLabel*>()) {
                if (text->text() == message) {
                    return QFontMetrics(text->font()).inFontUcs4(0x20BA);
                }
            }
            return false;
        };
        SystemDesktopServices services;
        bool checked = false;
        // As in messageBoxButtonsCarryNoIcon, the modal box from reportError is inspected from
        // inside its own loop, and showMessage's box is found afterwards as a child of the form.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            QWidget* box = QApplication::activeModalWidget();
            checked = showsMessage(box);
            box->close();
        });
        services.reportError(m_form.get(), QStringLiteral("Paradon"), message);
        QVERIFY(checked);

        services.showMessage(m_form.get(), QStringLiteral("Paradon"), message);
        auto* box = m_form->findChild<QMessageBox*>();
        QVERIFY(box);
        QVERIFY(showsMessage(box));
        box->close();
    }

    void theHelpWindowOpensOnceAndIsReadOnly()
    {
        auto* helpButton = m_form->findChild<QPushButton*>(QStringLiteral("Button2"));
        QTest::mouseClick(helpButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(m_help.get()));
        // The second click must not open a second help window. The count below counts every
        // visible top-level TForm2.
        QTest::mouseClick(helpButton, Qt::LeftButton);
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(
            std::count_if(windows.begin(), windows.end(),
                          [](QWidget* w) { return qobject_cast<TForm2*>(w) && w->isVisible(); }),
            1);
        QCOMPARE(m_help->windowTitle(), QStringLiteral("AÇIKLAMALAR"));
        // Its designed place, moved the least that keeps it on the screen (the offscreen
        // platform's is 800 pixels wide, where the designed place reaches past the right edge).
        const QRect designed(QPoint(301, 176), m_help->frameGeometry().size());
        QCOMPARE(m_help->pos(), screenplacement::keptInside(
                                    designed, m_help->screen()->availableGeometry()));
        QVERIFY(m_help->screen()->availableGeometry().contains(m_help->frameGeometry()));

        // The text box is made when the window first opens, and shown with it.
        auto* text = m_help->findChild<QPlainTextEdit*>(QStringLiteral("RichEdit1"));
        QVERIFY(text != nullptr);
        QCOMPARE(m_help->RichEdit1(), text);
        QVERIFY(text->isVisible());
        QCOMPARE(text->geometry(), m_help->rect());
        QVERIFY(text->isReadOnly());
        QCOMPARE(text->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(text->font().pixelSize(), 12);
        // The help text's block count, checked again after reopening to show the text was not
        // loaded a second time.
        QCOMPARE(text->document()->blockCount(), 479);
        QCOMPARE(text->document()->firstBlock().text(),
                 QStringLiteral("Paradon Programının Kullanılması"));
        QFile source(QStringLiteral(":/paradon/help.txt"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The resource ends with one trailing newline that the editor's plain text does not hold,
        // hence the newline added before the comparison.
        QCOMPARE(text->toPlainText() + QLatin1Char('\n'), QString::fromUtf8(source.readAll()));

        const QString before = text->toPlainText();
        text->setFocus();
        // Typing and Delete on a read-only editor must leave the text exactly as before.
        QTest::keyClicks(text, QStringLiteral("abc"));
        QTest::keyClick(text, Qt::Key_Delete);
        QCOMPARE(text->toPlainText(), before);
        // It can be selected and copied.
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(text->textCursor().hasSelection());

        // Narrower, it wraps its lines further and shows no horizontal scroll bar.
        m_help->resize(200, 300);
        QTRY_COMPARE(text->width(), 200);
        QVERIFY(!text->horizontalScrollBar()->isVisible());
        QVERIFY(text->verticalScrollBar()->isVisible());
        const QTextBlock longLine = text->document()->findBlockByNumber(2);
        // The result is discarded. The call makes the layout lay out that block at the new width,
        // so that lineCount below counts its wrapped lines.
        text->document()->documentLayout()->blockBoundingRect(longLine);
        QVERIFY(longLine.layout()->lineCount() > 1);

        m_help->close();
        QVERIFY(!m_help->isVisible());
        QTest::mouseClick(helpButton, Qt::LeftButton);
        QVERIFY(m_help->isVisible());
        // The same text box is reused on reopening, with its document unchanged.
        QCOMPARE(text->document()->blockCount(), 479);
    }

    // The help window is opened by calling Button2Click directly, not by clicking the button.
    void theHelpTextsDescendersClearTheNextLine()
    {
        m_form->Button2Click();
        QVERIFY(QTest::qWaitForWindowExposed(m_help.get()));
        QPlainTextEdit* text = m_help->RichEdit1();
        QAbstractTextDocumentLayout* layout = text->document()->documentLayout();
        // "girdikten sonra Klavyeden ..." above "veya Programdan "HESAPLA" ...", one line each.
        const QTextBlock upper = text->document()->findBlockByNumber(7);
        const QTextBlock lower = upper.next();
        QVERIFY(upper.text().contains(QStringLiteral("Klavyeden")));
        QVERIFY(lower.text().contains(QStringLiteral("HESAPLA")));
        QCOMPARE(upper.layout()->lineCount(), 1);
        // A plain text box stacks its blocks without gaps: a one-line block's height is the
        // pitch.
        const qreal pitch = layout->blockBoundingRect(upper).height();
        const QFontMetrics metrics(text->font());
        // Both values are pixel rows measured from the baseline. descender is how far the tail of
        // "y" reaches below it, and capital is how far "H" rises above it.
        const int descender = metrics.tightBoundingRect(QStringLiteral("y")).bottom();
        const int capital = -metrics.tightBoundingRect(QStringLiteral("H")).top();
        // At least one clear pixel row between a "y" and the capital below it.
        QVERIFY2(pitch - capital - descender >= 2,
                 qPrintable(QStringLiteral("pitch %1, capital %2, descender %3")
                                .arg(pitch)
                                .arg(capital)
                                .arg(descender)));
        m_help->close();
    }

    void theHelpTextsDottedCapitalIIsDrawnLikeI()
    {
        // "İ" must be the "I" with a dot: same advance, same stem and serifs, no gap after it.
        const QFont font = m_help->RichEdit1()->font();
        const QFontMetrics metrics(font);
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("İ")),
                 metrics.horizontalAdvance(QStringLiteral("I")));
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("DİKKAT")),
                 metrics.horizontalAdvance(QStringLiteral("DIKKAT")));
        // Draws the text in black on a white 40 by 20 image with its baseline at row 16. It
        // returns the x of each column that has a dark pixel in rows 8 to 19, so equal lists mean
        // equal ink columns for both letters' bodies.
        const auto inkColumns = [&font](const QString& text) {
            QImage image(40, 20, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(5, 16, text);
            painter.end();
            // Only the rows below the dot: the letter's body.
            QList<int> columns;
            for (int x = 0; x < image.width(); ++x) {
                for (int y = 8; y < image.height(); ++y) {
                    // A grey level below 128 counts as ink. The break records each column once,
                    // however many rows are inked.
                    if (qGray(image.pixel(x, y)) < 128) {
                        columns.append(x);
                        break;
                    }
                }
            }
            return columns;
        };
        QCOMPARE(inkColumns(QStringLiteral("İK")), inkColumns(QStringLiteral("IK")));
    }

private:
    // Runs `check` once the modal box is up (QDialog::exec does not return until it closes).
    void whileModal(std::function<void()> check)
    {
        // A zero-delay timer fires once an event loop runs. Because the caller starts
        // QDialog::exec right after this, that loop is the dialog's own, and the check sees the
        // box already open.
        QTimer::singleShot(0, this, [this, check] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            check();
            // A failed check leaves the box open; close it so that the test goes on.
            if (m_about->isVisible()) {
                m_about->reject();
            }
        });
    }

    // Searches the about box, where the labels checked by these tests live.
    FormLabel* label(const char* name) const
    {
        return m_about->findChild<FormLabel*>(QString::fromLatin1(name));
    }
    // Searches the form, unlike label, because the link pictures belong to the main window.
    LinkPicture* picture(const char* name) const
    {
        return m_form->findChild<LinkPicture*>(QString::fromLatin1(name));
    }

    // These are made in init and reset in cleanup, so every test starts from new windows and empty
    // recorded lists.
    std::unique_ptr<RecordingDesktopServices> m_services;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<TAboutBox> m_about;
    std::unique_ptr<TForm2> m_help;
};

PARADON_WIDGET_TEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
