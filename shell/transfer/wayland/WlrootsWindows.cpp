#include "shell/transfer/wayland/WlrootsConnection.h"

using namespace wlroots;

namespace {

// The names this process's toplevels carry as their app_id: Qt's Wayland plugin sets the desktop
// file name, else the executable's base name; sway gives XWayland windows their WM_CLASS class,
// which Qt's xcb plugin takes from the application name.
QStringList ownAppIds()
{
    QStringList ids;
    QString desktopName = QGuiApplication::desktopFileName();
    if (desktopName.endsWith(QLatin1String(".desktop"))) {
        desktopName.chop(8);
    }
    for (const QString& id :
         {desktopName, QFileInfo(QCoreApplication::applicationFilePath()).baseName(),
          QCoreApplication::applicationName()}) {
        if (!id.isEmpty()) {
            ids << id;
        }
    }
    return ids;
}

} // namespace

WlrootsTransferDesktop::Connection::Toplevel*
WlrootsTransferDesktop::Connection::toplevelOf(WindowId id) const
{
    for (const auto& toplevel : toplevels) {
        if (toplevel->id == id) {
            return toplevel.get();
        }
    }
    return nullptr;
}

WlrootsTransferDesktop::Connection::Toplevel*
WlrootsTransferDesktop::Connection::toplevelOf(zwlr_foreign_toplevel_handle_v1* handle) const
{
    for (const auto& toplevel : toplevels) {
        if (toplevel->handle == handle) {
            return toplevel.get();
        }
    }
    return nullptr;
}

bool WlrootsTransferDesktop::Connection::isOwn(const Toplevel& toplevel) const
{
    // Foreign toplevels name no process. This program's windows are the ones whose app_id is
    // this program's and whose title is one of its windows' titles, as Qt set them; another
    // copy of Paradon counts as this one, which only keeps one copy from typing into another.
    const QStringList ids = ownAppIds();
    if (!ids.contains(toplevel.appId, Qt::CaseInsensitive)) {
        return false;
    }
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [&](const QWindow* window) { return window->title() == toplevel.title; });
}

void WlrootsTransferDesktop::Connection::updateActive()
{
    WindowId active = 0;
    for (const auto& toplevel : toplevels) {
        if (toplevel->activated) {
            active = toplevel->id;
        }
    }
    if (active != activeId) {
        activeId = active;
        later([this] { emit owner.activeWindowChanged(); });
    }
}

void WlrootsTransferDesktop::Connection::toplevelAdded(void* data,
                                                       zwlr_foreign_toplevel_manager_v1*,
                                                       zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* self = static_cast<Connection*>(data);
    auto toplevel = std::make_unique<Toplevel>();
    // Ids are never reused, so that an id remembered for a closed window names no other.
    toplevel->id = self->nextId++;
    if (toplevel->id == anyReader) {
        toplevel->id = self->nextId++;
    }
    toplevel->handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &toplevelListener, self);
    self->toplevels.push_back(std::move(toplevel));
}

void WlrootsTransferDesktop::Connection::managerFinished(void* data,
                                                         zwlr_foreign_toplevel_manager_v1*)
{
    auto* self = static_cast<Connection*>(data);
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(self->toplevelManager));
    self->toplevelManager = nullptr;
}

void WlrootsTransferDesktop::Connection::title(void* data, zwlr_foreign_toplevel_handle_v1* handle,
                                               const char* title)
{
    if (Toplevel* toplevel = static_cast<Connection*>(data)->toplevelOf(handle)) {
        toplevel->pendingTitle = QString::fromUtf8(title);
    }
}

void WlrootsTransferDesktop::Connection::appId(void* data, zwlr_foreign_toplevel_handle_v1* handle,
                                               const char* appId)
{
    if (Toplevel* toplevel = static_cast<Connection*>(data)->toplevelOf(handle)) {
        toplevel->pendingAppId = QString::fromUtf8(appId);
    }
}

