#include "tform1.h"

#include "captions.h"
#include "form_common.h"
#include "image_widget.h"
#include "instance.h"
#include "layout.h"
#include "lcd_widget.h"
#include "pictures.h"
#include "tform2.h"
#include "tform3.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace place = offtide::layout;

namespace {

// The X server is usually woken on this thread's processor to draw the
// frame, and runs there once this thread is idle: work started at once
// held the frame back by about a millisecond.
constexpr int kAfterFirstFrameMs = 5;

}  // namespace

TForm1::TForm1(offtide::Countdown& countdown, const std::vector<std::string>& args, QWidget* parent)
    : TForm1(countdown, parent)
{
    Begin(args);
}

TForm1::TForm1(offtide::Countdown& countdown, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), countdown_(countdown)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(FromUtf8(offtide::kProgramTitle));
    setFixedSize(place::kForm1Client.width, place::kForm1Client.height);
    setFont(CaptionFont());
    // The window has no visible control: say where the commands are. The
    // children have no tooltip of their own, so theirs comes here.
    setToolTip(FromUtf8(offtide::kForm1Tooltip));
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor::fromRgb(place::kForm1Colour));
    setPalette(silver);
    setAutoFillBackground(true);

    // Created bottom to top: later siblings are drawn over earlier ones.
    Image1 = new ImageWidget(ToImage(kBackgroundPicture), this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());

    VrNum1 = new LcdWidget([this](int w, int h) { return offtide::RenderNum(countdown_.Num(), w, h); },
                           ToRect(place::kForm1VrNum1).size(), this);
    VrNum1->setObjectName(QStringLiteral("VrNum1"));
    VrNum1->move(place::kForm1VrNum1.x, place::kForm1VrNum1.y);

    VrClock1 = new LcdWidget(
        [this](int w, int h) { return offtide::RenderClock(countdown_.Clock(), w, h); },
        ToRect(place::kForm1VrClock1).size(), this);
    VrClock1->setObjectName(QStringLiteral("VrClock1"));
    VrClock1->move(place::kForm1VrClock1.x, place::kForm1VrClock1.y);

    // The caption comes drawn: the window shows it in its first frame
    // without setting up fonts first.
    Label1 = new ImageWidget(ToImage(kCaptionPicture), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(ToRect(place::kForm1Label1));

    // The items exist from the start, as the countdown sets them; the menu
    // that shows them is made at the first right-click.
    SetTime1 = MenuItem(offtide::kSetTime1Caption, "SetTime1", &TForm1::SetTime1Click);
    About1 = MenuItem(offtide::kAbout1Caption, "About1", &TForm1::About1Click);
    Pause1 = MenuItem(offtide::kPause1Caption, "Pause1", &TForm1::Pause1Click);
    Pause1->setCheckable(true);
    Exit1 = MenuItem(offtide::kExit1Caption, "Exit1", &TForm1::Exit1Click);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(place::kTimer1IntervalMs);
    // The countdown counts events, so the events themselves must not drift.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    // Placed before it is first shown: moved after, it would be drawn twice.
    CentreOnScreen(this);

    // Shown after the window itself, see setVisible.
    for (QWidget* child : Children())
        child->setVisible(false);

    countdown_.SetObserver(this);
    timerPhase_ = countdown_.TimerPhase();
    Follow();
}

const offtide::StartupOutcome& TForm1::Begin(const std::vector<std::string>& args)
{
    startup_ = countdown_.FormCreate(args);
    Follow();
    return startup_;
}

TForm1::~TForm1()
{
    countdown_.SetObserver(nullptr);
}

TForm2& TForm1::Form2()
{
    if (!form2_) {
        form2_ = std::make_unique<TForm2>(countdown_);
        connect(form2_.get(), &TForm2::timeConfirmed, this, &TForm1::Follow);
    }
    return *form2_;
}

TForm3& TForm1::Form3()
{
    if (!form3_)
        form3_ = std::make_unique<TForm3>();
    return *form3_;
}

void TForm1::SetTime1Click()
{
    ShowAndRaise(&Form2());
}

void TForm1::About1Click()
{
    ShowAndRaise(&Form3());
}

void TForm1::Pause1Click()
{
    countdown_.PauseToggle();
    Follow();
}

