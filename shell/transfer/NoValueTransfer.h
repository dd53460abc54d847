#pragma once

#include "shell/transfer/ValueTransferInterface.h"

// A transfer that does nothing: the main window's default until a platform one is set.
class NoValueTransfer : public ValueTransferInterface {
public:
    void transfer(Caller&, const QString&) override {}
};
