// The Linux program's windows driven directly, on the offscreen platform,
// with a recording power control in place of logind.
#include "bmp.h"
#include "countdown.h"
#include "form_common.h"
#include "layout.h"
#include "image_widget.h"
#include "recording_power.h"
#include "tform1.h"
#include "tform2.h"
#include "tform3.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

Q_DECLARE_METATYPE(offtide::CountdownState)
Q_DECLARE_METATYPE(offtide::PowerAction)
using Args = std::vector<std::string>;
Q_DECLARE_METATYPE(Args)

namespace {

namespace place = offtide::layout;

// The three windows as the program entry creates them, in the same order,
// around a countdown whose power requests are only recorded.
struct Program {
    explicit Program(const Args& args) : form1(countdown, args) {}

    template <class T>
    T* Find(const QWidget& window, const char* name) const
    {
        T* child = window.findChild<T*>(QString::fromLatin1(name));
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    QAction* Pause1() const { return Find<QAction>(form1, "Pause1"); }
    QTimer* Timer1() const { return Find<QTimer>(form1, "Timer1"); }
    QMenu* PopupMenu1() const { return Find<QMenu>(form1, "PopupMenu1"); }
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(form2, name); }
    QRadioButton* Radio(int n) const
    {
        return Find<QRadioButton>(form2, (QByteArray("RadioButton") + QByteArray::number(n)).constData());
    }
    QPushButton* Button(const QWidget& w, const char* name) const
    {
        return Find<QPushButton>(w, name);
    }

    // Shown as the program shows it, and ready the way a user finds it:
    // after its first frame, which it waits for before taking input.
    [[nodiscard]] bool Show()
    {
        QSignalSpy afterFrame(&form1, &TForm1::firstFrameShown);
        form1.show();
        return afterFrame.wait();
    }

    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            form1.Timer1Timer();
    }
    std::string Shown() const
    {
        return countdown.Clock().Text() + " " + countdown.Num().Text();
    }

    RecordingPower power;
    offtide::Countdown countdown{power};
    TForm1 form1;
    // Made on first use by the main window; here at once, after it.
    TForm2& form2 = form1.Form2();
    TForm3& form3 = form1.Form3();
};

// The visible message boxes that belong to a window.
QList<QMessageBox*> Messages(const QWidget& owner)
{
    QList<QMessageBox*> shown;
    for (QMessageBox* box : owner.findChildren<QMessageBox*>())
        if (box->isVisible())
            shown.append(box);
    return shown;
}

// Whether fn came back without running an event loop of its own, as a
// blocking exec() would. Such a loop is ended, so the test fails instead of
// hanging.
template <class Fn>
bool ReturnsWithoutNestedLoop(Fn fn)
{
    bool nested = false;
    QObject scope;
    QTimer::singleShot(0, &scope, [&nested] {
        nested = true;
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    fn();
    return !nested;
}

// One of the program's pictures, read by the core from the source tree.
offtide::Pixmap Bmp(const char* name)
{
    QFile file(QStringLiteral(OFFTIDE_RES_DIR "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return offtide::DecodeBmp(std::string_view(bytes.constData(), std::size_t(bytes.size()))).value_or(offtide::Pixmap());
}

QRgb PixelAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000u;
}

constexpr QRgb kSilver = qRgb(192, 192, 192);
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kLit = qRgb(0, 255, 0);
constexpr QRgb kGhost = qRgb(0, 128, 0);

}  // namespace

class UiTest : public QObject {
    Q_OBJECT

private slots:
    // First: it looks for threads, and no earlier test may have started any.
    void firstFrameOnThisThreadAlone();
    void pauseItemFollowsCountdown_data();
    void pauseItemFollowsCountdown();
    void rightClickAnywhereOpensMenu_data();
    void rightClickAnywhereOpensMenu();
    void okArmsAndHides();
    void enterInAFieldPressesOk();
    void zeroTimeLeavesCountdownAlone();
    void closingTheDialogKeepsItsContents_data();
    void closingTheDialogKeepsItsContents();
    void setTimeWhileShownKeepsContents();
    void outOfRangeShowsMessageAndStaysOpen_data();
    void outOfRangeShowsMessageAndStaysOpen();
    void keywordPreselectsRadio_data();
    void keywordPreselectsRadio();
    void oneRequestAtExpiryForCheckedRadio_data();
    void oneRequestAtExpiryForCheckedRadio();
    void failedRequestIsShownAndStaysExpired();
    void waitingForTheAnswerBlocksNothing();
    void answerEndsTheWaiting();
    void reasonIsPlainTextAndTheBoxFits_data();
    void reasonIsPlainTextAndTheBoxFits();
    void dialogsAreMadeOnFirstUse();
    void minimisedWindowsComeBack();
    void lastMinuteKeepsTheSameWindowOnTop();
    void lastMinuteComesForwardAtEachResume();
    void handedOverCommandLine();
    void tooltipNamesTheMenu();
    void lcdPixelsOnTheWindow();
    void windowsSizesAndFrames();
    void dialogFocusAndTabOrder();
    void captionsFitAndStayApart();
    void windowsCentredWhenFirstShown();
    void aboutButtonsHide();
    void closingMainWindowEndsProgram_data();
    void closingMainWindowEndsProgram();
};

// Threads of Qt's own pools, by the name Qt gives them.
int PooledThreads()
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Thread (pooled)")
            ++count;
    }
    return count;
}