void TForm1::PauseFromWarning()
{
    countdown_.Pause();
    Follow();
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::Timer1Timer()
{
    countdown_.Tick();
    Follow();
}

std::string TForm1::HandOver(const std::vector<std::string>& args)
{
    // A refused line is the later start's to report; this window stays as
    // it is.
    std::string why = offtide::TakeHandedOver(countdown_, args);
    if (!why.empty())
        return why;
    Follow();
    if (form2_)
        form2_->ShowChoice();
    ShowAndRaise(this);
    return {};
}

void TForm1::CountdownChanged()
{
    Follow();
}

void TForm1::ShowFailure(const offtide::Message& message)
{
    ShowMessage(this, message);
}

QAction* TForm1::MenuItem(std::string_view caption, const char* name, void (TForm1::*click)())
{
    auto* item = new QAction(FromUtf8(caption), this);
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, click);
    return item;
}

QMenu* TForm1::Menu()
{
    if (PopupMenu1)
        return PopupMenu1;
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setFont(CaptionFont());  // a window of its own: it does not inherit ours
    PopupMenu1->addAction(SetTime1);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N3"));
    PopupMenu1->addAction(About1);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N4"));
    PopupMenu1->addAction(Pause1);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N5"));
    PopupMenu1->addAction(Exit1);
    return PopupMenu1;
}

std::array<QWidget*, 4> TForm1::Children() const
{
    return {Image1, VrNum1, VrClock1, Label1};
}

void TForm1::setVisible(bool visible)
{
    // Qt's accessibility sets itself up (it opens the session bus and asks
    // it a question) when the first widget is shown. Shown together with
    // the window, a child would be first, and the window would reach the
    // screen only after that; shown just after it, the children are still
    // in its first frame, which is drawn from the event loop.
    //
    // Qt gives a window its arrow pointer as it shows it, reading the cursor
    // theme and asking the X server several questions (about 0.7 ms), but
    // sets none on a disabled window: it is shown disabled and enabled just
    // after its first frame, which gives it the pointer.
    const bool first = visible && !childrenShown_;
    if (first && !painted_)
        setEnabled(false);
    QWidget::setVisible(visible);
    if (first) {
        childrenShown_ = true;
        for (QWidget* child : Children())
            child->setVisible(true);
    }
}

void TForm1::contextMenuEvent(QContextMenuEvent* event)
{
    // Every child leaves the event to this window, so a right-click anywhere
    // opens the menu.
    Menu()->popup(event->globalPos());
}

void TForm1::paintEvent(QPaintEvent* event)
{
    // The icon is only for the window manager's task list, and the caption's
    // name only for a screen reader (setting it has Qt's accessibility build
    // its view of every child, about a millisecond): both follow the first
    // frame instead of holding it up, and leave the display time to draw it.
    // So does the pointer, with the window taking input (see setVisible).
    if (!std::exchange(painted_, true)) {
        QTimer::singleShot(kAfterFirstFrameMs, this, [this] {
            setEnabled(true);
            setWindowIcon(PngIcon(QStringLiteral("offtide")));
            Label1->setAccessibleName(FromUtf8(offtide::kLabel1Caption));
            emit firstFrameShown();
        });
    }
    QWidget::paintEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // This window is the program: closing it ends it, dialogs open or not,
    // a request waiting for its answer or not.
    event->accept();
    QCoreApplication::quit();
}

void TForm1::Follow()
{
    VrClock1->repaint();
    VrNum1->repaint();

    if (!countdown_.TimerEnabled())
        Timer1->stop();
    else if (countdown_.TimerPhase() != timerPhase_ || !Timer1->isActive())
        Timer1->start();
    timerPhase_ = countdown_.TimerPhase();

    Pause1->setEnabled(countdown_.PauseEnabled());
    Pause1->setChecked(countdown_.PauseChecked());

    const bool onTop = countdown_.WarningShown();
    if (onTop != onTop_) {
        onTop_ = onTop;
        StayOnTop(onTop);
        // Forward for the warning; back in the stack quietly when it ends,
        // without taking the focus from what the user is doing.
        if (onTop && isVisible())
            ShowAndRaise(this);
    }
}

void TForm1::StayOnTop(bool on)
{
    // QWidget::setWindowFlag would destroy and re-create a native window
    // that exists: a new X window, a flicker, a new task bar entry. The
    // flag goes to the window as it is (on X11 its _NET_WM_STATE), and the
    // widget's own flags follow without telling the window system again.
    QWindow* window = windowHandle();
    if (!window) {
        setWindowFlag(Qt::WindowStaysOnTopHint, on);  // taken when the window is made
        return;
    }
    Qt::WindowFlags flags = windowFlags();
    overrideWindowFlags(flags.setFlag(Qt::WindowStaysOnTopHint, on));
    window->setFlag(Qt::WindowStaysOnTopHint, on);
}
