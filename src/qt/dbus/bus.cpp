#include "dbus/bus.h"

#include "dbus/display_bus.h"

#include <QDBusError>
#include <QHash>

#include <pthread.h>
#include <QTimer>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace offtide::qt {

namespace {

// The D-Bus address format's escaping: %XX for any byte.
QByteArray Unescaped(const QByteArray& value)
{
    return QByteArray::fromPercentEncoding(value);
}

struct UnixSocket {
    QByteArray path;
    bool abstract = false;
};

// The first unix:path= or unix:abstract= entry of an address list.
std::optional<UnixSocket> UnixSocketOf(const QByteArray& addresses)
{
    for (const QByteArray& entry : addresses.split(';')) {
        if (!entry.startsWith("unix:"))
            continue;
        for (const QByteArray& pair : entry.mid(5).split(',')) {
            if (pair.startsWith("path="))
                return UnixSocket{Unescaped(pair.mid(5)), false};
            if (pair.startsWith("abstract="))
                return UnixSocket{Unescaped(pair.mid(9)), true};
        }
    }
    return std::nullopt;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Waits for events on fd, or for stop to be written; false on time-out,
// on stop, or on an error.
bool WaitFor(int fd, short events, int stop, std::chrono::steady_clock::time_point until)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fds[2] = {{fd, events, 0}, {stop, POLLIN, 0}};
        const int n = ::poll(fds, stop >= 0 ? 2 : 1, int(left.count()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || (stop >= 0 && fds[1].revents))
            return false;
        return (fds[0].revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

BusProbe Probe(const QByteArray& address, int timeoutMs, int stop)
{
    const std::optional<UnixSocket> where = UnixSocketOf(address);
    if (!where)
        return BusProbe::Unknown;
    sockaddr_un sun{};
    sun.sun_family = AF_UNIX;
    const std::size_t offset = where->abstract ? 1 : 0;
    if (where->path.isEmpty() || std::size_t(where->path.size()) + offset >= sizeof sun.sun_path)
        return BusProbe::Unknown;
    std::memcpy(sun.sun_path + offset, where->path.constData(), std::size_t(where->path.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + std::size_t(where->path.size()) +
                                       (where->abstract ? 0 : 1));

    const Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0)
        return BusProbe::Unknown;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&sun), length) != 0) {
        // A daemon that does not take connections fills its backlog; a
        // local socket then refuses at once with EAGAIN, and that daemon is
        // as silent as one that takes the connection and says nothing.
        if (errno == EAGAIN)
            return BusProbe::Silent;
        if (errno != EINPROGRESS)
            return BusProbe::Unreachable;
        if (!WaitFor(socket.get(), POLLOUT, stop, until))
            return BusProbe::Silent;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return error == EAGAIN ? BusProbe::Silent : BusProbe::Unreachable;
    }
    // The protocol's first words: a zero byte, then an authentication
    // request by our user id. Any answer at all means the daemon listens.
    const std::string uid = std::to_string(::getuid());
    std::string hello("\0AUTH EXTERNAL ", 15);
    for (unsigned char c : uid) {
        static constexpr char kHex[] = "0123456789abcdef";
        hello += kHex[c >> 4];
        hello += kHex[c & 15];
    }
    hello += "\r\n";
    if (::send(socket.get(), hello.data(), hello.size(), MSG_NOSIGNAL) != ssize_t(hello.size()))
        return BusProbe::Unreachable;
    if (!WaitFor(socket.get(), POLLIN, stop, until))
        return BusProbe::Silent;
    char answer[64];
    return ::recv(socket.get(), answer, sizeof answer, 0) > 0 ? BusProbe::Answered : BusProbe::Unreachable;
}

// A value in the address format: bytes other than these are %XX.
QByteArray Escaped(const QByteArray& value)
{
    return value.toPercentEncoding("/*", "~");
}

// Where the bus is, found the way libdbus finds it, so that the daemon
// looked at is the one Qt would connect to. For the session bus: the
// variable, then the user's socket in the runtime folder (there, a socket,
// ours), then the bus the X display names, where libdbus's last resort
// (dbus-launch) looks; a variable of "autolaunch:" sends it there too.
// Empty: nothing names one, and libdbus may start one. On the opener
// thread only.
QByteArray StandardAddress(QDBusConnection::BusType type)
{
    if (type == QDBusConnection::SystemBus) {
        const QByteArray set = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        return set.isEmpty() ? QByteArrayLiteral("unix:path=/var/run/dbus/system_bus_socket") : set;
    }
    const QByteArray set = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const bool autolaunch = set.startsWith("autolaunch:");
    if (!set.isEmpty() && !autolaunch)
        return set;
    const QByteArray runtime = autolaunch ? QByteArray() : qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QByteArray path = runtime + "/bus";
        struct stat status {};
        if (::stat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == ::getuid())
            return "unix:path=" + Escaped(path);
    }
    // Kept once the display named it, as libdbus keeps what it found: a
    // silent bus is looked at again each second, the display is not.
    static QByteArray onDisplay;
    if (onDisplay.isEmpty())
        onDisplay = SessionBusOnDisplay(qgetenv("DISPLAY"));
    return onDisplay.isEmpty() ? set : onDisplay;
}

