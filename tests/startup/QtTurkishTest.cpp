// Qt's own texts on the real windows are Turkish whatever the locale: the fields' context menu
// and the buttons of the message boxes.
#include "shell/startup/QtTurkish.h"

#include "shell/desktop/SystemDesktopServices.h"
#include "shell/look/Appearance.h"
#include "shell/widgets/MemoField.h"
#include "shell/windows/Uparadon.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// The texts of a menu's actions without their shortcut columns, separators left out.
QStringList actionTexts(const QMenu& menu)
{
    // Keeps only the label part of each action's text, the part before the first tab, where the
    // shortcut column starts.
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) {
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
        }
    }
    return texts;
}

// Returns the first visible top-level widget of the requested type, or null if there is none, so
// callers poll it until a menu or box has opened.
template <typename Widget> Widget* openTopLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<Widget*>(widget); found != nullptr && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

class QtTurkishTest : public QObject {
    Q_OBJECT
private slots:
    // Every test gets a fresh, exposed form, and cleanup destroys it, so no menu or box is left
    // over for the next test.
    void init()
    {
        m_form = std::make_unique<TForm1>(m_services);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup() { m_form.reset(); }

    void fieldContextMenu_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("old lira") << "txteskitl";
        QTest::newRow("new lira") << "txtyenitl";
        QTest::newRow("dollar rate") << "txteskidolarkur";
    }
    void fieldContextMenu()
    {
        QFETCH(QString, field);
        auto* memo = m_form->findChild<MemoField*>(field);
        QVERIFY(memo != nullptr);
        // The event is sent directly at point (5, 5) inside the field, and the menu it opens is
        // found as a top-level popup.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                memo->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(memo, &event);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = openTopLevel<QMenu>()) != nullptr);
        // The texts keep their & mnemonic markers, because actionTexts removes only the shortcut
        // column.
        const QStringList expected = {
            QStringLiteral("&Geri al"),   QStringLiteral("&Yinele"),   QStringLiteral("Ke&s"),
            QStringLiteral("&Kopyala"),   QStringLiteral("Ya&pıştır"), QStringLiteral("Sil"),
            QStringLiteral("Tümünü Seç"),
        };
        QCOMPARE(actionTexts(*menu), expected);
        menu->close();
    }

    void messageBoxButtons()
    {
        // The value transfer's message: a box that stays open while the program goes on.
        SystemDesktopServices services;
        // showMessage does not block, so the box is polled for after the call returns.
        services.showMessage(m_form.get(), QStringLiteral("Paradon"), QStringLiteral("x"));
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = openTopLevel<QMessageBox>()) != nullptr);
        QCOMPARE(box->button(QMessageBox::Ok)->text(), QStringLiteral("Tamam"));
        box->close();
    }

    void errorBoxButton()
    {
        // The error report of a failing handler: a modal box, read and closed from inside.
        SystemDesktopServices services;
        QString buttonText;
        // reportError runs a modal box and does not return until the box closes, so this
        // zero-delay timer runs inside the box's event loop, reads the Ok button's text and clicks
        // it. If no box is found, buttonText stays empty and the comparison below fails.
        QTimer::singleShot(0, [&buttonText] {
            QMessageBox* box = openTopLevel<QMessageBox>();
            if (box != nullptr) {
                buttonText = box->button(QMessageBox::Ok)->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        services.reportError(m_form.get(), QStringLiteral("Paradon"),
                             QStringLiteral("'x' is not a valid floating point value"));
        QCOMPARE(buttonText, QStringLiteral("Tamam"));
    }

private:
    SystemDesktopServices m_services;
    std::unique_ptr<TForm1> m_form;
};

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The translation is installed before the style and before any window is made. The test stops
    // with exit code 1 when the translation cannot be loaded.
    if (!startup::installQtTurkish(application)) {
        qCritical("Qt's Turkish translation (qt6-translations-l10n) is not installed");
        return 1;
    }
    appearance::setUp(application);
    QtTurkishTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "QtTurkishTest.moc"
