#include "ports/single_instance.h"

#include "dbus/names.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QPointer>
#include <QElapsedTimer>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <utility>

namespace offtide::qt {

const QString SingleInstance::kServiceName = QStringLiteral("org.example.Offtide");
const QString SingleInstance::kObjectPath = QStringLiteral("/org/example/Offtide");
const QString SingleInstance::kInterface = QStringLiteral("org.example.Offtide");

namespace {

// RequestName's flag and answers (the D-Bus protocol's numbers).
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kExists = 3;
constexpr uint kAlreadyOwner = 4;

// Asked again at most this often, each time the owner had just left.
constexpr int kMaxPasses = 2;

// A lost session bus is looked for again after this long, then twice as
// long each time, up to the last.
constexpr int kFirstRetryMs = 250;
constexpr int kLastRetryMs = 30000;

// The name had no owner by the time our hand-over reached the bus.
bool OwnerLeft(const QDBusError& error)
{
    return error.name() == kErrorServiceUnknown ||
           error.name() == kErrorNameHasNoOwner;
}

QDBusMessage NameRequest()
{
    return BusDaemonCall(QStringLiteral("RequestName")) << SingleInstance::kServiceName << kDoNotQueue;
}

}  // namespace

// What the first start shows on the bus: one method taking a later start's
// command line and answering what became of it.
class InstanceEndpoint : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.example.Offtide")
public:
    explicit InstanceEndpoint(SingleInstance& owner) : owner_(&owner) {}

public slots:
    Q_SCRIPTABLE QString HandOver(const QStringList& args, const QDBusMessage& message)
    {
        // The session bus is our user's alone, but it need not be the only
        // one who can reach it: only our own user may re-arm us. The answer
        // waits for the bus to name the caller's user, without blocking.
        if (!owner_) {
            // Its start has ended; this goes as soon as the event loop
            // comes round.
            sendErrorReply(QDBusError::UnknownObject, QStringLiteral("this start has ended"));
            return {};
        }
        message.setDelayedReply(true);
        // The connection the call came on: the claim's.
        QDBusConnection bus = connection();
        auto refuse = [bus, message]() mutable {
            bus.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("not this session's user")));
        };
        CallAsync(
            bus, BusDaemonCall(QStringLiteral("GetConnectionUnixUser")) << message.service(), this,
            [this, bus, args, message, refuse](const QDBusMessage& reply) mutable {
                if (reply.signature() != QStringLiteral("u") || reply.arguments().value(0).toUInt() != ::getuid()) {
                    refuse();
                    return;
                }
                auto judge = [this, bus, args, message]() mutable {
                    std::vector<std::string> utf8;
                    utf8.reserve(std::size_t(args.size()));
                    for (const QString& arg : args)
                        utf8.push_back(arg.toStdString());
                    auto reply = [bus, message](const std::string& why) mutable {
                        bus.send(message.createReply(QString::fromStdString(why)));
                    };
                    if (owner_ && owner_->judge_)
                        owner_->judge_(utf8, reply);
                    else
                        reply({});
                };
                // A line that comes before this thread has heard the claim's
                // answer waits for it: the judge comes with the answer.
                if (owner_ && !owner_->done_)
                    connect(owner_, &SingleInstance::claimed, this, judge, Qt::SingleShotConnection);
                else
                    judge();
            },
            [refuse](const QDBusError&) mutable { refuse(); });
        return {};
    }

private:
    QPointer<SingleInstance> owner_;
};

SingleInstance::SingleInstance(BusOpener bus, QObject* parent, int busBoundMs)
    : QObject(parent), bus_(std::move(bus)), busBoundMs_(busBoundMs)
{
}

SingleInstance::~SingleInstance()
{
    Unexport();
}

void SingleInstance::Claim(const std::vector<std::string>& args)
{
    args_.clear();
    args_.reserve(qsizetype(args.size()));
    for (const std::string& arg : args)
        args_ << QString::fromStdString(arg);
    passes_ = 1;
    bound_ = new QTimer(this);
    bound_->setSingleShot(true);
    connect(bound_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        Finish(Role::Alone);
    });
    // Claim may come before the application object, when no timer can be
    // started yet: the bound counts from here all the same.
    started_.start();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!done_ && !answered_)
                bound_->start(std::max<qint64>(0, busBoundMs_ - started_.elapsed()));
        },
        Qt::QueuedConnection);
    if (!bus_) {
        QTimer::singleShot(0, this, [this] { Finish(Role::Alone); });
        return;
    }
    // The session bus is opened off this thread while it connects to the
    // display and builds the windows; the name is asked for once it works.
    bus_->Get(this, [this](const QDBusConnection& bus) { Connected(bus); });
}

void SingleInstance::Connected(const QDBusConnection& bus)
{
    connection_ = bus;
    // Without a session bus there is nobody to ask. A bus that would not
    // take the method is like a mutex that cannot be made: nobody else can
    // hold it either.
    if (!bus.isConnected()) {
        Finish(Role::Alone);
        return;
    }
    RequestName();
}

void SingleInstance::EndpointGone::operator()(InstanceEndpoint* endpoint) const
{
    endpoint->deleteLater();
}

bool SingleInstance::Export()
{
    Unexport();
    endpoint_.reset(new InstanceEndpoint(*this));
    if (connection_.registerObject(kObjectPath, endpoint_.get(), QDBusConnection::ExportScriptableSlots))
        return true;
    endpoint_.reset();
    return false;
}

