#include "single_instance.h"

#include "dbus_names.h"

#include <QDBusMessage>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <utility>

const QString SingleInstance::kServiceName = QStringLiteral("org.example.Offtide");
const QString SingleInstance::kObjectPath = QStringLiteral("/org/example/Offtide");
const QString SingleInstance::kInterface = QStringLiteral("org.example.Offtide");

namespace {

using offtide::linux_port::BusDaemonCall;
using offtide::linux_port::CallAsync;

// RequestName's flag and answers (the D-Bus protocol's numbers).
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kExists = 3;
constexpr uint kAlreadyOwner = 4;

// Asked again at most this often, each time the owner had just left.
constexpr int kMaxPasses = 2;

// The name had no owner by the time our hand-over reached the bus.
bool OwnerLeft(const QDBusError& error)
{
    return error.name() == offtide::linux_port::kErrorServiceUnknown ||
           error.name() == offtide::linux_port::kErrorNameHasNoOwner;
}

}  // namespace

// What the first start shows on the bus: one method taking a later start's
// command line.
class InstanceEndpoint : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.example.Offtide")
public:
    explicit InstanceEndpoint(SingleInstance& owner) : QObject(&owner), owner_(owner) {}

public slots:
    Q_SCRIPTABLE void HandOver(const QStringList& args, const QDBusMessage& message)
    {
        // The session bus is our user's alone, but it need not be the only
        // one who can reach it: only our own user may re-arm us. The answer
        // waits for the bus to name the caller's user, without blocking.
        message.setDelayedReply(true);
        QDBusConnection bus = owner_.bus_;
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
                bus.send(message.createReply());
                std::vector<std::string> utf8;
                utf8.reserve(std::size_t(args.size()));
                for (const QString& arg : args)
                    utf8.push_back(arg.toStdString());
                emit owner_.argumentsReceived(utf8);
            },
            [refuse](const QDBusError&) mutable { refuse(); });
    }

private:
    SingleInstance& owner_;
};

SingleInstance::SingleInstance(offtide::linux_port::BusOpener openBus, QObject* parent)
    : QObject(parent), openBus_(std::move(openBus)), bus_(QString())
{
}

bool SingleInstance::Register(QDBusConnection bus) const
{
    return bus.registerObject(kObjectPath, endpoint_, QDBusConnection::ExportScriptableSlots);
}

bool SingleInstance::Export()
{
    endpoint_ = new InstanceEndpoint(*this);
    if (Register(bus_))
        return true;
    delete endpoint_;
    endpoint_ = nullptr;
    return false;
}

void SingleInstance::Unexport()
{
    if (!endpoint_)
        return;
    bus_.unregisterObject(kObjectPath);
    delete endpoint_;
    endpoint_ = nullptr;
}

void SingleInstance::Claim(const std::vector<std::string>& args)
{
    args_.clear();
    args_.reserve(qsizetype(args.size()));
    for (const std::string& arg : args)
        args_ << QString::fromStdString(arg);
    passes_ = 1;
    // Connecting and asking wait for the bus daemon several times: that is
    // done on a thread of its own while the program starts. The method's
    // object is made here, so that calls to it come to this thread.
    endpoint_ = new InstanceEndpoint(*this);
    std::promise<FirstPass> promise;
    firstPass_ = promise.get_future();
    opening_ = std::thread([this, promise = std::move(promise)]() mutable {
        FirstPass pass{openBus_(), {}};
        if (pass.bus.isConnected() && Register(pass.bus))
            pass.reply = pass.bus.call(NameRequest(), QDBus::Block, kAnswerTimeoutMs);
        promise.set_value(std::move(pass));
        QMetaObject::invokeMethod(this, &SingleInstance::Settle, Qt::QueuedConnection);
    });
}

SingleInstance::~SingleInstance()
{
    if (opening_.joinable())
        opening_.join();
    Unexport();
}

bool SingleInstance::Settle()
{
    using namespace std::chrono_literals;
    if (!firstPass_.valid() || firstPass_.wait_for(0s) != std::future_status::ready)
        return false;
    FirstPass pass = firstPass_.get();
    opening_.join();  // it has nothing left to do
    bus_ = pass.bus;
    // Without a session bus there is nobody to ask. A bus that would not
    // take the method is like a mutex that cannot be made: nobody else can
    // hold it either.
    if (pass.reply.type() == QDBusMessage::InvalidMessage) {
        Unexport();
        emit claimed(Role::Alone);
    } else {
        Answered(pass.reply);
    }
    return true;
}

QDBusMessage SingleInstance::NameRequest()
{
    return BusDaemonCall(QStringLiteral("RequestName")) << kServiceName << kDoNotQueue;
}

void SingleInstance::RequestName()
{
    ++passes_;
    // In place before the name is ours, so no caller finds the name without
    // the method.
    if (!Export()) {
        QTimer::singleShot(0, this, [this] { emit claimed(Role::NoAnswer); });
        return;
    }
    CallAsync(
        bus_, NameRequest(), this, [this](const QDBusMessage& reply) { Answered(reply); },
        [this](const QDBusError& error) { Answered(QDBusMessage::createError(error)); }, kAnswerTimeoutMs);
}

void SingleInstance::Answered(const QDBusMessage& reply)
{
    // Once a hand-over failed, the name was held: from here on anything but
    // getting it means the running one did not answer.
    const Role otherwise = passes_ == 1 ? Role::Alone : Role::NoAnswer;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        Unexport();
        emit claimed(otherwise);
        return;
    }
    const uint answer = reply.arguments().value(0).toUInt();
    if (answer == kPrimaryOwner || answer == kAlreadyOwner) {
        emit claimed(Role::First);
        return;
    }
    Unexport();
    // A second owner is asked only when the first had left before our line
    // reached it.
    if (answer == kExists && (passes_ == 1 || ownerLeft_))
        HandOver();
    else
        emit claimed(answer == kExists ? Role::NoAnswer : otherwise);
}

void SingleInstance::HandOver()
{
    QDBusMessage handOver = QDBusMessage::createMethodCall(kServiceName, kObjectPath, kInterface,
                                                           QStringLiteral("HandOver"));
    handOver.setAutoStartService(false);
    handOver << args_;
    CallAsync(
        bus_, handOver, this, [this](const QDBusMessage&) { emit claimed(Role::HandedOver); },
        [this](const QDBusError& error) {
            // The owner may have ended meanwhile, before or while it was
            // asked: then the name is free, and this start the first.
            if (passes_ < kMaxPasses) {
                ownerLeft_ = OwnerLeft(error);
                RequestName();
            } else {
                emit claimed(Role::NoAnswer);
            }
        },
        kAnswerTimeoutMs);
}

#include "single_instance.moc"
