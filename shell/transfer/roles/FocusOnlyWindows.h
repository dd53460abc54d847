#pragma once

#include "shell/transfer/roles/WindowRole.h"

// The windows of a desktop that tells a program nothing of other programs' windows (Wayland
// without a window list). While this application is active, the active window is its own; while
// it is not, it is "the other window", the one the user worked in, which is the window the keys
// reach once ours has gone: every stacking desktop gives the focus back to it after the hide.
// Which window that is, and whether it closed, is not known; activating it is the desktop's.
class FocusOnlyWindows : public WindowRole {
    Q_OBJECT

public:
    // The two windows this model tells apart.
    static constexpr WindowId ownWindow = 1;
    static constexpr WindowId otherWindow = 2;

    explicit FocusOnlyWindows(QObject* parent = nullptr);

    Window activeWindow() override;
    bool isOwnWindow(WindowId window) const override { return window == ownWindow; }
    bool sameClient(WindowId first, WindowId second) const override
    {
        return first != 0 && first == second;
    }
    bool isUserWindow(const Window& window) override { return window.id == otherWindow; }
    void requestActivation(WindowId) override {}
};
