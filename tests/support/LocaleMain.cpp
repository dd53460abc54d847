// Test main for the toolkit-free libraries. It takes the C locale from the environment, as the
// Qt program does at start, so the same tests also run under LC_ALL=tr_TR.UTF-8, where the C
// library reads and writes "," as the decimal point.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>

int main(int argc, char** argv)
{
    const char* applied = std::setlocale(LC_ALL, "");
    if (const char* expected = std::getenv("PARADON_EXPECT_LOCALE")) {
        // A locale that is not installed falls back to "C" silently; then this run would prove
        // nothing, so it fails instead.
        if (applied == nullptr || std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
            std::cerr << "locale " << expected
                      << " is not available (generate it with locale-gen)\n";
            return 2;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
