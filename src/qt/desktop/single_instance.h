// One Offtide per desktop session. The first start owns a well-known name
// on the session bus and takes command lines from later starts; a later
// start hands its own over and ends. Without a session bus, or when anything
// in this goes wrong, the program simply runs on its own.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class InstanceEndpoint;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    using BusOpener = std::function<QDBusConnection()>;

    enum class Role {
        First,       // we own the name: run, and listen for argumentsReceived
        HandedOver,  // a running Offtide has our command line: exit 0
        Alone,       // no bus or no answer: run on our own
    };

    static const QString kServiceName;
    static const QString kObjectPath;
    static const QString kInterface;

    // openBus is called once, by Claim.
    explicit SingleInstance(BusOpener openBus, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Call once, after the application object exists and before any window
    // does: it waits (briefly) for the bus. args are the command line after
    // the program's path, in UTF-8.
    Role Claim(const std::vector<std::string>& args);

signals:
    // A later start's command line (UTF-8, possibly empty), from our own
    // user only.
    void argumentsReceived(const std::vector<std::string>& args);

private:
    friend class InstanceEndpoint;
    bool Export();
    void Unexport();

    BusOpener openBus_;
    QDBusConnection bus_;
    InstanceEndpoint* endpoint_ = nullptr;
};
