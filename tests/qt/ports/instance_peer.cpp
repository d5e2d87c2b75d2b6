// A later start of the program, as far as the session bus goes: claims the
// instance with its arguments and tells the test how it went in its exit
// status (and, when handed over, what the running one answered on standard
// output). The bus address is its first argument and nothing else is ever
// used, so it cannot reach the desktop's own session bus.
#include "ports/single_instance.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using offtide::qt::SingleInstance;

int main(int argc, char* argv[])
{
    int first = 1;
    int boundMs = SingleInstance::kClaimBoundMs;
    if (argc > 2 && std::string(argv[1]) == "--bound") {
        boundMs = std::atoi(argv[2]);
        first = 3;
    }
    if (argc <= first || std::string(argv[first]).empty()) {
        std::fprintf(stderr, "usage: instance_peer [--bound MS] BUS-ADDRESS [ARGUMENT...]\n");
        return 2;
    }
    // Before Qt opens the session bus, so it can only find this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", argv[first]);
    qunsetenv("DBUS_STARTER_ADDRESS");
    qunsetenv("DBUS_STARTER_BUS_TYPE");
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);

    SingleInstance instance(offtide::qt::StandardBus(QDBusConnection::SessionBus), nullptr, boundMs);
    QObject::connect(&instance, &SingleInstance::claimed, &app, [&instance](SingleInstance::Role role) {
        switch (role) {
        case SingleInstance::Role::HandedOver:
            // What the running one said of our line, for the test to read.
            std::fputs(instance.HandOverAnswer().c_str(), stdout);
            QCoreApplication::exit(instance.HandOverAnswer().empty() ? 0 : 40);
            return;
        case SingleInstance::Role::First:
            QCoreApplication::exit(10);
            return;
        case SingleInstance::Role::Alone:
            QCoreApplication::exit(20);
            return;
        case SingleInstance::Role::NoAnswer:
            QCoreApplication::exit(30);
            return;
        case SingleInstance::Role::OtherUser:
            QCoreApplication::exit(50);
            return;
        }
        QCoreApplication::exit(2);
    });
    instance.Claim(std::vector<std::string>(argv + first + 1, argv + argc));
    return app.exec();
}
