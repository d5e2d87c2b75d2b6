#include "single_instance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

#include <unistd.h>

#include <utility>

const QString SingleInstance::kServiceName = QStringLiteral("org.example.Offtide");
const QString SingleInstance::kObjectPath = QStringLiteral("/org/example/Offtide");
const QString SingleInstance::kInterface = QStringLiteral("org.example.Offtide");

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kBusInterface = QStringLiteral("org.freedesktop.DBus");

// Start-up waits this long for each answer; a session bus answers in
// milliseconds, and no window exists yet to look frozen.
constexpr int kStartupTimeoutMs = 3000;

// RequestName's flag and answers (the D-Bus protocol's numbers).
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kExists = 3;
constexpr uint kAlreadyOwner = 4;

QDBusMessage BusCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface, method);
}

// The owner went away between our two calls.
bool OwnerLeft(const QDBusMessage& reply)
{
    return reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
           reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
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
        auto* watcher = new QDBusPendingCallWatcher(
            bus.asyncCall(BusCall(QStringLiteral("GetConnectionUnixUser")) << message.service()), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, bus, args, message](QDBusPendingCallWatcher* done) mutable {
                    done->deleteLater();
                    const QDBusPendingReply<uint> uid = *done;
                    if (uid.isError() || uid.value() != ::getuid()) {
                        bus.send(message.createErrorReply(QDBusError::AccessDenied,
                                                          QStringLiteral("not this session's user")));
                        return;
                    }
                    bus.send(message.createReply());
                    std::vector<std::string> utf8;
                    utf8.reserve(std::size_t(args.size()));
                    for (const QString& arg : args)
                        utf8.push_back(arg.toStdString());
                    emit owner_.argumentsReceived(utf8);
                });
    }

private:
    SingleInstance& owner_;
};

SingleInstance::SingleInstance(BusOpener openBus, QObject* parent)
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

SingleInstance::Role SingleInstance::Claim(const std::vector<std::string>& args)
{
    bus_ = openBus_();
    if (!bus_.isConnected())
        return Role::Alone;

    QStringList list;
    list.reserve(qsizetype(args.size()));
    for (const std::string& arg : args)
        list << QString::fromStdString(arg);

    // A second pass only when the owner left between asking for the name
    // and handing over to it.
    for (int pass = 0; pass < 2; ++pass) {
        // In place before the name is ours, so no caller finds the name
        // without the method.
        if (!Export())
            return Role::Alone;
        const QDBusMessage owned = bus_.call(BusCall(QStringLiteral("RequestName")) << kServiceName << kDoNotQueue,
                                             QDBus::Block, kStartupTimeoutMs);
        const uint answer = owned.type() == QDBusMessage::ReplyMessage ? owned.arguments().value(0).toUInt() : 0;
        if (answer == kPrimaryOwner || answer == kAlreadyOwner)
            return Role::First;
        Unexport();
        if (answer != kExists)
            return Role::Alone;

        QDBusMessage handOver = QDBusMessage::createMethodCall(kServiceName, kObjectPath, kInterface,
                                                               QStringLiteral("HandOver"));
        handOver.setAutoStartService(false);
        handOver << list;
        const QDBusMessage handed = bus_.call(handOver, QDBus::Block, kStartupTimeoutMs);
        if (handed.type() == QDBusMessage::ReplyMessage)
            return Role::HandedOver;
        if (!OwnerLeft(handed))
            return Role::Alone;
    }
    return Role::Alone;
}

#include "single_instance.moc"