// The one thread that opens connections: a plain thread with a queue of
// its own, since it starts before the application object exists and needs
// no event loop. It lives until the program ends; at the end it is told to
// stop, and a look that is still waiting stops at once.
class OpenerThread {
public:
    static OpenerThread& Instance()
    {
        static OpenerThread* instance = new OpenerThread;  // outlives every bus
        return *instance;
    }

    // Runs job on the thread, in the order given.
    void Run(std::function<void(int stop)> job)
    {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

private:
    OpenerThread() : stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        thread_ = std::thread([this] { Serve(); });
        ::pthread_setname_np(thread_.native_handle(), "offtide buses");
        std::atexit([] { Instance().Stop(); });
    }

    void Serve()
    {
        for (;;) {
            std::function<void(int)> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_)
                    break;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job(stop_);
        }
        const std::lock_guard lock(mutex_);
        done_ = true;
        finished_.notify_all();
    }

    void Stop()
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        const std::uint64_t one = 1;
        if (stop_ >= 0)
            (void)!::write(stop_, &one, sizeof one);
        wake_.notify_all();
        // Idle, or leaving a look at once: either way this is short. A
        // connection Qt is still making is left to the process's end.
        if (finished_.wait_for(lock, std::chrono::milliseconds(200), [this] { return done_; })) {
            lock.unlock();
            thread_.join();
        } else {
            thread_.detach();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<std::function<void(int)>> jobs_;
    bool stopping_ = false;
    bool done_ = false;
    int stop_;
    std::thread thread_;
};

}  // namespace

BusProbe ProbeBusAddress(const QByteArray& address, int timeoutMs)
{
    return Probe(address, timeoutMs, -1);
}

// Where the opener thread's results come in: it lives on the UI thread as
// long as the program, so a result always has somewhere to go, and finds
// its bus only if the bus still exists.
class BusHub : public QObject {
public:
    static BusHub& Instance()
    {
        // Made by the first bus, on the UI thread, before anything is posted.
        static BusHub* hub = new BusHub;
        return *hub;
    }

    quint64 Add(Bus* bus)
    {
        buses_.insert(++last_, bus);
        return last_;
    }
    void Remove(quint64 id) { buses_.remove(id); }

    // From the opener thread.
    void Post(quint64 id, QDBusConnection connection, bool silent)
    {
        QMetaObject::invokeMethod(
            this,
            [this, id, connection, silent] {
                if (Bus* bus = buses_.value(id))
                    bus->Attempted(connection, silent);
            },
            Qt::QueuedConnection);
    }

private:
    QHash<quint64, Bus*> buses_;
    quint64 last_ = 0;
};

std::shared_ptr<Bus> Bus::Standard(QDBusConnection::BusType type)
{
    return std::shared_ptr<Bus>(new Bus(Where{true, type, {}}));
}

std::shared_ptr<Bus> Bus::At(const QString& address)
{
    return std::shared_ptr<Bus>(new Bus(Where{false, QDBusConnection::SessionBus, address}));
}