void WlrootsTransferDesktop::Connection::state(void* data, zwlr_foreign_toplevel_handle_v1* handle,
                                               wl_array* states)
{
    Toplevel* toplevel = static_cast<Connection*>(data)->toplevelOf(handle);
    if (toplevel == nullptr) {
        return;
    }
    const auto* values = static_cast<const std::uint32_t*>(states->data);
    const std::size_t count = states->size / sizeof(std::uint32_t);
    toplevel->pendingActivated =
        std::find(values, values + count,
                  std::uint32_t(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)) != values + count;
}

void WlrootsTransferDesktop::Connection::done(void* data, zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* self = static_cast<Connection*>(data);
    Toplevel* toplevel = self->toplevelOf(handle);
    if (toplevel == nullptr) {
        return;
    }
    toplevel->title = toplevel->pendingTitle;
    toplevel->appId = toplevel->pendingAppId;
    toplevel->activated = toplevel->pendingActivated;
    qCDebug(lcTransferWayland).nospace()
        << "window " << toplevel->id << " " << toplevel->appId << " " << toplevel->title
        << (toplevel->activated ? " active" : "");
    self->updateActive();
}

void WlrootsTransferDesktop::Connection::closed(void* data, zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* self = static_cast<Connection*>(data);
    const auto found =
        std::find_if(self->toplevels.begin(), self->toplevels.end(),
                     [&](const auto& toplevel) { return toplevel->handle == handle; });
    if (found == self->toplevels.end()) {
        return;
    }
    const WindowId id = (*found)->id;
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    self->toplevels.erase(found);
    qCDebug(lcTransferWayland) << "window" << id << "closed";
    self->later([self, id] { emit self->owner.windowClosed(id); });
    self->updateActive();
}

TransferDesktop::Window WlrootsTransferDesktop::activeWindow()
{
    if (!m_w->usable()) {
        return {};
    }
    if (!listsWindows()) {
        // A compositor that lists no windows names none either: when this program has lost
        // the focus, the one window outside it is taken to be active. That is the window the
        // compositor gives the focus back to after the hide, the one the user worked in before
        // in every stacking compositor; which one it is, and whether it closed, is not known.
        const bool ownActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
        return Window{ownActive ? ownWindowWithoutList : outsideWindow, 0, {}};
    }
    const Connection::Toplevel* active = m_w->toplevelOf(m_w->activeId);
    if (active == nullptr) {
        return {};
    }
    return Window{active->id, 0, active->appId.toUtf8()};
}

bool WlrootsTransferDesktop::isOwnWindow(WindowId window) const
{
    if (!m_w->usable() || window == 0) {
        return false;
    }
    if (!listsWindows()) {
        return window == ownWindowWithoutList;
    }
    const Connection::Toplevel* toplevel = m_w->toplevelOf(window);
    return toplevel != nullptr && m_w->isOwn(*toplevel);
}

bool WlrootsTransferDesktop::sameClient(WindowId first, WindowId second) const
{
    if (first == 0 || second == 0) {
        return false;
    }
    // Data control does not say who reads the clipboard, so every read counts as the
    // receiver's. A clipboard manager reads new content when it appears, before the keys are
    // typed, when the transfer is not yet waiting for the receiver.
    if (first == anyReader || second == anyReader) {
        return !isOwnWindow(first == anyReader ? second : first);
    }
    return first == second;
}

bool WlrootsTransferDesktop::isUserWindow(const Window& window)
{
    if (!m_w->usable() || window.id == 0 || isOwnWindow(window.id)) {
        return false;
    }
    if (!listsWindows()) {
        return window.id == outsideWindow;
    }
    // Layer-shell surfaces (panels, backgrounds) are no toplevels: every window listed is one a
    // user may type in. Closed windows leave the list at once.
    const Connection::Toplevel* toplevel = m_w->toplevelOf(window.id);
    return toplevel != nullptr && toplevel->appId.toUtf8() == window.program;
}

void WlrootsTransferDesktop::requestActivation(WindowId window)
{
    // Without a list of windows, the compositor gives the focus back on its own after the hide.
    Connection::Toplevel* toplevel = m_w->usable() ? m_w->toplevelOf(window) : nullptr;
    if (toplevel == nullptr) {
        return;
    }
    zwlr_foreign_toplevel_handle_v1_activate(toplevel->handle, m_w->seat);
    m_w->flush();
}
