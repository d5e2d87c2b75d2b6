// The last minute's desktop notification, through the freedesktop
// notification server on the session bus. Every call is asynchronous; with
// no server (or no bus) nothing is shown and nothing is reported, since the
// countdown window comes forward anyway.
#pragma once

#include "dbus/call.h"
#include "core/power.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <optional>

namespace offtide::qt {

class NotificationWarning : public QObject, public offtide::Warning {
    Q_OBJECT
public:
    // The session bus, asked for at the first Show, since most countdowns
    // never warn and start-up need not wait for it. While a warning is
    // due, the bus is looked for until it is had, and again once it is
    // lost. Tests pass a private bus.
    explicit NotificationWarning(BusOpener openBus, QObject* parent = nullptr);
    ~NotificationWarning() override;

    void Show(offtide::PowerAction action, std::int64_t secondsLeft) override;
    void Withdraw() override;
    // At the program's end, after its event loop: closes what is shown and
    // waits at most timeoutMs for the server to have it. True when nothing
    // is left on screen.
    bool WithdrawBeforeExit(int timeoutMs);

signals:
    // The notification's own pause button was pressed.
    void pauseRequested();
    // Its "15 more minutes" button was pressed.
    void snoozeRequested();
    // The notification itself or its pause button was pressed: the user
    // turns to the countdown. activationToken: the server's, handed over for
    // that press, to let the window come forward on Wayland (empty where
    // the server sent none).
    void comeForward(const QString& activationToken);

private slots:
    void OnActivationToken(uint id, const QString& token, const QDBusMessage& signal);
    void OnActionInvoked(uint id, const QString& actionKey, const QDBusMessage& signal);
    void OnNotificationClosed(uint id, uint reason, const QDBusMessage& signal);
    void OnOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner,
                        const QDBusMessage& signal);

private:
    // Asks for the bus and subscribes to the server's signals on each new
    // connection.
    void Open();
    // The connection went: what it knew of goes with it, and a warning
    // still due looks for the bus again.
    void OnLost();
    void Next();
    void OnCapabilities(const QStringList& capabilities);
    void OnNotified(const QDBusMessage& reply);
    // A call answered with an error: nothing is shown, and the next change
    // may try again.
    void OnFailed();

    BusOpener openBus_;
    bool opening_ = false;
    // While a warning is due and no bus could be had, looked for again
    // after this long, doubled each time.
    int retryMs_ = 0;
    QTimer* retry_ = nullptr;
    QDBusConnection bus_;
    // What should be on screen: an action, or nothing once withdrawn.
    std::optional<offtide::PowerAction> wanted_;
    // The time left as wanted_ was asked for, and since when: the
    // sentence's "in ..." is what is left as it is sent.
    std::int64_t wantedSecondsLeft_ = offtide::kWarningLeadSeconds;
    QElapsedTimer wantedSince_;
    // wanted_ changed since the last Notify went out.
    bool stale_ = false;
    // One call chain at a time, so that a second Show waits for the first
    // notification's id and replaces it rather than adding another.
    bool busy_ = false;
    // The server's id of our notification; 0 while none is known.
    std::uint32_t id_ = 0;
    // The unique bus name that handed out id_: only it speaks for it.
    QString server_;
    // Sent for id_ just before the press it goes with.
    QString activationToken_;
};

}  // namespace offtide::qt
