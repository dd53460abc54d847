// What a launcher does on a wlroots desktop before it starts a program: it asks the compositor
// for an xdg-activation token, which it hands the program in XDG_ACTIVATION_TOKEN so that the
// program's window may come forward. Prints the token.
//
//   launcher-token [APP_ID]
//
// Like a launcher started from a key binding, it has no surface or input serial of its own to
// tie the token to.
#include "xdg-activation-v1-client.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct State {
    xdg_activation_v1* activation = nullptr;
    std::string token;
    bool done = false;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* state = static_cast<State*>(data);
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0) {
        state->activation = static_cast<xdg_activation_v1*>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    }
}

void globalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {global, globalRemove};

void tokenDone(void* data, xdg_activation_token_v1*, const char* token)
{
    auto* state = static_cast<State*>(data);
    state->token = token;
    state->done = true;
}

const xdg_activation_token_v1_listener tokenListener = {tokenDone};

} // namespace

int main(int argc, char* argv[])
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("launcher-token: no Wayland display\n", stderr);
        return 1;
    }
    State state;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &state);
    wl_display_roundtrip(display);
    if (!state.activation) {
        std::fputs("launcher-token: the compositor offers no xdg-activation\n", stderr);
        return 1;
    }
    xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(state.activation);
    xdg_activation_token_v1_add_listener(token, &tokenListener, &state);
    if (argc > 1) {
        xdg_activation_token_v1_set_app_id(token, argv[1]);
    }
    xdg_activation_token_v1_commit(token);
    while (!state.done && wl_display_dispatch(display) != -1) {
    }
    if (!state.done) {
        std::fputs("launcher-token: the compositor gave no token\n", stderr);
        return 1;
    }
    std::printf("%s\n", state.token.c_str());
    xdg_activation_token_v1_destroy(token);
    xdg_activation_v1_destroy(state.activation);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
