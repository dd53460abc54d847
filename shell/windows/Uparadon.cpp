#include "shell/windows/Uparadon.h"

#include "shell/accessibility/Announcer.h"
#include "shell/accessibility/FrameAccessible.h"
#include "shell/binding/CalculatorBinding.h"
#include "shell/desktop/DesktopServices.h"
#include "shell/desktop/Links.h"
#include "shell/look/Appearance.h"
#include "shell/look/FormColors.h"
#include "shell/look/Pictures.h"
#include "shell/widgets/FieldView.h"
#include "shell/widgets/FlatGroupBox.h"
#include "shell/widgets/FormLabel.h"
#include "shell/widgets/LinkPicture.h"
#include "shell/widgets/MemoField.h"
#include "shell/widgets/PictureButton.h"
#include "shell/windows/Hakkinda.h"
#include "shell/windows/ScreenPlacement.h"
#include "shell/windows/TrayIcon.h"
#include "shell/windows/Usorupas.h"

#include <QUrl>

namespace {

// Every control: its name for tests and scripts, its accessible name for screen readers.
template <typename Widget>
Widget* place(Widget* widget, const char* name, const QRect& geometry,
              const QString& accessibleName)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setAccessibleName(accessibleName);
    widget->setGeometry(geometry);
    return widget;
}

FormLabel* columnHead(const QString& text, QWidget* parent)
{
    auto* label = new FormLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette colors = label->palette();
    colors.setColor(QPalette::Window, formcolors::maroon());
    colors.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colors);
    QFont font = appearance::formFont();
    font.setPixelSize(appearance::formPixelSize(7));
    font.setBold(true);
    label->setFont(font);
    return label;
}

FormLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* label = new FormLabel(text, parent);
    QFont font = appearance::formFont();
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

FlatGroupBox* line(QWidget* parent)
{
    return new FlatGroupBox(QString(), parent);
}

} // namespace

TForm1::TForm1(DesktopServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_services(services),
      m_binding(std::make_unique<CalculatorBinding>(services, this, QString::fromLatin1(kTitle)))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kTitle));
    frameaccessible::exposeAsFrame(*this);
    setWindowIcon(pictures::programIcon());
    setFont(appearance::formFont());
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, formcolors::window());
    colors.setColor(QPalette::WindowText, formcolors::text());
    setPalette(colors);
    // Client area 297 x 257, not resizable; first shown at its designed place.
    setFixedSize(297, 257);
    move(488, 147);
    keepOnScreen();

    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &TForm1::Timer1Timer);
    m_binding->setReminderTimer(&m_timer);

    createControls();
    setUpTabOrder();
    FormCreate();
}

