#pragma once

#include "shell/desktop/DesktopServices.h"

// The real desktop: QDesktopServices for addresses, a modal message box for errors.
class SystemDesktopServices : public DesktopServices {
public:
    void openUrl(const QUrl& url) override;
    void reportError(QWidget* parent, const QString& title, const QString& message) override;
    void showMessage(QWidget* parent, const QString& title, const QString& message) override;
};
