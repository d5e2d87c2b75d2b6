#include "ports/attention/wayland_attention.h"

#include "xdg-activation-v1-client-protocol.h"

#include <QGuiApplication>
// Qt's platform native interface, the one way Qt 6.4 gives to its
// wl_display and a window's wl_surface (Debian ships the header in
// qt6-base-private-dev; its calls are virtual, so the program links to no
// private symbol). Can go once the oldest Qt built with has a public
// native interface to both (Qt 6.5's QNativeInterface::QWaylandApplication
// gives the display).
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstring>
#include <utility>

namespace offtide::qt {

namespace {

QPlatformNativeInterface* Native()
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    return QGuiApplication::platformNativeInterface();
}

wl_surface* SurfaceOf(QWindow* window)
{
    QPlatformNativeInterface* native = Native();
    if (!native || !window || !window->handle())
        return nullptr;
    return static_cast<wl_surface*>(native->nativeResourceForWindow(QByteArrayLiteral("surface"), window));
}

}  // namespace

struct WaylandAttention::Listeners {
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
    {
        auto* self = static_cast<WaylandAttention*>(data);
        if (!self->activation_ && std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
            self->activation_ = static_cast<xdg_activation_v1*>(
                wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static void Listed(void* data, wl_callback*, uint32_t) { static_cast<WaylandAttention*>(data)->OnGlobalsListed(); }
    static void Done(void* data, xdg_activation_token_v1*, const char* token)
    {
        auto* wait = static_cast<TokenWait*>(data);
        wait->owner->OnToken(wait, token);
    }

    static constexpr wl_registry_listener kRegistry{Global, GlobalRemove};
    static constexpr wl_callback_listener kListed{Listed};
    static constexpr xdg_activation_token_v1_listener kToken{Done};
};

WaylandAttention* WaylandAttention::For(QObject* owner)
{
    if (auto* made = owner->findChild<WaylandAttention*>(QString(), Qt::FindDirectChildrenOnly))
        return made;
    QPlatformNativeInterface* native = Native();
    auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration(QByteArrayLiteral("wl_display")))
                           : nullptr;
    return display ? new WaylandAttention(owner, display) : nullptr;
}

// Our own registry on Qt's connection: its events come in Qt's queue and
// are dispatched on this thread as Qt reads them, so nothing here waits.
WaylandAttention::WaylandAttention(QObject* owner, wl_display* display) : QObject(owner), display_(display)
{
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &Listeners::kRegistry, this);
    sync_ = wl_display_sync(display_);
    wl_callback_add_listener(sync_, &Listeners::kListed, this);
    wl_display_flush(display_);
}

WaylandAttention::~WaylandAttention()
{
    for (const auto& wait : tokens_)
        xdg_activation_token_v1_destroy(wait->token);
    if (activation_)
        xdg_activation_v1_destroy(activation_);
    if (sync_)
        wl_callback_destroy(sync_);
    wl_registry_destroy(registry_);
    wl_display_flush(display_);
}

void WaylandAttention::Activate(QWindow* window, const QString& token)
{
    if (!window)
        return;
    if (sync_) {
        waiting_.push_back({window, token});
        return;
    }
    Send({window, token});
}

void WaylandAttention::OnGlobalsListed()
{
    wl_callback_destroy(sync_);
    sync_ = nullptr;
    for (const Request& request : std::exchange(waiting_, {}))
        Send(request);
}

void WaylandAttention::Send(const Request& request)
{
    wl_surface* surface = SurfaceOf(request.window);
    if (!surface)
        return;  // hidden again meanwhile: nothing to bring forward
    if (!activation_) {
        request.window->requestActivate();
        return;
    }
    if (!request.token.isEmpty()) {
        xdg_activation_v1_activate(activation_, request.token.toUtf8().constData(), surface);
    } else {
        auto wait = std::make_unique<TokenWait>(TokenWait{this, xdg_activation_v1_get_activation_token(activation_),
                                                          request.window});
        xdg_activation_token_v1_add_listener(wait->token, &Listeners::kToken, wait.get());
        xdg_activation_token_v1_set_surface(wait->token, surface);
        const QByteArray appId = QGuiApplication::desktopFileName().toUtf8();
        if (!appId.isEmpty())
            xdg_activation_token_v1_set_app_id(wait->token, appId.constData());
        xdg_activation_token_v1_commit(wait->token);
        tokens_.push_back(std::move(wait));
    }
    wl_display_flush(display_);
}

void WaylandAttention::OnToken(TokenWait* wait, const char* token)
{
    // Read before the wait goes: the window may have gone meanwhile.
    wl_surface* surface = SurfaceOf(wait->window);
    if (surface)
        xdg_activation_v1_activate(activation_, token, surface);
    xdg_activation_token_v1_destroy(wait->token);
    std::erase_if(tokens_, [wait](const auto& held) { return held.get() == wait; });
    wl_display_flush(display_);
}

}  // namespace offtide::qt
