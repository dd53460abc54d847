#include "shell/windows/Hakkinda.h"

#include "shell/desktop/DesktopServices.h"
#include "shell/desktop/Links.h"
#include "shell/look/Appearance.h"
#include "shell/look/Pictures.h"
#include "shell/widgets/BevelPanel.h"
#include "shell/widgets/FormLabel.h"
#include "shell/widgets/LinkPicture.h"
#include "shell/windows/ScreenPlacement.h"

#include <QPushButton>
#include <QUrl>

namespace {

template <typename Widget> Widget* place(Widget* widget, const char* name, const QRect& geometry)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// A label that takes the size of its text when the box first opens (TAboutBox::showEvent).
FormLabel* label(const QString& text, QWidget* parent, const char* name, const QPoint& topLeft)
{
    auto* result = new FormLabel(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    result->setAccessibleName(text);
    result->move(topLeft);
    return result;
}

// A label of fixed size whose text wraps.
FormLabel* wrappingLabel(const QString& text, QWidget* parent, const char* name,
                         const QRect& geometry)
{
    auto* result = place(new FormLabel(text, parent), name, geometry);
    result->setAccessibleName(text);
    result->setWordWrap(true);
    result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return result;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette colors = widget->palette();
    colors.setColor(QPalette::WindowText, color);
    widget->setPalette(colors);
}

} // namespace

TAboutBox::TAboutBox(DesktopServices& services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_services(services)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Program Hakkında"));
    setFont(appearance::formFont());
    // Fixed colours, as the main window has: the texts' red, blue and black are chosen for a
    // light face and must not meet a dark desktop palette.
    setPalette(appearance::fixedPalette());
    setFixedSize(232, 267);
    // The main window's tray toggle or a closed main window never waits for this box.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* panel1 =
        place(new BevelPanel(BevelPanel::Bevel::Lowered, BevelPanel::Bevel::Raised, this), "Panel1",
              {8, 8, 217, 227});

    // The logo is decoded when the box first opens (showEvent), not while the program starts.
    m_programIcon = place(new LinkPicture(panel1), "ProgramIcon", {8, 8, 73, 57});
    m_programIcon->setCursor(Qt::ArrowCursor);
    m_programIcon->setAccessibleName(QStringLiteral("Paradon"));

    wrappingLabel(QStringLiteral("Copyright © 2026 Paradon geliştiricileri. "
                                 "Tüm hakları saklıdır."),
                  panel1, "Copyright", {8, 70, 177, 43});

    auto* ok = place(new QPushButton(QStringLiteral("Tamam"), this), "OKButton", {79, 238, 75, 25});
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    m_sizedToText.append(label(QStringLiteral("Paradon"), panel1, "ProductName", {120, 16}));
    m_sizedToText.append(label(QStringLiteral("Versiyon 1.0"), panel1, "Label1", {90, 40}));
    place(new BevelPanel(BevelPanel::Bevel::Lowered, BevelPanel::Bevel::None, panel1), "Panel2",
          {8, 112, 201, 3});
    setTextColor(wrappingLabel(QStringLiteral("Programı beğendiyseniz, programa kendi takdir "
                                              "edeceğiniz bedeli aşağıdaki hesap numarasına "
                                              "yatırabilirsiniz."),
                               panel1, "Label2", {8, 118, 201, 43}),
                 Qt::red);
    // No account number is printed: the project's page lists the ways to support it.
    FormLabel* support = wrappingLabel(QStringLiteral("Destek yolları ve hesap bilgileri: ") +
                                           QString::fromLatin1(links::kSponsorPage),
                                       panel1, "Label3", {8, 160, 201, 41});
    // The address on a line of its own: word wrap would break it after "https://".
    support->setLineBreakBefore(QString::fromLatin1(links::kSponsorPage));
    setTextColor(support, Qt::red);
    m_address = label(QString::fromLatin1(links::kMailAddress), panel1, "Label4", {67, 207});
    m_sizedToText.append(m_address);
    setTextColor(m_address, Qt::blue);
    m_address->setCursor(Qt::PointingHandCursor);
    // The mail link is reached with Tab too, beside the OK button.
    m_address->setLink(true);
    connect(m_address, &FormLabel::clicked, this, &TAboutBox::Label4Click);
    m_mailCaption = label(QStringLiteral("e-mail:"), panel1, "Label5", {35, 208});
    m_sizedToText.append(m_mailCaption);
    setTextColor(m_mailCaption, Qt::black);
    connect(m_mailCaption, &FormLabel::clicked, this, &TAboutBox::Label4Click);
    m_sizedToText.append(label(QStringLiteral("Rev 0.0.2"), panel1, "Label6", {156, 40}));
}

void TAboutBox::Label4Click()
{
    m_services.openUrl(QUrl(QString::fromLatin1(links::kMail)));
}

void TAboutBox::setVisible(bool visible)
{
    // Centred on the screen every time it opens, its frame included. Placed before it is
    // shown: the first time, before its native window exists, so that the window manager takes
    // the place as the frame's as it does for the main window (the box has no frame yet and is
    // centred with the frame the desktop gives the program's other windows).
    if (visible && !isVisible()) {
        move(screenplacement::centred(screenplacement::expectedFrame(this),
                                      screenplacement::availableArea(this)));
    }
    QDialog::setVisible(visible);
}

void TAboutBox::showEvent(QShowEvent* event)
{
    // Measuring the texts lays them out, which the program's start need not wait for.
    for (FormLabel* text : std::as_const(m_sizedToText)) {
        text->adjustSize();
    }
    if (!m_sizedToText.isEmpty()) {
        // The layout leaves two clear columns between "e-mail:" and the address in the bitmap
        // face; Tahoma, which stands in for it at other scales, writes "e-mail:" wider, into
        // the address. The caption gives way to the left: the address stays where it is.
        constexpr int kGap = 2;
        const int right = m_address->x() - kGap;
        if (m_mailCaption->x() + m_mailCaption->width() > right) {
            m_mailCaption->move(right - m_mailCaption->width(), m_mailCaption->y());
        }
    }
    m_sizedToText.clear();
    if (m_programIcon->pixmap().isNull()) {
        m_programIcon->setPixmap(pictures::pixmap(QStringLiteral(":/paradon/logo.png"), "png"));
    }
    QDialog::showEvent(event);
}
