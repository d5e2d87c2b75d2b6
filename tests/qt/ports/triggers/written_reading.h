// An idle reading as the idle tests' tables write it, and one question's.
#pragma once

#include "core/triggers.h"

#include <QCoreApplication>
#include <QString>
#include <QTest>

#include <vector>

// "42" for Idle(42), "?why" for Unknown(why).
inline QString Written(const offtide::IdleReading& reading)
{
    return reading.known ? QString::number(reading.idleMs) : u'?' + QString::fromStdString(reading.reason);
}

// One question, and what it read once answered (within waitMs); an answer
// that comes twice is a failure too.
inline QString ReadOnce(offtide::IdleMonitor& monitor, int waitMs)
{
    std::vector<offtide::IdleReading> readings;
    monitor.Query([&readings](offtide::IdleReading reading) { readings.push_back(std::move(reading)); });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!readings.empty(), waitMs); }();
    if (readings.empty())
        return QStringLiteral("(no answer)");
    QCoreApplication::processEvents();
    return readings.size() == 1 ? Written(readings[0]) : QStringLiteral("(%1 answers)").arg(readings.size());
}