// Whether an image format plugin is loaded into this process.
bool ImagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// The main window's first frame (the background picture, the caption, the
// displays) is drawn without starting threads that would idle on; what
// follows the frame comes once, after it, and its icon needs no image
// plugin.
void UiTest::firstFrameOnThisThreadAlone()
{
    RecordingPower power;
    offtide::Countdown countdown{power};
    TForm1 form1(countdown, {"shut", "1", "30"});
    QSignalSpy afterFrame(&form1, &TForm1::firstFrameShown);
    QCOMPARE(PooledThreads(), 0);
    form1.show();
    QVERIFY(afterFrame.wait());
    QCOMPARE(PooledThreads(), 0);
    QVERIFY(!form1.windowIcon().isNull());
    QVERIFY(!ImagePluginLoaded());
    QCOMPARE(form1.findChild<QWidget*>(QStringLiteral("Label1"))->accessibleName(), QStringLiteral("剩余时间 :"));
    form1.repaint();
    QCoreApplication::processEvents();
    QCOMPARE(afterFrame.count(), 1);
}

// ---- main window and menu ----

void UiTest::pauseItemFollowsCountdown_data()
{
    QTest::addColumn<Args>("args");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("pauses");
    QTest::addColumn<offtide::CountdownState>("state");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("requests");

    using S = offtide::CountdownState;
    const Args oneMinute{"shut", "0", "1"};
    QTest::newRow("idle") << Args{} << 0 << 0 << S::Idle << false << false << 0;
    QTest::newRow("idle, greyed pause chosen") << Args{} << 3 << 1 << S::Idle << false << false << 0;
    QTest::newRow("running") << oneMinute << 0 << 0 << S::Running << true << false << 0;
    QTest::newRow("paused") << oneMinute << 5 << 1 << S::Paused << true << true << 0;
    QTest::newRow("resumed") << oneMinute << 5 << 2 << S::Running << true << false << 0;
    QTest::newRow("at 00:00 00, not yet fired") << oneMinute << 60 << 0 << S::Running << true << false << 0;
    QTest::newRow("expired") << oneMinute << 61 << 0 << S::Expired << true << false << 1;
    QTest::newRow("paused after expiry") << oneMinute << 61 << 1 << S::Paused << true << true << 1;
    QTest::newRow("resumed after expiry") << oneMinute << 61 << 2 << S::Running << true << false << 1;
}

void UiTest::pauseItemFollowsCountdown()
{
    QFETCH(Args, args);
    QFETCH(int, ticks);
    QFETCH(int, pauses);
    QFETCH(offtide::CountdownState, state);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    QFETCH(int, requests);

    Program p(args);
    p.Ticks(ticks);
    for (int i = 0; i < pauses; ++i)
        p.Pause1()->trigger();  // as the menu does: Qt toggles the check first

    QCOMPARE(p.countdown.State(), state);
    QCOMPARE(p.Pause1()->isEnabled(), enabled);
    QCOMPARE(p.Pause1()->isChecked(), checked);
    QCOMPARE(p.Timer1()->isActive(), state == offtide::CountdownState::Running);
    QCOMPARE(int(p.power.requests.size()), requests);
}

void UiTest::rightClickAnywhereOpensMenu_data()
{
    QTest::addColumn<QString>("child");
    for (const char* name : {"", "Image1", "Label1", "VrClock1", "VrNum1"})
        QTest::newRow(*name ? name : "window") << QString::fromLatin1(name);
}

void UiTest::rightClickAnywhereOpensMenu()
{
    QFETCH(QString, child);
    Program p({});
    QVERIFY(p.Show());
    QWidget* target = child.isEmpty() ? &p.form1 : p.form1.findChild<QWidget*>(child);
    QVERIFY(target);

    const QPoint pos(2, 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &event);
    QVERIFY(p.PopupMenu1()->isVisible());
    p.PopupMenu1()->hide();

    // And the way a user's click comes: through the window, to whatever
    // lies under the pointer.
    QTest::mouseClick(p.form1.windowHandle(), Qt::RightButton, {}, target->mapTo(&p.form1, pos));
    QTRY_VERIFY(p.PopupMenu1()->isVisible());
    p.PopupMenu1()->hide();
}

// ---- set-time dialog ----

