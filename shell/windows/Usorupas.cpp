#include "shell/windows/Usorupas.h"

#include "shell/accessibility/FrameAccessible.h"
#include "shell/look/Appearance.h"
#include "shell/windows/ScreenPlacement.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("AÇIKLAMALAR"));
    frameaccessible::exposeAsFrame(*this);
    setFont(appearance::formFont());
    setAttribute(Qt::WA_QuitOnClose, false);
    // 612 x 411 outside at 301, 176: the client area inside a usual frame.
    move(301, 176);
    resize(604, 377);
}

void TForm2::showInFront()
{
    show();
    raise();
    activateWindow();
}

void TForm2::setVisible(bool visible)
{
    // Made before the window first shows, so that it is shown with it; not while the program
    // starts, where a text box and its laid-out text would cost more than the window it opens.
    if (visible) {
        RichEdit1();
    }
    // Its designed place and size are for a 96-dpi screen: at 150 % on a 1366 x 768 screen the
    // window would reach under the screen's bottom edge, at 200 % mostly off the screen.
    if (visible && !isVisible()) {
        keepOnScreen();
    }
    QWidget::setVisible(visible);
    // Where the frame is known as the window shows, it is counted at once.
    if (visible && !m_framePlaced && frameGeometry() != geometry()) {
        m_framePlaced = true;
        keepOnScreen();
    }
}

void TForm2::keepOnScreen()
{
    const QRect frame = screenplacement::expectedFrame(this);
    const QRect fitted = screenplacement::fittedInside(frame, screenplacement::availableArea(this));
    if (fitted.size() != frame.size()) {
        resize(size() - (frame.size() - fitted.size()));
    }
    if (fitted.topLeft() != frame.topLeft()) {
        move(fitted.topLeft());
    }
}

void TForm2::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The frame is known only once the window manager has framed the window; the first check
    // may have borrowed another window's, or had none.
    if (isVisible() && !m_framePlaced && frameGeometry() != geometry()) {
        m_framePlaced = true;
        keepOnScreen();
    }
}

QPlainTextEdit* TForm2::RichEdit1()
{
    if (m_richEdit != nullptr) {
        return m_richEdit;
    }
    m_richEdit = new QPlainTextEdit(this);
    m_richEdit->setObjectName(QStringLiteral("RichEdit1"));
    m_richEdit->setAccessibleName(QStringLiteral("Açıklamalar"));
    m_richEdit->setReadOnly(true);
    m_richEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_richEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_richEdit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_richEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_richEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_richEdit->setFont(appearance::tahomaFont(12, false));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_richEdit);

    QFile help(QStringLiteral(":/paradon/help.txt"));
    if (help.open(QIODevice::ReadOnly)) {
        QString text = QString::fromUtf8(help.readAll());
        // Every line ends with a line feed; the last one ends no paragraph.
        if (text.endsWith(QLatin1Char('\n'))) {
            text.chop(1);
        }
        m_richEdit->setPlainText(text);
    }
    return m_richEdit;
}
