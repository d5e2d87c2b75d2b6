// The windows without a mouse, through a screen reader's eyes and in each
// language: driven directly on the offscreen platform, with a recording
// power control in place of logind.
#include "about_box.h"
#include "core/recording_power.h"
#include "countdown.h"
#include "main_window.h"
#include "set_time_dialog.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;
using offtide::testing_support::RecordingPower;

struct Program {
    explicit Program(const Args& args) : mainWindow(countdown, args) {}

    template <class T>
    T* Find(const QWidget& window, const char* name) const
    {
        T* child = window.findChild<T*>(QString::fromLatin1(name));
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    QMenu* Menu() const { return mainWindow.findChild<QMenu*>(QStringLiteral("menu")); }

    // Shown and ready for input, as after its first frame.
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

    RecordingPower power;
    offtide::Countdown countdown{power};
    MainWindow mainWindow;
};

}  // namespace

class AccessTest : public QObject {
    Q_OBJECT

private slots:
    void keyboardOpensTheMenuAtTheWindow_data();
    void keyboardOpensTheMenuAtTheWindow();
    void keyboardArmsThroughMenuAndDialog();
    void keyboardClosesTheAboutBox();
};

void AccessTest::keyboardOpensTheMenuAtTheWindow_data()
{
    QTest::addColumn<bool>("menuKey");
    QTest::newRow("Shift+F10") << false;
    QTest::newRow("Menu key") << true;
}

void AccessTest::keyboardOpensTheMenuAtTheWindow()
{
    QFETCH(bool, menuKey);
    Program p({});
    QVERIFY(p.Show());
    // The pointer is elsewhere: the menu still opens at the window.
    const QPoint pointer = p.mainWindow.mapToGlobal(QPoint(150, 100));
    if (menuKey) {
        // What the window system makes of the Menu key (Qt's xcb plugin):
        // a context menu event from the keyboard, at the pointer.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, p.mainWindow.mapFromGlobal(pointer), pointer);
        QApplication::sendEvent(&p.mainWindow, &event);
    } else {
        QTest::keyClick(p.mainWindow.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    }
    QTRY_VERIFY(p.Menu() && p.Menu()->isVisible());
    QCOMPARE(p.Menu()->pos(), p.mainWindow.mapToGlobal(QPoint(0, 0)));
    p.Menu()->hide();

    // F10 alone, or with another modifier, is not the menu's key.
    for (Qt::KeyboardModifiers other : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        QTest::keyClick(p.mainWindow.windowHandle(), Qt::Key_F10, other);
        QVERIFY(!p.Menu()->isVisible());
    }
}

void AccessTest::keyboardArmsThroughMenuAndDialog()
{
    Program p({});
    QVERIFY(p.Show());
    QTest::keyClick(p.mainWindow.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(p.Menu()->isVisible());
    // The first item is the set-time dialog.
    QTest::keyClick(p.Menu(), Qt::Key_Down);
    QTest::keyClick(p.Menu(), Qt::Key_Return);
    QTRY_VERIFY(p.mainWindow.HasTimeDialog() && p.mainWindow.TimeDialog().isVisible());

    // Focus starts on OK; Tab twice reaches the hours, once more the minutes.
    SetTimeDialog& dialog = p.mainWindow.TimeDialog();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), p.Find<QPushButton>(dialog, "okButton"));
    QTest::keyClick(&dialog, Qt::Key_Tab);
    QTest::keyClick(&dialog, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), p.Find<QLineEdit>(dialog, "hoursEdit"));
    QTest::keyClicks(QApplication::focusWidget(), "1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), p.Find<QLineEdit>(dialog, "minutesEdit"));
    QTest::keyClicks(QApplication::focusWidget(), "30");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(p.countdown.Clock().Text(), std::string("01:30"));

    // Escape closes the dialog as Cancel does.
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

void AccessTest::keyboardClosesTheAboutBox()
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
        Program p({});
        QVERIFY(p.Show());
        p.mainWindow.OnAbout();
        AboutBox& about = p.mainWindow.About();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QTest::keyClick(QApplication::focusWidget(), key);
        QVERIFY2(!about.isVisible(), qPrintable(QKeySequence(key).toString()));
    }
}

QTEST_MAIN(AccessTest)
#include "access_test.moc"
