// A stand-in main window for the end-to-end tests of the transfer alone: one field, F2 transfers
// its number the way the calculator hands it over (grouping dots removed; text that is no number
// is not transferred), and a label shows the transfer's message.
//   transfer_probe [field text]
#include "shell/transfer/DesktopValueTransfer.h"
#include "shell/transfer/QuitOnSignals.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {

class ProbeWindow : public QWidget, public ValueTransferInterface::Caller {
public:
    // The transfer is only referenced, so it must outlive the window. In main it is declared
    // before the window, so it is destroyed after it.
    ProbeWindow(ValueTransferInterface& transfer, const QString& text) : m_transfer(transfer)
    {
        setWindowTitle(QStringLiteral("Paradon"));
        auto* layout = new QVBoxLayout(this);
        m_field = new QLineEdit(text, this);
        // The field and the label get object names so that end-to-end tests can find them.
        m_field->setObjectName(QStringLiteral("txteskitl"));
        m_message = new QLabel(this);
        m_message->setObjectName(QStringLiteral("message"));
        layout->addWidget(m_field);
        layout->addWidget(m_message);
        // The window filters its own field's events, so it sees F2 before the line edit does.
        m_field->installEventFilter(this);
    }

    void hideForTransfer() override { hide(); }
    void showAfterTransfer() override
    {
        show();
        // When the transfer ends, showing the window again is not enough: activateWindow also
        // gives it focus back.
        activateWindow();
    }

    void showMessage(const QString& text)
    {
        m_message->setText(text);
        // The message also goes to stderr. A test that drives the probe from outside can then read
        // it without looking at the label.
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_field && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
            QString number = m_field->text();
            // Dots are grouping separators and are dropped, so "1.234.567,89" becomes
            // "1234567,89".
            number.remove(QLatin1Char('.'));
            // The pattern accepts digits with at most one comma followed by more digits. "1.234,5"
            // becomes "1234,5" and passes. "12," fails, "-5" fails and empty text fails, so none
            // of these is transferred.
            static const QRegularExpression plainNumber(QStringLiteral("^[0-9]+(,[0-9]+)?$"));
            if (plainNumber.match(number).hasMatch()) {
                m_transfer.transfer(*this, number);
            }
            // F2 is consumed whether or not the text was a number, so the line edit never receives
            // it.
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    ValueTransferInterface& m_transfer;
    QLineEdit* m_field;
    QLabel* m_message;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QuitOnSignals quitOnSignals;
    DesktopValueTransfer transfer;
    // argv[1] is decoded with the local 8-bit encoding. Without an argument the field starts
    // empty, and F2 then transfers nothing.
    ProbeWindow window(transfer, argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    // The window is the context object, so the lambda runs only while the window exists.
    QObject::connect(&transfer, &DesktopValueTransfer::messageForUser, &window,
                     [&window](const QString& text) { window.showMessage(text); });
    window.resize(320, 100);
    window.show();
    return app.exec();
}
