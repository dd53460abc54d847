#pragma once

#include <QString>

class QWidget;

// The F2 value transfer as the main window sees it: the window hands over the plain number, the
// implementation types it into the program the user worked in before.
class ValueTransferInterface {
public:
    virtual ~ValueTransferInterface() = default;

    // Types the number into the window that was active before mainWindow; may hide mainWindow.
    virtual void transfer(QWidget* mainWindow, const QString& number) = 0;
};
