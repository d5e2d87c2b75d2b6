#include "main_window.h"

#include "captions.h"
#include "command_line.h"
#include "window_common.h"
#include "instance.h"
#include "layout.h"
#include "resource_pictures.h"
#include "draw_picture.h"
#include "panel_parts.h"
#include "messages.h"
#include "menu_access.h"
#include "set_time_dialog.h"
#include "window_words.h"
#include "window_drag.h"
#include "about_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QPointer>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace offtide::qt {

namespace place = offtide::layout;

MainWindow::MainWindow(offtide::Countdown& countdown, const std::vector<std::string>& args, QWidget* parent)
    : MainWindow(countdown, parent)
{
    Begin(args);
}

MainWindow::MainWindow(offtide::Countdown& countdown, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      countdown_(countdown)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(FromUtf8(offtide::kProgramTitle));
    setFixedSize(place::kMainClient.width, place::kMainClient.height);
    setFont(CaptionFont());
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor::fromRgb(place::kBackgroundColour));
    setPalette(silver);
    // Every pixel is drawn by paintEvent, the silver around the picture too.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The window sits beside the user's work and is seldom the active one;
    // what its tooltip says (the end time) is wanted all the same, as the
    // Windows program's tooltip shows whichever window is active.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    captionText_ = FromUtf8(offtide::kTimeLeftCaption);

    // The items exist from the start, as the countdown sets them; the menu
    // that shows them is made at the first right-click.
    setTimeItem_ = MenuItem(offtide::kSetTimeItemCaption, "setTimeItem", &MainWindow::OnSetTime);
    aboutItem_ = MenuItem(offtide::kAboutItemCaption, "aboutItem", &MainWindow::OnAbout);
    pauseItem_ = MenuItem(offtide::kPauseItemCaption, "pauseItem", &MainWindow::OnPause);
    pauseItem_->setCheckable(true);
    snoozeItem_ = MenuItem(offtide::SnoozeCaption(), "snoozeItem", &MainWindow::OnSnooze);
    exitItem_ = MenuItem(offtide::kExitItemCaption, "exitItem", &MainWindow::OnExit);

    tickTimer_ = new QTimer(this);
    tickTimer_->setObjectName(QStringLiteral("tickTimer"));
    tickTimer_->setInterval(place::kTickIntervalMs);
    // An event up to half a second off still counts as its own second; a
    // precise timer keeps them well inside that.
    tickTimer_->setTimerType(Qt::PreciseTimer);
    connect(tickTimer_, &QTimer::timeout, this, &MainWindow::OnTick);

    // Placed before it is first shown: moved after, it would be drawn twice.
    CentreOnScreen(this);

    countdown_.SetObserver(this);
    countdown_.SetClock(&clock_);
    Follow();
}

void MainWindow::Begin(const std::vector<std::string>& args, std::function<void(std::string)> said,
                       std::size_t terminalLanguage)
{
    offtide::BeginWithCommandLine(
        countdown_, args, &clock_,
        [self = QPointer<MainWindow>(this), said = std::move(said)](std::string why, std::string onTerminal) {
            if (self) {
                self->Follow();
                self->ShowStartWords(std::move(why));
            }
            said(std::move(onTerminal));
        },
        terminalLanguage);
    Follow();
}

std::string MainWindow::Begin(const std::vector<std::string>& args, offtide::WordsIn onTerminal)
{
    std::string why = offtide::BeginWithCommandLine(countdown_, args, &clock_, onTerminal);
    ShowStartWords(why);
    Follow();
    return why;
}

void MainWindow::ShowStartWords(std::string why)
{
    if (why.empty())
        return;
    // Before the first frame, the box waits for it: the window comes first.
    if (painted_)
        ShowFailure({std::move(why), {}});
    else
        startWords_ = std::move(why);
}

MainWindow::~MainWindow()
{
    countdown_.SetObserver(nullptr);
    countdown_.SetClock(nullptr);
}

void MainWindow::ReadQtsOwnTexts()
{
    // Not with this window: a catalogue installed tells every window that
    // the language changed, and Qt draws each of them again, this one's
    // whole frame just after its first. The first dialog or box is drawn
    // for the first time anyway.
    if (!std::exchange(qtTextsRead_, true))
        TranslateQtsOwnTexts(qtTexts_);
}

SetTimeDialog& MainWindow::TimeDialog()
{
    if (!timeDialog_) {
        ReadQtsOwnTexts();
        timeDialog_ = std::make_unique<SetTimeDialog>(countdown_);
        connect(timeDialog_.get(), &SetTimeDialog::timeConfirmed, this, &MainWindow::Follow);
    }
    return *timeDialog_;
}

AboutBox& MainWindow::About()
{
    if (!aboutBox_) {
        ReadQtsOwnTexts();
        aboutBox_ = std::make_unique<AboutBox>();
    }
    return *aboutBox_;
}

void MainWindow::OnSetTime()
{
    ShowAndRaise(&TimeDialog());
}

void MainWindow::OnAbout()
{
    ShowAndRaise(&About());
}

