#pragma once

#include "calculator/Calculator.h"

#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

class CalculatorBinding;
class DesktopServices;
class FieldView;
class FlatGroupBox;
class FormButton;
class FormLabel;
class LinkPicture;
class MemoField;
class TAboutBox;
class TForm2;
class PictureButton;
class TrayIcon;
class ValueTransferInterface;

// The main window: the calculator's fields, labels, buttons and banners in their layout, and
// the handlers of its controls. The binding ties the controls to the calculator.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The application's title: the window's caption, the tray tip and the error boxes' title.
    static constexpr char kTitle[] = "Paradon";
    // How long after the window first shows the tray icon docks.
    static constexpr std::chrono::milliseconds kTrayIconDelay{200};

    // Creates the controls in their layout order, then runs FormCreate.
    explicit TForm1(DesktopServices& services, QWidget* parent = nullptr);
    ~TForm1() override;

    void setAboutBox(TAboutBox* aboutBox)
    {
        m_aboutBox = [aboutBox] { return aboutBox; };
    }
    // The About box made at its first opening, where it is not needed before.
    void setAboutBox(std::function<TAboutBox*()> aboutBox) { m_aboutBox = std::move(aboutBox); }
    void setHelpWindow(TForm2* helpWindow) { m_helpWindow = helpWindow; }
    // The F2 transfer; the window does not own it. nullptr restores the one that does nothing.
    void setValueTransfer(ValueTransferInterface* transfer);

    calculator::Calculator& calc();
    TrayIcon& trayIcon() { return *m_trayIcon; }
    QTimer& Timer1() { return m_timer; }

    // Shows a message of the value transfer (the number waits on the clipboard).
    void showUserMessage(const QString& message);

    // The window's handlers.
    void FormCreate();
    void hesaplaClick();
    void cxButton1Click();
    void Timer1Timer();
    void Button2Click();
    void Button3Click();
    void Image1Click();
    void Image2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void createControls();
    MemoField* createMemoField(const calculator::Field& field, QWidget* container,
                               const QRect& place, const QString& accessibleName);
    void setUpTabOrder();
    // Moves the window the least that puts all of it inside the screen's available area.
    void keepOnScreen();

    DesktopServices& m_services;
    // Outlives the controls, which report to it until they are gone.
    std::unique_ptr<CalculatorBinding> m_binding;
    std::function<TAboutBox*()> m_aboutBox;
    TForm2* m_helpWindow = nullptr;
    QTimer m_timer;
    TrayIcon* m_trayIcon = nullptr;
    bool m_shown = false;
    bool m_framePlaced = false;

    // The controls, in the order in which they are created.
    LinkPicture* Image2 = nullptr;
    FormLabel* Label1 = nullptr;
    FormLabel* Label2 = nullptr;
    FormLabel* Label3 = nullptr;
    FormLabel* Label4 = nullptr;
    FormLabel* Label5 = nullptr;
    FormLabel* Label9 = nullptr;
    LinkPicture* Image1 = nullptr;
    FormLabel* bilgi = nullptr;
    FormLabel* Label7 = nullptr;
    FlatGroupBox* GroupBox3 = nullptr;
    FlatGroupBox* GroupBox1 = nullptr;
    FormButton* Button2 = nullptr;
    FormButton* Button3 = nullptr;
    FlatGroupBox* GroupBox2 = nullptr;
    FormLabel* Label10 = nullptr;
    FormLabel* Label11 = nullptr;
    MemoField* txteskieurokur = nullptr;
    MemoField* txteskidolarkur = nullptr;
    MemoField* txtyenieurokur = nullptr;
    MemoField* txtyenidolarkur = nullptr;
    FlatGroupBox* GroupBox5 = nullptr;
    MemoField* txteskitl = nullptr;
    MemoField* txteskidolar = nullptr;
    MemoField* txteskieuro = nullptr;
    MemoField* txtyenitl = nullptr;
    FlatGroupBox* GroupBox4 = nullptr;
    FieldView* txtbasamaksayisi = nullptr;
    PictureButton* hesapla = nullptr;
    PictureButton* cxButton1 = nullptr;
};
