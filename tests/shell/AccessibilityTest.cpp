// What a screen reader is told: the windows' roles, the links, the breakdown's spoken amount and
// what Enter announces. (The order of the events when a field gains the focus needs the platform's
// accessibility bridge, which the offscreen platform has not: the screen reader's end-to-end row
// hears it.)
#include "RecordingDesktopServices.h"
#include "ShellTestMain.h"
#include "shell/accessibility/Announcer.h"
#include "shell/binding/SpokenBreakdown.h"
#include "shell/widgets/FieldView.h"
#include "shell/widgets/FormLabel.h"
#include "shell/widgets/LinkPicture.h"
#include "shell/widgets/MemoField.h"
#include "shell/windows/Hakkinda.h"
#include "shell/windows/Uparadon.h"
#include "shell/windows/Usorupas.h"

#include <QAccessible>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// Counts the times one widget is shown: each time Qt tells screen readers that it appeared.
class ShownRecorder : public QObject {
public:
    explicit ShownRecorder(QObject* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        count += event->type() == QEvent::Show ? 1 : 0;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_services = std::make_unique<RecordingDesktopServices>();
        m_form = std::make_unique<TForm1>(*m_services);
        m_about = std::make_unique<TAboutBox>(*m_services);
        m_form->setAboutBox(m_about.get());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void cleanup()
    {
        m_about.reset();
        m_form.reset();
        m_services.reset();
    }

    void theWindowsAreFrames()
    {
        QCOMPARE(QAccessible::queryAccessibleInterface(m_form.get())->role(),
                 QAccessible::Window);
        QCOMPARE(QAccessible::queryAccessibleInterface(m_form.get())->text(QAccessible::Name),
                 QStringLiteral("Paradon"));
        TForm2 help;
        QCOMPARE(QAccessible::queryAccessibleInterface(&help)->role(), QAccessible::Window);
        // Controls inside keep Qt's own roles.
        QCOMPARE(QAccessible::queryAccessibleInterface(field("txteskitl"))->role(),
                 QAccessible::EditableText);
    }

    void theLinksAreLinks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QUrl>("address");
        QTest::newRow("sponsor banner")
            << "Image1" << QUrl(QStringLiteral("https://www.paradon.example/"));
        QTest::newRow("maker banner")
            << "Image2" << QUrl(QStringLiteral("https://www.paradon.example/gelistirici"));
    }