void MainWindow::OnPause()
{
    countdown_.PauseToggle();
    Follow();
}

void MainWindow::PauseFromWarning()
{
    countdown_.Pause();
    Follow();
}

void MainWindow::ComeForward(const QString& activationToken)
{
    ShowAndRaise(this);
    AskForAttention(this, activationToken);
}

void MainWindow::OnSnooze()
{
    countdown_.Snooze();
    Follow();
}

void MainWindow::OnExit()
{
    close();
}

void MainWindow::OnTick()
{
    countdown_.Tick();
    Follow();
}

void MainWindow::HandOver(const std::vector<std::string>& args, std::function<void(std::string)> answer)
{
    // A refused line is the later start's to report; this window stays as
    // it is.
    const auto taken = [self = QPointer<MainWindow>(this), answer = std::move(answer)](offtide::HandOverTaken said) {
        if (self)
            self->Taken(said.bringForward);
        answer(std::move(said.answer));
    };
    offtide::TakeHandedOver(countdown_, args, &clock_, taken);
}

std::string MainWindow::HandOver(const std::vector<std::string>& args)
{
    offtide::HandOverTaken taken = offtide::TakeHandedOver(countdown_, args, &clock_);
    Taken(taken.bringForward);
    return std::move(taken.answer);
}

void MainWindow::Taken(bool bringForward)
{
    Follow();
    if (!bringForward)
        return;
    if (timeDialog_)
        timeDialog_->ShowChoice();
    ShowAndRaise(this);
}

void MainWindow::CountdownChanged()
{
    Follow();
}

void MainWindow::ShowFailure(const offtide::Message& message)
{
    ReadQtsOwnTexts();
    ShowMessage(this, message);
}

void MainWindow::ChoiceChanged()
{
    FollowTooltip();
}

QAction* MainWindow::MenuItem(std::string_view caption, const char* name, void (MainWindow::*click)())
{
    auto* item = new QAction(FromUtf8(caption), this);
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, click);
    return item;
}

QMenu* MainWindow::Menu()
{
    if (menu_)
        return menu_;
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("menu"));
    NameItemsByTheirWords(menu_);
    menu_->setFont(CaptionFont());  // a window of its own: it does not inherit ours
    menu_->addAction(setTimeItem_);
    menu_->addSeparator();
    menu_->addAction(aboutItem_);
    menu_->addSeparator();
    menu_->addAction(pauseItem_);
    menu_->addAction(snoozeItem_);
    menu_->addSeparator();
    menu_->addAction(exitItem_);
    return menu_;
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // The window is all one surface, so a right-click anywhere opens the
    // menu. From the keyboard (the Menu key) it opens at the window,
    // wherever the pointer is.
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    Menu()->popup(keyboard ? mapToGlobal(QPoint(0, 0)) : event->globalPos());
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Shift+F10 is the menu key of keyboards without one; Qt turns only the
    // Menu key itself into a context menu event.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(0, 0), mapToGlobal(QPoint(0, 0)));
        contextMenuEvent(&menuEvent);
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressedAt_ = event->globalPosition().toPoint();
    QWidget::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    // The window has no title bar: past the drag distance, the window
    // manager (or the Wayland compositor) moves it as by one. It gets the
    // button's release itself.
    if (pressedAt_ && (event->buttons() & Qt::LeftButton)) {
        const QPoint moved = event->globalPosition().toPoint() - *pressedAt_;
        const int distance = QApplication::startDragDistance();
        if (offtide::DragBegins(moved.x(), moved.y(), distance, distance)) {
            pressedAt_.reset();
            if (QWindow* window = windowHandle())
                window->startSystemMove();
        }
    }
    QWidget::mouseMoveEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressedAt_.reset();
    QWidget::mouseReleaseEvent(event);
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    // Drawn on screen again after a restore (see ComeForwardLeavingFocus): the window
    // manager has decided on the focus, and the user may give it the focus
    // again.
    if (focusHeldBack_ && windowHandle()->isExposed()) {
        focusHeldBack_ = false;
        QTimer::singleShot(0, this, [this] { SetFlagInPlace(Qt::WindowDoesNotAcceptFocus, false); });
    }
    // The icon is only for the window manager's task list, and the time
    // left's words only for a screen reader: both follow the first frame
    // instead of holding it up. A zero-time timer runs once the event loop
    // is back, after this paint has been sent to the display. Neither
    // changes what the window shows, so it is not drawn again for them.
    if (!std::exchange(painted_, true)) {
        QTimer::singleShot(0, this, [this] {
            setWindowIcon(ResourceIcon(QStringLiteral("offtide")));
            FollowSpoken();
            if (!startWords_.empty())
                ShowFailure({std::exchange(startWords_, {}), {}});
            emit firstFrameShown();
        });
    }
    // Only what the event asks for. A tick asks for the displays whose
    // digits changed, which cover what lies under them; most ticks, the
    // seconds alone, need no sums of regions at all.
    const QRegion& dirty = event->region();
    const qreal ratio = devicePixelRatioF();
    const QRect seconds = ToRect(place::kSecondsDisplay);
    const QRect clock = ToRect(place::kClockDisplay);
    const QRect caption = ToRect(place::kTimeLeftLabel);
    QPainter painter(this);
    const QRect bounds = dirty.boundingRect();
    if (!seconds.contains(bounds) && !clock.contains(bounds)) {
        const QRegion ground = dirty - seconds - clock - caption;
        if (!ground.isEmpty() && background_.isNull())
            background_ = ResourcePicture(QStringLiteral(":/background.bmp"));
        for (const QRect& part : ground) {
            painter.fillRect(part, palette().window());
            DrawPicture(painter, QPoint(0, 0), background_, part);
        }
    }
    if (dirty.intersects(seconds))
        DrawLcd(painter, seconds, offtide::RenderSeconds(countdown_.Seconds(), seconds.width(), seconds.height()),
                ratio);
    if (dirty.intersects(clock))
        DrawLcd(painter, clock, offtide::RenderClock(countdown_.Clock(), clock.width(), clock.height()), ratio);
    if (dirty.intersects(caption)) {
        if (!caption_ && ratio == 1.0)
            caption_ = CaptionPicture();
        DrawCaption(painter, caption, caption_.value_or(QImage()), captionText_, ratio, dirty.boundingRect());
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // This window is the program: closing it ends it, dialogs open or not,
    // a request waiting for its answer or not.
    event->accept();
    QCoreApplication::quit();
}

