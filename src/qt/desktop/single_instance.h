// One Offtide per desktop session. The first start owns a well-known name
// on the session bus and takes command lines from later starts; a later
// start hands its own over. This only finds out how the claim went; what a
// start then does is the core's rule (instance.h).
#pragma once

#include "dbus_call.h"
#include "instance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <future>
#include <string>
#include <thread>
#include <vector>

class InstanceEndpoint;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    using Role = offtide::InstanceClaim;

    static const QString kServiceName;
    static const QString kObjectPath;
    static const QString kInterface;
    // How long a start waits for each answer, the bus's and the running
    // Offtide's: both come in milliseconds when they come at all.
    static constexpr int kAnswerTimeoutMs = 3000;

    // openBus is called once, by Claim, on a thread of its own.
    explicit SingleInstance(offtide::linux_port::BusOpener openBus, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Call once, before any window exists; the program calls it even before
    // the application object, so that the bus answers while Qt starts.
    // Returns at once, without waiting for the bus; claimed comes later,
    // from the event loop, once.
    // args are the command line after the program's path, in UTF-8.
    void Claim(const std::vector<std::string>& args);
    // If the bus has answered Claim by now, takes the answer at once
    // (claimed may come from inside) and returns true; it never waits. The
    // program calls it once its windows are built, so that a start whose
    // answer is already in does not wait for the event loop to show them.
    bool Settle();

signals:
    void claimed(SingleInstance::Role role);
    // A later start's command line (UTF-8, possibly empty), from our own
    // user only. Only after claimed(First).
    void argumentsReceived(const std::vector<std::string>& args);

private:
    friend class InstanceEndpoint;
    // Puts endpoint_'s method on bus, from any thread.
    bool Register(QDBusConnection bus) const;
    bool Export();
    void Unexport();
    // What Claim's thread found: the bus, and RequestName's answer (an
    // invalid message when it could not be asked).
    struct FirstPass {
        QDBusConnection bus;
        QDBusMessage reply;
    };

    static QDBusMessage NameRequest();
    void RequestName();
    void Answered(const QDBusMessage& reply);
    void HandOver();

    offtide::linux_port::BusOpener openBus_;
    // Opens the bus and asks for the name, once, at Claim.
    std::thread opening_;
    std::future<FirstPass> firstPass_;
    QDBusConnection bus_;
    InstanceEndpoint* endpoint_ = nullptr;
    QStringList args_;
    // RequestName is asked again once after a failed hand-over, for an
    // owner that ended meanwhile: then this start is the first.
    int passes_ = 0;
    // The failed hand-over found nobody owning the name.
    bool ownerLeft_ = false;
};
