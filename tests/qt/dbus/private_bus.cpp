#include "private_bus.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <utility>
#include <sys/prctl.h>

namespace {

constexpr int kStartTimeoutMs = 20000;

// A crashed test must not leave a daemon behind.
void DieWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

QString Describe(QProcess& process, const QString& what, const QString& errorFile = {})
{
    QByteArray err = process.readAllStandardError();
    if (!errorFile.isEmpty()) {
        QFile file(errorFile);
        if (file.open(QIODevice::ReadOnly))
            err += file.readAll();
    }
    return QStringLiteral("%1 (%2 %3): %4; stderr: %5")
        .arg(what, process.program(), process.arguments().join(u' '), process.errorString(),
             QString::fromLocal8Bit(err).trimmed());
}

void StopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

}  // namespace

PrivateBus::~PrivateBus()
{
    Stop();
}

void PrivateBus::Stop()
{
    // Names are reused by the next bus; a stale one would point here.
    for (const QString& name : std::as_const(connections_))
        QDBusConnection::disconnectFromBus(name);
    connections_.clear();
    StopMocks();
    StopProcess(daemon_);
    address_.clear();
}

void PrivateBus::StopMocks()
{
    for (const auto& mock : mocks_)
        StopProcess(*mock);
    mocks_.clear();
}

QProcessEnvironment PrivateBus::ChildEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_STARTER_ADDRESS"));
    env.remove(QStringLiteral("DBUS_STARTER_BUS_TYPE"));
    // Before the daemon is up the address is empty: point at a socket that
    // does not exist rather than let a client find the standard one.
    const QString bus = address_.isEmpty() ? DeadAddress() : address_;
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    return env;
}

QString PrivateBus::DeadAddress() const
{
    return QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("no-bus-here"));
}

QString PrivateBus::Start(const QStringList& refused)
{
    if (!dir_.isValid())
        return QStringLiteral("cannot make a temporary directory: ") + dir_.errorString();
    QString config = QStringLiteral(OFFTIDE_BUS_CONFIG);
    if (!refused.isEmpty()) {
        // The repository's configuration, and a mandatory policy on top of
        // it, which wins over its default one.
        config = dir_.filePath(QStringLiteral("refusing.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write ") + config;
        QByteArray text = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig>\n  <include>" OFFTIDE_BUS_CONFIG "</include>\n  <policy context=\"mandatory\">\n";
        for (const QString& method : refused)
            text += "    <deny send_destination=\"org.freedesktop.DBus\" send_interface=\"org.freedesktop.DBus\" "
                    "send_member=\"" + method.toUtf8() + "\"/>\n";
        text += "  </policy>\n</busconfig>\n";
        if (file.write(text) != text.size())
            return QStringLiteral("cannot write ") + config;
    }
    daemon_.setProcessEnvironment(ChildEnvironment());
    daemon_.setChildProcessModifier(DieWithParent);
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    daemon_.start(QStringLiteral(OFFTIDE_DBUS_DAEMON),
                  {QStringLiteral("--config-file=") + config,
                   QStringLiteral("--address=unix:path=") + dir_.filePath(QStringLiteral("bus")),
                   QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
    if (!daemon_.waitForStarted(kStartTimeoutMs))
        return Describe(daemon_, QStringLiteral("dbus-daemon did not start"));

    QByteArray out;
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!out.contains('\n')) {
        if (deadline.hasExpired() || daemon_.state() != QProcess::Running)
            return Describe(daemon_, QStringLiteral("dbus-daemon printed no address"));
        daemon_.waitForReadyRead(100);
        out += daemon_.readAllStandardOutput();
    }
    address_ = QString::fromUtf8(out.left(out.indexOf('\n'))).trimmed();
    // Without the daemon's guid, as the machine's bus addresses are: a
    // restarted daemon has a new one, and clients must still find it.
    address_ = address_.left(address_.indexOf(QStringLiteral(",guid=")));
    ++generation_;
    if (!address_.startsWith(QStringLiteral("unix:path=") + dir_.path()))
        return QStringLiteral("dbus-daemon listens somewhere unexpected: ") + address_;
    return {};
}

QString PrivateBus::StartLogindMock()
{
    return StartMock({QStringLiteral("--template"), QStringLiteral("logind")},
                     QStringLiteral("org.freedesktop.login1"));
}

QString PrivateBus::StartMock(const QStringList& args, const QString& name)
{
    if (address_.isEmpty())
        return QStringLiteral("the private bus is not running");
    mocks_.push_back(std::make_unique<QProcess>());
    QProcess& mock = *mocks_.back();
    mock.setProcessEnvironment(ChildEnvironment());
    mock.setChildProcessModifier(DieWithParent);
    // Its call log goes to stdout; nobody reads it. Errors go to a file so
    // a full pipe can never stall it.
    const QString errorFile = dir_.filePath(QStringLiteral("dbusmock-%1.err").arg(mocks_.size()));
    mock.setStandardOutputFile(QProcess::nullDevice());
    mock.setStandardErrorFile(errorFile);
    mock.start(QStringLiteral(OFFTIDE_PYTHON3), QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + args);
    if (!mock.waitForStarted(kStartTimeoutMs))
        return Describe(mock, QStringLiteral("dbusmock did not start"), errorFile);

    const QString probeName = QStringLiteral("probe ") + address_;
    QDBusConnection probe = QDBusConnection::connectToBus(address_, probeName);
    if (!probe.isConnected())
        return QStringLiteral("cannot connect to the private bus: ") + probe.lastError().message();
    const QDeadlineTimer deadline(kStartTimeoutMs);
    QString failure;
    for (;;) {
        if (probe.interface()->isServiceRegistered(name))
            break;
        if (mock.state() != QProcess::Running) {
            failure = Describe(mock, QStringLiteral("dbusmock exited"), errorFile);
            break;
        }
        if (deadline.hasExpired()) {
            failure = Describe(mock, QStringLiteral("dbusmock did not take ") + name, errorFile);
            break;
        }
        QThread::msleep(50);
    }
    QDBusConnection::disconnectFromBus(probeName);
    return failure;
}

QDBusConnection PrivateBus::Connect(const QString& name)
{
    connections_ << name;
    return QDBusConnection::connectToBus(address_, name);
}

QString SilentBus::Start()
{
    if (!dir_.isValid())
        return QStringLiteral("no temporary directory");
    listener_.setChildProcessModifier(DieWithParent);
    listener_.start(QStringLiteral(OFFTIDE_PYTHON3),
                    {QStringLiteral("-c"), QStringLiteral("import socket, sys\n"
                                                          "s = socket.socket(socket.AF_UNIX)\n"
                                                          "s.bind(sys.argv[1]); s.listen(64)\n"
                                                          "print('ready', flush=True)\n"
                                                          "kept = []\n"
                                                          "while True: kept.append(s.accept())\n"),
                     dir_.filePath(QStringLiteral("silent"))});
    if (!listener_.waitForReadyRead(kStartTimeoutMs))
        return Describe(listener_, QStringLiteral("the silent socket did not come up"));
    return {};
}

SilentBus::~SilentBus()
{
    listener_.kill();
    listener_.waitForFinished();
}
