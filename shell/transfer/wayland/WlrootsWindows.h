#pragma once

#include "shell/transfer/roles/WindowRole.h"

class WlrootsConnection;

// The windows of a compositor that lists them (wlroots' foreign toplevels): the active one,
// whether it is still listed with the same app_id, and activating it. Toplevels name no process.
class WlrootsWindows : public WindowRole {
    Q_OBJECT

public:
    // w must outlive this object.
    explicit WlrootsWindows(WlrootsConnection& w, QObject* parent = nullptr);
    ~WlrootsWindows() override;

    Window activeWindow() override;
    bool isOwnWindow(WindowId window) const override;
    bool sameClient(WindowId first, WindowId second) const override;
    bool isUserWindow(const Window& window) override;
    void requestActivation(WindowId window) override;

private:
    WlrootsConnection* m_w;
};
