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
    QDBusConnection bus_;
};