void UiTest::okArmsAndHides()
{
    // Paused beforehand: OK arms afresh and resumes.
    Program p({"shut", "0", "5"});
    p.Ticks(3);
    p.Pause1()->trigger();
    p.form1.SetTime1Click();
    QVERIFY(p.form2.isVisible());

    QTest::keyClicks(p.Edit("Edit1"), "1");
    QTest::keyClicks(p.Edit("Edit2"), "30");
    QTest::mouseClick(p.Button(p.form2, "Button1"), Qt::LeftButton);

    QVERIFY(!p.form2.isVisible());
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Running);
    QCOMPARE(p.Shown(), "01:30 00");
    QVERIFY(p.Timer1()->isActive());
    QVERIFY(p.Pause1()->isEnabled());
    QVERIFY(!p.Pause1()->isChecked());
}

void UiTest::enterInAFieldPressesOk()
{
    Program p({});
    p.form1.SetTime1Click();
    QTest::keyClicks(p.Edit("Edit2"), "2");
    QTest::keyClick(p.Edit("Edit2"), Qt::Key_Return);

    QVERIFY(!p.form2.isVisible());
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Running);
    QCOMPARE(p.Shown(), "00:02 00");
}

void UiTest::zeroTimeLeavesCountdownAlone()
{
    Program p({"shut", "0", "5"});
    p.Ticks(7);
    p.form1.SetTime1Click();
    QTest::keyClicks(p.Edit("Edit1"), "0");  // Edit2 stays empty
    QTest::mouseClick(p.Button(p.form2, "Button1"), Qt::LeftButton);

    QVERIFY(!p.form2.isVisible());
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Running);
    QCOMPARE(p.Shown(), "00:04 53");
    QVERIFY(p.Timer1()->isActive());
}

void UiTest::closingTheDialogKeepsItsContents_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("撤消") << QStringLiteral("cancel");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("title bar close") << QStringLiteral("close");
}

void UiTest::closingTheDialogKeepsItsContents()
{
    QFETCH(QString, how);
    Program p({"shut", "0", "5"});
    p.Ticks(2);
    p.form1.SetTime1Click();
    QTest::keyClicks(p.Edit("Edit1"), "2");
    QTest::keyClicks(p.Edit("Edit2"), "15");
    QTest::mouseClick(p.Radio(2), Qt::LeftButton);

    if (how == "cancel")
        QTest::mouseClick(p.Button(p.form2, "Button2"), Qt::LeftButton);
    else if (how == "escape")
        QTest::keyClick(&p.form2, Qt::Key_Escape);
    else
        QVERIFY(p.form2.close());

    QVERIFY(!p.form2.isVisible());
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Running);
    QCOMPARE(p.Shown(), "00:04 58");  // not armed with 2:15
    QCOMPARE(p.countdown.Choice(), offtide::PowerAction::Reboot);  // the choice still counts

    p.form1.SetTime1Click();
    QVERIFY(p.form2.isVisible());
    QCOMPARE(p.Edit("Edit1")->text(), "2");
    QCOMPARE(p.Edit("Edit2")->text(), "15");
    QVERIFY(p.Radio(2)->isChecked());
}

void UiTest::setTimeWhileShownKeepsContents()
{
    Program p({});
    p.form1.SetTime1Click();
    QTest::keyClicks(p.Edit("Edit1"), "3");
    p.Radio(4)->click();
    p.form1.SetTime1Click();

    QVERIFY(p.form2.isVisible());
    QCOMPARE(p.Edit("Edit1")->text(), "3");
    QVERIFY(p.Radio(4)->isChecked());
}

void UiTest::outOfRangeShowsMessageAndStaysOpen_data()
{
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("minutes");
    QTest::newRow("100 h") << "100" << "0";
    QTest::newRow("99:60") << "99" << "60";
    QTest::newRow("negative minutes") << "0" << "-5";
    QTest::newRow("hex beyond range") << "$FFFF" << "";
}

void UiTest::outOfRangeShowsMessageAndStaysOpen()
{
    QFETCH(QString, hours);
    QFETCH(QString, minutes);
    Program p({});
    p.form1.SetTime1Click();
    QTest::keyClicks(p.Edit("Edit1"), hours);
    QTest::keyClicks(p.Edit("Edit2"), minutes);

    QVERIFY(ReturnsWithoutNestedLoop([&] { p.form2.Button1Click(); }));

    const QList<QMessageBox*> boxes = Messages(p.form2);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0]->text(), "The time should be between 0:01 and 99:59.");
    QVERIFY(p.form2.isVisible());
    QCOMPARE(p.Edit("Edit1")->text(), hours);
    QCOMPARE(p.Edit("Edit2")->text(), minutes);
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Idle);

    boxes[0]->button(QMessageBox::Ok)->click();
    QVERIFY(p.form2.isVisible());
    QVERIFY(Messages(p.form2).isEmpty());
}

void UiTest::keywordPreselectsRadio_data()
{
    QTest::addColumn<Args>("args");
    QTest::addColumn<int>("radio");
    QTest::newRow("none") << Args{} << 1;
    QTest::newRow("reboot, not armed") << Args{"reboot", "0", "0"} << 2;
    QTest::newRow("power, armed") << Args{"power", "0", "5"} << 3;
    QTest::newRow("log, out of range") << Args{"log", "100", "0"} << 4;
    QTest::newRow("Reboot is no keyword") << Args{"Reboot", "0", "5"} << 1;
}

