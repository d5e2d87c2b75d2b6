// The real windows and the real D-Bus port while the system does not answer:
// a logind that takes 30 s (python3-dbusmock, a Reboot that sleeps), a
// system bus that takes the connection and never says a word, and a
// dbus-daemon that is stopped. Meanwhile the program takes every command at
// once. Nothing here waits for the 30 s. The mock cannot be asked for its
// call log while it sleeps; it announces each call with its MethodCalled
// signal before it runs the method's code. And Cancel in the desktop's own
// dialog is the user's answer: no message, ready to be armed again.
#include "countdown.h"
#include "dbus/call.h"
#include "ports/power.h"
#include "messages.h"
#include "mock_client.h"
#include "private_bus.h"
#include "main_window.h"
#include "set_time_dialog.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <signal.h>

#include <optional>
#include <string>

using namespace offtide::qt;  // the windows under test

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

}  // namespace

// The calls a mock announces, as "Member(args)".
class MethodCalledLog : public QObject {
    Q_OBJECT

public:
    // Listens on bus; ready when this returns.
    bool Listen(QDBusConnection bus, const QString& service, const QString& path)
    {
        if (!bus.connect(service, path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("MethodCalled"),
                         this, SLOT(Called(QDBusMessage))))
            return false;
        // The match rule went out before this call, over the same
        // connection: once the bus answers, it is in place.
        return bus.interface()->isServiceRegistered(service);
    }
    const QStringList& Calls() const { return calls_; }

public slots:
    void Called(const QDBusMessage& message)
    {
        const QVariantList out = message.arguments();
        QStringList args;
        const QVariant values = out.value(1);
        const QVariantList list = values.canConvert<QDBusArgument>()
                                      ? qdbus_cast<QVariantList>(values.value<QDBusArgument>())
                                      : values.toList();
        for (const QVariant& value : list) {
            const QVariant inner = value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
            args << (inner.metaType() == QMetaType::fromType<bool>() ? (inner.toBool() ? "true" : "false")
                                                                      : inner.toString());
        }
        calls_ << out.value(0).toString() + u'(' + args.join(QStringLiteral(", ")) + u')';
    }

private:
    QStringList calls_;
};

enum class Waiting { SlowLogind, SilentSocket, StoppedDaemon };
Q_DECLARE_METATYPE(Waiting)

class SlowAnswerUiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(system_.Start().isEmpty(), "private system bus");
        QVERIFY2(session_.Start().isEmpty(), "private session bus");
        const QString mock = system_.StartLogindMock();
        QVERIFY2(mock.isEmpty(), qPrintable(mock));
        const QDBusConnection setup = system_.Connect(QStringLiteral("setup"));
        const QString added = MockCall(
            setup, kLogind, kManagerPath, QStringLiteral("AddMethod"),
            {kManager, QStringLiteral("Reboot"), QStringLiteral("b"), QString(), QStringLiteral("time.sleep(30)")});
        QVERIFY2(added.isEmpty(), qPrintable(added));
        QVERIFY(logind_.Listen(setup, kLogind, kManagerPath));
    }

    // A logind that could hibernate as the countdown armed and cannot at
    // its end (unplugged meanwhile): asked again, the failure in words, and
    // no Hibernate asked for; 00:00 00 and armable again. First, while the
    // mock is not yet asleep on a Reboot of the cases below.
    void hibernateWhereLogindCannot()
    {
        const QDBusConnection setup = system_.Connect(QStringLiteral("cannot setup"));
        const auto answer = [&](const char* code) {
            return MockCall(setup, kLogind, kManagerPath, QStringLiteral("AddMethod"),
                            {kManager, QStringLiteral("CanHibernate"), QString(), QStringLiteral("s"),
                             QString::fromLatin1(code)});
        };
        QString error = answer("ret = 'yes'");
        QVERIFY2(error.isEmpty(), qPrintable(error));

        using offtide::qt::BusAt;
        offtide::qt::LinuxPower power(BusAt(system_.Address()), BusAt(session_.Address()));
        offtide::Countdown countdown(power);
        MainWindow mainWindow(countdown, {"hibernate", "0", "1"});
        mainWindow.show();
        QTRY_COMPARE_WITH_TIMEOUT(countdown.State(), offtide::CountdownState::Running, 20000);
        error = answer("ret = 'no'");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const qsizetype before = logind_.Calls().size();
        for (int i = 0; i < 61; ++i)
            mainWindow.OnTick();
        QTRY_COMPARE_WITH_TIMEOUT(countdown.State(), offtide::CountdownState::Expired, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!mainWindow.findChildren<QMessageBox*>().isEmpty(), 20000);
        const QMessageBox* box = mainWindow.findChildren<QMessageBox*>().constFirst();
        const offtide::Message expected = offtide::FailureMessage(
            offtide::PowerAction::Hibernate,
            offtide::PowerResult::Failure(std::string(offtide::UnavailableReason(offtide::PowerAction::Hibernate))));
        QCOMPARE(box->text(), QString::fromStdString(expected.text));
        QTRY_COMPARE_WITH_TIMEOUT(logind_.Calls().mid(before), QStringList{"CanHibernate()"}, 20000);
        QCOMPARE(countdown.LeftHours() + countdown.LeftMinutes() + countdown.LeftSeconds(), 0);
        QVERIFY(countdown.StartCountdown(0, 5));

        error = answer("ret = 'yes'");
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // A logind that says it cannot, as the countdown is armed: the command
    // line and the dialog's OK are refused in words, nothing is armed, and
    // Hibernate is never asked for. The dialog waits for the answer with OK
    // greyed, then stays open as typed.
    void hibernateRefusedAsItIsArmed_data()
    {
        QTest::addColumn<QString>("said");
        QTest::newRow("no") << QStringLiteral("no");
        QTest::newRow("na") << QStringLiteral("na");
    }

    void hibernateRefusedAsItIsArmed()
    {
        QFETCH(QString, said);
        const QDBusConnection setup = system_.Connect(QStringLiteral("refused setup"));
        const auto answer = [&](const QString& word) {
            return MockCall(setup, kLogind, kManagerPath, QStringLiteral("AddMethod"),
                            {kManager, QStringLiteral("CanHibernate"), QString(), QStringLiteral("s"),
                             QStringLiteral("ret = '%1'").arg(word)});
        };
        QString error = answer(said);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        using offtide::qt::BusAt;
        offtide::qt::LinuxPower power(BusAt(system_.Address()), BusAt(session_.Address()));
        offtide::Countdown countdown(power);
        MainWindow mainWindow(countdown);
        const qsizetype before = logind_.Calls().size();
        std::optional<std::string> refusal;
        mainWindow.Begin({"hibernate", "0", "1"}, [&refusal](std::string why) { refusal = std::move(why); });
        QVERIFY(!refusal);  // not before logind has answered
        QTRY_VERIFY_WITH_TIMEOUT(refusal.has_value(), 20000);
        QCOMPARE(*refusal, std::string(offtide::UnavailableReason(offtide::PowerAction::Hibernate)));
        QCOMPARE(countdown.State(), offtide::CountdownState::Idle);
        QCOMPARE(countdown.Choice(), offtide::PowerAction::Shutdown);
        mainWindow.show();

        mainWindow.OnSetTime();
        SetTimeDialog& dialog = mainWindow.TimeDialog();
        dialog.findChild<QRadioButton*>(QStringLiteral("hibernateRadio"))->click();
        dialog.findChild<QLineEdit*>(QStringLiteral("minutesEdit"))->setText(QStringLiteral("5"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
        dialog.OnOk();
        QVERIFY(!ok->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.findChildren<QMessageBox*>().isEmpty(), 20000);
        QCOMPARE(dialog.findChildren<QMessageBox*>().constFirst()->text(),
                 QString::fromStdString(std::string(offtide::UnavailableReason(offtide::PowerAction::Hibernate))));
        QVERIFY(ok->isEnabled());
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("minutesEdit"))->text(), QStringLiteral("5"));
        QCOMPARE(countdown.State(), offtide::CountdownState::Idle);
        QCOMPARE(logind_.Calls().mid(before), (QStringList{"CanHibernate()", "CanHibernate()"}));
        for (QMessageBox* box : dialog.findChildren<QMessageBox*>())
            box->close();
        dialog.reject();

        error = answer(QStringLiteral("yes"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void everyCommandWorksWhileTheSystemThinks_data()
    {
        QTest::addColumn<Waiting>("waiting");
        QTest::newRow("logind thinks") << Waiting::SlowLogind;
        QTest::newRow("system bus takes the connection, never answers") << Waiting::SilentSocket;
        QTest::newRow("system bus daemon stopped") << Waiting::StoppedDaemon;
    }

    void everyCommandWorksWhileTheSystemThinks()
    {
        QFETCH(Waiting, waiting);
        SilentBus silent;
        PrivateBus stopped;
        QString systemAddress = system_.Address();
        if (waiting == Waiting::SilentSocket) {
            const QString started = silent.Start();
            QVERIFY2(started.isEmpty(), qPrintable(started));
            systemAddress = silent.Address();
        } else if (waiting == Waiting::StoppedDaemon) {
            QVERIFY2(stopped.Start().isEmpty(), "a daemon to stop");
            QVERIFY(::kill(pid_t(stopped.DaemonPid()), SIGSTOP) == 0);
            systemAddress = stopped.Address();
        }

        using offtide::qt::BusAt;
        const offtide::qt::BusOpener system = BusAt(systemAddress);
        QSignalSpy systemSilent(system.get(), &offtide::qt::Bus::silent);
        offtide::qt::LinuxPower power(system, BusAt(session_.Address()));
        offtide::Countdown countdown(power);
        MainWindow mainWindow(countdown, {"reboot", "0", "1"});
        mainWindow.show();
        auto* pauseItem = mainWindow.findChild<QAction*>(QStringLiteral("pauseItem"));
        QVERIFY(pauseItem);

        for (int i = 0; i < 61; ++i)
            mainWindow.OnTick();
        QCOMPARE(countdown.State(), offtide::CountdownState::Requesting);
        if (waiting == Waiting::SlowLogind) {
            // The call has reached the mock, which now sleeps on it.
            QTRY_COMPARE_WITH_TIMEOUT(logind_.Calls().filter(QStringLiteral("Reboot(")),
                                      QStringList{"Reboot(true)"}, 20000);
        } else {
            // The daemon was looked at twice and found silent, while this
            // thread served its events.
            QTRY_VERIFY_WITH_TIMEOUT(systemSilent.count() >= 2, 20000);
        }
        QCOMPARE(countdown.State(), offtide::CountdownState::Requesting);
        QVERIFY(!pauseItem->isEnabled());

        const QPoint pos(2, 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, mainWindow.mapToGlobal(pos));
        QApplication::sendEvent(&mainWindow, &event);
        auto* menu = mainWindow.findChild<QMenu*>(QStringLiteral("menu"));
        QVERIFY(menu && menu->isVisible());
        menu->hide();

        mainWindow.OnSetTime();
        mainWindow.TimeDialog().findChild<QLineEdit*>(QStringLiteral("minutesEdit"))->setText(QStringLiteral("5"));
        mainWindow.TimeDialog().OnOk();
        QCOMPARE(countdown.State(), offtide::CountdownState::Running);
        QVERIFY(pauseItem->isEnabled());

        // A hibernation gets no word from the system within the bound: it
        // is armed all the same, and the check at its end will speak. The
        // dialog waits for it with OK greyed while the window goes on.
        SetTimeDialog& dialog = mainWindow.TimeDialog();
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
        dialog.findChild<QRadioButton*>(QStringLiteral("hibernateRadio"))->click();
        dialog.findChild<QLineEdit*>(QStringLiteral("minutesEdit"))->setText(QStringLiteral("7"));
        dialog.OnOk();
        QVERIFY(!ok->isEnabled());
        QVERIFY(countdown.Checking());
        QCOMPARE(countdown.LeftMinutes(), 5);
        mainWindow.OnTick();
        QCOMPARE(countdown.LeftMinutes(), 4);
        QTRY_VERIFY_WITH_TIMEOUT(!countdown.Checking(), 20000);
        QCOMPARE(countdown.Choice(), offtide::PowerAction::Hibernate);
        QVERIFY(countdown.SecondsLeft() > 6 * 60);  // the 7 minutes, not what was left of the 5
        QVERIFY(ok->isEnabled());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.findChildren<QMessageBox*>().size(), 0);

        // 退出 ends the program at once: the event loop is told to quit and
        // the window goes, with the answer still out.
        bool quit = false;
        QObject scope;
        QTimer::singleShot(0, &scope, [&] { mainWindow.OnExit(); });
        QTimer::singleShot(10000, &scope, [] { QCoreApplication::exit(1); });  // a guard, not a measure
        quit = QCoreApplication::exec() == 0;
        QVERIFY(quit);
        QVERIFY(!mainWindow.isVisible());
        QCOMPARE(countdown.State(), offtide::CountdownState::Running);
        if (waiting == Waiting::StoppedDaemon)
            ::kill(pid_t(stopped.DaemonPid()), SIGCONT);
    }

    // Cancel in GNOME's own end-session dialog: no message, the window at
    // 00:00 00, and 设定 arms again.
    void cancelInTheDesktopsDialog()
    {
        const QString gsm = QStringLiteral("org.gnome.SessionManager");
        const QString path = QStringLiteral("/org/gnome/SessionManager");
        QString error = session_.StartMock({QStringLiteral("--session"), gsm, path, gsm}, gsm);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QDBusConnection setup = session_.Connect(QStringLiteral("session setup"));
        error = MockCall(setup, gsm, path, QStringLiteral("AddMethod"),
                         {gsm, QStringLiteral("Reboot"), QString(), QString(),
                          RaiseCode(QStringLiteral("org.gtk.GDBus.UnmappedGError.Quark._g_2dio_2derror_2dquark.Code19"),
                                    QStringLiteral("Operation was cancelled"))});
        QVERIFY2(error.isEmpty(), qPrintable(error));

        using offtide::qt::BusAt;
        offtide::qt::LinuxPower power(BusAt(system_.Address()), BusAt(session_.Address()));
        offtide::Countdown countdown(power);
        MainWindow mainWindow(countdown, {"reboot", "0", "1"});
        mainWindow.show();
        for (int i = 0; i < 61; ++i)
            mainWindow.OnTick();
        QTRY_COMPARE_WITH_TIMEOUT(countdown.State(), offtide::CountdownState::Expired, 20000);
        QCOMPARE(MockCalls(setup, gsm, path), QStringList{"Reboot()"});
        QCOMPARE(mainWindow.findChildren<QMessageBox*>().size(), 0);
        QCOMPARE(countdown.LeftHours() + countdown.LeftMinutes() + countdown.LeftSeconds(), 0);

        mainWindow.OnSetTime();
        mainWindow.TimeDialog().findChild<QLineEdit*>(QStringLiteral("minutesEdit"))->setText(QStringLiteral("5"));
        mainWindow.TimeDialog().OnOk();
        QCOMPARE(countdown.State(), offtide::CountdownState::Running);
        QCOMPARE(countdown.LeftMinutes(), 5);
        session_.StopMocks();
    }

private:
    PrivateBus system_;
    PrivateBus session_;
    MethodCalledLog logind_;
};

QTEST_MAIN(SlowAnswerUiTest)
#include "slow_answer_ui_test.moc"
