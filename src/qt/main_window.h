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
#include <QPoint>
#include <QString>
#include <QTranslator>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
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
    // said hears why the line was not used (empty when there is nothing to
    // say), in terminalLanguage where one is named: at once, or for a sleep
    // once the system has answered. Started from a launcher, nobody reads a
    // terminal: the reason also comes in a message window beside this one
    // once it is on the screen, which goes on meanwhile.
    void Begin(const std::vector<std::string>& args, std::function<void(std::string)> said,
               std::size_t terminalLanguage = offtide::kLanguageCount);
    // The same, returning what is said at once (and giving it to onTerminal
    // in its language).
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
    // The user turned to us through the notification: the window comes
    // forward, with the server's activationToken where it sent one.
    void ComeForward(const QString& activationToken);
    // A command line handed over by a second start: taken as start-up takes
    // one, then the window comes forward. answer hears why it was not used
    // (then nothing changes here): for a sleep once the system has answered.
    void HandOver(const std::vector<std::string>& args, std::function<void(std::string)> answer);
    // The same, returning the answer given at once.
    std::string HandOver(const std::vector<std::string>& args);

signals:
    // Once, from the event loop, after the window's first frame: what the
    // program does not need before it waits until then.
    void firstFrameShown();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A line taken: the window follows, and comes forward where it should.
    void Taken(bool bringForward);
    // Shows why the start's own line was not used, once the window is drawn.
    void ShowStartWords(std::string why);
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
    // A window flag (the last minute's place above other windows, whether
    // it takes the focus) changed on the window as it is.
    void SetFlagInPlace(Qt::WindowType flag, bool on);
    // To the front for the last minute, the focus left where it is.
    void ComeForwardLeavingFocus();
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
    // Restored from minimised without the focus, until it is drawn again.
    bool focusHeldBack_ = false;
    // Why the start's command line was not used, until it is shown.
    std::string startWords_;
    std::string spoken_;
    std::string tooltip_;
    // Where the left button went down on the face, until it is a drag or
    // let go.
    std::optional<QPoint> pressedAt_;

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