Bus::Bus(Where where) : where_(std::move(where)), id_(BusHub::Instance().Add(this)) {}

Bus::~Bus()
{
    BusHub::Instance().Remove(id_);
}

void Bus::Get(QObject* context, Ready ready)
{
    if (current_.isConnected()) {
        ready(current_);
        return;
    }
    waiting_.push_back({context, std::move(ready)});
    Open();
}

void Bus::Open()
{
    if (opening_)
        return;
    opening_ = true;
    const quint64 id = id_;
    const Where where = where_;
    // The first session connection is Qt's default one, shared with its
    // accessibility. Works around QDBusConnection::sessionBus, which never
    // connects again once it was lost: each one after it is a named one of
    // our own. Can go once Qt's default connection comes back by itself.
    const int generation = generation_++;
    OpenerThread::Instance().Run([id, where, generation](int stop) {
        const QByteArray address = where.standard ? StandardAddress(where.type) : where.address.toUtf8();
        switch (Probe(address, kBusProbeMs, stop)) {
        case BusProbe::Silent:
            BusHub::Instance().Post(id, QDBusConnection(QString()), true);
            return;
        case BusProbe::Answered:
        case BusProbe::Unreachable:
        case BusProbe::Unknown:
            break;
        }
        QDBusConnection connection{QString()};
        if (where.standard && where.type == QDBusConnection::SessionBus && generation == 0) {
            connection = QDBusConnection::sessionBus();
        } else {
            const QString stem = where.standard ? (where.type == QDBusConnection::SystemBus
                                                       ? QStringLiteral("offtide system bus")
                                                       : QStringLiteral("offtide session bus"))
                                                : QStringLiteral("offtide bus at ") + where.address;
            const QString name = QStringLiteral("%1 %2").arg(stem).arg(generation);
            connection = where.standard ? QDBusConnection::connectToBus(where.type, name)
                                        : QDBusConnection::connectToBus(where.address, name);
            // A failed one is kept by name in Qt's table; the next try gets
            // a new name anyway.
            if (!connection.isConnected())
                QDBusConnection::disconnectFromBus(name);
        }
        BusHub::Instance().Post(id, connection, false);
    });
}

void Bus::Attempted(const QDBusConnection& connection, bool silent)
{
    opening_ = false;
    if (connection.isConnected()) {
        current_ = connection;
        emit opened(current_);
        const QPointer<Bus> self(this);
        Deliver(current_);
        if (!self || current_.name() != connection.name())
            return;
        // Told by libdbus itself when the daemon goes away. Subscribed after
        // those waiting are served, as it costs a blocking hop to Qt's D-Bus
        // thread and a start's window waits for its claim's answer; a loss
        // before it took hold is looked for once it has.
        current_.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                         QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
                         SLOT(OnDisconnected()));
        if (!current_.isConnected())
            OnDisconnected();
        return;
    }
    if (silent) {
        emit this->silent();
        // Not a word from the daemon: look again while someone waits. A
        // waiter whose context is gone waits for nothing: dropped, or a
        // bounded question on a silent bus would add one for good each time.
        std::erase_if(waiting_, [](const Waiter& waiter) { return !waiter.context; });
        if (!waiting_.empty())
            QTimer::singleShot(0, this, &Bus::Open);
        return;
    }
    // Nobody there: say so to everyone waiting.
    Deliver(connection);
}

void Bus::Deliver(const QDBusConnection& connection)
{
    std::vector<Waiter> waiting = std::exchange(waiting_, {});
    for (Waiter& waiter : waiting) {
        if (waiter.context)
            waiter.ready(connection);
    }
}

void Bus::OnDisconnected()
{
    // Still up, or already known lost (told twice when the loss came just
    // as the subscription took hold).
    if (current_.isConnected() || current_.name().isEmpty())
        return;
    const QString name = current_.name();
    current_ = QDBusConnection(QString());
    // Qt keeps a connection in its table by name until told; that is done
    // where connections are made, never here.
    if (name.startsWith(QLatin1String("offtide ")))
        OpenerThread::Instance().Run([name](int) { QDBusConnection::disconnectFromBus(name); });
    emit lost();
}

}  // namespace offtide::qt
