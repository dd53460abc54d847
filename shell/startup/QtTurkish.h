#pragma once

class QCoreApplication;

namespace startup {

// Installs Qt's Turkish translation of its own texts (the fields' context menu, message box
// buttons) whatever the user's locale, so that they match the Turkish windows. The file comes
// from Debian's qt6-translations-l10n; returns false, and Qt keeps its English, without it.
bool installQtTurkish(QCoreApplication& application);

} // namespace startup
