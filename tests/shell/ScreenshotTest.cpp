// The three windows at the scale the test runs at (QT_SCALE_FACTOR): every text inside its
// control, drawn from an outline face wherever the scale is not 100 %; the screenshots go to
// PARADON_SCREENSHOTS for a person to look at.
#include "RecordingDesktopServices.h"
#include "ShellTestMain.h"
#include "shell/look/Appearance.h"
#include "shell/widgets/FlatGroupBox.h"
#include "shell/widgets/PictureButton.h"
#include "shell/windows/Hakkinda.h"
#include "shell/windows/Uparadon.h"
#include "shell/windows/Usorupas.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <memory>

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
            const std::optional<QFont> overstrike = appearance::overstrikeFont(control->font());
            const QFontMetrics metrics(overstrike ? *overstrike : control->font());
            int room = control->width() - (overstrike ? 1 : 0);
            if (auto* toolkit = qobject_cast<const PictureButton*>(control)) {
                room -= toolkit->glyph().width() + 4;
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
        }
    }

private:
    RecordingDesktopServices m_services;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<TAboutBox> m_about;
    std::unique_ptr<TForm2> m_help;
};

PARADON_WIDGET_TEST_MAIN(ScreenshotTest)
#include "ScreenshotTest.moc"
