// The local clock for the core's time-of-day rules: read with Qt, and shown
// in the user's short time format.
#pragma once

#include "clock_time.h"

#include <QLocale>
#include <QString>

namespace offtide::qt {

class QtLocalClock final : public offtide::LocalClock {
public:
    offtide::LocalTime Now() override;
    offtide::LocalTime At(std::int64_t instant) override;
    std::string Show(offtide::ClockTime time) override;
};

// time in locale's short time format, without seconds where that format
// has them (the C locale's "HH:mm:ss"): the end time is to the minute.
QString ClockText(const QLocale& locale, offtide::ClockTime time);
// A Qt time format without its seconds and the ':' or '.' before them.
QString WithoutSeconds(const QString& format);

}  // namespace offtide::qt
