#pragma once

#include "shell/transfer/roles/ClipboardRole.h"
#include "shell/transfer/roles/KeyRole.h"
#include "shell/transfer/roles/WindowRole.h"

#include <QString>
#include <memory>
#include <utility>

// What one desktop supplies for F2: its windows, its keys and its clipboard, each from the layer
// that has it (one platform may supply all three, or one role each may come from another).
// `shared` keeps what the roles share, such as one connection to the display, until the roles
// are gone.
class TransferDesktop {
public:
    TransferDesktop(std::unique_ptr<WindowRole> windows, std::unique_ptr<KeyRole> keys,
                    std::unique_ptr<ClipboardRole> clipboard, QString description,
                    std::shared_ptr<void> shared = {})
        : m_shared(std::move(shared)), m_windows(std::move(windows)), m_keys(std::move(keys)),
          m_clipboard(std::move(clipboard)), m_description(std::move(description))
    {}

    WindowRole& windows() const { return *m_windows; }
    KeyRole& keys() const { return *m_keys; }
    ClipboardRole& clipboard() const { return *m_clipboard; }
    // Which layers the roles come from, for the log.
    const QString& description() const { return m_description; }

private:
    // First made, last gone: the roles use it up to the end of their destruction.
    std::shared_ptr<void> m_shared;
    std::unique_ptr<WindowRole> m_windows;
    std::unique_ptr<KeyRole> m_keys;
    std::unique_ptr<ClipboardRole> m_clipboard;
    QString m_description;
};
