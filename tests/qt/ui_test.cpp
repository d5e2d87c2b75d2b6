// The Linux program's windows driven directly, on the offscreen platform,
// with a recording power control in place of logind.
#include "actions.h"
#include "bmp.h"
#include "countdown.h"
#include "window_common.h"
#include "layout.h"
#include "image_widget.h"
#include "resource_pictures.h"
#include "scale.h"
#include "core/recording_power.h"
#include "core/test_boot_clock.h"
#include "language_scope.h"
#include "trigger_rules.h"
#include "local_clock.h"
#include "main_window.h"
#include "main_window_fixture.h"
#include "set_time_dialog.h"
#include "about_box.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QToolTip>
#include <QTranslator>
#include <QtTest>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

using namespace offtide::qt;  // the windows under test

Q_DECLARE_METATYPE(offtide::CountdownState)
Q_DECLARE_METATYPE(offtide::PowerAction)
Q_DECLARE_METATYPE(offtide::TriggerRequest)
using Args = std::vector<std::string>;
Q_DECLARE_METATYPE(Args)

namespace {

namespace place = offtide::layout;
using offtide::testing_support::RecordingPower;

// The three windows as the program entry creates them, in the same order,
// around a countdown whose power requests are only recorded.
struct Program : MainWindowFixture {
    explicit Program(const Args& args) : MainWindowFixture(args) {}
    QRadioButton* WhenRadio(const char* name) const { return Find<QRadioButton>(timeDialog, name); }
    QComboBox* ProgramBox() const { return Find<QComboBox>(timeDialog, "programBox"); }
    QStringList ProgramItems() const
    {
        QStringList items;
        for (int i = 0; i < ProgramBox()->count(); ++i)
            items << ProgramBox()->itemText(i);
        return items;
    }
    // The field of a row, by the name of its button.
    QWidget* RowField(const QString& radio) const
    {
        if (radio == "programRadio")
            return ProgramBox();
        return Find<QLineEdit>(timeDialog, radio == "quietRadio" ? "quietEdit" : "awayEdit");
    }
    // Checks the row and types text into its emptied field.
    QWidget* TypeInRow(const QString& radio, const QString& text) const
    {
        WhenRadio(qPrintable(radio))->click();
        QWidget* field = RowField(radio);
        if (auto* box = qobject_cast<QComboBox*>(field))
            box->setEditText(QString());
        QTest::keyClicks(field, text);
        return field;
    }

    QAction* PauseItem() const { return Find<QAction>(mainWindow, "pauseItem"); }
    QAction* SnoozeItem() const { return Find<QAction>(mainWindow, "snoozeItem"); }
    QTimer* TickTimer() const { return Find<QTimer>(mainWindow, "tickTimer"); }
    QMenu* Menu() const { return Find<QMenu>(mainWindow, "menu"); }
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(timeDialog, name); }
    QRadioButton* Radio(int n) const
    {
        const std::string name = std::string(offtide::kActions[std::size_t(n - 1)].keyword) + "Radio";
        return Find<QRadioButton>(timeDialog, name.c_str());
    }
    QPushButton* Button(const QWidget& w, const char* name) const
    {
        return Find<QPushButton>(w, name);
    }

    std::string Shown() const
    {
        return countdown.Clock().Text() + " " + countdown.Seconds().Text();
    }

    // Made on first use by the main window; here at once, after it.
    SetTimeDialog& timeDialog = mainWindow.TimeDialog();
    AboutBox& aboutBox = mainWindow.About();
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

// The regions of a widget's paint events, as they come.
class PaintRecorder : public QObject {
public:
    PaintRecorder(QWidget& widget, std::vector<QRegion>& regions) : regions_(regions) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions_.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }

private:
    std::vector<QRegion>& regions_;
};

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
    void unusedStartLineComesInAWindow_data();
    void unusedStartLineComesInAWindow();
    void snoozeItemAddsTimeAndEndsTheWarning();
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
    void waitRowArmsItsWait_data();
    void waitRowArmsItsWait();
    void refusedWaitIsShownAndStaysOpen_data();
    void refusedWaitIsShownAndStaysOpen();
    void programListIsTheRunningOnesOfNow();
    void onlyTheCheckedRowTakesInput();
    void dialogOpensOnTheArmedWait();
    void keywordPreselectsRadio_data();
    void keywordPreselectsRadio();
    void oneRequestAtExpiryForCheckedRadio_data();
    void oneRequestAtExpiryForCheckedRadio();
    void failedRequestIsShownAndStaysExpired();
    void waitingForTheAnswerBlocksNothing();
    void answerEndsTheWaiting();
    void reasonIsPlainTextAndTheBoxFits_data();
    void reasonIsPlainTextAndTheBoxFits();
    void qtsOwnWordsInTheProgramsLanguage_data();
    void qtsOwnWordsInTheProgramsLanguage();
    void dialogsAreMadeOnFirstUse();
    void minimisedWindowsComeBack();
    void lastMinuteKeepsTheSameWindowOnTop();
    void lastMinuteComesForwardAtEachResume();
    void wokenPastTheEndTheLastMinuteComesOnTop();
    void handedOverCommandLine();
    void waitForAProgramUntilItsLastMinute();
    void tooltipNamesTheMenu();
    void tooltipSaysWhatAndWhen_data();
    void tooltipSaysWhatAndWhen();
    void clockTimeOnTheCommandLine_data();
    void clockTimeOnTheCommandLine();
    void clockTextHasNoSeconds();
    void tickDrawsWhatChanged();
    void lcdPixelsOnTheWindow();
    void crispAtTheDevicePixelRatio();
    void windowsSizesAndFrames();
    void dialogFocusAndTabOrder();
    void whenFramePlacedFromTheTable_data();
    void whenFramePlacedFromTheTable();
    void captionsFitAndStayApart_data();
    void captionsFitAndStayApart();
    void englishInTheDesktopsFace();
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
    MainWindow mainWindow(countdown, {"shut", "1", "30"});
    QSignalSpy afterFrame(&mainWindow, &MainWindow::firstFrameShown);
    QCOMPARE(PooledThreads(), 0);
    mainWindow.show();
    QVERIFY(afterFrame.wait());
    QCOMPARE(PooledThreads(), 0);
    QVERIFY(!mainWindow.windowIcon().isNull());
    QVERIFY(!ImagePluginLoaded());
    QCOMPARE(mainWindow.accessibleDescription(), QStringLiteral("剩余 1 小时 30 分钟"));
    mainWindow.repaint();
    QCoreApplication::processEvents();
    QCOMPARE(afterFrame.count(), 1);
}

// ---- main window and menu ----

// Started from a launcher or an autostart entry nobody reads standard
// error: a line that was not used also comes in a message window, once
// the countdown's window is on the screen, and the countdown goes on.
void UiTest::unusedStartLineComesInAWindow_data()
{
    QTest::addColumn<Args>("args");
    QTest::addColumn<QString>("said");  // empty: no window
    QTest::addColumn<offtide::CountdownState>("state");

    using S = offtide::CountdownState;
    QTest::newRow("out of range") << Args{"reboot", "99", "99"} << "The time should be between 0:01 and 99:59."
                                  << S::Idle;
    QTest::newRow("unknown keyword") << Args{"Shut", "0", "5"}
                                     << "unknown action \"Shut\": use shut, reboot, power, log, sleep or hibernate"
                                     << S::Idle;
    QTest::newRow("wait for nothing") << Args{"shut", "after", "ffmpeg"}
                                      << "no program named \"ffmpeg\" is running" << S::Idle;
    QTest::newRow("bare") << Args{} << QString() << S::Idle;
    QTest::newRow("keyword 0 0") << Args{"reboot", "0", "0"} << QString() << S::Idle;
    QTest::newRow("used") << Args{"shut", "0", "5"} << QString() << S::Running;
}

void UiTest::unusedStartLineComesInAWindow()
{
    QFETCH(Args, args);
    QFETCH(QString, said);
    QFETCH(offtide::CountdownState, state);
    const offtide::testing_support::LanguageScope english("en");
    Program p(args);
    QVERIFY(Messages(p.mainWindow).isEmpty());  // not before the countdown's window
    QVERIFY(p.Show());
    const QList<QMessageBox*> boxes = Messages(p.mainWindow);
    if (said.isEmpty()) {
        QVERIFY(boxes.isEmpty());
        return;
    }
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0]->text(), said);
    QCOMPARE(boxes[0]->windowTitle(), "Offtide");
    QVERIFY(!boxes[0]->isModal());
    QCOMPARE(p.countdown.State(), state);
    // Shown once: a later frame brings no second one.
    p.mainWindow.repaint();
    QCoreApplication::processEvents();
    QCOMPARE(Messages(p.mainWindow).size(), 1);
}

void UiTest::pauseItemFollowsCountdown_data()
{
    QTest::addColumn<Args>("args");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("pauses");
    QTest::addColumn<bool>("holdAnswer");
    QTest::addColumn<offtide::CountdownState>("state");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("snooze");  // "15 more minutes" enabled
    QTest::addColumn<int>("requests");

    using S = offtide::CountdownState;
    const Args oneMinute{"shut", "0", "1"};
    QTest::newRow("idle") << Args{} << 0 << 0 << false << S::Idle << false << false << false << 0;
    QTest::newRow("idle, greyed pause chosen") << Args{} << 3 << 1 << false << S::Idle << false << false << false << 0;
    QTest::newRow("running") << oneMinute << 0 << 0 << false << S::Running << true << false << true << 0;
    QTest::newRow("paused") << oneMinute << 5 << 1 << false << S::Paused << true << true << true << 0;
    QTest::newRow("resumed") << oneMinute << 5 << 2 << false << S::Running << true << false << true << 0;
    QTest::newRow("at 00:00 00, not yet fired") << oneMinute << 60 << 0 << false << S::Running << true << false << true
                                                << 0;
    QTest::newRow("waiting for the answer") << oneMinute << 61 << 0 << true << S::Requesting << false << false << false
                                            << 1;
    QTest::newRow("expired") << oneMinute << 61 << 0 << false << S::Expired << true << false << false << 1;
    QTest::newRow("paused after expiry") << oneMinute << 61 << 1 << false << S::Paused << true << true << true << 1;
    QTest::newRow("resumed after expiry") << oneMinute << 61 << 2 << false << S::Running << true << false << true << 1;
}

