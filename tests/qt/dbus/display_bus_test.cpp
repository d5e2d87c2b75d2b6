// Where an X display names the session bus, on an Xvfb of the test's own:
// the test plays the part dbus-launch plays on a desktop (a window owning
// the user's selection, the address in its property), and each way that
// can be wrong or missing names no bus at all.
#include "dbus/display_bus.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using offtide::qt::SessionBusOnDisplay;

namespace {

constexpr int kWaitMs = 20000;

QByteArray MachineId()
{
    for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll().trimmed();
    }
    return {};
}

xcb_atom_t Atom(xcb_connection_t* x, const QByteArray& name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(name.size()), name.constData()), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

}  // namespace

class DisplayBusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void namedBus_data();
    void namedBus();
    void noDisplayNamesNoBus();

private:
    QProcess xvfb_;
    QByteArray display_;
    xcb_connection_t* x_ = nullptr;
    QByteArray ourSelection_;
};

void DisplayBusTest::initTestCase()
{
    // -displayfd 1: Xvfb picks a free number and writes it once it takes
    // connections, so tests side by side never share a display.
    xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("64x64x24")});
    QVERIFY2(xvfb_.waitForStarted(kWaitMs), "Xvfb does not start (tools/install-deps.sh test installs xvfb)");
    QByteArray number;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     number += xvfb_.readAllStandardOutput();
                     return number.endsWith('\n') || xvfb_.state() != QProcess::Running;
                 },
                 kWaitMs),
             "Xvfb did not say its display");
    QVERIFY2(number.endsWith('\n'), "Xvfb ended before taking connections");
    display_ = ':' + number.trimmed();
    x_ = xcb_connect(display_.constData(), nullptr);
    QVERIFY2(!xcb_connection_has_error(x_), display_.constData());
    const QByteArray machine = MachineId();
    QVERIFY2(!machine.isEmpty(), "no machine id in /var/lib/dbus/machine-id or /etc/machine-id");
    const passwd* user = ::getpwuid(::getuid());
    QVERIFY(user);
    ourSelection_ = "_DBUS_SESSION_BUS_SELECTION_" + QByteArray(user->pw_name) + '_' + machine;
}

void DisplayBusTest::cleanupTestCase()
{
    if (x_)
        xcb_disconnect(x_);
    xvfb_.terminate();
    xvfb_.waitForFinished(kWaitMs);
}

void DisplayBusTest::namedBus_data()
{
    QTest::addColumn<QByteArray>("selection");  // "ours": this user's on this machine
    QTest::addColumn<QByteArray>("type");       // the property's type; empty: no property
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("ownerGone");        // the owning window destroyed before the look
    QTest::addColumn<QByteArray>("expected");

    const QByteArray address = "unix:path=/tmp/dbus-test,guid=0123456789abcdef0123456789abcdef";
    QTest::newRow("as dbus-launch writes it, with its zero") << QByteArray("ours") << QByteArray("STRING")
                                                             << address + '\0' << false << address;
    QTest::newRow("without the zero") << QByteArray("ours") << QByteArray("STRING") << address << false << address;
    QTest::newRow("abstract socket") << QByteArray("ours") << QByteArray("STRING")
                                     << QByteArray("unix:abstract=/tmp/dbus-x") << false
                                     << QByteArray("unix:abstract=/tmp/dbus-x");
    // Another user's bus on the same display is not ours to use.
    QTest::newRow("another user's selection") << QByteArray("_DBUS_SESSION_BUS_SELECTION_someoneelse_0123")
                                              << QByteArray("STRING") << address << false << QByteArray();
    QTest::newRow("owner without the property") << QByteArray("ours") << QByteArray() << QByteArray() << false
                                                << QByteArray();
    QTest::newRow("property of another type") << QByteArray("ours") << QByteArray("UTF8_STRING") << address << false
                                              << QByteArray();
    QTest::newRow("owner gone") << QByteArray("ours") << QByteArray("STRING") << address << true << QByteArray();
}

void DisplayBusTest::namedBus()
{
    QFETCH(QByteArray, selection);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, value);
    QFETCH(bool, ownerGone);
    QFETCH(QByteArray, expected);

    const xcb_window_t window = xcb_generate_id(x_);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
    xcb_create_window(x_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    if (!type.isEmpty())
        xcb_change_property(x_, XCB_PROP_MODE_REPLACE, window, Atom(x_, "_DBUS_SESSION_BUS_ADDRESS"), Atom(x_, type), 8,
                            uint32_t(value.size()), value.constData());
    const xcb_atom_t owned = Atom(x_, selection == "ours" ? ourSelection_ : selection);
    xcb_set_selection_owner(x_, window, owned, XCB_CURRENT_TIME);
    if (ownerGone)
        xcb_destroy_window(x_, window);
    std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));  // all of it done

    QCOMPARE(SessionBusOnDisplay(display_), expected);

    // The next row starts with nobody owning ours.
    xcb_set_selection_owner(x_, XCB_WINDOW_NONE, owned, XCB_CURRENT_TIME);
    if (!ownerGone)
        xcb_destroy_window(x_, window);
    std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
    QCOMPARE(SessionBusOnDisplay(display_), QByteArray());
}

void DisplayBusTest::noDisplayNamesNoBus()
{
    QCOMPARE(SessionBusOnDisplay(QByteArray()), QByteArray());
    // A display number nobody serves: refused at once, nothing waits.
    QCOMPARE(SessionBusOnDisplay(":65000"), QByteArray());
}

QTEST_GUILESS_MAIN(DisplayBusTest)

#include "display_bus_test.moc"
