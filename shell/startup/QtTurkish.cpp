#include "shell/startup/QtTurkish.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace startup {

bool installQtTurkish(QCoreApplication& application)
{
    // Loaded by name rather than by QLocale::system(): the windows are Turkish in every locale.
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_tr"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace startup
