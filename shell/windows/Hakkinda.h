#pragma once

#include <QDialog>
#include <QList>

class DesktopServices;
class FormLabel;
class LinkPicture;
class QPushButton;

// The About box: the program's logo, name, version, rights notice and the way to reach and
// support its maker.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(DesktopServices& services, QWidget* parent = nullptr);

    // Opens the mail link (the address label and the "e-mail:" label beside it).
    void Label4Click();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    DesktopServices& m_services;
    LinkPicture* m_programIcon = nullptr;
    // Labels as wide as their texts, sized when the box first opens.
    QList<FormLabel*> m_sizedToText;
    // The mail address and its caption to the left of it on the same line.
    FormLabel* m_address = nullptr;
    FormLabel* m_mailCaption = nullptr;
};