void SingleInstance::Unexport()
{
    if (!endpoint_)
        return;
    if (connection_.isConnected())
        connection_.unregisterObject(kObjectPath);
    endpoint_.reset();
}

void SingleInstance::RequestName()
{
    // The hand-over method is put in place before the name is asked for, so
    // no caller finds the name without it.
    if (!Export()) {
        Finish(passes_ == 1 ? Role::Alone : Role::NoAnswer);
        return;
    }
    CallAsync(
        connection_, NameRequest(), this, [this](const QDBusMessage& reply) { Answered(reply); },
        [this](const QDBusError& error) { Answered(QDBusMessage::createError(error)); }, busBoundMs_);
}

void SingleInstance::Answered(const QDBusMessage& reply)
{
    // The bus has spoken: from here on only the running Offtide's answer is
    // waited for, with a limit of its own.
    answered_ = true;
    bound_->stop();
    // Once a hand-over failed, the name was held: from here on anything but
    // getting it means the running one did not answer.
    const Role otherwise = passes_ == 1 ? Role::Alone : Role::NoAnswer;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        Unexport();
        Finish(otherwise);
        return;
    }
    const uint answer = reply.arguments().value(0).toUInt();
    if (answer == kPrimaryOwner || answer == kAlreadyOwner) {
        owner_ = true;
        Keep();
        Finish(Role::First);
        return;
    }
    Unexport();
    // Too late: this start already runs alone, and a running one holds the
    // name. Nothing is handed over any more.
    if (done_)
        return;
    // A second owner is asked only when the first had left before our line
    // reached it.
    if (answer == kExists && (passes_ == 1 || ownerLeft_))
        HandOver();
    else
        Finish(answer == kExists ? Role::NoAnswer : otherwise);
}

void SingleInstance::HandOver()
{
    // A bus that lets other users in may have one of theirs holding the
    // name: our command line, and what we print of its answer, are only
    // for a process of our own user. Asked of the owner's unique name, and
    // the line sent to that name, so the owner cannot change in between.
    auto failed = [this](const QDBusError& error) { HandOverFailed(error); };
    CallAsync(
        connection_, BusDaemonCall(QStringLiteral("GetNameOwner")) << kServiceName, this,
        [this, failed](const QDBusMessage& reply) {
            const QString owner = reply.arguments().value(0).toString();
            CallAsync(
                connection_, BusDaemonCall(QStringLiteral("GetConnectionUnixUser")) << owner, this,
                [this, owner](const QDBusMessage& user) {
                    if (user.signature() == QStringLiteral("u") && user.arguments().value(0).toUInt() == ::getuid())
                        HandOverTo(owner);
                    else
                        Finish(Role::OtherUser);
                },
                failed, kHandOverAnswerMs);
        },
        failed, kHandOverAnswerMs);
}

void SingleInstance::HandOverTo(const QString& owner)
{
    // Ran alone meanwhile (the bound): nothing may take our line now.
    if (done_)
        return;
    QDBusMessage handOver = QDBusMessage::createMethodCall(owner, kObjectPath, kInterface,
                                                           QStringLiteral("HandOver"));
    handOver.setAutoStartService(false);
    handOver << args_;
    CallAsync(
        connection_, handOver, this,
        [this](const QDBusMessage& reply) {
            // An Offtide of before answers nothing: it took the line as it was.
            answer_ = reply.arguments().value(0).toString().toStdString();
            Finish(Role::HandedOver);
        },
        [this](const QDBusError& error) { HandOverFailed(error); }, kHandOverAnswerMs);
}

void SingleInstance::HandOverFailed(const QDBusError& error)
{
    // The owner may have ended meanwhile, before or while it was asked:
    // then the name is free, and this start the first.
    if (passes_ < kMaxPasses && !done_) {
        ++passes_;
        ownerLeft_ = OwnerLeft(error);
        RequestName();
    } else {
        Finish(Role::NoAnswer);
    }
}

void SingleInstance::Finish(Role role)
{
    if (std::exchange(done_, true))
        return;
    bound_->stop();
    emit claimed(role);
}

void SingleInstance::Keep()
{
    if (retry_)
        return;
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &SingleInstance::Reclaim);
    // A session bus that restarted forgot who owned the name: claimed again
    // as soon as a new connection works, so the next start finds us.
    connect(bus_.get(), &Bus::lost, this, [this] {
        retryMs_ = kFirstRetryMs;
        Reclaim();
    });
}

void SingleInstance::Reclaim()
{
    bus_->Get(this, [this](const QDBusConnection& bus) {
        if (!bus.isConnected()) {
            retry_->start(retryMs_);
            retryMs_ = std::min(retryMs_ * 2, kLastRetryMs);
            return;
        }
        connection_ = bus;
        if (!Export())
            return;
        CallAsync(
            connection_, NameRequest(), this,
            [this](const QDBusMessage& reply) {
                const uint answer = reply.arguments().value(0).toUInt();
                // Someone else started in the gap and holds it now: two
                // countdowns, and nothing this one can do about it.
                if (answer != kPrimaryOwner && answer != kAlreadyOwner)
                    Unexport();
            },
            [](const QDBusError&) {});
    });
}

}  // namespace offtide::qt

#include "single_instance.moc"
