#pragma once

// The transfer's layers that run headless, each made as the program makes it, for the roles'
// contract tests: "x11" (on Xvfb), "wlroots" (on sway), "qt" (Qt's clipboard, offscreen).
#include "shell/transfer/TransferDesktop.h"
#include "shell/transfer/roles/FocusOnlyWindows.h"
#include "shell/transfer/roles/NoKeys.h"
#include "shell/transfer/roles/QtClipboard.h"
#include "shell/transfer/wayland/WlrootsDesktop.h"
#include "shell/transfer/x11/X11Desktop.h"

#include <QString>
#include <memory>

namespace transferlayers {

// The layer's roles; null where it cannot run here. Roles a layer lacks are the plain ones
// (the focus alone for windows, no keys).
inline std::unique_ptr<TransferDesktop> make(const QString& name)
{
    if (name == QLatin1String("x11")) {
        std::optional<TransferDesktop> x11 = x11::x11Desktop();
        return x11 ? std::make_unique<TransferDesktop>(std::move(*x11)) : nullptr;
    }
    if (name == QLatin1String("wlroots")) {
        wlroots::Roles roles = wlroots::compositorRoles();
        if (!roles.clipboard) {
            return nullptr;
        }
        std::unique_ptr<WindowRole> windows = roles.windows ? std::move(roles.windows)
                                                            : std::make_unique<FocusOnlyWindows>();
        std::unique_ptr<KeyRole> keys =
            roles.keys ? std::move(roles.keys) : std::make_unique<NoKeys>();
        return std::make_unique<TransferDesktop>(std::move(windows), std::move(keys),
                                                 std::move(roles.clipboard),
                                                 QStringLiteral("wlroots"),
                                                 std::move(roles.connection));
    }
    return std::make_unique<TransferDesktop>(std::make_unique<FocusOnlyWindows>(),
                                             std::make_unique<NoKeys>(),
                                             std::make_unique<QtClipboard>(true),
                                             QStringLiteral("qt"));
}

} // namespace transferlayers
