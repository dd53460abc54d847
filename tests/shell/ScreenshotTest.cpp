// The three windows at the scale the test runs at (QT_SCALE_FACTOR, or the X server's Xft.dpi):
// every text inside its control, drawn from an outline face wherever the scale is not 100 %, as
// wide as at 100 % times the scale, its glyphs and bold stems apart as at 100 %, its wrapped lines
// apart; every frame side equally wide; every window inside the screen's available area. The
// screenshots go to PARADON_SCREENSHOTS for a person to look at.
#include "RecordingDesktopServices.h"
#include "ShellTestMain.h"
#include "shell/look/Appearance.h"
#include "shell/widgets/FieldView.h"
#include "shell/widgets/FlatGroupBox.h"
#include "shell/widgets/FormLabel.h"
#include "shell/widgets/LinkPicture.h"
#include "shell/widgets/PictureButton.h"
#include "shell/windows/Hakkinda.h"
#include "shell/windows/Uparadon.h"
#include "shell/windows/Usorupas.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// The colour that most pixels of `image` have: a control's background.
QRgb commonColour(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    QRgb common = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    }
    return common;
}

// The pixels of a text: those that differ clearly from the background (faint anti-aliased
// edges left out).
QList<QList<bool>> inkOf(const QImage& image, int threshold = 110)
{
    const QRgb background = commonColour(image);
    QList<QList<bool>> ink(image.height(), QList<bool>(image.width(), false));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int difference = std::max({std::abs(qRed(pixel) - qRed(background)),
                                             std::abs(qGreen(pixel) - qGreen(background)),
                                             std::abs(qBlue(pixel) - qBlue(background))});
            ink[y][x] = difference > threshold;
        }
    }
    return ink;
}

// What the tests measure of a drawn text.
struct InkShape {
    int width = 0;   // from the first to the last column with ink
    int glyphs = 0;  // pieces of ink that touch no other piece
    int lines = 0;   // runs of rows with ink, apart from each other by clear rows
    int splitStems = 0; // columns of one clear pixel between ink on both sides, down at least
                        // half the text's height: a stem drawn twice with a lighter line between
};

InkShape shapeOf(const QImage& image)
{
    const QList<QList<bool>> ink = inkOf(image);
    InkShape shape;
    const int width = image.width();
    const int height = image.height();
    int first = -1;
    int last = -1;
    for (int x = 0; x < width; ++x) {
        bool any = false;
        for (int y = 0; y < height && !any; ++y) {
            any = ink[y][x];
        }
        if (any) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    // Glyphs that run into each other make one piece where they stood apart. Counted in the
    // nearly solid pixels: the faint edges of two anti-aliased glyphs may meet without any
    // stroke touching another.
    const QList<QList<bool>> solid = inkOf(image, 200);
    QList<QList<bool>> seen(height, QList<bool>(width, false));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!solid[y][x] || seen[y][x]) {
                continue;
            }
            ++shape.glyphs;
            QList<QPoint> pending{QPoint(x, y)};
            seen[y][x] = true;
            while (!pending.isEmpty()) {
                const QPoint at = pending.takeLast();
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1),
                                          QPoint(1, 1), QPoint(-1, -1), QPoint(1, -1),
                                          QPoint(-1, 1)}) {
                    const QPoint next = at + step;
                    if (next.x() >= 0 && next.y() >= 0 && next.x() < width && next.y() < height &&
                        solid[next.y()][next.x()] && !seen[next.y()][next.x()]) {
                        seen[next.y()][next.x()] = true;
                        pending.append(next);
                    }
                }
            }
        }
    }
    shape.width = first < 0 ? 0 : last - first + 1;
    int inkRows = 0;
    for (const QList<bool>& row : ink) {
        inkRows += std::any_of(row.cbegin(), row.cend(), [](bool b) { return b; }) ? 1 : 0;
    }
    for (int x = 1; x + 1 < width; ++x) {
        int run = 0;
        int longest = 0;
        for (int y = 0; y < height; ++y) {
            run = !ink[y][x] && ink[y][x - 1] && ink[y][x + 1] ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        shape.splitStems += longest >= std::max(3, inkRows / 2) ? 1 : 0;
    }
    bool inRun = false;
    for (int y = 0; y < height; ++y) {
        const bool any = std::any_of(ink[y].cbegin(), ink[y].cend(), [](bool b) { return b; });
        shape.lines += any && !inRun ? 1 : 0;
        inRun = any;
    }
    return shape;
}

