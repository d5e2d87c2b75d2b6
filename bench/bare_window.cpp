// The baseline: what any Qt 6 program of Offtide's kind costs at the least.
// A frameless window the size of Offtide's main window, shown at once, and a
// precise 1 s timer that does nothing.
#include "layout.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setFixedSize(offtide::layout::kMainClient.width, offtide::layout::kMainClient.height);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(offtide::layout::kTickIntervalMs);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    window.show();
    return app.exec();
}
