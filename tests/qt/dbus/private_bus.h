// A dbus-daemon of our own on a socket in a fresh temporary directory, and
// python3-dbusmock mocks on it (logind's template, or a bare object that a
// test fills with methods). A test that needs a system and a session bus
// starts two. Nothing here ever talks to the
// machine's system bus: children get the private address for both bus
// variables, and a bus that cannot be started is an error, never a fallback.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class PrivateBus {
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus();

    // Each returns an empty string on success, otherwise what went wrong.
    // The bus daemon refuses its own methods named in refused (AccessDenied),
    // as a desktop's bus policy may.
    QString Start(const QStringList& refused = {});
    QString StartLogindMock();
    // `python3 -m dbusmock <args>`, ready once it owns name.
    QString StartMock(const QStringList& args, const QString& name);
    // Ends the mocks started so far; the daemon keeps running.
    void StopMocks();

    const QString& Address() const { return address_; }
    bool Running() const { return daemon_.state() == QProcess::Running; }
    // The daemon's process, for a test that stops it (SIGSTOP) to make it
    // hang.
    qint64 DaemonPid() const { return daemon_.processId(); }
    bool HasMocks() const { return !mocks_.empty(); }
    // How many times the daemon was started, for names that must not meet
    // a connection to an earlier one.
    int Generation() const { return generation_; }
    // A connection to this bus under the given name, closed by Stop().
    QDBusConnection Connect(const QString& name);
    // An address in the same private directory where nothing listens.
    QString DeadAddress() const;

    // Ends the daemon and its mocks. Start() again listens at the same
    // address, as a restarted system bus does.
    void Stop();

private:
    QProcessEnvironment ChildEnvironment() const;

    QTemporaryDir dir_;
    QProcess daemon_;
    std::vector<std::unique_ptr<QProcess>> mocks_;
    QString address_;
    int generation_ = 0;
    QStringList connections_;
};

// A socket that takes every connection and never says a word, as a hung or
// stopped bus daemon does.
class SilentBus {
public:
    SilentBus() = default;
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;
    ~SilentBus();

    // Empty on success, otherwise what went wrong.
    QString Start();
    QString Address() const { return QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("silent")); }

private:
    QTemporaryDir dir_;
    QProcess listener_;
};