TForm1::~TForm1()
{
    // FormDestroy: the icon leaves the tray before the window goes.
    m_trayIcon->remove();
    // The controls go while the binding they report to is still there.
    m_binding->detach();
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

calculator::Calculator& TForm1::calc()
{
    return m_binding->calculator();
}

void TForm1::setValueTransfer(ValueTransferInterface* transfer)
{
    m_binding->setValueTransfer(transfer);
    m_trayIcon->setHoldCheck([transfer] { return transfer != nullptr && transfer->isBusy(); });
}

MemoField* TForm1::createMemoField(const calculator::Field& field, QWidget* container,
                                   const QRect& geometry, const QString& accessibleName)
{
    auto* memo = new MemoField(container);
    place(memo, field.name().c_str(), geometry, accessibleName);
    m_binding->addFieldView(memo, field);
    return memo;
}

void TForm1::createControls()
{
    const QString sponsor =
        QStringLiteral("Destekçinin sayfası: ") + QString::fromLatin1(links::kSponsorPage);
    const QString maker =
        QStringLiteral("Geliştiricinin sayfası: ") + QString::fromLatin1(links::kMakerPage);

    Image2 = place(new LinkPicture(this), "Image2", {0, 19, 297, 19}, maker);
    Image2->setPixmap(
        pictures::pixmap(QStringLiteral(":/paradon/banner_gelistirici.pixels"), "pixels"));
    Image2->setDrawnAtOwnSize(true);
    Image2->setLink(true);
    connect(Image2, &LinkPicture::clicked, this, &TForm1::Image2Click);

    Label1 = place(columnHead(QStringLiteral("ESKİ TL"), this), "Label1", {24, 40, 121, 16},
                   QStringLiteral("ESKİ TL"));
    Label2 = place(boldLabel(QStringLiteral("TL"), this), "Label2", {7, 60, 16, 13},
                   QStringLiteral("TL"));
    Label3 = place(boldLabel(QStringLiteral("€"), this), "Label3", {13, 107, 8, 13},
                   QStringLiteral("Euro"));
    Label4 = place(boldLabel(QStringLiteral("$"), this), "Label4", {13, 84, 8, 13},
                   QStringLiteral("Dolar"));
    Label5 = place(columnHead(QStringLiteral("YENİ TL"), this), "Label5", {160, 40, 121, 16},
                   QStringLiteral("YENİ TL"));
    Label9 =
        place(new FormLabel(QStringLiteral("Virgülden Sonraki Basamak Sayısı"), this), "Label9",
              {100, 197, 160, 13}, QStringLiteral("Virgülden Sonraki Basamak Sayısı"));

    Image1 = place(new LinkPicture(this), "Image1", {0, -1, 297, 23}, sponsor);
    Image1->setPixmap(
        pictures::pixmap(QStringLiteral(":/paradon/banner_sponsor.pixels"), "pixels"));
    Image1->setLink(true);
    connect(Image1, &LinkPicture::clicked, this, &TForm1::Image1Click);

    bilgi = place(new FormLabel(QString(), this), "bilgi", {150, 77, 144, 13},
                  QStringLiteral("Yeni TL tutarının dökümü"));
    bilgi->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Screen readers read the amount the label shows, not only what the label is.
    bilgi->setNameFromText(true);
    bilgi->setFont(appearance::breakdownFont(9));
    m_binding->setBreakdownLabel(bilgi);
    m_binding->setAnnouncer(new Announcer(this));

    Label7 =
        place(new FormLabel(QStringLiteral("F2 tuşu ile hesaplanan değeri aktarabilirsiniz"), this),
              "Label7", {53, 217, 244, 14},
              QStringLiteral("F2 tuşu ile hesaplanan değeri aktarabilirsiniz"));
    Label7->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label7->setWordWrap(true);
    QFont hintFont = appearance::smallTahomaFont(9, false);
    // A fixed text that Tahoma (or its stand-in) covers, drawn without fallback fonts as the
    // form's font is.
    hintFont.setStyleStrategy(
        QFont::StyleStrategy(hintFont.styleStrategy() | QFont::NoFontMerging));
    Label7->setFont(hintFont);

    GroupBox3 = place(line(this), "GroupBox3", {148, 35, 1, 96}, QString());
    GroupBox1 = place(line(this), "GroupBox1", {0, 228, 297, 29}, QString());
    Button2 = place(new FormButton(QStringLiteral("&Sıkça Sorulan Sorular"), GroupBox1), "Button2",
                    {176, 6, 121, 21}, QStringLiteral("Sıkça Sorulan Sorular"));
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    Button3 = place(new FormButton(QStringLiteral("Program &Hakkında"), GroupBox1), "Button3",
                    {1, 6, 112, 21}, QStringLiteral("Program Hakkında"));
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);

    GroupBox2 = place(new FlatGroupBox(QStringLiteral("     Döviz Kurları  "), this), "GroupBox2",
                      {8, 128, 289, 65}, QStringLiteral("Döviz Kurları"));
    Label10 = place(boldLabel(QStringLiteral("1€="), GroupBox2), "Label10", {1, 40, 22, 13},
                    QStringLiteral("1€="));
    Label11 = place(boldLabel(QStringLiteral("1$="), GroupBox2), "Label11", {1, 15, 22, 13},
                    QStringLiteral("1$="));
    const calculator::Calculator& calculator = calc();
    txteskieurokur = createMemoField(calculator.txteskieurokur, GroupBox2, {24, 37, 113, 19},
                                     QStringLiteral("Euro kuru, eski TL"));
    txteskidolarkur = createMemoField(calculator.txteskidolarkur, GroupBox2, {24, 13, 113, 19},
                                      QStringLiteral("Dolar kuru, eski TL"));
    txtyenieurokur = createMemoField(calculator.txtyenieurokur, GroupBox2, {152, 37, 121, 19},
                                     QStringLiteral("Euro kuru, yeni TL"));
    txtyenidolarkur = createMemoField(calculator.txtyenidolarkur, GroupBox2, {152, 13, 121, 19},
                                      QStringLiteral("Dolar kuru, yeni TL"));
    GroupBox5 = place(line(GroupBox2), "GroupBox5", {140, 2, 1, 62}, QString());

    txteskitl = createMemoField(calculator.txteskitl, this, {24, 57, 121, 19},
                                QStringLiteral("Eski TL tutarı"));
    txteskidolar = createMemoField(calculator.txteskidolar, this, {24, 81, 121, 19},
                                   QStringLiteral("Dolar tutarı"));
    txteskieuro = createMemoField(calculator.txteskieuro, this, {24, 105, 121, 19},
                                  QStringLiteral("Euro tutarı"));
    txtyenitl = createMemoField(calculator.txtyenitl, this, {160, 57, 121, 19},
                                QStringLiteral("Yeni TL tutarı"));
    GroupBox4 = place(line(this), "GroupBox4", {295, 35, 1, 97}, QString());

    // Its one-character limit is the calculator's, counted in characters, not UTF-16 units.
    txtbasamaksayisi =
        place(new FieldView(this), "txtbasamaksayisi", {271, 194, 17, 21},
              QStringLiteral("Virgülden sonraki basamak sayısı"));
    m_binding->addFieldView(txtbasamaksayisi, calculator.txtbasamaksayisi);

    hesapla = place(new PictureButton(QStringLiteral("H&ESAPLA"),
                                      PictureButton::transparentGlyph(pictures::read(
                                          QStringLiteral(":/paradon/hesapla.bmp"), "bmp")),
                                      this),
                    "hesapla", {163, 92, 118, 19}, QStringLiteral("Hesapla"));
    connect(hesapla, &QPushButton::clicked, this, &TForm1::hesaplaClick);
    m_binding->setCalculateButton(hesapla);
    cxButton1 = place(new PictureButton(QStringLiteral("SI&FIRLA"),
                                        PictureButton::transparentGlyph(pictures::read(
                                            QStringLiteral(":/paradon/sifirla.bmp"), "bmp")),
                                        this),
                      "cxButton1", {163, 113, 118, 19}, QStringLiteral("Sıfırla"));
    connect(cxButton1, &QPushButton::clicked, this, &TForm1::cxButton1Click);

    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(Button2), static_cast<QAbstractButton*>(Button3),
          static_cast<QAbstractButton*>(hesapla), static_cast<QAbstractButton*>(cxButton1)}) {
        m_binding->addButton(button);
    }
    // The banners are links that the keyboard reaches too; their focus is no field's either.
    m_binding->addButton(Image1);
    m_binding->addButton(Image2);

    m_trayIcon = new TrayIcon(this, windowIcon(), QString::fromLatin1(kTitle), this);
}

