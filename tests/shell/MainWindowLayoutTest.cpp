// The main window as it stands after start: every control's place, text and colours, the tab
// order, the start state and the pictures.
#include "RecordingDesktopServices.h"
#include "ShellTestMain.h"
#include "shell/look/FormColors.h"
#include "shell/widgets/FlatGroupBox.h"
#include "shell/widgets/FlatLineEdit.h"
#include "shell/widgets/FormButton.h"
#include "shell/widgets/Frame.h"
#include "shell/widgets/LinkPicture.h"
#include "shell/widgets/MemoField.h"
#include "shell/widgets/PictureButton.h"
#include "shell/windows/Hakkinda.h"
#include "shell/windows/ScreenPlacement.h"
#include "shell/windows/Uparadon.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <memory>

// Each test function runs against a fresh main window built in init and destroyed in cleanup, so
// nothing typed or focused in one test carries into the next.
class MainWindowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function. The services are made first because the form
    // is built on a reference to them.
    void init()
    {
        m_services = std::make_unique<RecordingDesktopServices>();
        m_form = std::make_unique<TForm1>(*m_services);
        m_form->show();
        // The wait lets start-up focus settle before any check runs. Several tests depend on
        // txteskitl already holding the focus and its enter handler having emptied its "0".
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void cleanup()
    {
        // The form goes first because it refers to the services; resetting the services first
        // would leave it holding a dangling reference during its own teardown.
        m_form.reset();
        m_services.reset();
    }

    // The minimum, maximum and current size are all 297 x 257, which fixes the size. The missing
    // maximize hint matches that. The window colour 213, 255, 213 is the ground that later pixel
    // checks compare against.
    void window()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Paradon"));
        QCOMPARE(m_form->size(), QSize(297, 257));
        QCOMPARE(m_form->minimumSize(), QSize(297, 257));
        QCOMPARE(m_form->maximumSize(), QSize(297, 257));
        // 488, 147 is the designed place. theWindowStartsInsideTheScreen shows that keptInside
        // keeps it only where the window fits the available area.
        QCOMPARE(m_form->pos(), QPoint(488, 147));
        const Qt::WindowFlags flags = m_form->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(m_form->palette().color(QPalette::Window), QColor(213, 255, 213));
        QVERIFY(!m_form->windowIcon().isNull());
    }

    // There is one row per named control: its object name (also the row tag), its parent's object
    // name, its geometry relative to that parent, and the text it shows. Picture and line rows
    // carry an empty text.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");

        const auto row = [](const char* name, const char* parent, QRect geometry,
                            const QString& text) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent)
                                << geometry << text;
        };
        // Image2 spans y 19..37 and Image1 spans y -1..21, so rows 19..21 belong to both.
        // laterControlsLieOverEarlierOnes checks which of the two lies on top there.
        row("Image2", "Form1", {0, 19, 297, 19}, {});
        row("Label1", "Form1", {24, 40, 121, 16}, QStringLiteral("ESKİ TL"));
        row("Label2", "Form1", {7, 60, 16, 13}, QStringLiteral("TL"));
        row("Label3", "Form1", {13, 107, 8, 13}, QStringLiteral("€"));
        row("Label4", "Form1", {13, 84, 8, 13}, QStringLiteral("$"));
        row("Label5", "Form1", {160, 40, 121, 16}, QStringLiteral("YENİ TL"));
        row("Label9", "Form1", {100, 197, 160, 13},
            QStringLiteral("Virgülden Sonraki Basamak Sayısı"));
        row("Image1", "Form1", {0, -1, 297, 23}, {});
        row("bilgi", "Form1", {150, 77, 144, 13}, {});
        row("Label7", "Form1", {53, 217, 244, 14},
            QStringLiteral("F2 tuşu ile hesaplanan değeri aktarabilirsiniz"));
        // GroupBox3, GroupBox4 and GroupBox5 are one pixel wide, so they are drawn as vertical
        // lines and carry no title.
        row("GroupBox3", "Form1", {148, 35, 1, 96}, {});
        row("GroupBox1", "Form1", {0, 228, 297, 29}, {});
        row("Button2", "GroupBox1", {176, 6, 121, 21}, QStringLiteral("&Sıkça Sorulan Sorular"));
        row("Button3", "GroupBox1", {1, 6, 112, 21}, QStringLiteral("Program &Hakkında"));
        // The leading and trailing spaces are part of the expected title and are compared exactly.
        row("GroupBox2", "Form1", {8, 128, 289, 65}, QStringLiteral("     Döviz Kurları  "));
        row("Label10", "GroupBox2", {1, 40, 22, 13}, QStringLiteral("1€="));
        row("Label11", "GroupBox2", {1, 15, 22, 13}, QStringLiteral("1$="));
        row("txteskieurokur", "GroupBox2", {24, 37, 113, 19}, QStringLiteral("0"));
        row("txteskidolarkur", "GroupBox2", {24, 13, 113, 19}, QStringLiteral("0"));
        row("txtyenieurokur", "GroupBox2", {152, 37, 121, 19}, QStringLiteral("0"));
        row("txtyenidolarkur", "GroupBox2", {152, 13, 121, 19}, QStringLiteral("0"));
        row("GroupBox5", "GroupBox2", {140, 2, 1, 62}, {});
        // txteskitl has the focus after start: its enter handler emptied the "0".
        row("txteskitl", "Form1", {24, 57, 121, 19}, QString(""));
        row("txteskidolar", "Form1", {24, 81, 121, 19}, QStringLiteral("0"));
        row("txteskieuro", "Form1", {24, 105, 121, 19}, QStringLiteral("0"));
        row("txtyenitl", "Form1", {160, 57, 121, 19}, QStringLiteral("0"));
        row("GroupBox4", "Form1", {295, 35, 1, 97}, {});
        row("txtbasamaksayisi", "Form1", {271, 194, 17, 21}, QStringLiteral("2"));
        row("hesapla", "Form1", {163, 92, 118, 19}, QStringLiteral("H&ESAPLA"));
        row("cxButton1", "Form1", {163, 113, 118, 19}, QStringLiteral("SI&FIRLA"));
    }

    // findChild searches the whole tree below the form. Controls inside GroupBox1 and GroupBox2
    // are therefore found by name, and the parent column then pins where each one sits.
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        auto* control = m_form->findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(), geometry);
        // Every control must have an accessible name. The only exception is a FlatGroupBox, which
        // may have none.
        QVERIFY(!control->accessibleName().isEmpty() || qobject_cast<FlatGroupBox*>(control));
        // The text check depends on the widget kind: a label's text, a button's text, a line
        // edit's text, or a group box's title. A control that matches none of these four kinds is
        // left with no text check.
        if (auto* label = qobject_cast<QLabel*>(control)) {
            QCOMPARE(label->text(), text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            QCOMPARE(button->text(), text);
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            QCOMPARE(edit->text(), text);
        } else if (auto* box = qobject_cast<FlatGroupBox*>(control)) {
            QCOMPARE(box->title(), text);
        }
    }

    void laterControlsLieOverEarlierOnes()
    {
        // Image1 covers the top rows of Image2 and takes their clicks.
        QCOMPARE(m_form->childAt(100, 20)->objectName(), QStringLiteral("Image1"));
        QCOMPARE(m_form->childAt(100, 30)->objectName(), QStringLiteral("Image2"));
    }

    void fontsAndColours()
    {
        for (const char* head : {"Label1", "Label5"}) {
            auto* label = m_form->findChild<QLabel*>(QString::fromLatin1(head));
            // Without autoFillBackground the label would not paint its Window colour, and the
            // maroon behind the column heads would not appear.
            QVERIFY(label->autoFillBackground());
            QCOMPARE(label->palette().color(QPalette::Window), QColor(128, 0, 0));
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
            QVERIFY(label->font().bold());
            QCOMPARE(label->alignment(), Qt::AlignCenter);
        }
        // These are the bold labels in the form's bitmap family: TL, €, $, 1€= and 1$=.
        for (const char* bold : {"Label2", "Label3", "Label4", "Label10", "Label11"}) {
            auto* label = m_form->findChild<QLabel*>(QString::fromLatin1(bold));
            QVERIFY(label->font().bold());
            QCOMPARE(label->font().family(), QStringLiteral("MS Sans Serif"));
        }
        auto* bilgi = m_form->findChild<QLabel*>(QStringLiteral("bilgi"));
        QCOMPARE(bilgi->font().family(), QStringLiteral("Tahoma"));
        // bilgi uses Tahoma at 9 pixels, smaller than the form's 11-pixel MS Sans Serif.
        QCOMPARE(bilgi->font().pixelSize(), 9);
        QVERIFY(bilgi->font().bold());
        QVERIFY(bilgi->alignment().testFlag(Qt::AlignHCenter));
        auto* label7 = m_form->findChild<QLabel*>(QStringLiteral("Label7"));
        QCOMPARE(label7->font().family(), QStringLiteral("Tahoma"));
        QVERIFY(!label7->font().bold());
        QVERIFY(label7->alignment().testFlag(Qt::AlignRight));
        QVERIFY(label7->wordWrap());
        QCOMPARE(m_form->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(m_form->font().pixelSize(), 11);
        // The look-alike fonts are installed (fonts-wine), not substituted.
        QCOMPARE(QFontInfo(m_form->font()).family(), QStringLiteral("MS Sans Serif"));
        // QFontInfo reports the family that was actually resolved, unlike font().family(), which
        // only echoes the request.
        QCOMPARE(QFontInfo(bilgi->font()).family(), QStringLiteral("Tahoma"));

        // Point (3, 200) lies on bare window background: it is left of Label9 at x 100, below
        // GroupBox2 (which ends at y 193) and above GroupBox1 (which starts at y 228). Point (30,
        // 42) lies inside Label1's filled rectangle (24..144, 40..55).
        const QImage shot = m_form->grab().toImage();
        QCOMPARE(shot.pixelColor(3, 200), QColor(213, 255, 213));
        QCOMPARE(shot.pixelColor(30, 42), QColor(128, 0, 0));
    }

    // drawnTwice says whether overstrikeFont must return a font. It does for the bitmap family
    // when bold is asked, at both 7 and 11 pixels. It returns none for a regular request and none
    // for Tahoma, whose bold face is used as it is.
    void boldTextIsThickenedOnlyWhereTheFontCannotDoIt_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("drawnTwice");
        QTest::newRow("bitmap bold (column heads)") << "MS Sans Serif" << 7 << true << true;
        QTest::newRow("bitmap bold (labels)") << "MS Sans Serif" << 11 << true << true;
        QTest::newRow("bitmap regular") << "MS Sans Serif" << 11 << false << false;
        QTest::newRow("outline bold (breakdown)") << "Tahoma" << 9 << true << false;
    }

    void boldTextIsThickenedOnlyWhereTheFontCannotDoIt()
    {
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(bool, drawnTwice);
        QFont font(family);
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        // An empty optional means the font is used as it is. A value means bold is faked by
        // drawing the returned font twice.
        const std::optional<QFont> overstrike = appearance::overstrikeFont(font);
        QCOMPARE(overstrike.has_value(), drawnTwice);
        if (overstrike) {
            // The regular face of the same request, drawn twice a pixel apart, is the bold.
            QVERIFY(!overstrike->bold());
            QCOMPARE(overstrike->family(), family);
            QCOMPARE(overstrike->pixelSize(), pixelSize);
        }
    }

    // With NoFontMerging set, Qt draws no glyph from another font, so every character of a fixed
    // text must exist in the control's own font. inFontUcs4 checks this one code point at a time.
    void fixedTextsNeedNoFallbackFont()
    {
        // The windows draw their own texts without fallback fonts: a character their font
        // lacked would show as a box.
        TAboutBox aboutBox(*m_services);
        // The about box is shown next to the main window so that both windows' fonts and texts are
        // checked in the same loop.
        aboutBox.show();
        // The casts give both entries the same type, so the braced list can form one initializer
        // list.
        for (const QWidget* window :
             {static_cast<QWidget*>(m_form.get()), static_cast<QWidget*>(&aboutBox)}) {
            QVERIFY(window->font().styleStrategy() & QFont::NoFontMerging);
            for (const QWidget* control : window->findChildren<QWidget*>()) {
                QString text;
                if (auto* label = qobject_cast<const QLabel*>(control)) {
                    text = label->text();
                } else if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
                    text = button->text();
                } else if (auto* box = qobject_cast<const FlatGroupBox*>(control)) {
                    text = box->title();
                } else {
                    // Widgets without a fixed text, such as the line edits and pictures, are
                    // passed over.
                    continue;
                }
                if (control->objectName() == QStringLiteral("bilgi")) {
                    continue; // the breakdown of whatever the new-lira field holds
                }
                QVERIFY2(control->font().styleStrategy() & QFont::NoFontMerging,
                         qPrintable(control->objectName()));
                // The metrics come from the control's own font, not the window's, because labels
                // such as bilgi and Label7 set other families. For example, the İ in "ESKİ TL" is
                // reported as U+0130 if the font lacks it.
                const QFontMetrics metrics(control->font());
                // toUcs4 turns a surrogate pair into one code point, so a character outside the
                // basic plane is checked whole.
                for (const char32_t character : text.toUcs4()) {
                    QVERIFY2(metrics.inFontUcs4(character),
                             qPrintable(QStringLiteral("%1: U+%2")
                                            .arg(control->objectName())
                                            .arg(character, 4, 16)));
                }
            }
        }
    }

    // The count of eight covers the four amount fields and the four rate fields. txtbasamaksayisi
    // is a FlatLineEdit and is not among them.
    void memoFields()
    {
        const QList<MemoField*> fields = m_form->findChildren<MemoField*>();
        QCOMPARE(fields.size(), 8);
        for (MemoField* field : fields) {
            QVERIFY(field->alignment().testFlag(Qt::AlignRight));
            QVERIFY(!field->hasFrame());
            QCOMPARE(field->palette().color(QPalette::Base), QColor(Qt::white));
        }
        auto* decimals = m_form->findChild<FlatLineEdit*>(QStringLiteral("txtbasamaksayisi"));
        // One character, counted by the calculator in characters, not in UTF-16 units.
        QVERIFY(decimals);
        // maxLength is read on the calculator's field, not on the widget, which is why it is
        // compared as a std::size_t.
        QCOMPARE(m_form->calc().txtbasamaksayisi.maxLength(), std::size_t{1});

        // The one-pixel frame: the highlight colour with the focus, a shade of the window's
        // green without.
        auto* focused = m_form->findChild<MemoField*>(QStringLiteral("txteskitl"));
        auto* other = m_form->findChild<MemoField*>(QStringLiteral("txteskidolar"));
        // The two frame colours below depend on focus, so this check makes sure txteskitl really
        // holds the focus.
        QVERIFY(focused->hasFocus());
        QCOMPARE(focused->frameColor(), formcolors::highlight());
        QCOMPARE(other->frameColor(), formcolors::shade(QColor(213, 255, 213), 60));
        // Column 0 is the one-pixel frame, so pixel (0, 5) on the left edge shows the frame colour
        // actually painted.
        QCOMPARE(focused->grab().toImage().pixelColor(0, 5), formcolors::highlight());
        QCOMPARE(other->grab().toImage().pixelColor(0, 5), other->frameColor());
    }

    // The fields', boxes' and buttons' frames are filled as bars, the pixels a one-pixel pen's
    // outline gave at 100 %: the window at 100 % stays as it was drawn.
    void framesAsOutlines_data()
    {
        // Besides the ordinary cases, the rows cover degenerate rectangles: one pixel wide, one
        // pixel high, 2 x 2, and three high, where opposite sides touch or coincide. Every row
        // fits inside the 50 x 40 canvas.
        QTest::addColumn<QRect>("outer");
        QTest::newRow("field") << QRect(0, 0, 121, 21);
        QTest::newRow("offset box") << QRect(3, 6, 40, 30);
        QTest::newRow("one pixel wide") << QRect(5, 2, 1, 30);
        QTest::newRow("one pixel high") << QRect(2, 5, 30, 1);
        QTest::newRow("two by two") << QRect(1, 1, 2, 2);
        QTest::newRow("three high") << QRect(0, 4, 9, 3);
    }

    // The same rectangle is painted on two white canvases and the whole images must match.
    // drawRect with a one-pixel pen covers width + 1 by height + 1 pixels, so the rectangle is
    // shrunk by one first. For example, outer (0, 0, 121, 21) becomes drawRect(0, 0, 120, 20),
    // which covers columns 0..120 and rows 0..20, exactly outer's pixels.
    void framesAsOutlines()
    {
        QFETCH(QRect, outer);
        // Each call paints on a new 50 x 40 canvas, so the two drawings cannot leak into each
        // other.
        const auto painted = [](auto draw) {
            QImage image(50, 40, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            draw(painter);
            return image;
        };
        const QColor colour(128, 0, 0);
        const QImage outline = painted([&](QPainter& painter) {
            painter.setPen(colour);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(outer.adjusted(0, 0, -1, -1));
        });
        const QImage bars =
            painted([&](QPainter& painter) { widgets::drawFrame(painter, outer, colour); });
        QCOMPARE(bars, outline);
    }

    // The list has 15 entries and ends on txteskitl, where the focus starts. The 15 Tab presses
    // must therefore run through a closed cycle that comes back to the start.
    void tabOrder()
    {
        const QStringList expected = {"txtyenitl",       "txteskidolar",     "txteskieuro",
                                      "txteskidolarkur", "txtyenidolarkur",  "txteskieurokur",
                                      "txtyenieurokur",  "txtbasamaksayisi", "Button2",
                                      "Button3",         "hesapla",          "cxButton1",
                                      "Image1",          "Image2",           "txteskitl"};
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txteskitl"));
        QStringList visited;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // Each key press goes to whichever widget holds the focus at that moment, so it
            // follows the chain and not one fixed widget.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, expected);
        // The banners are links, which Tab reaches; the rest of the window's pictures, its
        // labels and its lines never take the focus.
        for (QWidget* passive : m_form->findChildren<QWidget*>()) {
            // A LinkPicture gets Tab focus only when isLink is true. Image1 and Image2 appear in
            // the expected tab order above, so both must be links.
            const auto* banner = qobject_cast<LinkPicture*>(passive);
            if (banner) {
                QCOMPARE(passive->focusPolicy(), banner->isLink() ? Qt::TabFocus : Qt::NoFocus);
            } else if (qobject_cast<QLabel*>(passive) || qobject_cast<FlatGroupBox*>(passive)) {
                QCOMPARE(passive->focusPolicy(), Qt::NoFocus);
            }
        }
    }

    // These checks read the calculator behind the window rather than the widgets. Every memo field
    // holds "0" except txteskitl, which is empty; the decimals field holds "2"; sonkutu, aktifkutu
    // and focused all point at txteskitl; the timer is idle with a 500 ms interval; and hesapla
    // has no normal colour set.
    void startState()
    {
        calculator::Calculator& calc = m_form->calc();
        for (calculator::Field* field : calc.memoFields()) {
            if (field != &calc.txteskitl) {
                QCOMPARE(QString::fromStdString(field->text()), QStringLiteral("0"));
            }
        }
        QCOMPARE(QString::fromStdString(calc.txteskitl.text()), QString());
        QCOMPARE(QString::fromStdString(calc.txtbasamaksayisi.text()), QStringLiteral("2"));
        QCOMPARE(calc.sonkutu(), &calc.txteskitl);
        QCOMPARE(calc.aktifkutu(), &calc.txteskitl);
        QCOMPARE(calc.focused(), &calc.txteskitl);
        QVERIFY(calc.bilgi().empty());
        QVERIFY(!m_form->Timer1().isActive());
        QCOMPARE(m_form->Timer1().interval(), 500);
        // An invalid QColor means no normal colour has been set on the button yet.
        QVERIFY(
            !m_form->findChild<PictureButton*>(QStringLiteral("hesapla"))->normalColor().isValid());
    }

    // bilgi is checked through the accessibility interface, as a screen reader sees it, not
    // through the label's text.
    void theBreakdownLabelTellsScreenReadersTheAmount()
    {
        auto* breakdown = m_form->findChild<QLabel*>(QStringLiteral("bilgi"));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(breakdown);
        QVERIFY(accessible != nullptr);
        // Empty at start: what the label is for.
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Yeni TL tutarının dökümü"));
        QCOMPARE(accessible->text(QAccessible::Value), QString());

        auto* eskitl = m_form->findChild<MemoField*>(QStringLiteral("txteskitl"));
        // Named by the amount in words a listener understands; the value is the text shown.
        struct Row {
            const char* typed;
            const char* amount;
            const char* spoken;
        };
        // Each row gives the digits typed, the breakdown shown, and the name spoken. For example,
        // 1234567 typed shows as "1 YTL,23 YKr" and is spoken as "1 lira 23 kuruş".
        for (const Row& row : {Row{"5000000", "5 YTL,00 YKr", "5 lira 0 kuruş"},
                               Row{"1234567", "1 YTL,23 YKr", "1 lira 23 kuruş"}}) {
            const char* amount = row.amount;
            // selectAll makes the new digits replace the field's text; without it the second row's
            // digits would be appended to the first row's.
            eskitl->selectAll();
            QTest::keyClicks(eskitl, QString::fromLatin1(row.typed));
            // Return triggers the calculation that fills bilgi. Without it the label would keep
            // its old text.
            QTest::keyClick(eskitl, Qt::Key_Return);
            QCOMPARE(breakdown->text(), QString::fromUtf8(amount));
            QCOMPARE(accessible->text(QAccessible::Name), QString::fromUtf8(row.spoken));
            QCOMPARE(accessible->text(QAccessible::Value), QString::fromUtf8(amount));
            QCOMPARE(accessible->text(QAccessible::Description),
                     QStringLiteral("Yeni TL tutarının dökümü"));
        }
        // Other labels keep their fixed names.
        QCOMPARE(QAccessible::queryAccessibleInterface(m_form->findChild<QLabel*>("Label9"))
                     ->text(QAccessible::Name),
                 QStringLiteral("Virgülden Sonraki Basamak Sayısı"));
    }

    // bilgi only shows text after an amount is entered, so one is entered first. Each pixel of the
    // grabbed label is then sorted as pure black, the window ground, or something else.
    void theSmallTahomaTextsAreBlackNotGrey()
    {
        auto* eskitl = m_form->findChild<MemoField*>(QStringLiteral("txteskitl"));
        QTest::keyClicks(eskitl, QStringLiteral("1234567"));
        QTest::keyClick(eskitl, Qt::Key_Return);
        for (const char* name : {"bilgi", "Label7"}) {
            auto* label = m_form->findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY(!label->text().isEmpty());
            const QImage drawn = label->grab().toImage();
            const QRgb ground = QColor(213, 255, 213).rgb();
            int black = 0;
            int other = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    // ORing in 0xff000000 sets alpha to opaque, so only RGB is compared with black
                    // and with the ground.
                    const QRgb pixel = drawn.pixel(x, y) | 0xff000000;
                    if (pixel == 0xff000000) {
                        ++black;
                    } else if (pixel != ground) {
                        ++other;
                    }
                }
            }
            // Every pixel of the text is black: no grey anti-aliased edges.
            QVERIFY2(black > 50, name);
            QCOMPARE(other, 0);
        }
    }

    // The control is 19 rows high and the picture 15, so the picture sits on rows 4..18 and rows
    // 0..3 repeat the picture's top row (19 - 15 = 4).
    void theLowerBannerIsDrawnAtItsOwnSize()
    {
        auto* banner = m_form->findChild<LinkPicture*>(QStringLiteral("Image2"));
        const QImage picture = banner->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage drawn = banner->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(drawn.size(), QSize(297, 19));
        // Row for row, pixel for pixel, on the control's bottom edge: the lettering is not
        // stretched by a fraction of its height; the rows above repeat the top row.
        QCOMPARE(drawn.copy(0, 4, 297, 15), picture);
        for (int y = 0; y < 4; ++y) {
            QCOMPARE(drawn.copy(0, y, 297, 1), picture.copy(0, 0, 297, 1));
        }
        // The lettering keeps a clear row above the bottom line: the second-last row is the
        // background gradient alone, as light as the row's first pixel all along.
        const int clear = picture.height() - 2;
        // The row checked is picture.height() - 2, which is row 13 for a 15-row picture. Each
        // pixel's grey level may differ from that row's first pixel by at most 6.
        for (int x = 0; x < picture.width(); ++x) {
            QVERIFY2(qAbs(qGray(picture.pixel(x, clear)) - qGray(picture.pixel(0, clear))) <= 6,
                     qPrintable(QString::number(x)));
        }
    }

    // keptInside returns the top-left for the designed 488, 147, 297 x 257 rectangle inside the
    // available area. With 640 x 376: 488 + 297 = 785 > 640, so x = 343; 147 + 257 = 404 > 376, so
    // y = 119. With the area starting at x 600, x moves to 600 and y stays 147. If the area is
    // smaller than the window, the window sits at the area's top-left.
    void theWindowStartsInsideTheScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("expected");
        // The designed place where it fits; moved the least where it does not.
        QTest::newRow("fits") << QRect(0, 0, 1280, 800) << QPoint(488, 147);
        QTest::newRow("scale 2 on 1280 x 800") << QRect(0, 0, 640, 376) << QPoint(343, 119);
        QTest::newRow("panel on the left") << QRect(600, 0, 680, 800) << QPoint(600, 147);
        QTest::newRow("smaller than the window") << QRect(0, 0, 200, 100) << QPoint(0, 0);
    }

    void theWindowStartsInsideTheScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QPoint, expected);
        // The check takes the pure placement function first, then the real window's frame on the
        // test's screen.
        QCOMPARE(screenplacement::keptInside(QRect(488, 147, 297, 257), available), expected);
        // The real window, with the frame the screen's area must hold too.
        QVERIFY(m_form->screen()->availableGeometry().contains(m_form->frameGeometry()));
    }

    void pictures()
    {
        // Qt's JPEG plugin, the reader the program's own JPEG decoding is held to
        // (pictures_tests).
        QVERIFY(QImageReader::supportedImageFormats().contains("jpeg"));
        // The helper returns the pixmap each banner draws from, not the control's size; the
        // controls are 23 and 19 rows high.
        const auto banner = [this](const char* name) {
            return m_form->findChild<LinkPicture*>(QString::fromLatin1(name))->pixmap();
        };
        QCOMPARE(banner("Image1").size(), QSize(297, 22));
        QCOMPARE(banner("Image2").size(), QSize(297, 15));
        QVERIFY(banner("Image1").toImage().isGrayscale() == false);
        // The icon's source BMP is 48 x 48. At 48 x 48 its corner pixel must be fully transparent
        // and its centre fully opaque.
        QCOMPARE(QImage(QStringLiteral(":/paradon/paradon.bmp")).size(), QSize(48, 48));
        // The icon's background stays transparent (its BMP carries an alpha channel).
        const QImage icon = m_form->windowIcon().pixmap(QSize(48, 48)).toImage();
        QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(icon.pixelColor(24, 24).alpha(), 255);
        QCOMPARE(QImage(QStringLiteral(":/paradon/logo.png")).size(), QSize(126, 58));

        auto* calculate = m_form->findChild<PictureButton*>(QStringLiteral("hesapla"));
        auto* reset = m_form->findChild<PictureButton*>(QStringLiteral("cxButton1"));
        // The two glyphs differ in width, 18 against 15, but share a height of 14.
        QCOMPARE(calculate->glyph().size(), QSize(18, 14));
        QCOMPARE(reset->glyph().size(), QSize(15, 14));
        // The bottom-left pixel's colour is transparent.
        for (PictureButton* button : {calculate, reset}) {
            const QImage glyph = button->glyph().toImage();
            QCOMPARE(glyph.pixelColor(0, glyph.height() - 1).alpha(), 0);
        }
    }

private:
    std::unique_ptr<RecordingDesktopServices> m_services;
    // Members are destroyed in reverse order, so the form also goes before the services it refers
    // to.
    std::unique_ptr<TForm1> m_form;
};

// The macro supplies main for this test object. The moc include is needed because a Q_OBJECT class
// is declared in this .cpp file.
PARADON_WIDGET_TEST_MAIN(MainWindowLayoutTest)
#include "MainWindowLayoutTest.moc"
