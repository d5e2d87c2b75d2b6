#include "notification_warning.h"

#include "captions.h"
#include "countdown.h"
#include "messages.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The icon's name in the theme, as the desktop file gives it.
const QString kIconName = QStringLiteral("offtide");
const QString kPauseKey = QStringLiteral("pause");
// Critical: the one urgency servers neither time out nor hide while the
// user is busy.
constexpr uchar kUrgencyCritical = 2;
// Never expires: it is withdrawn when the countdown stops.
constexpr int kNoExpiry = 0;

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QDBusMessage Call(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

}  // namespace

NotificationWarning::NotificationWarning(const BusOpener& openBus, QObject* parent)
    : QObject(parent), bus_(openBus())
{
    if (!bus_.isConnected())
        return;
    // Subscribed for any sender, because naming the service makes Qt look
    // its owner up with a blocking call; the sender is checked on arrival.
    bus_.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(OnActionInvoked(uint, QString, QDBusMessage)));
    bus_.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(OnNotificationClosed(uint, uint, QDBusMessage)));
}

NotificationWarning::~NotificationWarning()
{
    // Nobody would be left to answer its button.
    if (bus_.isConnected() && id_ != 0)
        bus_.asyncCall(Call(QStringLiteral("CloseNotification")) << id_);
}

void NotificationWarning::Show(offtide::PowerAction action)
{
    wanted_ = action;
    stale_ = true;
    Next();
}

void NotificationWarning::Withdraw()
{
    wanted_.reset();
    stale_ = false;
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
        // Asked each time: the server may have been replaced since.
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(Call(QStringLiteral("GetCapabilities"))), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, &NotificationWarning::OnCapabilities);
    } else if (!wanted_ && id_ != 0) {
        bus_.asyncCall(Call(QStringLiteral("CloseNotification")) << id_);
        id_ = 0;
    }
}

void NotificationWarning::OnCapabilities(QDBusPendingCallWatcher* watcher)
{
    watcher->deleteLater();
    const QDBusPendingReply<QStringList> reply = *watcher;
    // No server, or withdrawn while asking: nothing to show.
    if (reply.isError() || !wanted_) {
        busy_ = false;
        Next();
        return;
    }
    // Whatever Show asked for meanwhile is in this Notify.
    stale_ = false;
    const bool hasButton = reply.value().contains(QStringLiteral("actions"));
    QStringList actions;
    if (hasButton)
        actions << kPauseKey << Text(offtide::kWarningPauseButton);
    const QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(kUrgencyCritical)},
        {QStringLiteral("desktop-entry"), kIconName},
    };
    const QString title = Text(offtide::kProgramTitle);
    QDBusMessage notify = Call(QStringLiteral("Notify"));
    notify << title << id_ << kIconName << title << QString::fromStdString(offtide::WarningText(*wanted_, hasButton))
           << actions << hints << kNoExpiry;
    auto* next = new QDBusPendingCallWatcher(bus_.asyncCall(notify), this);
    connect(next, &QDBusPendingCallWatcher::finished, this, &NotificationWarning::OnNotified);
}

void NotificationWarning::OnNotified(QDBusPendingCallWatcher* watcher)
{
    watcher->deleteLater();
    busy_ = false;
    const QDBusPendingReply<uint> reply = *watcher;
    if (!reply.isError()) {
        id_ = reply.value();
        server_ = reply.reply().service();
    }
    // A Withdraw that came first closes it now that its id is known.
    Next();
}

void NotificationWarning::OnActionInvoked(uint id, const QString& actionKey, const QDBusMessage& signal)
{
    if (id_ != 0 && id == id_ && signal.service() == server_ && actionKey == kPauseKey)
        emit pauseRequested();
}

void NotificationWarning::OnNotificationClosed(uint id, uint /*reason*/, const QDBusMessage& signal)
{
    // Gone (dismissed, or closed by us): a later Show starts a fresh one.
    if (id_ != 0 && id == id_ && signal.service() == server_)
        id_ = 0;
}
