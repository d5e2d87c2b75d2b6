// The program's connections to its two buses, opened off the UI thread.
//
// Works around QDBusConnection's connectToBus and sessionBus, which wait for
// the bus daemon several times (the socket, the authentication, Hello) with
// blocking calls: a daemon that accepts the connection but never answers
// (stopped, hung) would hold whoever opens it for minutes. So every
// connection is opened here, on one thread of the program's own, and handed
// to the UI thread when it works. Before Qt is asked to connect, the daemon
// must have answered a first word on its socket: Qt's own D-Bus thread,
// which every connection shares, is never left waiting on a daemon that is
// not there. Can go once Qt connects without blocking, or within a time
// limit its caller gives.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace offtide::qt {

// How long one look at a daemon waits for its first word. A daemon that
// stays silent is looked at again, for as long as someone wants the bus.
inline constexpr int kBusProbeMs = 1000;

class Bus : public QObject {
    Q_OBJECT
public:
    using Ready = std::function<void(const QDBusConnection&)>;

    // The machine's system or session bus, wherever libdbus would find it
    // when a connection is opened: for the session bus, the variable, the
    // runtime folder's socket, else the bus the X display names (Qt's
    // libdbus would go there through dbus-launch, so it is looked at
    // first). The session one starts out as Qt's
    // own default connection, the one Qt's accessibility uses too, so that
    // the window does not wait for a second one.
    static std::shared_ptr<Bus> Standard(QDBusConnection::BusType type);
    // A bus at an address (the tests' private daemons).
    static std::shared_ptr<Bus> At(const QString& address);
    ~Bus() override;

    // Runs ready once with a working connection: at once when one is up,
    // otherwise from the event loop once it is made; with one that is not
    // connected (lastError says why) only when the bus cannot be reached at
    // all (no socket, refused). A silent daemon keeps ready waiting until it
    // answers. Never waits itself. Nothing runs once context is gone.
    void Get(QObject* context, Ready ready);
    // What is at hand now, without opening anything: may not be connected.
    QDBusConnection Current() const { return current_; }
    // True while Current() is not connected and a connection is being made.
    bool Opening() const { return opening_; }

signals:
    // A new connection works (the first, or one after the last was lost).
    // Subscriptions and objects belong on it before anyone calls it.
    void opened(const QDBusConnection& connection);
    // The working connection was lost (its daemon ended or restarted).
    void lost();
    // A look found the daemon silent; it is looked at again while wanted.
    void silent();

private slots:
    void OnDisconnected();

private:
    struct Where {
        bool standard = true;
        QDBusConnection::BusType type = QDBusConnection::SessionBus;
        QString address;
    };
    struct Waiter {
        QPointer<QObject> context;
        Ready ready;
    };
    friend class BusHub;

    explicit Bus(Where where);
    void Open();
    // An attempt's outcome, on the UI thread.
    // silent: the daemon did not say a word in time, nothing was opened.
    void Attempted(const QDBusConnection& connection, bool silent);
    void Deliver(const QDBusConnection& connection);

    Where where_;
    quint64 id_ = 0;
    int generation_ = 0;
    bool opening_ = false;
    QDBusConnection current_{QString()};
    std::vector<Waiter> waiting_;
};

using BusOpener = std::shared_ptr<Bus>;

inline BusOpener StandardBus(QDBusConnection::BusType type)
{
    return Bus::Standard(type);
}

inline BusOpener BusAt(const QString& address)
{
    return Bus::At(address);
}

// What a look at a daemon found (for the tests of the look itself).
enum class BusProbe {
    Answered,     // it spoke: connecting will not hang on it
    Silent,       // connected, but not a word within the time
    Unreachable,  // no socket, refused: connecting fails at once
    Unknown,      // an address kind this does not look at: connect and see
};
BusProbe ProbeBusAddress(const QByteArray& address, int timeoutMs);

}  // namespace offtide::qt
