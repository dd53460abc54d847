#pragma once

#include "shell/transfer/roles/WindowRole.h"

class X11Connection;

// The windows of an X11 display: the window manager's _NET_ACTIVE_WINDOW and _NET_CLIENT_LIST,
// each window's process and WM_CLASS, DestroyNotify for the one watched, and activation through
// the window manager. Windows of one client share the id bits above the server's resource mask.
class X11Windows : public WindowRole {
    Q_OBJECT

public:
    // x must outlive this object.
    explicit X11Windows(X11Connection& x, QObject* parent = nullptr);
    ~X11Windows() override;

    Window activeWindow() override;
    WindowId activeWindowId() override;
    bool isOwnWindow(WindowId window) const override;
    bool sameClient(WindowId first, WindowId second) const override;
    bool isUserWindow(const Window& window) override;
    bool seemsUserWindow(const Window& window) override;
    void requestActivation(WindowId window) override;

private:
    X11Connection* m_x;
};