void UiTest::keywordPreselectsRadio()
{
    QFETCH(Args, args);
    QFETCH(int, radio);
    Program p(args);
    p.form1.SetTime1Click();
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(p.Radio(n)->isChecked(), n == radio);
}

// ---- expiry ----

void UiTest::oneRequestAtExpiryForCheckedRadio_data()
{
    QTest::addColumn<Args>("args");
    QTest::addColumn<bool>("armFromDialog");
    QTest::addColumn<int>("radio");  // clicked during the countdown; 0: none
    QTest::addColumn<offtide::PowerAction>("expected");

    using A = offtide::PowerAction;
    QTest::newRow("reboot 0 1, dialog untouched") << Args{"reboot", "0", "1"} << false << 0 << A::Reboot;
    QTest::newRow("reboot 0 1, 关闭电源 chosen later") << Args{"reboot", "0", "1"} << false << 3 << A::PowerOff;
    QTest::newRow("no arguments, 重新启动 from the dialog") << Args{} << true << 2 << A::Reboot;
    QTest::newRow("log 0 0, 关闭电源 from the dialog") << Args{"log", "0", "0"} << true << 3 << A::PowerOff;
    QTest::newRow("halt 1 0, dialog untouched") << Args{"halt", "1", "0"} << true << 0 << A::Shutdown;
}

void UiTest::oneRequestAtExpiryForCheckedRadio()
{
    QFETCH(Args, args);
    QFETCH(bool, armFromDialog);
    QFETCH(int, radio);
    QFETCH(offtide::PowerAction, expected);

    Program p(args);
    if (armFromDialog) {
        p.form1.SetTime1Click();
        QTest::keyClicks(p.Edit("Edit2"), "1");
        p.form2.Button1Click();
    }
    p.Ticks(30);
    // Half way, a choice made and the dialog cancelled still counts.
    p.form1.SetTime1Click();
    if (radio)
        QTest::mouseClick(p.Radio(radio), Qt::LeftButton);
    QTest::keyClick(&p.form2, Qt::Key_Escape);

    p.Ticks(30);
    QCOMPARE(p.Shown(), "00:00 00");
    QVERIFY(p.power.requests.empty());
    p.Ticks(1);
    QCOMPARE(p.power.requests, std::vector<offtide::PowerAction>{expected});
    QVERIFY(!p.Timer1()->isActive());
    p.Ticks(3);  // further events while Expired do nothing
    QCOMPARE(p.power.requests.size(), 1u);
}

void UiTest::failedRequestIsShownAndStaysExpired()
{
    Program p({"reboot", "0", "1"});
    p.power.failWith = "Permission denied";
    p.power.failName = "org.freedesktop.DBus.Error.AccessDenied";
    p.form1.show();
    p.Ticks(60);

    bool timerStopped = false;
    QVERIFY(ReturnsWithoutNestedLoop([&] {
        p.form1.Timer1Timer();
        timerStopped = !p.Timer1()->isActive();
    }));
    QVERIFY(timerStopped);

    const QList<QMessageBox*> boxes = Messages(p.form1);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0]->text(), "Could not restart: Permission denied");
    QCOMPARE(boxes[0]->detailedText(), "org.freedesktop.DBus.Error.AccessDenied");
    QCOMPARE(boxes[0]->windowTitle(), "Offtide");
    QVERIFY(!boxes[0]->isModal());  // the menu stays usable
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Expired);
    QCOMPARE(p.Shown(), "00:00 00");
    QVERIFY(p.Pause1()->isEnabled());

    // Retrying through pause and resume asks again, and reports again.
    boxes[0]->button(QMessageBox::Ok)->click();
    p.Pause1()->trigger();
    p.Pause1()->trigger();
    p.Ticks(1);
    QCOMPARE(p.power.requests.size(), 2u);
    QCOMPARE(Messages(p.form1).size(), 1);
}

// While the system thinks, every command works at once.
void UiTest::waitingForTheAnswerBlocksNothing()
{
    Program p({"reboot", "0", "1"});
    p.power.hold = true;
    QVERIFY(p.Show());
    p.Ticks(61);
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Requesting);
    QVERIFY(!p.Pause1()->isEnabled());
    QVERIFY(!p.Timer1()->isActive());
    QCOMPARE(p.Shown(), "00:00 00");

    const QPoint pos(2, 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, p.form1.mapToGlobal(pos));
    QApplication::sendEvent(&p.form1, &event);
    QVERIFY(p.PopupMenu1()->isVisible());
    p.PopupMenu1()->hide();

    // The dialog arms a new countdown meanwhile ...
    p.form1.SetTime1Click();
    QTest::keyClicks(p.Edit("Edit2"), "5");
    p.form2.Button1Click();
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Running);
    QVERIFY(p.Timer1()->isActive());
    QVERIFY(p.Pause1()->isEnabled());

    // ... and the late answer, a failure, is still shown without touching it.
    QCOMPARE(p.power.held.size(), 1u);
    p.power.held[0](offtide::PowerResult::Failure("Interactive authentication required.",
                                                  "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"));
    const QList<QMessageBox*> boxes = Messages(p.form1);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0]->text(), "Could not restart: Interactive authentication required.");
    QCOMPARE(p.Shown(), "00:05 00");
    QVERIFY(p.Timer1()->isActive());
}

