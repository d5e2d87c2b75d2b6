#include "ports/warning.h"

#include "captions.h"
#include "countdown.h"
#include "dbus/names.h"
#include "from_utf8.h"
#include "messages.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <utility>

namespace offtide::qt {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// While a warning is due and its bus is gone, the bus is looked for again
// after these, doubling: a restarted session bus is back within moments,
// and the warning lasts a minute.
constexpr int kFirstRetryMs = 100;
constexpr int kLastRetryMs = 2000;
// The icon's name in the theme, as the desktop file gives it.
const QString kIconName = QStringLiteral("offtide");
const QString kPauseKey = QStringLiteral("pause");
const QString kSnoozeKey = QStringLiteral("snooze");
// A click on the notification itself.
const QString kDefaultKey = QStringLiteral("default");
// Normal urgency: servers keep critical notifications until they are
// closed, and one whose program ended without closing it (killed, say)
// must go by itself.
constexpr uchar kUrgencyNormal = 1;
// Withdrawn when the countdown stops; otherwise gone a little after the
// moment it speaks of.
constexpr int kExpiryMs = (offtide::kWarningLeadSeconds + 15) * 1000;

// What concerns a notification already shown goes to the server that gave
// its id, by its unique name, which the bus never hands to anyone else: a
// server that restarted in the meantime numbers others' notifications
// afresh, and must not hear of ours.
QDBusMessage Call(const QString& method, const QString& server = kService)
{
    return QDBusMessage::createMethodCall(server, kPath, kInterface, method);
}

}  // namespace

NotificationWarning::NotificationWarning(BusOpener openBus, QObject* parent)
    : QObject(parent), openBus_(std::move(openBus)), retry_(new QTimer(this)), bus_(QString())
{
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &NotificationWarning::Open);
    connect(openBus_.get(), &Bus::lost, this, &NotificationWarning::OnLost);
}

void NotificationWarning::Open()
{
    if (bus_.isConnected() || opening_)
        return;
    opening_ = true;
    openBus_->Get(this, [this](const QDBusConnection& bus) {
        opening_ = false;
        if (!bus.isConnected()) {
            // Nothing shown; a warning still due looks again while it is.
            if (wanted_) {
                retryMs_ = retryMs_ == 0 ? kFirstRetryMs : std::min(retryMs_ * 2, kLastRetryMs);
                retry_->start(retryMs_);
            }
            return;
        }
        retryMs_ = 0;
        if (bus.name() != bus_.name()) {
            // A new connection: the last one's id meant nothing to it.
            bus_ = bus;
            id_ = 0;
            server_.clear();
            if (wanted_)
                stale_ = true;
            activationToken_.clear();
            // Works around QDBusConnection::connect, which looks a named
            // service's owner up with a blocking call: subscribed for any
            // sender, and the sender is checked on arrival. Can go once Qt
            // looks the owner up asynchronously.
            bus_.connect(QString(), kPath, kInterface, QStringLiteral("ActivationToken"), this,
                         SLOT(OnActivationToken(uint, QString, QDBusMessage)));
            bus_.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                         SLOT(OnActionInvoked(uint, QString, QDBusMessage)));
            bus_.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                         SLOT(OnNotificationClosed(uint, uint, QDBusMessage)));
            // Ids are the server's: one that restarts hands ours to others.
            bus_.connect(QString(), kBusPath, kBusInterface, QStringLiteral("NameOwnerChanged"), {kService},
                         QString(), this, SLOT(OnOwnerChanged(QString, QString, QString, QDBusMessage)));
        }
        Next();
    });
}

void NotificationWarning::OnLost()
{
    bus_ = QDBusConnection(QString());
    id_ = 0;
    server_.clear();
    if (wanted_) {
        stale_ = true;
        Open();
    }
}

NotificationWarning::~NotificationWarning()
{
    // Nobody would be left to answer its button.
    if (bus_.isConnected() && id_ != 0)
        bus_.asyncCall(Call(QStringLiteral("CloseNotification"), server_) << id_);
}