void UiTest::pauseItemFollowsCountdown()
{
    QFETCH(Args, args);
    QFETCH(int, ticks);
    QFETCH(int, pauses);
    QFETCH(bool, holdAnswer);
    QFETCH(offtide::CountdownState, state);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    QFETCH(bool, snooze);
    QFETCH(int, requests);

    Program p(args);
    p.power.hold = holdAnswer;
    p.Ticks(ticks);
    for (int i = 0; i < pauses; ++i)
        p.PauseItem()->trigger();  // as the menu does: Qt toggles the check first

    QCOMPARE(p.countdown.State(), state);
    QCOMPARE(p.PauseItem()->isEnabled(), enabled);
    QCOMPARE(p.PauseItem()->isChecked(), checked);
    QCOMPARE(p.SnoozeItem()->isEnabled(), snooze);
    QVERIFY(!p.SnoozeItem()->isCheckable());
    QCOMPARE(p.TickTimer()->isActive(), state == offtide::CountdownState::Running);
    QCOMPARE(int(p.power.requests.size()), requests);
}

void UiTest::rightClickAnywhereOpensMenu_data()
{
    namespace place = offtide::layout;
    QTest::addColumn<QPoint>("at");
    QTest::newRow("corner") << QPoint(2, 2);
    QTest::newRow("caption") << ToRect(place::kTimeLeftLabel).center();
    QTest::newRow("clock display") << ToRect(place::kClockDisplay).center();
    QTest::newRow("seconds display") << ToRect(place::kSecondsDisplay).center();
    QTest::newRow("bottom right") << QPoint(place::kMainClient.width - 2, place::kMainClient.height - 2);
}

void UiTest::rightClickAnywhereOpensMenu()
{
    QFETCH(QPoint, at);
    Program p({});
    QVERIFY(p.Show());

    QContextMenuEvent event(QContextMenuEvent::Mouse, at, p.mainWindow.mapToGlobal(at));
    QApplication::sendEvent(&p.mainWindow, &event);
    QVERIFY(p.Menu()->isVisible());
    p.Menu()->hide();

    // And the way a user's click comes: through the window's native window.
    QTest::mouseClick(p.mainWindow.windowHandle(), Qt::RightButton, {}, at);
    QTRY_VERIFY(p.Menu()->isVisible());
    p.Menu()->hide();
}

// ---- set-time dialog ----

void UiTest::okArmsAndHides()
{
    // Paused beforehand: OK arms afresh and resumes.
    Program p({"shut", "0", "5"});
    p.Ticks(3);
    p.PauseItem()->trigger();
    p.mainWindow.OnSetTime();
    QVERIFY(p.timeDialog.isVisible());

    QTest::keyClicks(p.Edit("hoursEdit"), "1");
    QTest::keyClicks(p.Edit("minutesEdit"), "30");
    QTest::mouseClick(p.Button(p.timeDialog, "okButton"), Qt::LeftButton);

    QVERIFY(!p.timeDialog.isVisible());
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Running);
    QCOMPARE(p.Shown(), "01:30 00");
    QVERIFY(p.TickTimer()->isActive());
    QVERIFY(p.PauseItem()->isEnabled());
    QVERIFY(!p.PauseItem()->isChecked());
}

void UiTest::enterInAFieldPressesOk()
{
    Program p({});
    p.mainWindow.OnSetTime();
    QTest::keyClicks(p.Edit("minutesEdit"), "2");
    QTest::keyClick(p.Edit("minutesEdit"), Qt::Key_Return);

    QVERIFY(!p.timeDialog.isVisible());
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Running);
    QCOMPARE(p.Shown(), "00:02 00");
}

void UiTest::zeroTimeLeavesCountdownAlone()
{
    Program p({"shut", "0", "5"});
    p.Ticks(7);
    p.mainWindow.OnSetTime();
    QTest::keyClicks(p.Edit("hoursEdit"), "0");  // the minutes stay empty
    QTest::mouseClick(p.Button(p.timeDialog, "okButton"), Qt::LeftButton);

    QVERIFY(!p.timeDialog.isVisible());
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Running);
    QCOMPARE(p.Shown(), "00:04 53");
    QVERIFY(p.TickTimer()->isActive());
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
    p.mainWindow.OnSetTime();
    QTest::keyClicks(p.Edit("hoursEdit"), "2");
    QTest::keyClicks(p.Edit("minutesEdit"), "15");
    QTest::mouseClick(p.Radio(2), Qt::LeftButton);

    if (how == "cancel")
        QTest::mouseClick(p.Button(p.timeDialog, "cancelButton"), Qt::LeftButton);
    else if (how == "escape")
        QTest::keyClick(&p.timeDialog, Qt::Key_Escape);
    else
        QVERIFY(p.timeDialog.close());

    QVERIFY(!p.timeDialog.isVisible());
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Running);
    QCOMPARE(p.Shown(), "00:04 58");  // not armed with 2:15
    QCOMPARE(p.countdown.Choice(), offtide::PowerAction::Reboot);  // the choice still counts

    p.mainWindow.OnSetTime();
    QVERIFY(p.timeDialog.isVisible());
    QCOMPARE(p.Edit("hoursEdit")->text(), "2");
    QCOMPARE(p.Edit("minutesEdit")->text(), "15");
    QVERIFY(p.Radio(2)->isChecked());
}

void UiTest::setTimeWhileShownKeepsContents()
{
    Program p({});
    p.mainWindow.OnSetTime();
    QTest::keyClicks(p.Edit("hoursEdit"), "3");
    p.Radio(4)->click();
    p.mainWindow.OnSetTime();

    QVERIFY(p.timeDialog.isVisible());
    QCOMPARE(p.Edit("hoursEdit")->text(), "3");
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
    // The sentences' rules, read in English.
    offtide::testing_support::LanguageScope english("en");
    QFETCH(QString, hours);
    QFETCH(QString, minutes);
    Program p({});
    p.mainWindow.OnSetTime();
    QTest::keyClicks(p.Edit("hoursEdit"), hours);
    QTest::keyClicks(p.Edit("minutesEdit"), minutes);

    QVERIFY(ReturnsWithoutNestedLoop([&] { p.timeDialog.OnOk(); }));

    const QList<QMessageBox*> boxes = Messages(p.timeDialog);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0]->text(), "The time should be between 0:01 and 99:59.");
    QVERIFY(p.timeDialog.isVisible());
    QCOMPARE(p.Edit("hoursEdit")->text(), hours);
    QCOMPARE(p.Edit("minutesEdit")->text(), minutes);
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Idle);

    boxes[0]->button(QMessageBox::Ok)->click();
    QVERIFY(p.timeDialog.isVisible());
    QVERIFY(Messages(p.timeDialog).isEmpty());
}

void UiTest::waitRowArmsItsWait_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<offtide::TriggerRequest>("armed");
    QTest::addColumn<QString>("shown");
    using offtide::TriggerKind;
    QTest::newRow("a program by name") << "programRadio" << "ffmpeg"
                                       << offtide::TriggerRequest{TriggerKind::After, 0, 0, "ffmpeg"} << "--:-- --";
    QTest::newRow("a program by number") << "programRadio" << "4242"
                                         << offtide::TriggerRequest{TriggerKind::After, 0, 4242, ""} << "--:-- --";
    QTest::newRow("quiet") << "quietRadio" << "15" << offtide::TriggerRequest{TriggerKind::Quiet, 15, 0, ""}
                           << "00:15 00";
    QTest::newRow("away, the largest") << "awayRadio" << "5999"
                                       << offtide::TriggerRequest{TriggerKind::Away, 5999, 0, ""} << "99:59 00";
}

void UiTest::waitRowArmsItsWait()
{
    QFETCH(QString, radio);
    QFETCH(QString, typed);
    QFETCH(offtide::TriggerRequest, armed);
    QFETCH(QString, shown);
    // Counting down a time beforehand: the wait takes its place.
    Program p({"shut", "0", "5"});
    p.programs.running = {{4242, "make"}, {4300, "ffmpeg"}};
    p.mainWindow.OnSetTime();
    // Typed, not picked: a name need not be in the list.
    QWidget* field = p.TypeInRow(radio, typed);
    QTest::keyClick(field, Qt::Key_Return);

    QVERIFY(!p.timeDialog.isVisible());
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Waiting);
    QVERIFY(p.countdown.Trigger().has_value());
    QCOMPARE(*p.countdown.Trigger(), armed);
    QCOMPARE(QString::fromStdString(p.Shown()), shown);
    QVERIFY(Messages(p.timeDialog).isEmpty());
}

void UiTest::refusedWaitIsShownAndStaysOpen_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no such program") << "programRadio" << "nosuch" << "no program named \"nosuch\" is running";
    QTest::newRow("no such process") << "programRadio" << "77" << "no process has the number 77";
    QTest::newRow("no name") << "programRadio" << "" << "name the program to wait for";
    QTest::newRow("zero quiet minutes") << "quietRadio" << "0" << "quiet takes 1 to 5999 minutes, got \"0\"";
    QTest::newRow("away beyond range") << "awayRadio" << "6000" << "away takes 1 to 5999 minutes, got \"6000\"";
}

