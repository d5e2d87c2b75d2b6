/*
 * Asks a D-Bus service one question and turns whatever happens into a single IdleReading. Query
 * builds an Ask, starts one timer for the whole exchange and waits for the bus; Call then tries
 * the stored messages in turn. Reply, bus error and timeout all end in Ask::Finish, where the
 * first to arrive wins. Each Query has its own Ask, so several may be under way together.
 */
#include "ports/triggers/idle/bus_idle.h"

#include "dbus/call.h"

#include <QDBusError>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace offtide::qt {

// One question on its way. Its context is the object every callback of
// it belongs to: deleted once answered, so that nothing later runs.
struct BusIdle::Ask {
    Done done;
    QObject* context = nullptr;
    QDeadlineTimer deadline;

    void Finish(IdleReading reading)
    {
        // An empty done marks an answered question, so a late timeout or reply changes nothing.
        if (!done)
            return;
        context->deleteLater();
        // Emptied before it runs, so a Finish reached from inside the callback returns early.
        std::exchange(done, nullptr)(std::move(reading));
    }
};

std::string BusIdleReason(const QString& who, const QString& text)
{
    return (who + QStringLiteral(": ") + text).toStdString();
}

BusIdle::BusIdle(BusOpener bus, QString who, std::vector<QDBusMessage> calls, ReadReply read)
    : bus_(std::move(bus)), who_(std::move(who)), calls_(std::move(calls)), read_(std::move(read))
{
    for (QDBusMessage& call : calls_) {
        // Asking must not start a service that is not running.
        call.setAutoStartService(false);
    }
}

void BusIdle::Query(Done done)
{
    if (!bus_) {
        done(IdleReading::Unknown(BusIdleReason(who_, QStringLiteral("no session bus"))));
        return;
    }
    auto ask = std::make_shared<Ask>();
    ask->done = std::move(done);
    // A child of this, so destroying BusIdle also drops the pending timer, whose lambda uses this.
    ask->context = new QObject(this);
    ask->deadline = QDeadlineTimer(kIdleAnswerMs);
    // A silent daemon keeps the connection waiting, a held call its reply.
    QTimer::singleShot(kIdleAnswerMs, ask->context, [this, ask] {
        ask->Finish(IdleReading::Unknown(
            BusIdleReason(who_, QStringLiteral("no answer within %1 ms").arg(kIdleAnswerMs))));
    });
    bus_->Get(ask->context, [this, ask](const QDBusConnection& bus) {
        if (!bus.isConnected()) {
            ask->Finish(IdleReading::Unknown(BusIdleReason(who_, bus.lastError().message())));
            return;
        }
        Call(ask, bus, 0);
    });
}

void BusIdle::Call(const std::shared_ptr<Ask>& ask, const QDBusConnection& bus, std::size_t index)
{
    // Later calls get only what the earlier ones left: after 1500 ms the next has 500 ms, not a
    // fresh 2000.
    const int left = int(std::max<qint64>(1, ask->deadline.remainingTime()));
    CallAsync(
        bus, calls_[index], ask->context, [this, ask](const QDBusMessage& reply) { ask->Finish(read_(reply)); },
        [this, ask, bus, index](const QDBusError& error) {
            // Only these three say the object is not at this path; any other error, such as access
            // denied, ends the search at once.
            const bool elsewhere = error.type() == QDBusError::UnknownObject ||
                                   error.type() == QDBusError::UnknownInterface ||
                                   error.type() == QDBusError::UnknownMethod;
            if (elsewhere && index + 1 < calls_.size()) {
                Call(ask, bus, index + 1);
                return;
            }
            ask->Finish(IdleReading::Unknown(BusIdleReason(who_, error.name() + QStringLiteral(": ") + error.message())));
        },
        left);
}

}  // namespace offtide::qt