void UiTest::answerEndsTheWaiting()
{
    Program p({"shut", "0", "1"});
    p.power.hold = true;
    p.Ticks(61);
    p.power.held[0](offtide::PowerResult::Success());
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Expired);
    QVERIFY(p.Pause1()->isEnabled());  // pause and resume retry, as before
    QVERIFY(Messages(p.form1).isEmpty());
}

void UiTest::reasonIsPlainTextAndTheBoxFits_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("details");  // of a long reason; empty: the reason itself
    QTest::newRow("markup") << QStringLiteral("<a href=\"https://example.org\">click</a> <b>now</b>") << QString();
    QTest::newRow("20 kB") << QString(20000, u'x') << QString();
    QTest::newRow("many lines") << QStringLiteral("line\n").repeated(500) << QString();
    // 299 characters: every line break counts, whatever its kind.
    QStringList lines(150, QStringLiteral("x"));
    QTest::newRow("line separators") << lines.join(QChar(0x2028)) << lines.join(u'\n');
    QTest::newRow("paragraph separators") << lines.join(QChar(0x2029)) << lines.join(u'\n');
    // An override would turn the box's own sentence around.
    const QString reversed = QStringLiteral("\u202Eauthentication required ").repeated(20);
    QTest::newRow("bidi overrides") << reversed << QString(reversed).replace(QChar(0x202E), u'?').trimmed();
}

void UiTest::reasonIsPlainTextAndTheBoxFits()
{
    QFETCH(QString, reason);
    QFETCH(QString, details);
    Program p({"log", "0", "1"});
    p.power.failWith = reason.toStdString();
    p.form1.show();
    p.Ticks(61);
    const QList<QMessageBox*> boxes = Messages(p.form1);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0]->textFormat(), Qt::PlainText);
    QVERIFY(boxes[0]->text().startsWith("Could not log off: "));
    if (reason.size() < 100)
        QCOMPARE(boxes[0]->text(), "Could not log off: " + reason);
    else
        QCOMPARE(boxes[0]->detailedText(), details.isEmpty() ? reason.trimmed() : details);
    QVERIFY(!boxes[0]->text().contains(QChar(0x202E)));
    int sentences = 0;
    for (QLabel* label : boxes[0]->findChildren<QLabel*>()) {
        if (label->text() != boxes[0]->text())
            continue;
        ++sentences;
        QCOMPARE(label->textFormat(), Qt::PlainText);  // no link, no bold
    }
    QCOMPARE(sentences, 1);
    const QSize size = boxes[0]->sizeHint();
    QVERIFY2(size.width() <= 1024 && size.height() <= 768,
             qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
}

// ---- windows made when needed, found again when lost ----

void UiTest::dialogsAreMadeOnFirstUse()
{
    RecordingPower power;
    offtide::Countdown countdown(power);
    TForm1 form1(countdown, {"reboot", "0", "0"});
    QVERIFY(!form1.HasForm2());
    QVERIFY(!form1.HasForm3());
    countdown.SetChoice(offtide::PowerAction::Logoff);
    form1.SetTime1Click();
    QVERIFY(form1.HasForm2());
    QVERIFY(!form1.HasForm3());
    QVERIFY(form1.findChild<QWidget*>() != nullptr);
    auto* radio4 = form1.Form2().findChild<QRadioButton*>(QStringLiteral("RadioButton4"));
    QVERIFY(radio4 && radio4->isChecked());  // the choice of the moment, made before it existed
    form1.About1Click();
    QVERIFY(form1.HasForm3());
}

void UiTest::minimisedWindowsComeBack()
{
    Program p({});
    p.form1.show();
    for (auto [window, open] : {std::pair<QWidget*, void (TForm1::*)()>{&p.form2, &TForm1::SetTime1Click},
                                {&p.form3, &TForm1::About1Click}}) {
        (p.form1.*open)();
        window->showMinimized();
        QVERIFY(window->isMinimized());
        (p.form1.*open)();
        QVERIFY2(!window->isMinimized(), qPrintable(window->objectName()));
        QVERIFY(window->isVisible());
        QVERIFY(p.form1.isVisible());
    }
    // The dialogs are windows of their own, so a window manager that
    // minimises a window's transients with it never takes the countdown.
    QVERIFY(p.form2.parentWidget() == nullptr);
    QVERIFY(p.form3.parentWidget() == nullptr);
}