void UiTest::refusedWaitIsShownAndStaysOpen()
{
    offtide::testing_support::LanguageScope english("en");
    QFETCH(QString, radio);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    Program p({"shut", "0", "5"});
    p.programs.running = {{4242, "make"}};
    p.Ticks(2);
    p.mainWindow.OnSetTime();
    QWidget* field = p.TypeInRow(radio, typed);

    QVERIFY(ReturnsWithoutNestedLoop([&] { p.timeDialog.OnOk(); }));

    const QList<QMessageBox*> boxes = Messages(p.timeDialog);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0]->text(), refusal);
    // Open as typed, on its row; the time counts on untouched.
    QVERIFY(p.timeDialog.isVisible());
    QVERIFY(p.WhenRadio(qPrintable(radio))->isChecked());
    const auto* edit = qobject_cast<QLineEdit*>(field);
    QCOMPARE(edit ? edit->text() : qobject_cast<QComboBox*>(field)->currentText(), typed);
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Running);
    QVERIFY(!p.countdown.Trigger());
    QCOMPARE(p.Shown(), "00:04 58");
    boxes[0]->button(QMessageBox::Ok)->click();
    QVERIFY(p.timeDialog.isVisible());
}

// The list is this user's running programs as the dialog opens, each name
// once, sorted, with the one chosen last on top; what is typed stays.
void UiTest::programListIsTheRunningOnesOfNow()
{
    Program p({});
    p.programs.running = {{10, "zsh"}, {11, "ffmpeg"}, {12, "bash"}, {13, "ffmpeg"}};
    p.mainWindow.OnSetTime();
    QCOMPARE(p.ProgramItems(), (QStringList{"bash", "ffmpeg", "zsh"}));
    QCOMPARE(p.ProgramBox()->currentText(), QString());  // nothing chosen yet

    p.WhenRadio("programRadio")->click();
    p.ProgramBox()->setCurrentIndex(1);
    QCOMPARE(p.ProgramBox()->currentText(), "ffmpeg");
    p.timeDialog.OnOk();
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Waiting);

    // Meanwhile one more starts and one ends: the list of now, the chosen
    // on top, and the armed wait's name in the field.
    p.programs.running.erase(10);
    p.programs.running[14] = "make";
    p.mainWindow.OnSetTime();
    QCOMPARE(p.ProgramItems(), (QStringList{"ffmpeg", "bash", "make"}));
    QCOMPARE(p.ProgramBox()->currentText(), "ffmpeg");
    QVERIFY(p.WhenRadio("programRadio")->isChecked());

    // Typed but not confirmed: kept over a refresh.
    p.ProgramBox()->setEditText(QStringLiteral("rsync"));
    p.timeDialog.OnCancel();
    p.programs.running[15] = "cp";
    p.mainWindow.OnSetTime();
    QCOMPARE(p.ProgramItems(), (QStringList{"ffmpeg", "bash", "cp", "make"}));
    QCOMPARE(p.ProgramBox()->currentText(), "rsync");
}

void UiTest::onlyTheCheckedRowTakesInput()
{
    Program p({});
    p.mainWindow.OnSetTime();
    const char* const fields[] = {"hoursEdit", "minutesEdit", "programBox", "quietEdit", "awayEdit"};
    const struct {
        const char* radio;
        QStringList enabled;
    } rows[] = {
        {"programRadio", {"programBox"}},
        {"quietRadio", {"quietEdit"}},
        {"awayRadio", {"awayEdit"}},
        {"timeRadio", {"hoursEdit", "minutesEdit"}},
    };
    // A dialog opened without a wait: after a time, as it always was.
    QVERIFY(p.WhenRadio("timeRadio")->isChecked());
    for (const auto& row : rows) {
        p.WhenRadio(row.radio)->click();
        for (const char* name : fields)
            QVERIFY2(p.Find<QWidget>(p.timeDialog, name)->isEnabled() == row.enabled.contains(name),
                     qPrintable(QString::fromLatin1(row.radio) + ": " + name));
        // The radio buttons all stay usable, and the rows are one group.
        for (const char* radio : {"timeRadio", "programRadio", "quietRadio", "awayRadio"}) {
            QVERIFY(p.WhenRadio(radio)->isEnabled());
            QCOMPARE(p.WhenRadio(radio)->isChecked(), radio == std::string_view(row.radio));
        }
        QVERIFY(p.Radio(1)->isChecked());  // the action's group is another
    }
}

void UiTest::dialogOpensOnTheArmedWait()
{
    Program p({});
    // Left on a row without OK: it opens on that row as it was left.
    p.mainWindow.OnSetTime();
    p.WhenRadio("awayRadio")->click();
    QTest::keyClicks(p.Find<QLineEdit>(p.timeDialog, "awayEdit"), "7");
    QTest::keyClick(&p.timeDialog, Qt::Key_Escape);
    p.mainWindow.OnSetTime();
    QVERIFY(p.WhenRadio("awayRadio")->isChecked());
    QCOMPARE(p.Find<QLineEdit>(p.timeDialog, "awayEdit")->text(), "7");
    QCOMPARE(p.timeDialog.focusWidget(), p.Button(p.timeDialog, "okButton"));
    p.timeDialog.OnCancel();

    // A wait armed meanwhile (a command line handed over) opens on its row
    // with its value, and OK arms the same again.
    QVERIFY(p.countdown.StartTrigger({offtide::TriggerKind::Quiet, 20, 0, ""}));
    p.mainWindow.OnSetTime();
    QVERIFY(p.WhenRadio("quietRadio")->isChecked());
    QCOMPARE(p.Find<QLineEdit>(p.timeDialog, "quietEdit")->text(), "20");
    QVERIFY(p.Find<QLineEdit>(p.timeDialog, "quietEdit")->isEnabled());
    QCOMPARE(p.Find<QLineEdit>(p.timeDialog, "awayEdit")->text(), "7");
    QVERIFY(!p.Find<QLineEdit>(p.timeDialog, "awayEdit")->isEnabled());
    QCOMPARE(p.timeDialog.focusWidget(), p.Button(p.timeDialog, "okButton"));
    QTest::keyClick(&p.timeDialog, Qt::Key_Return);
    QVERIFY(!p.timeDialog.isVisible());
    QCOMPARE(*p.countdown.Trigger(), (offtide::TriggerRequest{offtide::TriggerKind::Quiet, 20, 0, ""}));

    // Back to a time from the dialog: the time row arms as before.
    p.mainWindow.OnSetTime();
    p.WhenRadio("timeRadio")->click();
    QTest::keyClicks(p.Edit("minutesEdit"), "3");
    p.timeDialog.OnOk();
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Running);
    QVERIFY(!p.countdown.Trigger());
    QCOMPARE(p.Shown(), "00:03 00");
    p.mainWindow.OnSetTime();
    QVERIFY(p.WhenRadio("timeRadio")->isChecked());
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
    QTest::newRow("sleep, armed") << Args{"sleep", "0", "45"} << 5;
    QTest::newRow("hibernate, not armed") << Args{"hibernate", "0", "0"} << 6;
}

void UiTest::keywordPreselectsRadio()
{
    QFETCH(Args, args);
    QFETCH(int, radio);
    Program p(args);
    p.mainWindow.OnSetTime();
    for (int n = 1; n <= offtide::kPowerActionCount; ++n)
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
    QTest::newRow("sleep 0 1, dialog untouched") << Args{"sleep", "0", "1"} << false << 0 << A::Sleep;
    QTest::newRow("shut 0 1, 睡眠 chosen later") << Args{"shut", "0", "1"} << false << 5 << A::Sleep;
    QTest::newRow("sleep 0 1, 休眠 chosen later") << Args{"sleep", "0", "1"} << false << 6 << A::Hibernate;
    QTest::newRow("no arguments, 休眠 from the dialog") << Args{} << true << 6 << A::Hibernate;
}

void UiTest::oneRequestAtExpiryForCheckedRadio()
{
    QFETCH(Args, args);
    QFETCH(bool, armFromDialog);
    QFETCH(int, radio);
    QFETCH(offtide::PowerAction, expected);

    Program p(args);
    if (armFromDialog) {
        p.mainWindow.OnSetTime();
        QTest::keyClicks(p.Edit("minutesEdit"), "1");
        p.timeDialog.OnOk();
    }
    p.Ticks(30);
    // Half way, a choice made and the dialog cancelled still counts.
    p.mainWindow.OnSetTime();
    if (radio)
        QTest::mouseClick(p.Radio(radio), Qt::LeftButton);
    QTest::keyClick(&p.timeDialog, Qt::Key_Escape);

    p.Ticks(30);
    QCOMPARE(p.Shown(), "00:00 00");
    QVERIFY(p.power.requests.empty());
    p.Ticks(1);
    QCOMPARE(p.power.requests, std::vector<offtide::PowerAction>{expected});
    QVERIFY(!p.TickTimer()->isActive());
    p.Ticks(3);  // further events while Expired do nothing
    QCOMPARE(p.power.requests.size(), 1u);
}

void UiTest::failedRequestIsShownAndStaysExpired()
{
    // The sentences' rules, read in English.
    offtide::testing_support::LanguageScope english("en");
    Program p({"reboot", "0", "1"});
    p.power.answer =
        offtide::PowerResult::Failure("Permission denied", "org.freedesktop.DBus.Error.AccessDenied");
    p.mainWindow.show();
    p.Ticks(60);

    bool timerStopped = false;
    QVERIFY(ReturnsWithoutNestedLoop([&] {
        p.mainWindow.OnTick();
        timerStopped = !p.TickTimer()->isActive();
    }));
    QVERIFY(timerStopped);

    const QList<QMessageBox*> boxes = Messages(p.mainWindow);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0]->text(), "Could not restart: Permission denied");
    QCOMPARE(boxes[0]->detailedText(), "org.freedesktop.DBus.Error.AccessDenied");
    QCOMPARE(boxes[0]->windowTitle(), "Offtide");
    QVERIFY(!boxes[0]->isModal());  // the menu stays usable
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Expired);
    QCOMPARE(p.Shown(), "00:00 00");
    QVERIFY(p.PauseItem()->isEnabled());

    // Retrying through pause and resume asks again, and reports again.
    boxes[0]->button(QMessageBox::Ok)->click();
    p.PauseItem()->trigger();
    p.PauseItem()->trigger();
    p.Ticks(1);
    QCOMPARE(p.power.requests.size(), 2u);
    QCOMPARE(Messages(p.mainWindow).size(), 1);
}