void MainWindow::Follow()
{
    const offtide::WindowChanges changes = follower_.Follow(countdown_, tickTimer_->isActive());
    // Drawn with the next frame: one paint per tick, however often the
    // state changes within it.
    if (changes.clockDigits)
        update(ToRect(place::kClockDisplay));
    if (changes.secondsDigits)
        update(ToRect(place::kSecondsDisplay));

    switch (changes.timer) {
    case offtide::TimerChange::Start:
        tickTimer_->start();
        break;
    case offtide::TimerChange::Stop:
        tickTimer_->stop();
        break;
    case offtide::TimerChange::Keep:
        break;
    }

    pauseItem_->setEnabled(changes.menu.pauseEnabled);
    pauseItem_->setChecked(changes.menu.pauseChecked);
    snoozeItem_->setEnabled(changes.menu.snoozeEnabled);
    if (changes.words) {
        FollowSpoken();
        FollowTooltip();
    }

    // Back in the stack quietly when the warning ends.
    if (changes.onTopChanged)
        SetFlagInPlace(Qt::WindowStaysOnTopHint, changes.onTop);
    // Not shown yet, it comes up in front by itself. On Wayland, where no
    // client raises itself, AskForAttention is the way forward.
    if (changes.comeForward && isVisible()) {
        ComeForwardLeavingFocus();
        AskForAttention(this);
    }
}

void MainWindow::FollowSpoken()
{
    // Not before the first frame (see paintEvent). The words change once a
    // minute at most while counting, so a screen reader is told of a change
    // no more often; asked, it reads them as they are.
    if (!painted_)
        return;
    std::string spoken = offtide::SpokenTimeLeft(countdown_);
    if (spoken == spoken_)
        return;
    spoken_ = std::move(spoken);
    // The window's description: its name stays the program's title.
    setAccessibleDescription(FromUtf8(spoken_));
}

void MainWindow::FollowTooltip()
{
    // The window has no visible control: it says where the commands are,
    // and what happens when. Its words change at an arming, a pause, a
    // resume or a new choice, not with a tick.
    std::string tooltip = offtide::WindowTooltip(countdown_);
    if (tooltip == tooltip_)
        return;
    tooltip_ = std::move(tooltip);
    setToolTip(FromUtf8(tooltip_));
}

void MainWindow::SetFlagInPlace(Qt::WindowType flag, bool on)
{
    // Works around QWidget::setWindowFlag re-creating a native window that
    // exists: a new X window, a flicker, a new task bar entry. Qt documents
    // this of setWindowFlags, so there is no bug to cite. The flag goes to
    // the window as it is (on X11 its _NET_WM_STATE or WM_HINTS), and the
    // widget's own flags follow without telling the window system again.
    // Needed for as long as setWindowFlags re-creates the window (ui_test
    // checks that the window keeps its X id).
    QWindow* window = windowHandle();
    if (!window) {
        setWindowFlag(flag, on);  // taken when the window is made
        return;
    }
    Qt::WindowFlags flags = windowFlags();
    overrideWindowFlags(flags.setFlag(flag, on));
    window->setFlag(flag, on);
}

void MainWindow::ComeForwardLeavingFocus()
{
    // A window manager makes a window it restores from minimised the active
    // one (openbox does): it takes no focus until it is on screen again.
    if (isMinimized()) {
        SetFlagInPlace(Qt::WindowDoesNotAcceptFocus, true);
        focusHeldBack_ = true;
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    // No activateWindow: on X11 that asks the window manager for the focus
    // (_NET_ACTIVE_WINDOW); a raise only restacks the window.
    raise();
}

}  // namespace offtide::qt
