#pragma once

#include <string>

namespace startup {

// Switches the C library's character type (LC_CTYPE) to a UTF-8 one when the user's locale has
// another encoding, as the C/POSIX locale of a session without LANG has. Qt 6 takes every 8-bit
// text as UTF-8 whatever the locale, while Xlib encodes what Qt hands it by the C library's
// locale: in the C locale the windows' WM_NAME gets UTF-8 bytes labelled Latin-1 ("AÇIKLAMALAR"
// reads "AÃ\x87IKLAMALAR" to every program that goes by it). Qt 6.5 and later switch by
// themselves; 6.4 does not. Call it after QApplication is constructed (which sets the locale
// from the environment) and before any window exists. Tries the user's language with UTF-8,
// then C.UTF-8; returns the LC_CTYPE in force afterwards, empty when none of them exists.
std::string makeCharacterTypeUtf8();

} // namespace startup
