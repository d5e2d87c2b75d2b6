#include "local_clock.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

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

QString ClockText(const QLocale& locale, offtide::ClockTime time)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("[:.]ss?")));
    return locale.toString(QTime(time.hour, time.minute), format);
}
