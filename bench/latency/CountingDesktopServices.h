#pragma once

#include "shell/desktop/DesktopServices.h"

// Opens nothing and shows no box; counts the error reports, which a benchmark run must not have.
class CountingDesktopServices : public DesktopServices {
public:
    void openUrl(const QUrl&) override {}
    void reportError(QWidget*, const QString&, const QString&) override { ++errorReports; }

    int errorReports = 0;
};
