// What Mutter's and KDE's idle providers share: one question to a desktop
// service on the session bus, asked without waiting and bounded as a
// whole, the bus connection included.
#pragma once

#include "dbus/bus.h"
#include "ports/triggers/idle/idle_provider.h"

#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace offtide::qt {

class BusIdle : public QObject, public IdleProvider {
public:
    // What a reply says: Idle, or Unknown where it is not the answer expected.
    using ReadReply = std::function<IdleReading(const QDBusMessage&)>;

    // calls: the same question at each object that may serve it, in order;
    // the next is asked only where the one before is not there. who names
    // the service in reasons.
    BusIdle(BusOpener bus, QString who, std::vector<QDBusMessage> calls, ReadReply read);

    // Answers from the event loop: the reply, the bus's error, or Unknown
    // once kIdleAnswerMs have passed without either (at once where it was
    // given no bus).
    void Query(Done done) override;

private:
    struct Ask;
    void Call(const std::shared_ptr<Ask>& ask, const QDBusConnection& bus, std::size_t index);

    BusOpener bus_;
    QString who_;
    std::vector<QDBusMessage> calls_;
    ReadReply read_;
};

// "who: text", as a reason.
std::string BusIdleReason(const QString& who, const QString& text);

}  // namespace offtide::qt
