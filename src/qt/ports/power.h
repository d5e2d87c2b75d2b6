// Power requests on Linux: the desktop's own session manager on the session
// bus when one is there, so that programs can save their work or object;
// systemd-logind on the system bus only when there is none.
#pragma once

#include "dbus/call.h"
#include "core/power.h"

#include <QObject>

namespace offtide::qt {

class LinuxPower : public QObject, public offtide::PowerControl {
public:
    // The program passes StandardBus(SystemBus) and StandardBus(SessionBus);
    // tests pass private buses.
    LinuxPower(BusOpener systemBus, BusOpener sessionBus, QObject* parent = nullptr);

    // Returns at once; done runs from the event loop with the answer. Each
    // request has its own answer, however many are out at once.
    void PowerRequest(offtide::PowerAction action, Done done) override;
    // logind's CanSuspend or CanHibernate, within kAbilityAnswerMs.
    void AskAbility(offtide::PowerAction action, Answered answered) override;

private:
    BusOpener systemBus_;
    BusOpener sessionBus_;
};

}  // namespace offtide::qt