// While the system thinks, every command works at once.
void UiTest::waitingForTheAnswerBlocksNothing()
{
    // The sentences' rules, read in English.
    offtide::testing_support::LanguageScope english("en");
    Program p({"reboot", "0", "1"});
    p.power.hold = true;
    QVERIFY(p.Show());
    p.Ticks(61);
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Requesting);
    QVERIFY(!p.PauseItem()->isEnabled());
    QVERIFY(!p.TickTimer()->isActive());
    QCOMPARE(p.Shown(), "00:00 00");

    const QPoint pos(2, 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, p.mainWindow.mapToGlobal(pos));
    QApplication::sendEvent(&p.mainWindow, &event);
    QVERIFY(p.Menu()->isVisible());
    p.Menu()->hide();

    // The dialog arms a new countdown meanwhile ...
    p.mainWindow.OnSetTime();
    QTest::keyClicks(p.Edit("minutesEdit"), "5");
    p.timeDialog.OnOk();
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Running);
    QVERIFY(p.TickTimer()->isActive());
    QVERIFY(p.PauseItem()->isEnabled());

    // ... and the late answer, a failure, is still shown without touching it.
    QCOMPARE(p.power.held.size(), 1u);
    p.power.held[0](offtide::PowerResult::Failure("Interactive authentication required.",
                                                  "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"));
    const QList<QMessageBox*> boxes = Messages(p.mainWindow);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0]->text(), "Could not restart: Interactive authentication required.");
    QCOMPARE(p.Shown(), "00:05 00");
    QVERIFY(p.TickTimer()->isActive());
}

void UiTest::answerEndsTheWaiting()
{
    Program p({"shut", "0", "1"});
    p.power.hold = true;
    p.Ticks(61);
    p.power.held[0](offtide::PowerResult::Success());
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Expired);
    QVERIFY(p.PauseItem()->isEnabled());  // pause and resume retry, as before
    QVERIFY(Messages(p.mainWindow).isEmpty());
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
    // The sentences' rules, read in English.
    offtide::testing_support::LanguageScope english("en");
    QFETCH(QString, reason);
    QFETCH(QString, details);
    Program p({"log", "0", "1"});
    p.power.answer = offtide::PowerResult::Failure(reason.toStdString());
    p.mainWindow.show();
    p.Ticks(61);
    const QList<QMessageBox*> boxes = Messages(p.mainWindow);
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

void UiTest::qtsOwnWordsInTheProgramsLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("about");  // opened first: the about box, or the set-time dialog
    QTest::addColumn<bool>("translated");
    QTest::newRow("Chinese, set-time dialog") << QStringLiteral("zh_CN") << false << true;
    QTest::newRow("Chinese, about box") << QStringLiteral("zh_CN") << true << true;
    // Qt's words are English already.
    QTest::newRow("English") << QStringLiteral("en") << false << false;
}

// A Chinese user's failure box says "Show Details..." in Chinese too. Qt's
// catalogue is read with the first window that shows its words, never with
// the main window: installing it makes Qt draw every window again.
void UiTest::qtsOwnWordsInTheProgramsLanguage()
{
    QFETCH(QString, language);
    QFETCH(bool, about);
    QFETCH(bool, translated);
    offtide::testing_support::LanguageScope scope(language.toStdString());
    const QString english = QStringLiteral("Show Details...");
    const auto shown = [] { return QCoreApplication::translate("QMessageBox", "Show Details..."); };
    {
        RecordingPower power;
        offtide::Countdown countdown(power);
        MainWindow mainWindow(countdown, {"shut", "0", "30"});
        QSignalSpy afterFrame(&mainWindow, &MainWindow::firstFrameShown);
        mainWindow.show();
        QVERIFY(afterFrame.wait());
        QCOMPARE(shown(), english);
        about ? mainWindow.OnAbout() : mainWindow.OnSetTime();
        QVERIFY2((shown() != english) == translated,
                 "with no Qt catalogue for Chinese, install the package qt6-translations-l10n");
    }
    // Gone with the windows.
    QCOMPARE(shown(), english);
}

// ---- windows made when needed, found again when lost ----

void UiTest::dialogsAreMadeOnFirstUse()
{
    RecordingPower power;
    offtide::Countdown countdown(power);
    MainWindow mainWindow(countdown, {"reboot", "0", "0"});
    QVERIFY(!mainWindow.HasTimeDialog());
    QVERIFY(!mainWindow.HasAbout());
    countdown.SetChoice(offtide::PowerAction::Logoff);
    mainWindow.OnSetTime();
    QVERIFY(mainWindow.HasTimeDialog());
    QVERIFY(!mainWindow.HasAbout());
    auto* radio4 = mainWindow.TimeDialog().findChild<QRadioButton*>(QStringLiteral("logRadio"));
    QVERIFY(radio4 && radio4->isChecked());  // the choice of the moment, made before it existed
    mainWindow.OnAbout();
    QVERIFY(mainWindow.HasAbout());
}

void UiTest::minimisedWindowsComeBack()
{
    Program p({});
    p.mainWindow.show();
    for (auto [window, open] : {std::pair<QWidget*, void (MainWindow::*)()>{&p.timeDialog, &MainWindow::OnSetTime},
                                {&p.aboutBox, &MainWindow::OnAbout}}) {
        (p.mainWindow.*open)();
        window->showMinimized();
        QVERIFY(window->isMinimized());
        (p.mainWindow.*open)();
        QVERIFY2(!window->isMinimized(), qPrintable(window->objectName()));
        QVERIFY(window->isVisible());
        QVERIFY(p.mainWindow.isVisible());
    }
    // The dialogs are windows of their own, so a window manager that
    // minimises a window's transients with it never takes the countdown.
    QVERIFY(p.timeDialog.parentWidget() == nullptr);
    QVERIFY(p.aboutBox.parentWidget() == nullptr);
}

bool StaysOnTop(const QWindow* window)
{
    return window && window->flags().testFlag(Qt::WindowStaysOnTopHint);
}

void UiTest::lastMinuteKeepsTheSameWindowOnTop()
{
    Program p({"shut", "0", "2"});
    QVERIFY(p.Show());
    const WId id = p.mainWindow.winId();
    const QWindow* window = p.mainWindow.windowHandle();
    // Hidden and shown again, the window would flicker and the task bar
    // would drop its entry and add it back.
    QSignalSpy shownOrHidden(window, &QWindow::visibleChanged);
    // The same native window throughout, never hidden, on top as the
    // countdown says; the widget's flags agree with what the window system
    // was told.
    const auto check = [&](bool onTop, const char* when) {
        const QString what = QString::fromLatin1(when);
        QVERIFY2(p.mainWindow.winId() == id, qPrintable(what + ": a new native window"));
        QVERIFY2(p.mainWindow.windowHandle() == window, qPrintable(what));
        QVERIFY2(shownOrHidden.isEmpty(), qPrintable(what + ": hidden and shown again"));
        QVERIFY2(p.mainWindow.isVisible(), qPrintable(what));
        QVERIFY2(StaysOnTop(window) == onTop, qPrintable(what));
        QVERIFY2(p.mainWindow.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop, qPrintable(what));
        QVERIFY2(p.countdown.WarningShown() == onTop, qPrintable(what));
    };
    p.Ticks(59);
    check(false, "00:01 01");
    p.Ticks(1);
    check(true, "00:01 00");
    p.PauseItem()->trigger();
    check(false, "paused");
    p.PauseItem()->trigger();
    check(true, "resumed");
    p.Ticks(61);
    check(false, "expired");
    p.mainWindow.OnSetTime();
    QTest::keyClicks(p.Edit("minutesEdit"), "1");
    p.timeDialog.OnOk();
    check(true, "armed with one minute");
    p.mainWindow.OnSetTime();
    QTest::keyClicks(p.Edit("minutesEdit"), "0");  // 10 minutes
    p.timeDialog.OnOk();
    check(false, "armed with ten minutes");
}

