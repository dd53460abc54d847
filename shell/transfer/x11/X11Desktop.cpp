#include "shell/transfer/x11/X11Desktop.h"

#include "shell/transfer/x11/X11Clipboard.h"
#include "shell/transfer/x11/X11Connection.h"
#include "shell/transfer/x11/X11Keys.h"
#include "shell/transfer/x11/X11Windows.h"

std::optional<TransferDesktop> x11::x11Desktop()
{
    auto x = std::make_shared<X11Connection>();
    if (!x->isConnected()) {
        return std::nullopt;
    }
    return TransferDesktop(std::make_unique<X11Windows>(*x), std::make_unique<X11Keys>(*x),
                           std::make_unique<X11Clipboard>(*x),
                           QStringLiteral("X11: windows, XTest keys and the clipboard on a "
                                          "connection of its own"),
                           x);
}
