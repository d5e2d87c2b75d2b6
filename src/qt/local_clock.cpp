#include "local_clock.h"

#include <QDateTime>
#include <QTime>

namespace offtide::qt {

offtide::LocalTime QtLocalClock::Now()
{
    return At(QDateTime::currentSecsSinceEpoch());
}

offtide::LocalTime QtLocalClock::At(std::int64_t instant)
{
    const QTime time = QDateTime::fromSecsSinceEpoch(instant).time();
    return {time.hour(), time.minute(), time.second(), instant};
}

std::string QtLocalClock::Show(offtide::ClockTime time)
{
    return ClockText(QLocale(), time).toStdString();
}

QString WithoutSeconds(const QString& format)
{
    // A plain scan: a regular expression would be compiled on the way to
    // the first window of a start that arms.
    QString cut;
    cut.reserve(format.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        const bool separator = format[i] == u':' || format[i] == u'.';
        if (separator && i + 1 < format.size() && format[i + 1] == u's') {
            i += i + 2 < format.size() && format[i + 2] == u's' ? 2 : 1;
            continue;
        }
        cut += format[i];
    }
    return cut;
}

QString ClockText(const QLocale& locale, offtide::ClockTime time)
{
    return locale.toString(QTime(time.hour, time.minute), WithoutSeconds(locale.timeFormat(QLocale::ShortFormat)));
}

}  // namespace offtide::qt