// `label`'s text as it is drawn at 100 %, in a picture of the label's size.
QImage drawnAtHundred(const FormLabel* label)
{
    QImage image(label->size(), QImage::Format_RGB32);
    image.fill(label->palette().color(label->backgroundRole()));
    QPainter painter(&image);
    const QFont reference = appearance::referenceFont(label->font());
    const std::optional<QFont> overstrike = appearance::overstrikeFont(reference);
    painter.setFont(overstrike ? *overstrike : reference);
    painter.setPen(label->palette().color(label->foregroundRole()));
    int flags = static_cast<int>(label->alignment());
    if (label->wordWrap()) {
        flags |= Qt::TextWordWrap;
    }
    painter.drawText(label->contentsRect(), flags, label->shownText());
    if (overstrike) {
        painter.drawText(label->contentsRect().translated(1, 0), flags, label->shownText());
    }
    return image;
}

// A control's pixels in a window's screenshot at `scale`: each edge's place in the window, times
// the scale, rounded.
QRect deviceRect(const QWidget* control, const QWidget* window, qreal scale)
{
    const QRect at(control->mapTo(window, QPoint()), control->size());
    const QPoint topLeft(qRound(at.left() * scale), qRound(at.top() * scale));
    const QPoint end(qRound((at.left() + at.width()) * scale),
                     qRound((at.top() + at.height()) * scale));
    return {topLeft, end - QPoint(1, 1)};
}

// How many pixels of `colour` run from `from` in steps of `step`.
int runOf(const QImage& image, QPoint from, QPoint step, QColor colour)
{
    int run = 0;
    for (QPoint at = from; image.rect().contains(at) && image.pixelColor(at) == colour;
         at += step) {
        ++run;
    }
    return run;
}

} // namespace

class ScreenshotTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_form = std::make_unique<TForm1>(m_services);
        m_about = std::make_unique<TAboutBox>(m_services);
        m_help = std::make_unique<TForm2>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // A breakdown on screen, the longest text the label shows in everyday use.
        m_form->calc().focusField(&m_form->calc().txteskitl);
        auto* eskitl = m_form->findChild<QWidget*>(QStringLiteral("txteskitl"));
        QTest::keyClicks(eskitl, QStringLiteral("123456789012"));
        QTest::keyClick(eskitl, Qt::Key_Return);
        m_about->show();
        m_help->showInFront();
        QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
        QVERIFY(QTest::qWaitForWindowExposed(m_help.get()));
    }

    void cleanupTestCase()
    {
        m_help.reset();
        m_about.reset();
        m_form.reset();
    }

    void windows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("main") << QStringLiteral("main");
        QTest::newRow("about") << QStringLiteral("about");
        QTest::newRow("help") << QStringLiteral("help");
    }

    void windows()
    {
        QFETCH(QString, name);
        QWidget* window = name == QLatin1String("main")    ? static_cast<QWidget*>(m_form.get())
                          : name == QLatin1String("about") ? static_cast<QWidget*>(m_about.get())
                                                           : static_cast<QWidget*>(m_help.get());
        const qreal scale = window->devicePixelRatioF();
        const QImage shot = window->grab().toImage();
        QCOMPARE(shot.size(), (QSizeF(window->size()) * scale).toSize());
        const QString folder = qEnvironmentVariable("PARADON_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
        }

        // Where each label's text lies, in the window.
        QList<std::pair<QString, QRect>> labelTexts;
        for (const QWidget* control : window->findChildren<QWidget*>()) {
            QString text;
            bool wraps = false;
            if (auto* label = qobject_cast<const QLabel*>(control)) {
                text = label->text();
                wraps = label->wordWrap();
            } else if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
                text = button->text().remove(QLatin1Char('&'));
            } else if (auto* box = qobject_cast<const FlatGroupBox*>(control)) {
                text = box->title();
            } else if (auto* edit = qobject_cast<const QPlainTextEdit*>(control)) {
                text = edit->document()->firstBlock().text();
            } else {
                continue;
            }
            if (text.trimmed().isEmpty()) {
                continue;
            }
            const QString what = name + QLatin1Char('/') + control->objectName();
            // Drawn from an outline face wherever the bitmap face has no strike for the size.
            const QFontInfo face(control->font());
            const bool outline = QFontDatabase::isSmoothlyScalable(face.family(), face.styleName());
            if (!qFuzzyCompare(scale, 1.0)) {
                QVERIFY2(outline, qPrintable(what + QStringLiteral(": ") + face.family()));
            }
            if (qobject_cast<const QPlainTextEdit*>(control)) {
                continue; // wraps at its width
            }
            // Inside its control: as wide as it at most, and no more lines than fit.
            // Bold text in a face without a bold of its own is the regular drawn twice, a pixel
            // apart.
            // At other scales every text is as wide as at 100 %, times the scale.
            const QFont reference = appearance::referenceFont(control->font());
            const std::optional<QFont> overstrike = appearance::overstrikeFont(reference);
            const QFontMetrics metrics(overstrike ? *overstrike : reference);
            int room = control->width() - (overstrike ? 1 : 0);
            if (auto* toolkit = qobject_cast<const PictureButton*>(control)) {
                room -= qRound(toolkit->glyph().deviceIndependentSize().width()) + 4;
            } else if (qobject_cast<const QAbstractButton*>(control)) {
                room -= 4;
            }
            const QRect needed =
                metrics.boundingRect(QRect(0, 0, room, 1000),
                                     wraps ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine), text);
            QVERIFY2(
                needed.width() <= room,
                qPrintable(QStringLiteral("%1: %2 > %3").arg(what).arg(needed.width()).arg(room)));
            QVERIFY2(needed.height() <= control->height() + (wraps ? 0 : 2),
                     qPrintable(QStringLiteral("%1: height %2 > %3")
                                    .arg(what)
                                    .arg(needed.height())
                                    .arg(control->height())));
            if (auto* label = qobject_cast<const QLabel*>(control)) {
                const auto* formLabel = qobject_cast<const FormLabel*>(control);
                const QRect shown = metrics.boundingRect(
                    control->rect(), int(label->alignment()) | (wraps ? Qt::TextWordWrap : 0),
                    formLabel != nullptr ? formLabel->shownText() : text);
                labelTexts.append({what, shown.translated(control->mapTo(window, QPoint()))});
            }
        }

        // Texts side by side keep a clear column between them: labels placed for the bitmap
        // face's widths can run into each other in a wider face.
        for (qsizetype i = 0; i < labelTexts.size(); ++i) {
            for (qsizetype j = i + 1; j < labelTexts.size(); ++j) {
                const auto& [firstName, first] = labelTexts[i];
                const auto& [secondName, second] = labelTexts[j];
                if (first.top() > second.bottom() || second.top() > first.bottom()) {
                    continue;
                }
                const int gap =
                    std::max(second.left() - first.right(), first.left() - second.right()) - 1;
                QVERIFY2(gap >= kTextGap, qPrintable(QStringLiteral("%1 and %2: %3 pixels apart")
                                                         .arg(firstName, secondName)
                                                         .arg(gap)));
            }
        }
    }

    // Every text of a label keeps its 100 % shape at the scale: as wide, times the scale, within
    // a layout pixel; no two glyphs that stand apart at 100 % run together (a bold text drawn
    // twice a pixel apart, or glyphs hinted wider than their advances, join); wrapped lines apart
    // by a clear row, as many as at 100 %.
    void textsKeepTheirShape_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("main") << QStringLiteral("main");
        QTest::newRow("about") << QStringLiteral("about");
    }

    void textsKeepTheirShape()
    {
        QFETCH(QString, name);
        QWidget* window = name == QLatin1String("main") ? static_cast<QWidget*>(m_form.get())
                                                        : static_cast<QWidget*>(m_about.get());
        const qreal scale = window->devicePixelRatioF();
        if (qFuzzyCompare(scale, 1.0)) {
            QSKIP("at 100 % the texts are the layout's own");
        }
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int checked = 0;
        for (const FormLabel* label : window->findChildren<FormLabel*>()) {
            if (label->text().trimmed().isEmpty() || !label->isVisible()) {
                continue;
            }
            const QString what = name + QLatin1Char('/') + label->objectName();
            const InkShape hundred = shapeOf(drawnAtHundred(label));
            const InkShape drawn = shapeOf(shot.copy(deviceRect(label, window, scale)));
            if (label->wordWrap()) {
                // Lines break where the face's widths let them, and stay apart.
                QVERIFY2(drawn.lines == hundred.lines,
                         qPrintable(QStringLiteral("%1: %2 lines apart, %3 at 100 %")
                                        .arg(what)
                                        .arg(drawn.lines)
                                        .arg(hundred.lines)));
                ++checked;
                continue;
            }
            // Within a layout pixel: the outline face's first and last glyphs start and end a
            // little apart from the bitmap face's.
            QVERIFY2(std::abs(drawn.width - hundred.width * scale) <= scale,
                     qPrintable(QStringLiteral("%1: %2 pixels wide, %3 at 100 % times %4")
                                    .arg(what)
                                    .arg(drawn.width)
                                    .arg(hundred.width)
                                    .arg(scale)));
            QVERIFY2(drawn.glyphs >= hundred.glyphs,
                     qPrintable(QStringLiteral("%1: %2 glyphs apart, %3 at 100 %")
                                    .arg(what)
                                    .arg(drawn.glyphs)
                                    .arg(hundred.glyphs)));
            // Bold is a bold face's single stems: the regular face drawn twice, a layout pixel
            // apart, leaves a lighter line down the middle of each stem once the stems are
            // thinner than that pixel.
            QVERIFY2(drawn.splitStems <= hundred.splitStems,
                     qPrintable(QStringLiteral("%1: %2 stems split by a lighter line, %3 at 100 %")
                                    .arg(what)
                                    .arg(drawn.splitStems)
                                    .arg(hundred.splitStems)));
            ++checked;
        }
        QVERIFY(checked > 0);
    }

    // Every side of a frame is the same number of screen pixels wide: the scale rounded once.
    void framesEvenOnEverySide()
    {
        const qreal scale = m_form->devicePixelRatioF();
        const QImage shot = m_form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int line = qMax(1, qRound(scale));
        QList<std::pair<const QWidget*, QColor>> framed;
        for (const FlatLineEdit* field : m_form->findChildren<FlatLineEdit*>()) {
            framed.append({field, field->frameColor()});
        }
        for (const PictureButton* button : m_form->findChildren<PictureButton*>()) {
            framed.append({button, button->borderColor()});
        }
        QVERIFY(framed.size() >= 11);
        for (const auto& [control, colour] : framed) {
            const QRect box = deviceRect(control, m_form.get(), scale);
            const QPoint middle = box.center();
            const int left = runOf(shot, QPoint(box.left(), middle.y()), QPoint(1, 0), colour);
            const int right = runOf(shot, QPoint(box.right(), middle.y()), QPoint(-1, 0), colour);
            const int top = runOf(shot, QPoint(middle.x(), box.top()), QPoint(0, 1), colour);
            const int bottom = runOf(shot, QPoint(middle.x(), box.bottom()), QPoint(0, -1), colour);
            QVERIFY2(left == line && right == line && top == line && bottom == line,
                     qPrintable(QStringLiteral("%1: sides %2, %3, %4, %5 pixels (left, right, top, "
                                               "bottom), not %6")
                                    .arg(control->objectName())
                                    .arg(left)
                                    .arg(right)
                                    .arg(top)
                                    .arg(bottom)
                                    .arg(line)));
        }
    }

    // Each window, its frame included, lies inside the screen's available area.
    void windowsInsideTheScreen()
    {
        for (QWidget* window : {static_cast<QWidget*>(m_form.get()),
                                static_cast<QWidget*>(m_about.get()),
                                static_cast<QWidget*>(m_help.get())}) {
            const QRect available = window->screen()->availableGeometry();
            QVERIFY2(available.contains(window->frameGeometry()),
                     qPrintable(QStringLiteral("%1 at %2, %3, %4 x %5; the screen %6 x %7")
                                    .arg(window->objectName())
                                    .arg(window->frameGeometry().x())
                                    .arg(window->frameGeometry().y())
                                    .arg(window->frameGeometry().width())
                                    .arg(window->frameGeometry().height())
                                    .arg(available.width())
                                    .arg(available.height())));
        }
    }

    // Above 100 % every picture shows pixels finer than the layout's: what the window draws
    // differs clearly from the 100 % picture enlarged in the same place.
    void picturesFinerThanEnlarged_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("upper banner")
            << QStringLiteral("main") << QStringLiteral("Image1")
            << QStringLiteral(PARADON_RESOURCE_DIR "/banner_sponsor.jpg") << QByteArray("jpeg");
        QTest::newRow("lower banner")
            << QStringLiteral("main") << QStringLiteral("Image2")
            << QStringLiteral(PARADON_RESOURCE_DIR "/banner_gelistirici.jpg") << QByteArray("jpeg");
        QTest::newRow("calculate button")
            << QStringLiteral("main") << QStringLiteral("hesapla")
            << QStringLiteral(":/paradon/hesapla.bmp") << QByteArray("bmp");
        QTest::newRow("reset button")
            << QStringLiteral("main") << QStringLiteral("cxButton1")
            << QStringLiteral(":/paradon/sifirla.bmp") << QByteArray("bmp");
        QTest::newRow("logo") << QStringLiteral("about") << QStringLiteral("ProgramIcon")
                              << QStringLiteral(":/paradon/logo.png") << QByteArray("png");
    }

    void picturesFinerThanEnlarged()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, picture);
        QFETCH(QByteArray, format);
        QWidget* top = window == QLatin1String("main") ? static_cast<QWidget*>(m_form.get())
                                                       : static_cast<QWidget*>(m_about.get());
        if (qFuzzyCompare(top->devicePixelRatioF(), 1.0)) {
            QSKIP("at 100 % the pictures are the layout's own");
        }
        auto* shown = top->findChild<QWidget*>(control);
        QVERIFY(shown != nullptr);
        QImageReader reader(picture, format.constData());
        const QImage small = reader.read();
        QVERIFY2(!small.isNull(), qPrintable(reader.errorString()));

        // The same control with the 100 % picture, painted at the same scale.
        std::unique_ptr<QWidget> enlarged;
        QRect region = shown->rect();
        if (auto* button = qobject_cast<PictureButton*>(shown)) {
            auto twin = std::make_unique<PictureButton>(button->text(),
                                                        PictureButton::transparentGlyph(small));
            twin->setNormalColor(button->normalColor());
            region = button->glyphRect();
            enlarged = std::move(twin);
        } else {
            auto* link = qobject_cast<LinkPicture*>(shown);
            QVERIFY(link != nullptr);
            auto twin = std::make_unique<LinkPicture>();
            twin->setPixmap(QPixmap::fromImage(small));
            twin->setDrawnAtOwnSize(link->drawnAtOwnSize());
            if (link->drawnAtOwnSize()) {
                region.setTop(region.bottom() + 1 - small.height());
            }
            enlarged = std::move(twin);
        }
        enlarged->setFont(shown->font());
        enlarged->setPalette(shown->palette());
        enlarged->resize(shown->size());
        if (auto* twin = qobject_cast<PictureButton*>(enlarged.get())) {
            QCOMPARE(twin->glyphRect(), region);
        }
        // Clipped to what the window shows (the upper banner starts above it).
        region &= shown->rect()
                      .translated(shown->mapTo(top, QPoint()))
                      .intersected(top->rect())
                      .translated(-shown->mapTo(top, QPoint()));

        const QImage drawn = shown->grab(region).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage blown = enlarged->grab(region).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(drawn.size(), blown.size());
        // Pixels that differ by more than a faint shade in some channel.
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = blown.pixel(x, y);
                const int difference =
                    std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
                differing += difference > 24 ? 1 : 0;
            }
        }
        const double share = double(differing) / (drawn.width() * drawn.height());
        QVERIFY2(
            share > kFinerShare,
            qPrintable(QStringLiteral("%1: %2 % of its pixels differ from the enlarged picture")
                           .arg(control)
                           .arg(share * 100, 0, 'f', 1)));
    }

    // At 100 % the breakdown label shows the longest amounts of everyday use whole: no glyph cut
    // at its edges, none run into another, as wide as the same text drawn with room to spare.
    // (Away from 100 % its text keeps the 100 % width, times the scale.)
    void longBreakdownsWhole_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("12 digits and decimals")
            << QStringLiteral("123456789012,45") << QStringLiteral("123.456.789.012 YTL,45 YKr");
        QTest::newRow("11 digits and decimals")
            << QStringLiteral("12345678901,45") << QStringLiteral("12.345.678.901 YTL,45 YKr");
    }

    void longBreakdownsWhole()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        if (!qFuzzyCompare(m_form->devicePixelRatioF(), 1.0)) {
            QSKIP("away from 100 % the label's text is measured against its 100 % width");
        }
        m_form->calc().focusField(&m_form->calc().txtyenitl);
        auto* yenitl = m_form->findChild<FieldView*>(QStringLiteral("txtyenitl"));
        yenitl->selectAll();
        QTest::keyClicks(yenitl, typed);
        QTest::keyClick(yenitl, Qt::Key_Return);
        auto* label = m_form->findChild<FormLabel*>(QStringLiteral("bilgi"));
        QCOMPARE(label->shownText(), shown);

        const qreal scale = m_form->devicePixelRatioF();
        const QImage shot = m_form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage inLabel = shot.copy(deviceRect(label, m_form.get(), scale));
        const InkShape drawn = shapeOf(inLabel);
        // The same label with room to spare, in a window of its own at the same scale.
        FormLabel roomy(label->text());
        roomy.setFont(label->font());
        roomy.setPalette(label->palette());
        roomy.setAlignment(label->alignment());
        roomy.resize(label->width() * 3, label->height());
        const InkShape whole = shapeOf(roomy.grab().toImage().convertToFormat(QImage::Format_RGB32));
        const QList<QList<bool>> ink = inkOf(inLabel);
        bool atAnEdge = false;
        for (const QList<bool>& row : ink) {
            atAnEdge = atAnEdge || row.first() || row.last();
        }
        QVERIFY2(!atAnEdge, "the text reaches the label's edge: cut");
        QVERIFY2(drawn.width == whole.width && drawn.glyphs == whole.glyphs,
                 qPrintable(QStringLiteral("%1 pixels wide in %2 pieces, %3 in %4 with room")
                                .arg(drawn.width)
                                .arg(drawn.glyphs)
                                .arg(whole.width)
                                .arg(whole.glyphs)));
    }

    void programIconHasThePixelsOfTheScale()
    {
        // The title bar's and the tray's icon: at 150 % and 200 % a 48-pixel icon asked for at
        // its logical size would be enlarged by whoever draws it.
        const qreal ratio = m_form->devicePixelRatioF();
        if (qFuzzyCompare(ratio, 1.0)) {
            QSKIP("at 100 % the icon is the layout's own");
        }
        const QPixmap icon = m_form->windowIcon().pixmap(QSize(48, 48), ratio);
        QVERIFY2(icon.width() >= qRound(48 * ratio) && icon.height() >= qRound(48 * ratio),
                 qPrintable(QStringLiteral("the icon has %1 x %2 pixels at %3 x")
                                .arg(icon.width())
                                .arg(icon.height())
                                .arg(ratio)));
    }

private:
    // The share of a picture's pixels that must differ from the enlarged 100 % picture.
    static constexpr double kFinerShare = 0.05;
    // The clear columns between two texts on the same line.
    static constexpr int kTextGap = 2;

    RecordingDesktopServices m_services;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<TAboutBox> m_about;
    std::unique_ptr<TForm2> m_help;
};

PARADON_WIDGET_TEST_MAIN(ScreenshotTest)
#include "ScreenshotTest.moc"
