// The Wayland idle provider against a compositor of the test's own
// (idle_compositor), which says idled and resumed when told to, and
// against compositors that cannot tell: none named, none there, one
// without the protocol, one that never says a word.
#include "ports/triggers/idle/wayland_idle.h"
#include "private_bus.h"
#include "written_reading.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/prctl.h>

#include <csignal>
#include <optional>

using offtide::IdleReading;
using offtide::qt::kIdleAnswerMs;
using offtide::qt::kWaylandIdleStepMs;
using offtide::qt::WaylandIdle;

namespace {

constexpr int kWaitMs = kIdleAnswerMs + 20000;

}  // namespace

class WaylandIdleTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void idledAndResumed();
    void cannotTell_data();
    void cannotTell();
    void compositorGone();

private:
    // The test's compositor at a socket in the test's runtime folder, once
    // it listens; WAYLAND_DISPLAY names it.
    void StartCompositor(const QStringList& args = {});
    void Tell(const char* command) { compositor_.write(QByteArray(command) + '\n'); }
    QString Read(WaylandIdle& idle) { return ReadOnce(idle, kWaitMs); }

    QTemporaryDir runtime_;
    QProcess compositor_;
};

void WaylandIdleTest::init()
{
    qunsetenv("WAYLAND_DISPLAY");
}

void WaylandIdleTest::cleanup()
{
    if (compositor_.state() != QProcess::NotRunning) {
        compositor_.kill();
        compositor_.waitForFinished(5000);
    }
}

void WaylandIdleTest::StartCompositor(const QStringList& args)
{
    QVERIFY(runtime_.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    compositor_.setProcessEnvironment(env);
    compositor_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    compositor_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    compositor_.start(QStringLiteral(OFFTIDE_IDLE_COMPOSITOR), QStringList{QStringLiteral("idle-test")} + args);
    QVERIFY2(compositor_.waitForReadyRead(kWaitMs), "the compositor did not start");
    QCOMPARE(compositor_.readLine(), QByteArray("ready\n"));
    // An absolute path: the provider's own runtime folder is not the test's.
    qputenv("WAYLAND_DISPLAY", runtime_.filePath(QStringLiteral("idle-test")).toLocal8Bit());
}

void WaylandIdleTest::idledAndResumed()
{
    StartCompositor();
    WaylandIdle idle;
    // Input came less than a step ago, as far as it can tell yet.
    QCOMPARE(Read(idle), QStringLiteral("0"));
    QTRY_VERIFY_WITH_TIMEOUT(compositor_.canReadLine(), kWaitMs);
    QCOMPARE(compositor_.readLine(), QByteArrayLiteral("notification ") + QByteArray::number(kWaylandIdleStepMs) + '\n');
    // Idle: at least the step, and growing.
    Tell("idle");
    QTRY_VERIFY_WITH_TIMEOUT(Read(idle).toLongLong() >= kWaylandIdleStepMs, kWaitMs);
    const qint64 first = Read(idle).toLongLong();
    QTRY_VERIFY_WITH_TIMEOUT(Read(idle).toLongLong() > first, kWaitMs);
    // Input again.
    Tell("resume");
    QTRY_COMPARE_WITH_TIMEOUT(Read(idle), QStringLiteral("0"), kWaitMs);
    // And idle again.
    Tell("idle");
    QTRY_VERIFY_WITH_TIMEOUT(Read(idle).toLongLong() >= kWaylandIdleStepMs, kWaitMs);
}

void WaylandIdleTest::cannotTell_data()
{
    QTest::addColumn<QString>("compositor");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no WAYLAND_DISPLAY") << "none" << "?Wayland: no WAYLAND_DISPLAY";
    QTest::newRow("nobody at the socket") << "dead" << "?Wayland: cannot connect: ";
    QTest::newRow("no ext_idle_notifier_v1") << "no-notifier"
                                             << "?Wayland: the compositor offers no ext_idle_notifier_v1";
    QTest::newRow("a compositor that never says a word")
        << "silent" << QStringLiteral("?Wayland: the compositor did not answer within %1 ms").arg(kIdleAnswerMs);
}

void WaylandIdleTest::cannotTell()
{
    QFETCH(QString, compositor);
    QFETCH(QString, expected);
    SilentBus silent;
    if (compositor == QLatin1String("dead")) {
        qputenv("WAYLAND_DISPLAY", runtime_.filePath(QStringLiteral("nobody")).toLocal8Bit());
    } else if (compositor == QLatin1String("no-notifier")) {
        StartCompositor({QStringLiteral("--no-notifier")});
    } else if (compositor == QLatin1String("silent")) {
        // A socket that takes the connection and never answers.
        const QString error = silent.Start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        qputenv("WAYLAND_DISPLAY", silent.Address().mid(QStringLiteral("unix:path=").size()).toLocal8Bit());
    }
    WaylandIdle idle;
    const QString read = Read(idle);
    QVERIFY2(read.startsWith(expected), qPrintable(read));
    // For good: asked again, the same, at once.
    std::optional<IdleReading> again;
    idle.Query([&again](IdleReading reading) { again = std::move(reading); });
    QVERIFY(again);
    QCOMPARE(Written(*again), read);
}

void WaylandIdleTest::compositorGone()
{
    StartCompositor();
    WaylandIdle idle;
    QCOMPARE(Read(idle), QStringLiteral("0"));
    Tell("quit");
    QVERIFY(compositor_.waitForFinished(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(Read(idle).startsWith(QStringLiteral("?Wayland: the connection ended: ")), kWaitMs);
}

QTEST_GUILESS_MAIN(WaylandIdleTest)
#include "wayland_idle_test.moc"
