// The main window: a borderless LCD panel with the remaining time and a
// popup menu for every command. It forwards each event to the countdown and
// shows the countdown's state; it decides nothing itself.
#pragma once

#include "countdown.h"

#include <QWidget>

#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class TForm2;
class TForm3;
class LcdWidget;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Runs the countdown's start-up with the arguments after the program's
    // own path, so the window is first shown with the armed time.
    TForm1(offtide::Countdown& countdown, const std::vector<std::string>& args,
           QWidget* parent = nullptr);

    const offtide::StartupOutcome& Startup() const { return startup_; }

    // The set-time dialog and the About box, created after this window.
    void SetDialogs(TForm2* form2, TForm3* form3);

public slots:
    void SetTime1Click();
    void About1Click();
    void Pause1Click();
    void Exit1Click();
    void Timer1Timer();
    // The set-time dialog's OK went through; armed tells whether it re-armed.
    void Form2Confirmed(bool armed);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowRemaining();
    void FollowCountdown(bool rearmed);

    offtide::Countdown& countdown_;
    offtide::StartupOutcome startup_;
    TForm2* form2_ = nullptr;
    TForm3* form3_ = nullptr;
    bool shownOnce_ = false;

    QLabel* Image1;
    LcdWidget* VrNum1;
    LcdWidget* VrClock1;
    QLabel* Label1;
    QMenu* PopupMenu1;
    QAction* SetTime1;
    QAction* About1;
    QAction* Pause1;
    QAction* Exit1;
    QTimer* Timer1;
};
