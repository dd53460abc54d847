#include "shell/Appearance.h"
#include "shell/Hakkinda.h"
#include "shell/SystemDesktopServices.h"
#include "shell/Uparadon.h"
#include "shell/Usorupas.h"
#include "shell/transfer/DesktopValueTransfer.h"
#include "shell/transfer/QuitOnSignals.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    // Without a display Qt would abort with a core dump; say what is wrong instead.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("paradon: no display to show the window on (neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set)\n",
                   stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QuitOnSignals quitOnSignals;
    QApplication::setApplicationName(QString::fromLatin1(TForm1::kTitle));
    QApplication::setDesktopFileName(QStringLiteral("paradon"));
    appearance::setUp(application);

    SystemDesktopServices services;
    // Created in this order and destroyed in the reverse one: help window, About box, main
    // window (whose destruction takes the tray icon away).
    TForm1 form(services);
    TAboutBox aboutBox(services);
    TForm2 helpWindow;
    // The icon that the main window decoded serves the other windows too.
    QApplication::setWindowIcon(form.windowIcon());
    form.setAboutBox(&aboutBox);
    form.setHelpWindow(&helpWindow);
    DesktopValueTransfer transfer;
    form.setValueTransfer(&transfer);
    QObject::connect(&transfer, &DesktopValueTransfer::messageForUser, &form,
                     &TForm1::showUserMessage);

    form.show();
    return QApplication::exec();
}
