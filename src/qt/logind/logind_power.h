// Power requests on Linux through systemd-logind on the system bus.
#pragma once

#include "power.h"

#include <QDBusConnection>

class LogindPower : public offtide::PowerControl {
public:
    // The program passes QDBusConnection::systemBus(); tests pass a
    // connection to a private bus.
    explicit LogindPower(QDBusConnection bus);

    offtide::PowerResult PowerRequest(offtide::PowerAction action) override;

private:
    offtide::PowerResult Call(const QString& path, const QString& interface,
                              const QString& method, const QVariantList& args,
                              QDBusMessage* reply);
    offtide::PowerResult TerminateOwnSession();

    QDBusConnection bus_;
    // Waiting for polkit runs a local event loop, so a timer or a menu
    // command can ask again before the first answer is in.
    bool pending_ = false;
};