bool StaysOnTop(const QWindow* window)
{
    return window && window->flags().testFlag(Qt::WindowStaysOnTopHint);
}

void UiTest::lastMinuteKeepsTheSameWindowOnTop()
{
    Program p({"shut", "0", "2"});
    QVERIFY(p.Show());
    const WId id = p.form1.winId();
    const QWindow* window = p.form1.windowHandle();
    // Hidden and shown again, the window would flicker and the task bar
    // would drop its entry and add it back.
    QSignalSpy shownOrHidden(window, &QWindow::visibleChanged);
    // The same native window throughout, never hidden, on top as the
    // countdown says; the widget's flags agree with what the window system
    // was told.
    const auto check = [&](bool onTop, const char* when) {
        const QString what = QString::fromLatin1(when);
        QVERIFY2(p.form1.winId() == id, qPrintable(what + ": a new native window"));
        QVERIFY2(p.form1.windowHandle() == window, qPrintable(what));
        QVERIFY2(shownOrHidden.isEmpty(), qPrintable(what + ": hidden and shown again"));
        QVERIFY2(p.form1.isVisible(), qPrintable(what));
        QVERIFY2(StaysOnTop(window) == onTop, qPrintable(what));
        QVERIFY2(p.form1.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop, qPrintable(what));
        QVERIFY2(p.countdown.WarningShown() == onTop, qPrintable(what));
    };
    p.Ticks(59);
    check(false, "00:01 01");
    p.Ticks(1);
    check(true, "00:01 00");
    p.Pause1()->trigger();
    check(false, "paused");
    p.Pause1()->trigger();
    check(true, "resumed");
    p.Ticks(61);
    check(false, "expired");
    p.form1.SetTime1Click();
    QTest::keyClicks(p.Edit("Edit2"), "1");
    p.form2.Button1Click();
    check(true, "armed with one minute");
    p.form1.SetTime1Click();
    QTest::keyClicks(p.Edit("Edit2"), "0");  // 10 minutes
    p.form2.Button1Click();
    check(false, "armed with ten minutes");
}

void UiTest::lastMinuteComesForwardAtEachResume()
{
    // Armed inside the last minute: on top from its first show.
    Program p({"shut", "0", "1"});
    QVERIFY(p.Show());
    QVERIFY(StaysOnTop(p.form1.windowHandle()));
    QTRY_COMPARE(QApplication::activeWindow(), &p.form1);

    // The user turns to another window; the warning ends and leaves it be.
    p.form1.About1Click();
    QTRY_COMPARE(QApplication::activeWindow(), &p.form3);
    p.Ticks(5);
    p.Pause1()->trigger();
    QVERIFY(!StaysOnTop(p.form1.windowHandle()));
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::activeWindow(), &p.form3);

    // Going on again is a new decision: the window comes forward, on top.
    p.Pause1()->trigger();
    QVERIFY(StaysOnTop(p.form1.windowHandle()));
    QTRY_COMPARE(QApplication::activeWindow(), &p.form1);
    QCOMPARE(p.Shown(), "00:00 55");
}

void UiTest::handedOverCommandLine()
{
    Program p({"shut", "1", "0"});
    p.Ticks(5);
    QCOMPARE(p.form1.HandOver({"reboot", "0", "3"}), std::string());
    QCOMPARE(p.Shown(), "00:03 00");
    QCOMPARE(p.countdown.Choice(), offtide::PowerAction::Reboot);
    QVERIFY(p.form1.isVisible());
    QVERIFY(!p.form1.HandOver({"reboot", "x"}).empty());
    QCOMPARE(p.Shown(), "00:03 00");
    // An open dialog shows the choice handed over, not the one it had.
    p.form1.SetTime1Click();
    QVERIFY(p.Radio(2)->isChecked());
    QCOMPARE(p.form1.HandOver({"log", "0", "0"}), std::string());
    QVERIFY(p.Radio(4)->isChecked());
    QCOMPARE(p.countdown.Choice(), offtide::PowerAction::Logoff);
}

void UiTest::tooltipNamesTheMenu()
{
    Program p({});
    QCOMPARE(p.form1.toolTip(), "Right-click for the menu");
    for (QWidget* child : p.form1.findChildren<QWidget*>())
        QVERIFY2(child->toolTip().isEmpty(), qPrintable(child->objectName()));  // theirs is the window's
}

// ---- pixels and geometry ----

