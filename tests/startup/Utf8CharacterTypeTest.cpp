// A session in the C/POSIX locale (no LANG) gets a UTF-8 character type, so that the windows'
// titles, which Qt hands Xlib as UTF-8, reach WM_NAME as the Latin-1 text Xlib labels them.
#include "shell/startup/Utf8CharacterType.h"

#include <clocale>
#include <gtest/gtest.h>
#include <langinfo.h>
#include <string>

// After GoogleTest: Xlib defines Bool and Status as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Sets LC_ALL for one test and puts the test main's locale back afterwards.
class Utf8CharacterTypeTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        m_saved = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr) << GetParam();
    }
    void TearDown() override { std::setlocale(LC_ALL, m_saved.c_str()); }

private:
    std::string m_saved;
};

// WM_NAME's bytes as Xlib makes them from a UTF-8 title in the current locale (no display
// needed for text that Latin-1 holds).
std::string legacyTitleBytes(const char* utf8Title)
{
    std::string title = utf8Title;
    char* list[] = {title.data()};
    XTextProperty property{};
    EXPECT_EQ(XmbTextListToTextProperty(nullptr, list, 1, XStdICCTextStyle, &property), Success);
    EXPECT_EQ(property.encoding, XA_STRING);
    std::string bytes(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
    return bytes;
}

TEST_P(Utf8CharacterTypeTest, TitlesReachXlibAsLatin1)
{
    const std::string chosen = startup::makeCharacterTypeUtf8();
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(chosen, std::setlocale(LC_CTYPE, nullptr));
    EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
    EXPECT_EQ(legacyTitleBytes("A\xC3\x87IKLAMALAR"), "A\xC7IKLAMALAR");
}

// The user's other categories (numbers, messages) stay as they were.
TEST_P(Utf8CharacterTypeTest, LeavesTheOtherCategories)
{
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    startup::makeCharacterTypeUtf8();
    EXPECT_EQ(numeric, std::setlocale(LC_NUMERIC, nullptr));
}

INSTANTIATE_TEST_SUITE_P(Locales, Utf8CharacterTypeTest,
                         ::testing::Values("C", "POSIX", "C.UTF-8"));

TEST(Utf8CharacterType, KeepsAUtf8LanguageOfTheUser)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "tr_TR.UTF-8") == nullptr) {
        GTEST_SKIP() << "tr_TR.UTF-8 is not generated";
    }
    EXPECT_EQ(startup::makeCharacterTypeUtf8(), "tr_TR.UTF-8");
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
