// The main window as the program entry makes it, around a countdown whose
// power requests are only recorded and whose waits see fake programs,
// activity and idle times; the Qt tests build on it.
#pragma once

#include "countdown.h"
#include "main_window.h"
#include "core/fake_triggers.h"
#include "core/recording_power.h"

#include <QSignalSpy>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

namespace offtide::qt {

struct MainWindowFixture {
    explicit MainWindowFixture(const std::vector<std::string>& args) : mainWindow(countdown, args) {}

    template <class T>
    T* Find(const QWidget& window, const char* name) const
    {
        T* child = window.findChild<T*>(QString::fromLatin1(name));
        if (!child)
            qFatal("no child %s", name);
        return child;
    }

    // Shown as the program shows it, and with what follows its first frame
    // (the icon, the caption's accessible name) done.
    [[nodiscard]] bool Show()
    {
        QSignalSpy afterFrame(&mainWindow, &MainWindow::firstFrameShown);
        mainWindow.show();
        return afterFrame.wait();
    }

    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            mainWindow.OnTick();
    }

    offtide::testing_support::RecordingPower power;
    // Made before the countdown and gone after it.
    offtide::testing_support::FakePrograms programs;
    offtide::testing_support::FakeActivity activity;
    offtide::testing_support::FakeIdle idle;
    offtide::Countdown countdown{power};
    // Before the window reads its command line, which may ask for a wait.
    bool portsGiven = (countdown.SetTriggerPorts({&programs, &activity, &idle}), true);
    MainWindow mainWindow;
};

}  // namespace offtide::qt