void UiTest::lastMinuteComesForwardAtEachResume()
{
    // Armed inside the last minute: on top from its first show.
    Program p({"shut", "0", "1"});
    QVERIFY(p.Show());
    QVERIFY(StaysOnTop(p.mainWindow.windowHandle()));
    QTRY_COMPARE(QApplication::activeWindow(), &p.mainWindow);

    // The user turns to another window; the warning ends and leaves it be.
    p.mainWindow.OnAbout();
    QTRY_COMPARE(QApplication::activeWindow(), &p.aboutBox);
    p.Ticks(5);
    p.PauseItem()->trigger();
    QVERIFY(!StaysOnTop(p.mainWindow.windowHandle()));
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::activeWindow(), &p.aboutBox);

    // Going on again is a new decision: the window comes forward, on top,
    // and the keyboard stays with the window the user works in.
    p.PauseItem()->trigger();
    QVERIFY(StaysOnTop(p.mainWindow.windowHandle()));
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::activeWindow(), &p.aboutBox);
    QCOMPARE(p.Shown(), "00:00 55");

    // Minimised, it is restored, still without the focus, and takes it
    // again once it is drawn.
    p.PauseItem()->trigger();
    p.mainWindow.showMinimized();
    QTRY_VERIFY(p.mainWindow.isMinimized());
    p.PauseItem()->trigger();
    QVERIFY(!p.mainWindow.isMinimized());
    QVERIFY(StaysOnTop(p.mainWindow.windowHandle()));
    QTRY_VERIFY(!p.mainWindow.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(!p.mainWindow.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QCOMPARE(QApplication::activeWindow(), &p.aboutBox);

    // A second start that asks for the window is the user's own doing: it
    // comes forward as the active window.
    QCOMPARE(p.mainWindow.HandOver({}), std::string());
    QTRY_COMPARE(QApplication::activeWindow(), &p.mainWindow);
}

// Woken past its end (the boot clock jumped while nothing ticked), the
// window gives the last minute, on top with its timer started afresh,
// instead of the request; woken before it, it only shows the time left.
void UiTest::wokenPastTheEndTheLastMinuteComesOnTop()
{
    offtide::testing_support::TestBootClock boot;
    Program p({"shut", "0", "3"});
    p.countdown.SetBootClock(&boot);
    QVERIFY(p.Show());
    const auto eventAfter = [&](std::int64_t ms) {
        boot.now += ms;
        p.Ticks(1);
    };
    eventAfter(1000);
    eventAfter(91'000);
    QCOMPARE(p.Shown(), "00:01 28");
    QVERIFY(!StaysOnTop(p.mainWindow.windowHandle()));
    const std::uint32_t phase = p.countdown.TimerPhase();
    eventAfter(600'000);
    QCOMPARE(p.Shown(), "00:01 00");
    QVERIFY(StaysOnTop(p.mainWindow.windowHandle()));
    QVERIFY(p.TickTimer()->isActive());
    QVERIFY(p.countdown.TimerPhase() != phase);
    QVERIFY(p.power.requests.empty());
    p.countdown.SetBootClock(nullptr);
}

// "15 more minutes" in the last minute: the time grows, the window leaves
// its place on top, the timer keeps running; paused, it stays paused.
void UiTest::snoozeItemAddsTimeAndEndsTheWarning()
{
    Program p({"shut", "0", "1"});
    QVERIFY(p.Show());
    p.Ticks(20);
    QVERIFY(StaysOnTop(p.mainWindow.windowHandle()));
    p.SnoozeItem()->trigger();
    QCOMPARE(p.Shown(), "00:15 40");
    QVERIFY(!p.countdown.WarningShown());
    QVERIFY(!StaysOnTop(p.mainWindow.windowHandle()));
    QVERIFY(p.TickTimer()->isActive());
    QCOMPARE(p.SnoozeItem()->text(), QStringLiteral("延后 15 分钟"));

    p.PauseItem()->trigger();
    p.SnoozeItem()->trigger();
    QCOMPARE(p.Shown(), "00:30 40");
    QVERIFY(p.PauseItem()->isChecked());
    QVERIFY(!p.TickTimer()->isActive());

    // Greyed once the request was answered: the command changes nothing.
    Program expired({"shut", "0", "1"});
    expired.Ticks(61);
    expired.mainWindow.OnSnooze();
    QCOMPARE(expired.countdown.State(), offtide::CountdownState::Expired);
    QCOMPARE(expired.Shown(), "00:00 00");
}

void UiTest::handedOverCommandLine()
{
    Program p({"shut", "1", "0"});
    p.Ticks(5);
    QCOMPARE(p.mainWindow.HandOver({"reboot", "0", "3"}), std::string());
    QCOMPARE(p.Shown(), "00:03 00");
    QCOMPARE(p.countdown.Choice(), offtide::PowerAction::Reboot);
    QVERIFY(p.mainWindow.isVisible());
    QVERIFY(!p.mainWindow.HandOver({"reboot", "x"}).empty());
    QCOMPARE(p.Shown(), "00:03 00");
    // An open dialog shows the choice handed over, not the one it had.
    p.mainWindow.OnSetTime();
    QVERIFY(p.Radio(2)->isChecked());
    QCOMPARE(p.mainWindow.HandOver({"log", "0", "0"}), std::string());
    QVERIFY(p.Radio(4)->isChecked());
    QCOMPARE(p.countdown.Choice(), offtide::PowerAction::Logoff);
}

// A wait for a program as the window shows it: dashes, no ticking, its
// words; when the program ends, the last minute as for every countdown.
void UiTest::waitForAProgramUntilItsLastMinute()
{
    const offtide::testing_support::LanguageScope english{"en"};
    Program p({});
    QVERIFY(p.Show());  // its words are the screen reader's from its first frame
    p.programs.running = {{200, "wget"}};
    QCOMPARE(p.mainWindow.HandOver({"reboot", "after", "200"}), std::string());
    QCOMPARE(p.Shown(), "--:-- --");
    QVERIFY(!p.TickTimer()->isActive());
    QCOMPARE(p.mainWindow.toolTip(), "Restart when wget has ended — right-click for the menu");
    QCOMPARE(p.mainWindow.accessibleDescription(), "Restart when wget has ended");
    QVERIFY(p.PauseItem()->isEnabled());
    QVERIFY(!p.SnoozeItem()->isEnabled());
    QVERIFY(!StaysOnTop(p.mainWindow.windowHandle()));
    // A second start's wait for nothing leaves this one as it was.
    QCOMPARE(p.mainWindow.HandOver({"shut", "after", "vlc"}), "no program named \"vlc\" is running");
    QCOMPARE(p.mainWindow.toolTip(), "Restart when wget has ended — right-click for the menu");

    p.programs.End(200);
    QCOMPARE(p.Shown(), "00:01 00");
    QVERIFY(p.TickTimer()->isActive());
    QVERIFY(StaysOnTop(p.mainWindow.windowHandle()));
    QVERIFY(p.SnoozeItem()->isEnabled());
    p.Ticks(61);
    QCOMPARE(p.power.requests, std::vector<offtide::PowerAction>{offtide::PowerAction::Reboot});
}

void UiTest::tooltipNamesTheMenu()
{
    Program p({});
    QCOMPARE(p.mainWindow.toolTip(), "右击窗口打开菜单");
    for (QWidget* child : p.mainWindow.findChildren<QWidget*>())
        QVERIFY2(child->toolTip().isEmpty(), qPrintable(child->objectName()));  // theirs is the window's

    // Shown while another window is the active one, as it mostly is.
    p.mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.mainWindow));
    QWidget work;
    work.setGeometry(400, 300, 100, 100);
    work.show();
    work.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&work));
    QVERIFY(!p.mainWindow.isActiveWindow());
    QTest::mouseMove(&p.mainWindow, QPoint(20, 20));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), p.mainWindow.toolTip());
    QToolTip::hideText();
}

// When the window says the action comes, seconds after a reading of the
// clock: the clock minute as it shows it, and the day when not today.
QString EndWhen(const QDateTime& reading, const QDateTime& end)
{
    const std::string time = ClockText(QLocale(), {end.time().hour(), end.time().minute()}).toStdString();
    const qint64 days = reading.date().daysTo(end.date());
    const offtide::Text when = days == 0 ? offtide::kEndToday : days == 1 ? offtide::kEndTomorrow : offtide::kEndInDays;
    return FromUtf8(offtide::Format(when, {time, std::to_string(days)}));
}

QString EndAfter(const QDateTime& reading, int seconds)
{
    return EndWhen(reading, reading.addSecs(seconds));
}

// The end time a tooltip names when it is pattern's with the clock minute
// seconds after one of two readings of the test's (a minute may turn
// between them, and the window read its clock in between); else empty.
QString EndNamed(const QString& tooltip, const QString& pattern, const QDateTime& before, const QDateTime& after,
                 int seconds)
{
    for (const QDateTime& reading : {before, after})
        if (tooltip == pattern.arg(EndAfter(reading, seconds)))
            return EndAfter(reading, seconds);
    return {};
}

void UiTest::tooltipSaysWhatAndWhen_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("restart");
    QTest::addColumn<QString>("powerOff");
    QTest::addColumn<QString>("paused");
    QTest::newRow("Chinese") << "zh_CN" << "将于%1重新启动 — 右击窗口打开菜单" << "将于%1关闭电源 — 右击窗口打开菜单"
                             << "已暂停 — 右击窗口打开菜单";
    QTest::newRow("English") << "en" << "Restart %1 — right-click for the menu"
                             << "Power off %1 — right-click for the menu" << "Paused — right-click for the menu";
}

// The action and the clock time it comes at, fixed when armed and when
// resumed; a tick leaves it, a new choice in the dialog changes its word.
void UiTest::tooltipSaysWhatAndWhen()
{
    QFETCH(QString, language);
    QFETCH(QString, restart);
    QFETCH(QString, powerOff);
    QFETCH(QString, paused);
    const offtide::testing_support::LanguageScope inLanguage(language.toStdString());
    QDateTime before = QDateTime::currentDateTime();
    Program p({"reboot", "0", "20"});
    QDateTime after = QDateTime::currentDateTime();
    const QString armed = p.mainWindow.toolTip();
    QVERIFY2(!EndNamed(armed, restart, before, after, 20 * 60).isEmpty(), qPrintable(armed));
    p.Ticks(3);
    QCOMPARE(p.mainWindow.toolTip(), armed);

    p.mainWindow.OnPause();
    QCOMPARE(p.mainWindow.toolTip(), paused);
    before = QDateTime::currentDateTime();
    p.mainWindow.OnPause();  // 19:57 left
    after = QDateTime::currentDateTime();
    const QString resumed = p.mainWindow.toolTip();
    const QString end = EndNamed(resumed, restart, before, after, 20 * 60 - 3);
    QVERIFY2(!end.isEmpty(), qPrintable(resumed));

    p.mainWindow.OnSetTime();
    p.Radio(3)->click();
    QCOMPARE(p.mainWindow.toolTip(), powerOff.arg(end));

    p.Ticks(20 * 60 - 3 + 1);  // expired
    QCOMPARE(p.power.requests, std::vector<offtide::PowerAction>{offtide::PowerAction::PowerOff});
    QCOMPARE(p.mainWindow.toolTip(), FromUtf8(offtide::kMainWindowTooltip));
}

