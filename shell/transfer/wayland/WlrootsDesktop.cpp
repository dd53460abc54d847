#include "shell/transfer/wayland/WlrootsDesktop.h"

#include "shell/transfer/wayland/WlrootsClipboard.h"
#include "shell/transfer/wayland/WlrootsConnection.h"
#include "shell/transfer/wayland/WlrootsKeys.h"
#include "shell/transfer/wayland/WlrootsWindows.h"

wlroots::Roles wlroots::compositorRoles()
{
    auto w = std::make_shared<WlrootsConnection>();
    Roles roles;
    if (!w->hasClipboard()) {
        return roles;
    }
    roles.clipboard = std::make_unique<WlrootsClipboard>(*w);
    if (w->hasKeyboard()) {
        roles.keys = std::make_unique<WlrootsKeys>(*w);
    }
    if (w->listsWindows()) {
        roles.windows = std::make_unique<WlrootsWindows>(*w);
    }
    roles.connection = std::move(w);
    return roles;
}
