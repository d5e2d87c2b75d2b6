#include "local_clock.h"

#include <QRegularExpression>
#include <QTime>

offtide::LocalTime QtLocalClock::Now()
{
    const QTime now = QTime::currentTime();
    return {now.hour(), now.minute(), now.second()};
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