void UiTest::lcdPixelsOnTheWindow()
{
    Program p({"shut", "1", "30"});
    p.form1.show();
    p.Ticks(1);  // 01:29 and 59: every digit's segments in some state
    const QImage window = p.form1.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(window.size(), QSize(163, 105));

    // The displays are the core's pixels, 1:1, where the layout puts them.
    const offtide::Pixmap clock = offtide::RenderClock(p.countdown.Clock());
    const offtide::Pixmap num = offtide::RenderNum(p.countdown.Num());
    const struct {
        const offtide::Pixmap& pixmap;
        QPoint at;
    } displays[] = {{clock, {24, 48}}, {num, {104, 56}}};
    for (const auto& d : displays)
        for (int y = 0; y < d.pixmap.height; ++y)
            for (int x = 0; x < d.pixmap.width; ++x)
                if (PixelAt(window, d.at.x() + x, d.at.y() + y) != (d.pixmap.At(x, y) | 0xFF000000u))
                    QFAIL(qPrintable(QStringLiteral("display pixel differs at %1,%2")
                                         .arg(d.at.x() + x)
                                         .arg(d.at.y() + y)));

    // And independently of the renderer: the top segment of the first hours
    // digit (0) is lit, that of the second (1) is a dotted ghost.
    QCOMPARE(PixelAt(window, 24 + 3 + 6, 48 + 1), kLit);
    QCOMPARE(PixelAt(window, 24 + 18 + 3, 48 + 1), kGhost);
    QCOMPARE(PixelAt(window, 24 + 18 + 4, 48 + 1), kBlack);
    QCOMPARE(PixelAt(window, 24 + 1, 48 + 12), kBlack);  // left of the cells
    // Units of the seconds (9): its top segment is lit.
    QCOMPARE(PixelAt(window, 104 + 13 + 3, 56 + 2), kLit);

    // The pictures are the program's BMPs as the core reads them, 1:1:
    // the background under the displays and the caption, the caption at
    // its place.
    const offtide::Pixmap background = Bmp("background.bmp");
    const offtide::Pixmap caption = Bmp("caption.bmp");
    QVERIFY(background.width > 0 && caption.width > 0);
    const QRect covered[] = {ToRect(place::kForm1VrNum1), ToRect(place::kForm1VrClock1), ToRect(place::kForm1Label1)};
    for (int y = 0; y < background.height; ++y)
        for (int x = 0; x < background.width; ++x)
            if (std::none_of(std::begin(covered), std::end(covered), [&](const QRect& r) { return r.contains(x, y); }) &&
                PixelAt(window, x, y) != (background.At(x, y) | 0xFF000000u))
                QFAIL(qPrintable(QStringLiteral("background pixel differs at %1,%2").arg(x).arg(y)));
    for (int y = 0; y < caption.height; ++y)
        for (int x = 0; x < caption.width; ++x)
            if (PixelAt(window, place::kForm1Label1.x + x, place::kForm1Label1.y + y) != (caption.At(x, y) | 0xFF000000u))
                QFAIL(qPrintable(QStringLiteral("caption pixel differs at %1,%2").arg(x).arg(y)));

    // The background: its black field, and silver beside and below it.
    QCOMPARE(PixelAt(window, 140, 90), kBlack);
    QCOMPARE(PixelAt(window, 10, 10), kBlack);
    for (const QPoint silver : {QPoint(151, 0), QPoint(156, 50), QPoint(162, 104), QPoint(80, 99)})
        QCOMPARE(PixelAt(window, silver.x(), silver.y()), kSilver);

    // Label1: black ground with some yellow text on it.
    int yellow = 0;
    for (int y = 24; y < 39; ++y)
        for (int x = 27; x < 107; ++x)
            if (PixelAt(window, x, y) == qRgb(255, 255, 0))
                ++yellow;
    QVERIFY(yellow > 20);
    QCOMPARE(PixelAt(window, 106, 38), kBlack);

    // That was the first frame; once the window takes input it looks the same.
    QSignalSpy afterFrame(&p.form1, &TForm1::firstFrameShown);
    QVERIFY(afterFrame.wait());
    QVERIFY(p.form1.isEnabled());
    QCOMPARE(p.form1.grab().toImage().convertToFormat(QImage::Format_RGB32), window);
}

void UiTest::windowsSizesAndFrames()
{
    Program p({});
    const struct {
        QWidget* window;
        QSize size;
        QString title;
    } windows[] = {
        {&p.form1, {163, 105}, QStringLiteral("Offtide")},
        {&p.form2, {249, 146}, QStringLiteral("设定   ")},
        {&p.form3, {270, 173}, QStringLiteral("About")},
    };
    // The main window takes its icon right after its first frame.
    p.form1.show();
    QTRY_VERIFY(!p.form1.windowIcon().isNull());
    for (const auto& w : windows) {
        QCOMPARE(w.window->size(), w.size);
        QCOMPARE(w.window->minimumSize(), w.size);  // not resizable
        QCOMPARE(w.window->maximumSize(), w.size);
        QCOMPARE(w.window->windowTitle(), w.title);
        QVERIFY(w.window->isWindow());
        // Read from the embedded artwork: a missing file gives no sizes.
        const QList<QSize> sizes = w.window->windowIcon().availableSizes();
        QVERIFY(sizes.contains(QSize(32, 32)));
        QVERIFY(sizes.contains(QSize(16, 16)));
    }
    QCOMPARE(p.Find<ImageWidget>(p.form3, "Image1")->Image().size(), QSize(32, 32));
    QVERIFY(p.form1.windowFlags().testFlag(Qt::FramelessWindowHint));
    for (QWidget* dialog : {static_cast<QWidget*>(&p.form2), static_cast<QWidget*>(&p.form3)}) {
        const Qt::WindowFlags flags = dialog->windowFlags();
        QVERIFY(!flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!dialog->isModal());
    }
    QCOMPARE(p.Timer1()->interval(), 1000);
    QCOMPARE(p.Timer1()->timerType(), Qt::PreciseTimer);

    const QPoint pos(2, 2);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, pos, p.form1.mapToGlobal(pos));
    QApplication::sendEvent(&p.form1, &rightClick);
    QStringList items;
    for (const QAction* action : p.PopupMenu1()->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    p.PopupMenu1()->hide();
    QCOMPARE(items, (QStringList{"设定   ", "-", "关于 ", "-", "暂停 ", "-", "退出"}));
}