void UiTest::clockTimeOnTheCommandLine_data()
{
    QTest::addColumn<int>("ahead");  // minutes from now the clock time is
    QTest::addColumn<QStringList>("shown");
    // Each with what it arms when a minute turns between the test's reading
    // of the clock and the window's.
    QTest::newRow("later today") << 90 << QStringList{"01:30 00", "01:29 00"};
    QTest::newRow("passed today") << -15 << QStringList{"23:45 00", "23:44 00"};
    QTest::newRow("the minute now") << 0 << QStringList{"24:00 00", "23:59 00"};
}

// "offtide shut 23:30": the whole minutes to the next 23:30, which the
// tooltip names.
void UiTest::clockTimeOnTheCommandLine()
{
    QFETCH(int, ahead);
    QFETCH(QStringList, shown);
    const QDateTime at = QDateTime::currentDateTime().addSecs(ahead * 60);
    Program p({"shut", at.toString(QStringLiteral("H:mm")).toStdString()});
    QVERIFY2(shown.contains(QString::fromStdString(p.Shown())), p.Shown().c_str());
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Running);
    QCOMPARE(p.mainWindow.toolTip(), QStringLiteral("将于%1关机 — 右击窗口打开菜单").arg(EndWhen(at.addSecs(-ahead * 60), ahead > 0 ? at : at.addDays(1))));

    // Handed over by a second start, it is read on this window's clock.
    const QDateTime soon = QDateTime::currentDateTime().addSecs(3 * 60);
    QCOMPARE(p.mainWindow.HandOver({"log", soon.toString(QStringLiteral("hh:mm")).toStdString()}), std::string());
    QVERIFY2(QStringList({"00:03 00", "00:02 00"}).contains(QString::fromStdString(p.Shown())), p.Shown().c_str());
    QCOMPARE(p.mainWindow.toolTip(), QStringLiteral("将于%1注销 — 右击窗口打开菜单").arg(EndWhen(soon.addSecs(-3 * 60), soon)));
    QCOMPARE(p.mainWindow.HandOver({"log", "24:00"}),
             std::string("无效的时刻“24:00”：请用 H:MM 或 HH:MM，0:00 到 23:59"));
}

// The user's short time format, to the minute: the C locale's has seconds.
void UiTest::clockTextHasNoSeconds()
{
    QCOMPARE(ClockText(QLocale::c(), {23, 40}), "23:40");
    QCOMPARE(ClockText(QLocale::c(), {7, 5}), "07:05");
    for (const char* name : {"en_US", "zh_CN", "de_DE"}) {
        const QLocale locale{QString::fromLatin1(name)};
        QVERIFY(!locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('s')));
        QCOMPARE(ClockText(locale, {23, 40}), locale.toString(QTime(23, 40), QLocale::ShortFormat));
    }
    // Only seconds go, each with the separator before it.
    for (const auto& [format, cut] : {std::pair{"HH:mm:ss", "HH:mm"}, std::pair{"h.mm.s AP", "h.mm AP"},
                                      std::pair{"HH:mm:sss", "HH:mms"}, std::pair{"ss:mm", "ss:mm"},
                                      std::pair{"HH:mm", "HH:mm"}, std::pair{"HH:mm:", "HH:mm:"},
                                      std::pair{"", ""}, std::pair{":s:ss.s", ""}}) {
        QCOMPARE(WithoutSeconds(QString::fromLatin1(format)), QString::fromLatin1(cut));
    }
}

// ---- pixels and geometry ----

// Run at 1x with the others and again at QT_SCALE_FACTOR 2 and 1.5 (ctest's
// qt_ui_tests_scaled_*): the window's device pixels, not a 1x picture blown up.
void UiTest::crispAtTheDevicePixelRatio()
{
    Program p({"shut", "1", "30"});
    p.mainWindow.show();
    const qreal ratio = p.mainWindow.devicePixelRatioF();
    if (const QByteArray expected = qgetenv("OFFTIDE_EXPECT_RATIO"); !expected.isEmpty())
        QCOMPARE(ratio, expected.toDouble());
    const QImage window = p.mainWindow.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(window.size(), QSize(qCeil(163 * ratio), qCeil(105 * ratio)));
    const auto deviceBox = [&](const offtide::layout::Box& box) {
        return QRect(qFloor(box.x * ratio), qFloor(box.y * ratio), qCeil(box.width * ratio), qCeil(box.height * ratio));
    };
    const auto device = [&](const offtide::layout::Box& box) { return window.copy(deviceBox(box)); };

    // The displays: the core's pixels, each a square of whole device pixels,
    // centred in the display's device box.
    const int factor = offtide::WholePixelFactor(double(ratio));
    const struct {
        offtide::Pixmap pixmap;
        offtide::layout::Box box;
    } displays[] = {{offtide::RenderClock(p.countdown.Clock()), offtide::layout::kClockDisplay},
                    {offtide::RenderSeconds(p.countdown.Seconds()), offtide::layout::kSecondsDisplay}};
    for (const auto& d : displays) {
        const QImage shown = device(d.box);
        const int left = (shown.width() - d.pixmap.width * factor) / 2;
        const int top = (shown.height() - d.pixmap.height * factor) / 2;
        for (int y = 0; y < d.pixmap.height * factor; ++y)
            for (int x = 0; x < d.pixmap.width * factor; ++x)
                if (shown.pixel(left + x, top + y) != (d.pixmap.At(x / factor, y / factor) | 0xFF000000u))
                    QFAIL(qPrintable(QStringLiteral("display pixel differs at device %1,%2 of %3")
                                         .arg(left + x).arg(top + y).arg(d.box.x)));
    }

    // The caption: the 1x picture itself at 1x; elsewhere drawn anew, so not
    // the picture scaled by the ratio, and still yellow text on black. In a
    // language without a picture it is its text at every ratio, 1x too.
    const QImage caption = device(offtide::layout::kTimeLeftLabel);
    const QImage picture = ResourcePicture(QStringLiteral(":/caption.bmp"));
    const QImage blownUp = picture.scaled(caption.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                               .convertToFormat(QImage::Format_RGB32);
    const auto expectText = [&](const QImage& shown) {
        QVERIFY2(shown != blownUp, "the caption is the built picture");
        // Yellow ink, smoothed or not, on the black ground.
        int inked = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb pixel = shown.pixel(x, y);
                QVERIFY2(qRed(pixel) == qGreen(pixel) && qBlue(pixel) == 0, "not yellow on black");
                inked += qRed(pixel) > 0;
            }
        }
        QVERIFY2(inked > 20, "no caption text");
    };
    if (ratio == 1.0)
        QCOMPARE(caption, picture.convertToFormat(QImage::Format_RGB32));
    else
        expectText(caption);
    {
        offtide::testing_support::LanguageScope english("en");
        Program e({"shut", "1", "30"});
        e.mainWindow.show();
        expectText(e.mainWindow.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(
            deviceBox(offtide::layout::kTimeLeftLabel)));
        if (QTest::currentTestFailed())
            return;
    }

    // The background's frame is the 1x picture enlarged: where the ratio
    // makes its 2-px bands whole (1.5, 2), each band is as many whole device
    // pixels of its own colour, never smoothed into a blend of two. Across
    // the middle, edge to edge; the displays in between are checked above.
    const QImage frame = ResourcePicture(QStringLiteral(":/background.bmp"));
    QVERIFY(!frame.isNull());
    if (qFuzzyCompare(2 * ratio, qreal(qRound(2 * ratio)))) {
        const auto runs = [](const QImage& image, bool column, int at, int length) {
            QList<QPair<QRgb, int>> found;
            for (int i = 0; i < length; ++i) {
                const QRgb colour = column ? image.pixel(at, i) : image.pixel(i, at);
                if (!found.isEmpty() && found.back().first == colour)
                    ++found.back().second;
                else
                    found.append({colour, 1});
            }
            return found;
        };
        for (const bool column : {true, false}) {
            const int at = (column ? frame.width() : frame.height()) / 2;
            const int length = column ? frame.height() : frame.width();
            const auto drawn = runs(frame, column, at, length);
            const auto shown = runs(window, column, qFloor((at + 0.5) * ratio), qCeil(length * ratio));
            QVERIFY(drawn.size() >= 4 && shown.size() >= 4);
            for (const qsizetype band : {qsizetype(0), qsizetype(1), drawn.size() - 2, drawn.size() - 1}) {
                const qsizetype seen = band < 2 ? band : shown.size() - (drawn.size() - band);
                QCOMPARE(shown[seen].first, drawn[band].first);
                QCOMPARE(shown[seen].second, qRound(drawn[band].second * ratio));
            }
        }
    }

    // The About box's icon has a picture pixel for every device pixel.
    const auto* icon = p.aboutBox.findChild<ImageWidget*>(QStringLiteral("icon"));
    QVERIFY(icon);
    QVERIFY(icon->Image().width() >= qCeil(offtide::layout::kAboutIconSize * ratio));
    QCOMPARE(icon->Image().deviceIndependentSize(), QSizeF(32, 32));
    // And what is iconDrawn is the whole of it, a iconPicture pixel on each device
    // pixel (where it is opaque: elsewhere the box shows through).
    const QImage iconPicture = icon->Image().convertToFormat(QImage::Format_ARGB32);
    const QImage iconDrawn = const_cast<ImageWidget*>(icon)->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(iconDrawn.width() >= iconPicture.width() && iconDrawn.height() >= iconPicture.height());
    int opaque = 0;
    for (int y = 0; y < iconPicture.height(); ++y) {
        for (int x = 0; x < iconPicture.width(); ++x) {
            if (qAlpha(iconPicture.pixel(x, y)) != 255)
                continue;
            ++opaque;
            if (iconDrawn.pixel(x, y) != iconPicture.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("icon pixel %1,%2 drawn %3, is %4").arg(x).arg(y)
                                     .arg(iconDrawn.pixel(x, y), 8, 16).arg(iconPicture.pixel(x, y), 8, 16)));
        }
    }
    QVERIFY(opaque > iconPicture.width() * iconPicture.height() / 4);
    QVERIFY(!ImagePluginLoaded());
}

