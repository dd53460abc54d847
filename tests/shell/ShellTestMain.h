#pragma once

#include "shell/look/Appearance.h"

#include <QApplication>
#include <QTest>

// A test main that sets up the program's fonts and style before any window is made.
#define PARADON_WIDGET_TEST_MAIN(TestClass)                                                        \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        QApplication application(argc, argv);                                                      \
        appearance::setUp(application);                                                            \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
