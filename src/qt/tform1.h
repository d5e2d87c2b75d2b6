// The main window: a borderless LCD panel with the remaining time and a
// popup menu for every command. It forwards each event to the countdown and
// shows the countdown's state; it decides nothing itself.
#pragma once

#include "countdown.h"

#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QTimer;
class TForm2;
class TForm3;
class ImageWidget;
class LcdWidget;

class TForm1 : public QWidget, private offtide::CountdownObserver {
    Q_OBJECT

public:
    // Built idle: nothing is armed, warned or held until Begin, so a start
    // that turns out to be a second one leaves no trace.
    explicit TForm1(offtide::Countdown& countdown, QWidget* parent = nullptr);
    // Built and begun at once with the arguments after the program's path.
    TForm1(offtide::Countdown& countdown, const std::vector<std::string>& args,
           QWidget* parent = nullptr);
    ~TForm1() override;

    // Runs the countdown's start-up with the arguments after the program's
    // own path, before the window is first shown, so it shows the armed time.
    const offtide::StartupOutcome& Begin(const std::vector<std::string>& args);
    const offtide::StartupOutcome& Startup() const { return startup_; }

    // The set-time dialog and the About box, made when first needed.
    TForm2& Form2();
    TForm3& Form3();
    bool HasForm2() const { return form2_ != nullptr; }
    bool HasForm3() const { return form3_ != nullptr; }

    void setVisible(bool visible) override;

public slots:
    void SetTime1Click();
    void About1Click();
    void Pause1Click();
    void Exit1Click();
    void Timer1Timer();
    // The notification's pause button.
    void PauseFromWarning();
    // A command line handed over by a second start: taken as start-up takes
    // one, then the window comes forward. Returns why it was not used (then
    // nothing changes here).
    std::string HandOver(const std::vector<std::string>& args);

signals:
    // Once, from the event loop, after the window's first frame: what the
    // program does not need before it waits until then.
    void firstFrameShown();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CountdownChanged() override;
    void ShowFailure(const offtide::Message& message) override;
    // Brings the displays, the timer, the menu and the window's place in
    // the stack in line with the countdown.
    void Follow();
    // The last minute's place above other windows, on the window as it is.
    void StayOnTop(bool on);
    // The widgets that make up the window, bottom to top.
    std::array<QWidget*, 4> Children() const;
    QAction* MenuItem(std::string_view caption, const char* name, void (TForm1::*click)());
    // The popup menu, made when it is first wanted.
    QMenu* Menu();

    offtide::Countdown& countdown_;
    offtide::StartupOutcome startup_;
    std::unique_ptr<TForm2> form2_;
    std::unique_ptr<TForm3> form3_;
    std::uint32_t timerPhase_ = 0;
    bool onTop_ = false;
    bool painted_ = false;
    bool childrenShown_ = false;

    ImageWidget* Image1;
    LcdWidget* VrNum1;
    LcdWidget* VrClock1;
    ImageWidget* Label1;
    QMenu* PopupMenu1 = nullptr;
    QAction* SetTime1;
    QAction* About1;
    QAction* Pause1;
    QAction* Exit1;
    QTimer* Timer1;
};