void TForm1::setUpTabOrder()
{
    const QWidget* order[] = {txteskitl,        txtyenitl,       txteskidolar,   txteskieuro,
                              txteskidolarkur,  txtyenidolarkur, txteskieurokur, txtyenieurokur,
                              txtbasamaksayisi, Button2,         Button3,        hesapla,
                              cxButton1,        Image1,          Image2};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget::setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    }
}

void TForm1::FormCreate()
{
    // The regional-settings step has no counterpart here: the number services always use
    // "," and "." whatever the locale.
    calc().formCreate();
    // The tray icon is registered in showEvent, once the window is on its way to the screen.
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown) {
        return;
    }
    m_shown = true;
    // Where the frame is known as the window shows, it is kept on the screen at once.
    if (frameGeometry() != geometry()) {
        m_framePlaced = true;
        keepOnScreen();
    }
    // The first field in tab order takes the focus when the window first shows, and its enter
    // handler runs (Qt would give it with the window's activation, which runs no handler).
    calc().focusField(&calc().txteskitl);
    txteskitl->setFocus(Qt::OtherFocusReason);
    // Docking the icon is a few dozen round trips between this program, the X server and the
    // tray; they wait until the window has been mapped, painted and handed its first events,
    // which the user is looking at, instead of competing with them.
    QTimer::singleShot(kTrayIconDelay, m_trayIcon, &TrayIcon::show);
}

void TForm1::keepOnScreen()
{
    // At a large scale the designed place can put part of the window off the screen.
    const QRect frame = screenplacement::expectedFrame(this);
    const QPoint inside = screenplacement::keptInside(frame, screenplacement::availableArea(this));
    if (inside != frame.topLeft()) {
        move(inside);
    }
}

void TForm1::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The frame is known only once the window manager has framed the window; the first check
    // could not count it.
    if (m_shown && !m_framePlaced && frameGeometry() != geometry()) {
        m_framePlaced = true;
        keepOnScreen();
    }
}

void TForm1::showUserMessage(const QString& message)
{
    m_services.showMessage(this, QString::fromLatin1(kTitle), message);
}

void TForm1::hesaplaClick()
{
    m_binding->calculateClicked();
}

void TForm1::cxButton1Click()
{
    calc().cxButton1Click();
}

void TForm1::Timer1Timer()
{
    calc().Timer1Timer();
}

void TForm1::Button2Click()
{
    if (m_helpWindow) {
        m_helpWindow->showInFront();
    }
}

void TForm1::Button3Click()
{
    if (TAboutBox* aboutBox = m_aboutBox ? m_aboutBox() : nullptr) {
        aboutBox->exec();
    }
}

void TForm1::Image1Click()
{
    m_services.openUrl(QUrl(QString::fromLatin1(links::kSponsorPage)));
}

void TForm1::Image2Click()
{
    m_services.openUrl(QUrl(QString::fromLatin1(links::kMakerPage)));
}