// A tick draws the displays whose digits changed, in one paint, and no more.
void UiTest::tickDrawsWhatChanged()
{
    namespace place = offtide::layout;
    Program p({"shut", "0", "2"});
    QSignalSpy afterFrame(&p.mainWindow, &MainWindow::firstFrameShown);
    p.mainWindow.show();
    QVERIFY(afterFrame.wait());
    std::vector<QRegion> painted;
    PaintRecorder recorder(p.mainWindow, painted);
    const QRegion seconds(ToRect(place::kSecondsDisplay));
    const QRegion both = seconds + ToRect(place::kClockDisplay);
    for (const auto& [ticks, drawn] : {std::pair{1, both},           // 00:01 59
                                       std::pair{1, seconds},        // 00:01 58
                                       std::pair{58, seconds},       // 00:01 00
                                       std::pair{1, both}}) {        // 00:00 59
        painted.clear();
        p.Ticks(ticks);
        QTRY_VERIFY(!painted.empty());
        QCoreApplication::processEvents();
        QCOMPARE(painted.size(), std::size_t(1));
        QCOMPARE(painted.front(), drawn);
    }
    QCOMPARE(p.Shown(), "00:00 59");
}

void UiTest::lcdPixelsOnTheWindow()
{
    Program p({"shut", "1", "30"});
    p.mainWindow.show();
    // Shown taking input: a click as soon as the window is there is not lost.
    QVERIFY(p.mainWindow.isEnabled());
    p.Ticks(1);  // 01:29 and 59: every digit's segments in some state
    const QImage window = p.mainWindow.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(window.size(), QSize(163, 105));

    // The displays are the core's pixels, 1:1, where the layout puts them.
    const offtide::Pixmap clock = offtide::RenderClock(p.countdown.Clock());
    const offtide::Pixmap num = offtide::RenderSeconds(p.countdown.Seconds());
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
    const QRect covered[] = {ToRect(place::kSecondsDisplay), ToRect(place::kClockDisplay), ToRect(place::kTimeLeftLabel)};
    for (int y = 0; y < background.height; ++y)
        for (int x = 0; x < background.width; ++x)
            if (std::none_of(std::begin(covered), std::end(covered), [&](const QRect& r) { return r.contains(x, y); }) &&
                PixelAt(window, x, y) != (background.At(x, y) | 0xFF000000u))
                QFAIL(qPrintable(QStringLiteral("background pixel differs at %1,%2").arg(x).arg(y)));
    for (int y = 0; y < caption.height; ++y)
        for (int x = 0; x < caption.width; ++x)
            if (PixelAt(window, place::kTimeLeftLabel.x + x, place::kTimeLeftLabel.y + y) != (caption.At(x, y) | 0xFF000000u))
                QFAIL(qPrintable(QStringLiteral("caption pixel differs at %1,%2").arg(x).arg(y)));

    // The background: its black field, and silver beside and below it.
    QCOMPARE(PixelAt(window, 140, 90), kBlack);
    QCOMPARE(PixelAt(window, 10, 10), kBlack);
    for (const QPoint silver : {QPoint(151, 0), QPoint(156, 50), QPoint(162, 104), QPoint(80, 99)})
        QCOMPARE(PixelAt(window, silver.x(), silver.y()), kSilver);

    // The "time left" caption: black ground with some yellow text on it.
    int yellow = 0;
    for (int y = 24; y < 39; ++y)
        for (int x = 27; x < 107; ++x)
            if (PixelAt(window, x, y) == qRgb(255, 255, 0))
                ++yellow;
    QVERIFY(yellow > 20);
    QCOMPARE(PixelAt(window, 106, 38), kBlack);

    // That was the first frame; what follows it changes nothing on the window.
    QSignalSpy afterFrame(&p.mainWindow, &MainWindow::firstFrameShown);
    QVERIFY(afterFrame.wait());
    QVERIFY(p.mainWindow.isEnabled());
    QCOMPARE(p.mainWindow.grab().toImage().convertToFormat(QImage::Format_RGB32), window);

    // Each tick's frame shows the new value, one digit changed (58) and
    // both (48).
    for (int ticks : {1, 10}) {
        p.Ticks(ticks);
        const QImage later = p.mainWindow.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const offtide::Pixmap now = offtide::RenderSeconds(p.countdown.Seconds());
        for (int y = 0; y < now.height; ++y)
            for (int x = 0; x < now.width; ++x)
                if (PixelAt(later, 104 + x, 56 + y) != now.At(x, y))
                    QFAIL(qPrintable(QStringLiteral("seconds pixel differs at %1,%2 showing %3")
                                         .arg(104 + x)
                                         .arg(56 + y)
                                         .arg(QString::fromStdString(p.countdown.Seconds().Text()))));
    }
    QCOMPARE(p.countdown.Seconds().Text(), "48");
}

void UiTest::windowsSizesAndFrames()
{
    Program p({});
    const struct {
        QWidget* window;
        QSize size;
        QString title;
    } windows[] = {
        {&p.mainWindow, {163, 105}, QStringLiteral("Offtide")},
        {&p.timeDialog, {297, 258}, QStringLiteral("设定   ")},
        {&p.aboutBox, {270, 173}, QStringLiteral("About")},
    };
    // The main window takes its icon right after its first frame.
    p.mainWindow.show();
    QTRY_VERIFY(!p.mainWindow.windowIcon().isNull());
    for (const auto& w : windows) {
        QCOMPARE(w.window->size(), w.size);
        QCOMPARE(w.window->minimumSize(), w.size);  // not resizable
        QCOMPARE(w.window->maximumSize(), w.size);
        QCOMPARE(w.window->windowTitle(), w.title);
        QVERIFY(w.window->isWindow());
        // Read from the embedded artwork: a missing file gives no sizes.
        // The pictures keep their masks: clear corners, an opaque middle.
        const QIcon icon = w.window->windowIcon();
        const QList<QSize> sizes = icon.availableSizes();
        for (int side : {16, 32}) {
            QVERIFY(sizes.contains(QSize(side, side)));
            const QImage picture = icon.pixmap(QSize(side, side), 1.0).toImage();
            QCOMPARE(picture.size(), QSize(side, side));
            QCOMPARE(picture.pixelColor(0, 0).alpha(), 0);
            QCOMPARE(picture.pixelColor(side - 1, side - 1).alpha(), 0);
            QCOMPARE(picture.pixelColor(side / 2, side / 2).alpha(), 255);
        }
    }
    QCOMPARE(p.Find<ImageWidget>(p.aboutBox, "icon")->Image().size(), QSize(32, 32));
    // Reading the windows' icons and pictures, the About box's among them,
    // loaded no image plugin.
    QVERIFY(!ImagePluginLoaded());
    QVERIFY(p.mainWindow.windowFlags().testFlag(Qt::FramelessWindowHint));
    for (QWidget* dialog : {static_cast<QWidget*>(&p.timeDialog), static_cast<QWidget*>(&p.aboutBox)}) {
        const Qt::WindowFlags flags = dialog->windowFlags();
        QVERIFY(!flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!dialog->isModal());
    }
    QCOMPARE(p.TickTimer()->interval(), 1000);
    QCOMPARE(p.TickTimer()->timerType(), Qt::PreciseTimer);

    const QPoint pos(2, 2);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, pos, p.mainWindow.mapToGlobal(pos));
    QApplication::sendEvent(&p.mainWindow, &rightClick);
    QStringList items;
    for (const QAction* action : p.Menu()->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    p.Menu()->hide();
    QCOMPARE(items, (QStringList{"设定   ", "-", "关于 ", "-", "暂停 ", "延后 15 分钟", "-", "退出"}));
}

void UiTest::dialogFocusAndTabOrder()
{
    Program p({});
    p.mainWindow.OnSetTime();
    QCOMPARE(p.timeDialog.focusWidget(), p.Button(p.timeDialog, "okButton"));
    QVERIFY(p.Button(p.timeDialog, "okButton")->isDefault());

    QStringList order;
    QWidget* w = p.Button(p.timeDialog, "okButton");
    do {
        // A combo box's own field takes the focus with the box.
        if (w->focusPolicy() & Qt::TabFocus && !qobject_cast<QComboBox*>(w->parentWidget()))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != p.Button(p.timeDialog, "okButton") && order.size() < 30);
    // Each row's button before its fields, down the frame; then the actions.
    QCOMPARE(order, (QStringList{"okButton", "cancelButton", "timeRadio", "hoursEdit", "minutesEdit",
                                 "programRadio", "programBox", "quietRadio", "quietEdit", "awayRadio", "awayEdit",
                                 "shutRadio", "rebootRadio", "powerRadio", "logRadio", "sleepRadio",
                                 "hibernateRadio"}));
}

