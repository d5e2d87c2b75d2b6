#include "tform1.h"
#include "captions.h"

#include "form_common.h"
#include "tform2.h"
#include "tform3.h"
#include "lcd_widget.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QTimer>

TForm1::TForm1(offtide::Countdown& countdown, const std::vector<std::string>& args,
               QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), countdown_(countdown)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(FromUtf8(offtide::kProgramTitle));
    setWindowIcon(QIcon(QStringLiteral(":/offtide.ico")));
    setFixedSize(163, 105);
    setFont(CaptionFont());
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(silver);
    setAutoFillBackground(true);

    // Created bottom to top: later siblings are drawn over earlier ones.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 163, 105);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(QStringLiteral(":/background.bmp")));

    VrNum1 = new LcdWidget(
        [this](int w, int h) { return offtide::RenderNum(countdown_.Num(), w, h); },
        {offtide::VrNum::kWidth, offtide::VrNum::kHeight}, this);
    VrNum1->setObjectName(QStringLiteral("VrNum1"));
    VrNum1->move(104, 56);

    VrClock1 = new LcdWidget(
        [this](int w, int h) { return offtide::RenderClock(countdown_.Clock(), w, h); },
        {offtide::VrClock::kWidth, offtide::VrClock::kHeight}, this);
    VrClock1->setObjectName(QStringLiteral("VrClock1"));
    VrClock1->move(24, 48);

    Label1 = new QLabel(FromUtf8(offtide::kLabel1Caption), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(27, 24, 80, 15);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont fixedsys(QStringLiteral("Fixedsys"));
    fixedsys.setPixelSize(11);
    // Fixedsys is a bitmap font: crisp, fully yellow strokes.
    fixedsys.setStyleStrategy(QFont::NoAntialias);
    Label1->setFont(fixedsys);
    QPalette yellowOnBlack = Label1->palette();
    yellowOnBlack.setColor(QPalette::Window, Qt::black);
    yellowOnBlack.setColor(QPalette::WindowText, Qt::yellow);
    Label1->setPalette(yellowOnBlack);
    Label1->setAutoFillBackground(true);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setFont(CaptionFont());  // a window of its own: it does not inherit ours
    SetTime1 = PopupMenu1->addAction(FromUtf8(offtide::kSetTime1Caption), this, &TForm1::SetTime1Click);
    SetTime1->setObjectName(QStringLiteral("SetTime1"));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N3"));
    About1 = PopupMenu1->addAction(FromUtf8(offtide::kAbout1Caption), this, &TForm1::About1Click);
    About1->setObjectName(QStringLiteral("About1"));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N4"));
    Pause1 = PopupMenu1->addAction(FromUtf8(offtide::kPause1Caption), this, &TForm1::Pause1Click);
    Pause1->setObjectName(QStringLiteral("Pause1"));
    Pause1->setCheckable(true);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N5"));
    Exit1 = PopupMenu1->addAction(FromUtf8(offtide::kExit1Caption), this, &TForm1::Exit1Click);
    Exit1->setObjectName(QStringLiteral("Exit1"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // The countdown counts events, so the events themselves must not drift.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    startup_ = countdown_.FormCreate(args, true);
    ShowRemaining();
    FollowCountdown(true);
}

void TForm1::SetDialogs(TForm2* form2, TForm3* form3)
{
    form2_ = form2;
    form3_ = form3;
    if (form2_)
        connect(form2_, &TForm2::timeConfirmed, this, &TForm1::Form2Confirmed);
}

void TForm1::SetTime1Click()
{
    if (!form2_)
        return;
    form2_->show();
    form2_->raise();
    form2_->activateWindow();
}

void TForm1::About1Click()
{
    if (!form3_)
        return;
    form3_->show();
    form3_->raise();
    form3_->activateWindow();
}

void TForm1::Pause1Click()
{
    countdown_.PauseToggle();
    FollowCountdown(false);
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::Timer1Timer()
{
    const offtide::TickOutcome outcome = countdown_.Tick();
    if (outcome.kind == offtide::TickOutcome::Kind::Stepped)
        ShowRemaining();
    FollowCountdown(false);
    if (!outcome.failureMessage.empty())
        ShowMessage(this, FromUtf8(outcome.failureMessage));
}

void TForm1::Form2Confirmed(bool armed)
{
    ShowRemaining();
    FollowCountdown(armed);
}

void TForm1::contextMenuEvent(QContextMenuEvent* event)
{
    // Every child leaves the event to this window, so a right-click anywhere
    // opens the menu.
    PopupMenu1->popup(event->globalPos());
}

void TForm1::showEvent(QShowEvent* event)
{
    if (!shownOnce_ && !event->spontaneous()) {
        shownOnce_ = true;
        CentreOnScreen(this);
    }
    QWidget::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // This window is the program: closing it ends it, dialogs open or not.
    event->accept();
    QCoreApplication::quit();
}

void TForm1::ShowRemaining()
{
    VrClock1->repaint();
    VrNum1->repaint();
}

void TForm1::FollowCountdown(bool rearmed)
{
    // A timer already running keeps its phase; a new arming starts a fresh
    // second, as does resuming.
    if (!countdown_.TimerEnabled())
        Timer1->stop();
    else if (rearmed || !Timer1->isActive())
        Timer1->start();
    Pause1->setEnabled(countdown_.PauseEnabled());
    Pause1->setChecked(countdown_.PauseChecked());
}
