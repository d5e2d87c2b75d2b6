// An idle reading as the idle tests' tables write it.
#pragma once

#include "core/triggers.h"

#include <QString>

// "42" for Idle(42), "?why" for Unknown(why).
inline QString Written(const offtide::IdleReading& reading)
{
    return reading.known ? QString::number(reading.idleMs) : u'?' + QString::fromStdString(reading.reason);
}