// A CJK face draws English with its own punctuation ("…" as a mid-line
// dot): English takes the desktop's face, Chinese the captions' one; both
// at the layout's size.
void UiTest::englishInTheDesktopsFace()
{
    const struct {
        const char* language;
        QString family;
    } cases[] = {
        {"en", QApplication::font().family()},
        {"zh_CN", QString::fromUtf8(offtide::kCaptionFace.data(), qsizetype(offtide::kCaptionFace.size()))},
    };
    for (const auto& c : cases) {
        const offtide::testing_support::LanguageScope inLanguage(c.language);
        Program p({});
        QVERIFY(p.Show());
        const QPoint at(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, p.mainWindow.mapToGlobal(at));
        QCoreApplication::sendEvent(&p.mainWindow, &event);
        for (QWidget* window : {static_cast<QWidget*>(&p.mainWindow), static_cast<QWidget*>(p.Menu()),
                                static_cast<QWidget*>(&p.timeDialog), static_cast<QWidget*>(&p.aboutBox)}) {
            const QFont font = window->font();
            QVERIFY2(font.families().value(0, font.family()) == c.family,
                     qPrintable(QString::fromLatin1(c.language) + ": " + window->objectName() + " in " +
                                font.families().join(u',') + " / " + font.family()));
            QCOMPARE(font.pixelSize(), place::kFontPixels);
        }
        p.Menu()->hide();
    }
}

void UiTest::whenFramePlacedFromTheTable_data()
{
    captionsFitAndStayApart_data();
}

// Where layout.h puts them, in the frame's coordinates, in each language
// (a longer caption only widens its button, into its room); also run at
// the scaled ratios, where the dialog is as many device pixels more.
void UiTest::whenFramePlacedFromTheTable()
{
    QFETCH(QString, language);
    const offtide::testing_support::LanguageScope inLanguage(language.toStdString());
    Program p({});
    p.mainWindow.OnSetTime();
    const auto rect = [](const place::Box& box) { return QRect(box.x, box.y, box.width, box.height); };
    const struct {
        const char* name;
        place::Box box;
        place::Box field;  // for a radio button: its row's field
    } controls[] = {
        {"hoursLabel", place::kHoursLabel, {}},
        {"minutesLabel", place::kMinutesLabel, {}},
        {"hoursEdit", place::kHoursEdit, {}},
        {"minutesEdit", place::kMinutesEdit, {}},
        {"programBox", place::WaitRow(offtide::TriggerKind::After).field, {}},
        {"quietEdit", place::WaitRow(offtide::TriggerKind::Quiet).field, {}},
        {"awayEdit", place::WaitRow(offtide::TriggerKind::Away).field, {}},
        {"quietUnit", place::UnitAfter(place::WaitRow(offtide::TriggerKind::Quiet).field), {}},
        {"awayUnit", place::UnitAfter(place::WaitRow(offtide::TriggerKind::Away).field), {}},
        {"timeRadio", place::kTimeRadio, place::kHoursEdit},
        {"programRadio", place::WaitRow(offtide::TriggerKind::After).radio, place::WaitRow(offtide::TriggerKind::After).field},
        {"quietRadio", place::WaitRow(offtide::TriggerKind::Quiet).radio, place::WaitRow(offtide::TriggerKind::Quiet).field},
        {"awayRadio", place::WaitRow(offtide::TriggerKind::Away).radio, place::WaitRow(offtide::TriggerKind::Away).field},
    };
    auto* frame = p.Find<QWidget>(p.timeDialog, "whenFrame");
    QCOMPARE(frame->geometry(), rect(place::kWhenFrame));
    QCOMPARE(p.Button(p.timeDialog, "okButton")->geometry(), rect(place::kSetTimeOk));
    QCOMPARE(p.Button(p.timeDialog, "cancelButton")->geometry(), rect(place::kSetTimeCancel));
    // As wide as its widest caption needs, the table's where that fits.
    int widest = 0;
    for (const offtide::ActionFacts& facts : offtide::kActions)
        widest = std::max(widest, p.Find<QRadioButton>(p.timeDialog, (std::string(facts.keyword) + "Radio").c_str())
                                      ->sizeHint().width());
    QCOMPARE(p.Find<QWidget>(p.timeDialog, "whatFrame")->geometry(), rect(place::WhatFrameFor(widest)));
    if (language == "zh_CN")
        QCOMPARE(place::WhatFrameFor(widest).width, place::kWhatFrame.width);
    for (const auto& c : controls) {
        QWidget* w = p.Find<QWidget>(p.timeDialog, c.name);
        QCOMPARE(w->parentWidget(), frame);
        const auto* radio = qobject_cast<QRadioButton*>(w);
        if (!radio) {
            const auto* label = qobject_cast<QLabel*>(w);
            // A longer caption widens its label to the left, into its room.
            const place::Box box =
                label ? place::GrownLeft(c.box, label->sizeHint().width(), place::kWhenFrameInset) : c.box;
            QVERIFY2(w->geometry() == rect(box), c.name);
            if (label)
                QVERIFY2(label->sizeHint().width() <= label->width(), c.name);
            continue;
        }
        // The caption whole where its room allows, and never past its field.
        const place::Box grown = place::WhenRadio(c.box, c.field, place::kWhenFrame.width, radio->sizeHint().width());
        QVERIFY2(w->geometry() == rect(grown), c.name);
        QVERIFY2(radio->sizeHint().width() <= w->width(), c.name);
    }
    const qreal ratio = p.timeDialog.devicePixelRatioF();
    if (const QByteArray expected = qgetenv("OFFTIDE_EXPECT_RATIO"); !expected.isEmpty())
        QCOMPARE(ratio, expected.toDouble());
    const QImage shot = p.timeDialog.grab().toImage();
    const place::Size client = place::SetTimeClientBeside(place::WhatFrameFor(widest));
    QCOMPARE(shot.size(), QSize(qCeil(client.width * ratio), qCeil(client.height * ratio)));
}

void UiTest::captionsFitAndStayApart_data()
{
    QTest::addColumn<QString>("language");
    for (std::size_t i = 0; i < offtide::kLanguageCount; ++i) {
        const QString tag = FromUtf8(offtide::kLanguageTags[i]);
        QTest::newRow(qPrintable(tag)) << tag;
    }
}

void UiTest::captionsFitAndStayApart()
{
    // In the fixed-size dialogs every caption must be readable whole: inside
    // the window, as wide as its text, and not under another control, in
    // every language's words.
    QFETCH(QString, language);
    const offtide::testing_support::LanguageScope inLanguage(language.toStdString());
    Program p({});
    for (QWidget* window : {static_cast<QWidget*>(&p.timeDialog), static_cast<QWidget*>(&p.aboutBox)}) {
        QList<QPair<QString, QRect>> placed;
        for (QWidget* child : window->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<QLabel*>(child);
            const bool control = qobject_cast<QPushButton*>(child) || qobject_cast<QLineEdit*>(child) ||
                                 qobject_cast<QComboBox*>(child);
            if (!control && !(label && !label->text().isEmpty()))
                continue;
            if (qobject_cast<QComboBox*>(child->parentWidget()))
                continue;  // a combo box's own field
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
    // "e-mail :" and "Web :" read apart from their addresses.
    for (const auto& [caption, address] : {std::pair{"webCaption", "webLabel"}, std::pair{"mailCaption", "mailLabel"}}) {
        const QRect captionRect = p.Find<QLabel>(p.aboutBox, caption)->geometry();
        QVERIFY2(captionRect.right() + 1 + offtide::layout::kAboutCaptionGap <=
                     p.Find<QLabel>(p.aboutBox, address)->x(),
                 caption);
    }
    // The licence line comes below the copyright lines.
    QVERIFY(p.Find<QLabel>(p.aboutBox, "licenceLabel")->y() >=
            p.Find<QLabel>(p.aboutBox, "copyrightLabel")->geometry().bottom());
    const QString version = p.Find<QLabel>(p.aboutBox, "versionLabel")->text();
    QVERIFY(version.startsWith("Offtide 1.04 ("));
    QVERIFY(version.endsWith(")"));
}

void UiTest::windowsCentredWhenFirstShown()
{
    Program p({});
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    for (QWidget* window : {static_cast<QWidget*>(&p.mainWindow), static_cast<QWidget*>(&p.timeDialog),
                            static_cast<QWidget*>(&p.aboutBox)}) {
        window->show();
        QVERIFY2((window->geometry().center() - centre).manhattanLength() <= 2,
                 qPrintable(window->objectName()));
    }
    // Later shows keep where the user left it.
    p.aboutBox.move(10, 10);
    p.aboutBox.hide();
    p.mainWindow.OnAbout();
    QVERIFY(p.aboutBox.isVisible());
    QCOMPARE(p.aboutBox.pos(), QPoint(10, 10));
}

void UiTest::aboutButtonsHide()
{
    Program p({});
    p.mainWindow.OnAbout();
    QVERIFY(p.aboutBox.isVisible());
    QTest::mouseClick(p.Button(p.aboutBox, "okButton"), Qt::LeftButton);
    QVERIFY(!p.aboutBox.isVisible());
    p.mainWindow.OnAbout();
    QVERIFY(p.aboutBox.close());
    QVERIFY(!p.aboutBox.isVisible());
}

// Runs last: it runs and ends the application's own event loop.
void UiTest::closingMainWindowEndsProgram_data()
{
    QTest::addColumn<bool>("viaExit");
    QTest::newRow("退出") << true;
    QTest::newRow("window closed") << false;
}

void UiTest::closingMainWindowEndsProgram()
{
    QFETCH(bool, viaExit);
    Program p({"shut", "0", "1"});
    p.mainWindow.show();
    p.mainWindow.OnSetTime();
    p.mainWindow.OnAbout();

    QObject scope;
    bool ended = false;
    QTimer::singleShot(0, &scope, [&] {
        if (viaExit)
            p.mainWindow.OnExit();
        else
            p.mainWindow.close();
    });
    // Only a guard against hanging; nothing is measured.
    QTimer::singleShot(20000, &scope, [] { QCoreApplication::exit(1); });
    ended = QCoreApplication::exec() == 0;

    QVERIFY(ended);
    QVERIFY(p.power.requests.empty());
}

QTEST_MAIN(UiTest)
#include "ui_test.moc"
