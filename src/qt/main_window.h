// The main window: a borderless LCD panel with the remaining time and a
// popup menu for every command. It forwards each event to the countdown and
// shows the countdown's state; it decides nothing itself.
#pragma once

#include "countdown.h"
#include "local_clock.h"
#include "panel_parts.h"
#include "window_words.h"
#include "window_follow.h"

#include <QImage>
#include <QString>
#include <QTranslator>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QTimer;

namespace offtide::qt {

class SetTimeDialog;
class AboutBox;

class MainWindow : public QWidget, private offtide::CountdownObserver {
    Q_OBJECT

public:
    // Built idle: nothing is armed, warned or held until Begin, so a start
    // that turns out to be a second one leaves no trace.
    explicit MainWindow(offtide::Countdown& countdown, QWidget* parent = nullptr);
    // Built and begun at once with the arguments after the program's path.
    MainWindow(offtide::Countdown& countdown, const std::vector<std::string>& args,
           QWidget* parent = nullptr);
    ~MainWindow() override;

    // Runs the countdown's start-up with the arguments after the program's
    // own path, before the window is first shown, so it shows the armed time.
    // Returns why the line was not used (empty when there is nothing to say),
    // and gives it to onTerminal in its language. Started from a launcher,
    // nobody reads a terminal: the reason also comes in a message window
    // beside this one once it is on the screen, which goes on meanwhile.
    std::string Begin(const std::vector<std::string>& args, offtide::WordsIn onTerminal = {});

    // The set-time dialog and the About box, made when first needed.
    SetTimeDialog& TimeDialog();
    AboutBox& About();
    bool HasTimeDialog() const { return timeDialog_ != nullptr; }
    bool HasAbout() const { return aboutBox_ != nullptr; }

public slots:
    void OnSetTime();
    void OnAbout();
    void OnPause();
    // "15 more minutes", from the menu or the notification's button.
    void OnSnooze();
    void OnExit();
    void OnTick();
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
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CountdownChanged() override;
    void ShowFailure(const offtide::Message& message) override;
    void ChoiceChanged() override;
    // Brings the displays, the timer, the menu and the window's place in
    // the stack in line with the countdown, as follower_ says they changed.
    void Follow();
    // The time left in words for a screen reader, when the words change.
    void FollowSpoken();
    // What resting the pointer says, when its words change.
    void FollowTooltip();
    // The last minute's place above other windows, on the window as it is.
    void StayOnTop(bool on);
    QAction* MenuItem(std::string_view caption, const char* name, void (MainWindow::*click)());
    // The popup menu, made when it is first wanted.
    QMenu* Menu();
    // Qt's own words (a field's context menu, "Show Details..."), read
    // before the first window that shows them is made.
    void ReadQtsOwnTexts();

    offtide::Countdown& countdown_;
    QtLocalClock clock_;
    // Made before the windows that show its words, gone after them.
    QTranslator qtTexts_;
    bool qtTextsRead_ = false;
    std::unique_ptr<SetTimeDialog> timeDialog_;
    std::unique_ptr<AboutBox> aboutBox_;
    offtide::WindowFollower follower_;
    bool painted_ = false;
    // Why the start's command line was not used, until it is shown.
    std::string startWords_;
    std::string spoken_;
    std::string tooltip_;

    // The window's parts are drawn by the window itself (see panel_parts.h);
    // the pictures are decoded for the first frame, after the window is mapped.
    QImage background_;
    std::optional<QImage> caption_;  // read once, null in a language without a picture
    QString captionText_;
    QMenu* menu_ = nullptr;
    QAction* setTimeItem_;
    QAction* aboutItem_;
    QAction* pauseItem_;
    QAction* snoozeItem_;
    QAction* exitItem_;
    QTimer* tickTimer_;
};

}  // namespace offtide::qt
