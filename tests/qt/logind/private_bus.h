// A dbus-daemon of our own on a socket in a fresh temporary directory, and
// python3-dbusmock's logind template on it. Nothing here ever talks to the
// machine's system bus: children get the private address for both bus
// variables, and a bus that cannot be started is an error, never a fallback.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class PrivateBus {
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus();

    // Each returns an empty string on success, otherwise what went wrong.
    QString Start();
    QString StartLogindMock();

    const QString& Address() const { return address_; }
    // A connection to this bus under the given name, closed by Stop().
    QDBusConnection Connect(const QString& name);
    // An address in the same private directory where nothing listens.
    QString DeadAddress() const;

    void Stop();

private:
    QProcessEnvironment ChildEnvironment() const;

    QTemporaryDir dir_;
    QProcess daemon_;
    QProcess mock_;
    QString address_;
    QStringList connections_;
};
