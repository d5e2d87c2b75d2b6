#include "single_instance.h"

#include "dbus_names.h"

#include <QDBusMessage>
#include <QTimer>

#include <unistd.h>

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

SingleInstance::~SingleInstance()
{
    Unexport();
}

bool SingleInstance::Export()
{
    endpoint_ = new InstanceEndpoint(*this);
    if (bus_.registerObject(kObjectPath, endpoint_, QDBusConnection::ExportScriptableSlots))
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
    passes_ = 0;
    bus_ = openBus_();
    // Without a session bus there is nobody to ask.
    if (!bus_.isConnected()) {
        QTimer::singleShot(0, this, [this] { emit claimed(Role::Alone); });
        return;
    }
    RequestName();
}

void SingleInstance::RequestName()
{
    ++passes_;
    // Once a hand-over failed, the name was held: from here on anything but
    // getting it means the running one did not answer.
    const Role otherwise = passes_ == 1 ? Role::Alone : Role::NoAnswer;
    // In place before the name is ours, so no caller finds the name without
    // the method. Failing that, or a bus that will not give out names, is
    // like a mutex that cannot be made: nobody else can hold it either.
    if (!Export()) {
        QTimer::singleShot(0, this, [this, otherwise] { emit claimed(otherwise); });
        return;
    }
    CallAsync(
        bus_, BusDaemonCall(QStringLiteral("RequestName")) << kServiceName << kDoNotQueue, this,
        [this, otherwise](const QDBusMessage& reply) {
            const uint answer = reply.arguments().value(0).toUInt();
            if (answer == kPrimaryOwner || answer == kAlreadyOwner) {
                emit claimed(Role::First);
                return;
            }
            Unexport();
            // A second owner is asked only when the first had left before
            // our line reached it.
            if (answer == kExists && (passes_ == 1 || ownerLeft_))
                HandOver();
            else
                emit claimed(answer == kExists ? Role::NoAnswer : otherwise);
        },
        [this, otherwise](const QDBusError&) {
            Unexport();
            emit claimed(otherwise);
        },
        kAnswerTimeoutMs);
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
