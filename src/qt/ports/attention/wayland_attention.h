// A window brought forward on Wayland through xdg-activation-v1, on Qt's own
// connection to the compositor. Works around Qt 6.4's
// QWindow::requestActivate, which sends the compositor only a token handed
// to Qt beforehand (no public call can hand it one), so by itself it asks
// for nothing the compositor can act on. Can go once Qt asks for a token
// of its own there, with or without an input serial.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <memory>
#include <vector>

struct wl_callback;
struct wl_display;
struct wl_registry;
struct xdg_activation_v1;
struct xdg_activation_token_v1;

namespace offtide::qt {

class WaylandAttention : public QObject {
    Q_OBJECT
public:
    // owner's, made as its child at the first call, so that nothing of it
    // outlives the window it serves (nor Qt's connection); nullptr where Qt
    // is not on Wayland.
    static WaylandAttention* For(QObject* owner);
    ~WaylandAttention() override;

    // Asks the compositor to activate window. token: one the user's action
    // elsewhere handed us (a notification's button), which may bring the
    // window forward. Without one, a token is asked for the window's own
    // surface without an input serial (none is at hand when the countdown
    // itself calls): a compositor that will not raise a window on such a
    // token marks it urgent instead. Where the compositor offers no
    // xdg_activation_v1, Qt's own requestActivate is left to do what it can.
    void Activate(QWindow* window, const QString& token);

private:
    struct Listeners;
    friend struct Listeners;
    struct Request {
        QPointer<QWindow> window;
        QString token;
    };
    // A token asked for and not yet handed out.
    struct TokenWait {
        WaylandAttention* owner;
        xdg_activation_token_v1* token;
        QPointer<QWindow> window;
    };

    WaylandAttention(QObject* owner, wl_display* display);
    void OnGlobalsListed();
    void Send(const Request& request);
    void OnToken(TokenWait* wait, const char* token);

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    wl_callback* sync_ = nullptr;
    xdg_activation_v1* activation_ = nullptr;
    // Until the compositor has listed its globals.
    std::vector<Request> waiting_;
    std::vector<std::unique_ptr<TokenWait>> tokens_;
};

}  // namespace offtide::qt