void UiTest::dialogFocusAndTabOrder()
{
    Program p({});
    p.form1.SetTime1Click();
    QCOMPARE(p.form2.focusWidget(), p.Button(p.form2, "Button1"));
    QVERIFY(p.Button(p.form2, "Button1")->isDefault());

    QStringList order;
    QWidget* w = p.Button(p.form2, "Button1");
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != p.Button(p.form2, "Button1") && order.size() < 20);
    QCOMPARE(order, (QStringList{"Button1", "Button2", "Edit1", "Edit2", "RadioButton1",
                                 "RadioButton2", "RadioButton3", "RadioButton4"}));
}

void UiTest::captionsFitAndStayApart()
{
    // In the fixed-size dialogs every caption must be readable whole: inside
    // the window, as wide as its text, and not under another control.
    Program p({});
    for (QWidget* window : {static_cast<QWidget*>(&p.form2), static_cast<QWidget*>(&p.form3)}) {
        QList<QPair<QString, QRect>> placed;
        for (QWidget* child : window->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<QLabel*>(child);
            const bool control = qobject_cast<QPushButton*>(child) || qobject_cast<QLineEdit*>(child);
            if (!control && !(label && !label->text().isEmpty()))
                continue;
            const QRect rect(child->mapTo(window, QPoint(0, 0)), child->size());
            const QString what = window->objectName() + "." + child->objectName();
            QVERIFY2(window->rect().contains(rect), qPrintable(what));
            if (label)
                QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(what));
            for (const auto& [other, otherRect] : placed)
                QVERIFY2(!rect.intersects(otherRect), qPrintable(what + " overlaps " + other));
            placed.append({what, rect});
        }
    }
    const QString version = p.Find<QLabel>(p.form3, "Label1")->text();
    QVERIFY(version.startsWith("Offtide 1.04 ("));
    QVERIFY(version.endsWith(")"));
}

void UiTest::windowsCentredWhenFirstShown()
{
    Program p({});
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    for (QWidget* window : {static_cast<QWidget*>(&p.form1), static_cast<QWidget*>(&p.form2),
                            static_cast<QWidget*>(&p.form3)}) {
        window->show();
        QVERIFY2((window->geometry().center() - centre).manhattanLength() <= 2,
                 qPrintable(window->objectName()));
    }
    // Later shows keep where the user left it.
    p.form3.move(10, 10);
    p.form3.hide();
    p.form1.About1Click();
    QVERIFY(p.form3.isVisible());
    QCOMPARE(p.form3.pos(), QPoint(10, 10));
}

void UiTest::aboutButtonsHide()
{
    Program p({});
    p.form1.About1Click();
    QVERIFY(p.form3.isVisible());
    QTest::mouseClick(p.Button(p.form3, "Button1"), Qt::LeftButton);
    QVERIFY(!p.form3.isVisible());
    p.form1.About1Click();
    QVERIFY(p.form3.close());
    QVERIFY(!p.form3.isVisible());
}

// Runs last: it runs and ends the application's own event loop.
void UiTest::closingMainWindowEndsProgram_data()
{
    QTest::addColumn<bool>("viaExit1");
    QTest::newRow("退出") << true;
    QTest::newRow("window closed") << false;
}

void UiTest::closingMainWindowEndsProgram()
{
    QFETCH(bool, viaExit1);
    Program p({"shut", "0", "1"});
    p.form1.show();
    p.form1.SetTime1Click();
    p.form1.About1Click();

    QObject scope;
    bool ended = false;
    QTimer::singleShot(0, &scope, [&] {
        if (viaExit1)
            p.form1.Exit1Click();
        else
            p.form1.close();
    });
    // Only a guard against hanging; nothing is measured.
    QTimer::singleShot(20000, &scope, [] { QCoreApplication::exit(1); });
    ended = QCoreApplication::exec() == 0;

    QVERIFY(ended);
    QVERIFY(p.power.requests.empty());
}

QTEST_MAIN(UiTest)
#include "ui_test.moc"