    void theLinksAreLinks()
    {
        QFETCH(QString, name);
        QFETCH(QUrl, address);
        auto* link = m_form->findChild<LinkPicture*>(name);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(link);
        QCOMPARE(accessible->role(), QAccessible::Link);
        QVERIFY(accessible->state().focusable);
        QVERIFY(accessible->text(QAccessible::Name).endsWith(address.toString()));
        QAccessibleActionInterface* actions = accessible->actionInterface();
        QVERIFY(actions != nullptr);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_services->urls, QList<QUrl>{address});
    }

    // Tab goes on from the reset button to the two banners, then back to the old-lira field;
    // Enter and Space follow the focused banner.
    void theKeyboardReachesAndFollowsTheBanners()
    {
        auto* reset = m_form->findChild<QWidget*>(QStringLiteral("cxButton1"));
        reset->setFocus(Qt::TabFocusReason);
        QTest::keyClick(reset, Qt::Key_Tab);
        auto* sponsor = m_form->findChild<LinkPicture*>(QStringLiteral("Image1"));
        QVERIFY(sponsor->hasFocus());
        // A banner's focus is no field's: the calculator's exit handler ran.
        QCOMPARE(m_form->calc().focused(), nullptr);
        QTest::keyClick(sponsor, Qt::Key_Return);
        QTest::keyClick(sponsor, Qt::Key_Space);
        QTest::keyClick(sponsor, Qt::Key_Tab);
        auto* maker = m_form->findChild<LinkPicture*>(QStringLiteral("Image2"));
        QVERIFY(maker->hasFocus());
        QTest::keyClick(maker, Qt::Key_Enter);
        // Other keys do nothing.
        QTest::keyClick(maker, Qt::Key_A);
        QTest::keyClick(maker, Qt::Key_Return, Qt::ControlModifier);
        const QList<QUrl> expected = {QUrl(QStringLiteral("https://www.paradon.example/")),
                                      QUrl(QStringLiteral("https://www.paradon.example/")),
                                      QUrl(QStringLiteral("https://www.paradon.example/gelistirici"))};
        QCOMPARE(m_services->urls, expected);
        QTest::keyClick(maker, Qt::Key_Tab);
        QVERIFY(field("txteskitl")->hasFocus());
        QCOMPARE(m_form->calc().focused(), &m_form->calc().txteskitl);
        // A click follows a banner and leaves the focus where it was.
        QTest::mouseClick(sponsor, Qt::LeftButton);
        QVERIFY(field("txteskitl")->hasFocus());
        // The focused banner is marked; the unfocused one is drawn as before.
        const QImage unfocused = maker->grab().toImage();
        maker->setFocus(Qt::TabFocusReason);
        QVERIFY(maker->grab().toImage() != unfocused);
    }

    void theMailAddressIsALinkInTheAboutBox()
    {
        bool checked = false;
        QTimer::singleShot(0, this, [this, &checked] {
            auto* ok = m_about->findChild<QPushButton*>(QStringLiteral("OKButton"));
            auto* address = m_about->findChild<FormLabel*>(QStringLiteral("Label4"));
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(address);
            QCOMPARE(accessible->role(), QAccessible::Link);
            QVERIFY(accessible->state().focusable);
            QVERIFY(accessible->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::pressAction()));
            QVERIFY(QTest::qWaitForWindowActive(m_about.get()));
            QCOMPARE(QApplication::focusWidget(), ok);
            QTest::keyClick(ok, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), address);
            // Enter follows the link and does not close the box as the OK button would.
            QTest::keyClick(address, Qt::Key_Return);
            QVERIFY(m_about->isVisible());
            QCOMPARE(m_services->urls,
                     QList<QUrl>{QUrl(QStringLiteral("mailto:iletisim@paradon.example"))});
            // "e-mail:" beside it is the same link for the mouse, not a second stop for Tab.
            QCOMPARE(m_about->findChild<FormLabel*>(QStringLiteral("Label5"))->focusPolicy(),
                     Qt::NoFocus);
            checked = true;
            m_about->accept();
        });
        m_about->exec();
        QVERIFY(checked);
    }

    void theBreakdownIsSpokenInLiraAndKurus_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("lira and kuruş") << "1.234 YTL,57 YKr" << "1.234 lira 57 kuruş";
        QTest::newRow("no kuruş") << "5 YTL,00 YKr" << "5 lira 0 kuruş";
        QTest::newRow("a leading zero") << "12 YTL,05 YKr" << "12 lira 5 kuruş";
        QTest::newRow("rounded, one digit") << "12 YTL,5 YKr" << "12 lira 5 kuruş";
        QTest::newRow("rounded to a hundred") << "12 YTL,100 YKr" << "12 lira 100 kuruş";
        QTest::newRow("whole lira") << "2.500.000 YTL" << "2.500.000 lira";
        QTest::newRow("comma just typed") << "12 YTL, YKr" << "12 lira";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("another shape") << "12 YTL,3, YKr" << "12 lira 3, kuruş";
    }

    void theBreakdownIsSpokenInLiraAndKurus()
    {
        QFETCH(QString, shown);
        QFETCH(QString, spoken);
        QCOMPARE(spoken::breakdown(shown), spoken);
    }

    void theBreakdownLabelIsNamedInWords()
    {
        auto* breakdown = m_form->findChild<FormLabel*>(QStringLiteral("bilgi"));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(breakdown);
        calculate("1234567");
        // What the label shows stays as it is; only what is said changes.
        QCOMPARE(breakdown->text(), QStringLiteral("1 YTL,23 YKr"));
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("1 lira 23 kuruş"));
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("1 YTL,23 YKr"));
        QCOMPARE(accessible->text(QAccessible::Description),
                 QStringLiteral("Yeni TL tutarının dökümü"));
    }

    // Enter changes fields other than the focused one, which a screen reader would not hear
    // of: a notification appears with what they now hold, once for each Enter that changed
    // something (screen readers speak a notification when it is shown).
    void enterAnnouncesTheNewAmounts()
    {
        auto* announcer = m_form->findChild<Announcer*>();
        QVERIFY(announcer != nullptr);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(announcer);
        QCOMPARE(accessible->role(), QAccessible::Notification);
        ShownRecorder shown(announcer);
        auto* eskitl = field("txteskitl");
        calculate("5000000");
        QCOMPARE(announcer->message(), QStringLiteral("Yeni TL tutarı 5 lira 0 kuruş"));
        QCOMPARE(accessible->text(QAccessible::Name), announcer->message());
        QCOMPARE(shown.count, 1);
        // It draws nothing and takes no focus.
        QVERIFY(announcer->size().isEmpty());
        QCOMPARE(announcer->focusPolicy(), Qt::NoFocus);
        // Typing is not announced; the next Enter is, shown anew.
        eskitl->selectAll();
        QTest::keyClicks(eskitl, QStringLiteral("7500000"));
        QCOMPARE(shown.count, 1);
        QTest::keyClick(eskitl, Qt::Key_Return);
        QCOMPARE(announcer->message(), QStringLiteral("Yeni TL tutarı 7 lira 50 kuruş"));
        QCOMPARE(shown.count, 2);
        // An Enter that changes nothing elsewhere says nothing.
        QTest::keyClick(eskitl, Qt::Key_Return);
        QCOMPARE(shown.count, 2);
        // Leaving the field takes the message away: it is old news, not for a later review.
        QTest::keyClick(eskitl, Qt::Key_Tab);
        QVERIFY(announcer->message().isEmpty());
        QVERIFY(accessible->state().invisible);
        // The same amounts after another Enter are news again.
        eskitl->setFocus(Qt::OtherFocusReason);
        eskitl->selectAll();
        QTest::keyClicks(eskitl, QStringLiteral("5000000"));
        QTest::keyClick(eskitl, Qt::Key_Return);
        eskitl->selectAll();
        QTest::keyClicks(eskitl, QStringLiteral("7500000"));
        QTest::keyClick(eskitl, Qt::Key_Return);
        QCOMPARE(announcer->message(), QStringLiteral("Yeni TL tutarı 7 lira 50 kuruş"));
        QCOMPARE(shown.count, 4);
    }

    void theCalculateButtonAnnouncesToo()
    {
        auto* eskitl = field("txteskitl");
        QTest::keyClicks(eskitl, QStringLiteral("3000000"));
        // Alt+E clicks the button with the focus left in the field.
        QTest::keyClick(m_form.get(), Qt::Key_E, Qt::AltModifier);
        QVERIFY(eskitl->hasFocus());
        QCOMPARE(m_form->findChild<Announcer*>()->message(),
                 QStringLiteral("Yeni TL tutarı 3 lira 0 kuruş"));
    }

    // The plain widget: no calculator behind it, it reports what the user did and shows what it
    // is told.
    void aFieldViewReportsThroughItsSignals()
    {
        MemoField view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QStringList reports;
        connect(&view, &FieldView::typed, this,
                [&](char32_t c) { reports << QStringLiteral("typed ") + QString::fromUcs4(&c, 1); });
        connect(&view, &FieldView::keyWentDown, this, [&](const QKeyEvent& event) {
            reports << QStringLiteral("key ") + QString::number(event.key(), 16);
        });
        connect(&view, &FieldView::pasted, this,
                [&](const QString& text) { reports << QStringLiteral("pasted ") + text; });
        connect(&view, &FieldView::edited, this,
                [&](const QString& text) { reports << QStringLiteral("edited ") + text; });
        view.showText(QStringLiteral("12"), 1, 1);
        QCOMPARE(view.text(), QStringLiteral("12"));
        QCOMPARE(view.cursorPosition(), 1);
        QTest::keyClick(&view, Qt::Key_5);
        // The view never takes a character in by itself.
        QCOMPARE(view.text(), QStringLiteral("12"));
        // A key the listener does not answer is the text box's own: Delete edits.
        QTest::keyClick(&view, Qt::Key_Delete);
        QCOMPARE(reports, (QStringList{QStringLiteral("typed 5"), QStringLiteral("key 1000007"),
                                       QStringLiteral("edited 1")}));
        // Shown texts are not reported back.
        reports.clear();
        view.showText(QStringLiteral("1.234"), 5, 0);
        QVERIFY(reports.isEmpty());
        QCOMPARE(view.selectedText(), QStringLiteral("1.234"));
        QCOMPARE(view.anchorPosition(), 0);
    }

private:
    FieldView* field(const QString& name) { return m_form->findChild<FieldView*>(name); }

    // Types an amount into the old-lira field and presses Enter.
    void calculate(const QString& amount)
    {
        auto* eskitl = field(QStringLiteral("txteskitl"));
        eskitl->setFocus(Qt::OtherFocusReason);
        eskitl->selectAll();
        QTest::keyClicks(eskitl, amount);
        QTest::keyClick(eskitl, Qt::Key_Return);
    }

    std::unique_ptr<RecordingDesktopServices> m_services;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<TAboutBox> m_about;
};

PARADON_WIDGET_TEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
