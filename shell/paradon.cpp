#include "shell/accessibility/AtSpiPropertiesGuard.h"
#include "shell/desktop/SystemDesktopServices.h"
#include "shell/look/Appearance.h"
#include "shell/startup/CommandLine.h"
#include "shell/startup/DisplayCheck.h"
#include "shell/startup/QtTurkish.h"
#include "shell/startup/SingleInstance.h"
#include "shell/startup/Utf8CharacterType.h"
#include "shell/startup/X11Activation.h"
#include "shell/transfer/DesktopValueTransfer.h"
#include "shell/transfer/QuitOnSignals.h"
#include "shell/windows/Hakkinda.h"
#include "shell/windows/TrayIcon.h"
#include "shell/windows/Uparadon.h"
#include "shell/windows/Usorupas.h"

#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// The launcher's token that lets a window come forward: xdg-activation's on Wayland, the startup
// id on X11. Read before QApplication: Qt's X11 plugin takes DESKTOP_STARTUP_ID out of the
// environment as it connects.
QString launchActivationToken()
{
    QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return token.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : token;
}

// Shows the window from the tray or from minimised, in front and active: a second launch wants
// to see it. `activationToken` is that launch's, which the desktop may require before it lets
// a window take the focus from the one the user is in.
void bringBack(QWidget& window, const QString& activationToken)
{
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (wayland && !activationToken.isEmpty()) {
        // Qt's xdg-shell integration activates a window with the token in this variable (and
        // takes it out once used).
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toLatin1());
    }
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !activationToken.isEmpty()) {
        startup::activateX11Window(std::uint32_t(window.winId()), activationToken.toStdString());
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // The command line and the display come before QApplication: --help and --version need no
    // display, and Qt aborts with a core dump when it cannot connect to one.
    const startup::CommandLine commandLine =
        startup::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (commandLine.action) {
    case startup::CommandLine::Action::Help:
        std::fputs(startup::helpText().c_str(), stdout);
        return 0;
    case startup::CommandLine::Action::Version:
        std::fputs(startup::versionText().c_str(), stdout);
        return 0;
    case startup::CommandLine::Action::Invalid:
        std::fputs(startup::invalidText(commandLine.invalidArgument).c_str(), stderr);
        return startup::kExitInvalid;
    case startup::CommandLine::Action::Run:
        break;
    }
    if (const std::optional<std::string> problem = startup::displayProblem()) {
        std::fputs(problem->c_str(), stderr);
        return startup::kExitNoDisplay;
    }

    const QString activationToken = launchActivationToken();
    QApplication application(argc, argv);
    // Before the first window: its title goes to Xlib in the C library's encoding.
    startup::makeCharacterTypeUtf8();
    QApplication::setApplicationName(QString::fromLatin1(TForm1::kTitle));
    // The id the desktop entry is named after: Wayland's app_id, and the portal's name for us.
    QApplication::setDesktopFileName(QStringLiteral(PARADON_APP_ID));

    std::optional<startup::SingleInstance> instance;
    if (!commandLine.newInstance) {
        instance.emplace(startup::SingleInstance::keyForCurrentDisplay());
        // SIGTERM and SIGINT keep their default action until the launch knows its role: a launch
        // waiting for a running copy's answer ends at once.
        switch (instance->start(activationToken)) {
        case startup::SingleInstance::Role::Forwarded:
            return 0;
        case startup::SingleInstance::Role::NoAnswer:
            std::fputs("paradon: bu ekranda çalışan Paradon yanıt vermedi; yine de yeni bir "
                       "kopya için: paradon --new-instance\n",
                       stderr);
            return 1;
        case startup::SingleInstance::Role::First:
            break;
        }
    }
    QuitOnSignals quitOnSignals;

    startup::installQtTurkish(application);
    appearance::setUp(application);
    // Before the windows exist, so that it watches for the accessibility bridge from the start.
    AtSpiPropertiesGuard::install();

    SystemDesktopServices services;
    // Destroyed in the reverse order: help window, About box, main window (whose destruction
    // takes the tray icon away). The About box is made when it is first opened: nothing of it
    // is drawn at start, and its picture is a JPEG to decode.
    TForm1 form(services);
    std::optional<TAboutBox> aboutBox;
    TForm2 helpWindow;
    // The icon that the main window decoded serves the other windows too.
    QApplication::setWindowIcon(form.windowIcon());
    form.setAboutBox(std::function<TAboutBox*()>([&aboutBox, &services] {
        if (!aboutBox) {
            aboutBox.emplace(services);
        }
        return &*aboutBox;
    }));
    form.setHelpWindow(&helpWindow);
    DesktopValueTransfer transfer;
    form.setValueTransfer(&transfer);
    QObject::connect(&transfer, &DesktopValueTransfer::messageForUser, &form,
                     &TForm1::showUserMessage);
    QObject::connect(&transfer, &DesktopValueTransfer::ended, &form.trayIcon(),
                     &TrayIcon::keepWindowReachable);
    if (instance) {
        QObject::connect(&*instance, &startup::SingleInstance::showRequested, &form,
                         [&form](const QString& token) { bringBack(form, token); });
    }

    form.show();
    return QApplication::exec();
}
