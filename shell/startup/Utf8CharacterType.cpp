/*
 * Reads the encoding of the current LC_CTYPE through nl_langinfo and, when it is not UTF-8, tries
 * three UTF-8 candidates in turn with setlocale, returning the LC_CTYPE name in force once one of
 * them reads as UTF-8.
 */
#include "shell/startup/Utf8CharacterType.h"

#include <clocale>
#include <langinfo.h>
#include <strings.h>

namespace startup {

namespace {

bool isUtf8(const char* codeset)
{
    return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0;
}

std::string currentCharacterType()
{
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    return name != nullptr ? name : "";
}

} // namespace

std::string makeCharacterTypeUtf8()
{
    if (isUtf8(nl_langinfo(CODESET))) {
        return currentCharacterType();
    }
    // "tr_TR.ISO-8859-9" and "tr_TR@euro" -> "tr_TR.UTF-8"; "C" and "POSIX" end up at C.UTF-8.
    std::string language = currentCharacterType();
    // With neither '.' nor '@' in the name, find_first_of gives npos and the whole name is kept.
    language = language.substr(0, language.find_first_of(".@"));
    for (const std::string& candidate :
         {language + ".UTF-8", std::string("C.UTF-8"), std::string("C.utf8")}) {
        // A candidate counts only if setlocale accepts it and the codeset then reads as UTF-8; one
        // accepted without UTF-8 stays set while the next is tried.
        if (std::setlocale(LC_CTYPE, candidate.c_str()) != nullptr &&
            isUtf8(nl_langinfo(CODESET))) {
            return currentCharacterType();
        }
    }
    return {};
}

} // namespace startup