bool NotificationWarning::WithdrawBeforeExit(int timeoutMs)
{
    wanted_.reset();
    stale_ = false;
    if (!bus_.isConnected() || id_ == 0)
        return true;
    // The event loop is over: the close must reach the server before the
    // process ends, or the bubble would stay with nobody behind its button.
    const QDBusMessage reply = bus_.call(Call(QStringLiteral("CloseNotification"), server_) << std::exchange(id_, 0u),
                                         QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void NotificationWarning::Show(offtide::PowerAction action, std::int64_t secondsLeft)
{
    wanted_ = action;
    wantedSecondsLeft_ = secondsLeft;
    wantedSince_.start();
    stale_ = true;
    Open();
    Next();
}

void NotificationWarning::Withdraw()
{
    wanted_.reset();
    stale_ = false;
    retry_->stop();
    Next();
}

// Brings the server in line with wanted_, unless a call is still out: its
// answer calls here again.
void NotificationWarning::Next()
{
    if (busy_ || !bus_.isConnected())
        return;
    if (wanted_ && stale_) {
        stale_ = false;
        busy_ = true;
        // Asked each time: the server may have been replaced since. A server
        // that does not answer at all holds the next change back only for
        // Qt's usual time limit.
        CallAsync(
            bus_, Call(QStringLiteral("GetCapabilities")), this,
            [this](const QDBusMessage& reply) { OnCapabilities(reply.arguments().value(0).toStringList()); },
            [this](const QDBusError&) { OnFailed(); }, kQtDefaultTimeout);
    } else if (!wanted_ && id_ != 0) {
        bus_.asyncCall(Call(QStringLiteral("CloseNotification"), server_) << id_);
        id_ = 0;
        activationToken_.clear();
    }
}

void NotificationWarning::OnFailed()
{
    busy_ = false;
    Next();
}

void NotificationWarning::OnCapabilities(const QStringList& capabilities)
{
    // Withdrawn while asking: nothing to show.
    if (!wanted_) {
        busy_ = false;
        Next();
        return;
    }
    // Whatever Show asked for meanwhile is in this Notify.
    stale_ = false;
    const bool hasButton = capabilities.contains(QStringLiteral("actions"));
    QStringList actions;
    if (hasButton)
        actions << kDefaultKey << FromUtf8(offtide::kWarningShowButton) << kPauseKey
                << FromUtf8(offtide::kWarningPauseButton) << kSnoozeKey << QString::fromStdString(offtide::SnoozeCaption());
    const QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(kUrgencyNormal)},
        {QStringLiteral("desktop-entry"), kIconName},
    };
    const QString title = FromUtf8(offtide::kProgramTitle);
    // A server slow to answer leaves less time than asked for: said to the
    // nearest second, so a quick answer keeps "in 1 minute".
    const std::int64_t leftNow = (wantedSecondsLeft_ * 1000 - wantedSince_.elapsed() + 500) / 1000;
    QDBusMessage notify = Call(QStringLiteral("Notify"), id_ != 0 ? server_ : kService);
    notify << title << id_ << kIconName << title << QString::fromStdString(offtide::WarningText(*wanted_, hasButton, leftNow))
           << actions << hints << kExpiryMs;
    CallAsync(
        bus_, notify, this, [this](const QDBusMessage& reply) { OnNotified(reply); },
        [this](const QDBusError&) { OnFailed(); }, kQtDefaultTimeout);
}

void NotificationWarning::OnNotified(const QDBusMessage& reply)
{
    busy_ = false;
    id_ = reply.arguments().value(0).toUInt();
    server_ = reply.service();
    // A Withdraw that came first closes it now that its id is known.
    Next();
}

void NotificationWarning::OnActionInvoked(uint id, const QString& actionKey, const QDBusMessage& signal)
{
    // Only the notification on screen speaks: once withdrawn (its close may
    // still be on its way while a call is out), a press is nobody's, and
    // must not postpone it once more.
    if (!wanted_ || id_ == 0 || id != id_ || signal.service() != server_)
        return;
    // A token goes with the one press it came before, whatever that was.
    const QString token = std::exchange(activationToken_, QString());
    if (actionKey == kPauseKey) {
        emit pauseRequested();
        emit comeForward(token);
    } else if (actionKey == kDefaultKey) {
        emit comeForward(token);
    } else if (actionKey == kSnoozeKey) {
        emit snoozeRequested();
    }
}

void NotificationWarning::OnActivationToken(uint id, const QString& token, const QDBusMessage& signal)
{
    if (id_ != 0 && id == id_ && signal.service() == server_)
        activationToken_ = token;
}

void NotificationWarning::OnOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner,
                                         const QDBusMessage& signal)
{
    if (signal.service() != kBusService || name != kService)
        return;
    // Our id went with the server that gave it: a close sent with it now
    // would reach whoever the next server gives that number to.
    if (id_ != 0 && oldOwner == server_) {
        // A server that was replaced rather than ended still shows it.
        if (!newOwner.isEmpty())
            bus_.asyncCall(Call(QStringLiteral("CloseNotification"), server_) << id_);
        id_ = 0;
        server_.clear();
        activationToken_.clear();
    }
    // A warning still due is shown again by the server that took over.
    if (wanted_ && id_ == 0 && !newOwner.isEmpty()) {
        stale_ = true;
        Next();
    }
}

void NotificationWarning::OnNotificationClosed(uint id, uint /*reason*/, const QDBusMessage& signal)
{
    // Gone (dismissed, or closed by us): a later Show starts a fresh one.
    if (id_ != 0 && id == id_ && signal.service() == server_) {
        id_ = 0;
        activationToken_.clear();
    }
}

}  // namespace offtide::qt
