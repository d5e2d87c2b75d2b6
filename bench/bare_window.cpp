// The baseline: what any Qt 6 program of Offtide's kind costs at the least.
// A frameless window the size of Offtide's main window, shown at once, and a
// precise 1 s timer that does nothing.
//
//   bare_window [--redraw]
//
// With --redraw the timer redraws the whole window once a second, as Offtide
// redraws its displays: the like-for-like baseline for the cost of a tick.
#include "layout.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstring>

int main(int argc, char **argv)
{
    const bool redraw = argc > 1 && std::strcmp(argv[1], "--redraw") == 0;
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setFixedSize(offtide::layout::kMainClient.width, offtide::layout::kMainClient.height);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(offtide::layout::kTickIntervalMs);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (redraw)
            window.update();
    });
    timer.start();
    window.show();
    return app.exec();
}
