#pragma once

#include "shell/ValueTransferInterface.h"

// A transfer that does nothing: the main window's default until a platform one is set.
class NoValueTransfer : public ValueTransferInterface {
public:
    void transfer(QWidget*, const QString&) override {}
};
