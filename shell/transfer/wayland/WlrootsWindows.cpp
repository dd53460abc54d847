#include "shell/transfer/wayland/WlrootsWindows.h"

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

WlrootsConnection::Toplevel*
WlrootsConnection::toplevelOf(WindowId id) const
{
    for (const auto& toplevel : toplevels) {
        if (toplevel->id == id) {
            return toplevel.get();
        }
    }
    return nullptr;
}

WlrootsConnection::Toplevel*
WlrootsConnection::toplevelOf(zwlr_foreign_toplevel_handle_v1* handle) const
{
    for (const auto& toplevel : toplevels) {
        if (toplevel->handle == handle) {
            return toplevel.get();
        }
    }
    return nullptr;
}

bool WlrootsConnection::isOwn(const Toplevel& toplevel) const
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

void WlrootsConnection::updateActive()
{
    WindowId active = 0;
    for (const auto& toplevel : toplevels) {
        if (toplevel->activated) {
            active = toplevel->id;
        }
    }
    if (active != activeId) {
        activeId = active;
        later([this] {
            if (windows != nullptr) {
                emit windows->activeWindowChanged();
            }
        });
    }
}

void WlrootsConnection::toplevelAdded(void* data,
                                                       zwlr_foreign_toplevel_manager_v1*,
                                                       zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* self = static_cast<WlrootsConnection*>(data);
    auto toplevel = std::make_unique<Toplevel>();
    // Ids are never reused, so that an id remembered for a closed window names no other.
    toplevel->id = self->nextId++;
    toplevel->handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &toplevelListener, self);
    self->toplevels.push_back(std::move(toplevel));
}

void WlrootsConnection::managerFinished(void* data,
                                                         zwlr_foreign_toplevel_manager_v1*)
{
    auto* self = static_cast<WlrootsConnection*>(data);
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(self->toplevelManager));
    self->toplevelManager = nullptr;
}

void WlrootsConnection::title(void* data, zwlr_foreign_toplevel_handle_v1* handle,
                                               const char* title)
{
    if (Toplevel* toplevel = static_cast<WlrootsConnection*>(data)->toplevelOf(handle)) {
        toplevel->pendingTitle = QString::fromUtf8(title);
    }
}

void WlrootsConnection::appId(void* data, zwlr_foreign_toplevel_handle_v1* handle,
                                               const char* appId)
{
    if (Toplevel* toplevel = static_cast<WlrootsConnection*>(data)->toplevelOf(handle)) {
        toplevel->pendingAppId = QString::fromUtf8(appId);
    }
}

void WlrootsConnection::state(void* data, zwlr_foreign_toplevel_handle_v1* handle,
                                               wl_array* states)
{
    Toplevel* toplevel = static_cast<WlrootsConnection*>(data)->toplevelOf(handle);
    if (toplevel == nullptr) {
        return;
    }
    const auto* values = static_cast<const std::uint32_t*>(states->data);
    const std::size_t count = states->size / sizeof(std::uint32_t);
    toplevel->pendingActivated =
        std::find(values, values + count,
                  std::uint32_t(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)) != values + count;
}

void WlrootsConnection::done(void* data, zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* self = static_cast<WlrootsConnection*>(data);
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

void WlrootsConnection::closed(void* data, zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* self = static_cast<WlrootsConnection*>(data);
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
    self->later([self, id] {
        if (self->windows != nullptr) {
            emit self->windows->windowClosed(id);
        }
    });
    self->updateActive();
}

WlrootsWindows::WlrootsWindows(WlrootsConnection& w, QObject* parent) : WindowRole(parent), m_w(&w)
{
    m_w->windows = this;
}

WlrootsWindows::~WlrootsWindows()
{
    m_w->windows = nullptr;
}

WindowRole::Window WlrootsWindows::activeWindow()
{
    if (!m_w->hasClipboard()) {
        return {};
    }
    const WlrootsConnection::Toplevel* active = m_w->toplevelOf(m_w->activeId);
    if (active == nullptr) {
        return {};
    }
    return Window{active->id, 0, active->appId.toUtf8()};
}

bool WlrootsWindows::isOwnWindow(WindowId window) const
{
    if (!m_w->hasClipboard() || window == 0) {
        return false;
    }
    const WlrootsConnection::Toplevel* toplevel = m_w->toplevelOf(window);
    return toplevel != nullptr && m_w->isOwn(*toplevel);
}

bool WlrootsWindows::sameClient(WindowId first, WindowId second) const
{
    // Foreign toplevels name no client: a window is its own client.
    return first != 0 && first == second;
}

bool WlrootsWindows::isUserWindow(const Window& window)
{
    if (!m_w->hasClipboard() || window.id == 0 || isOwnWindow(window.id)) {
        return false;
    }
    // Layer-shell surfaces (panels, backgrounds) are no toplevels: every window listed is one a
    // user may type in. Closed windows leave the list at once.
    const WlrootsConnection::Toplevel* toplevel = m_w->toplevelOf(window.id);
    return toplevel != nullptr && toplevel->appId.toUtf8() == window.program;
}

void WlrootsWindows::requestActivation(WindowId window)
{
    WlrootsConnection::Toplevel* toplevel = m_w->hasClipboard() ? m_w->toplevelOf(window) : nullptr;
    if (toplevel == nullptr) {
        return;
    }
    zwlr_foreign_toplevel_handle_v1_activate(toplevel->handle, m_w->seat);
    m_w->flush();
}
