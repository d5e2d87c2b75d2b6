// The windows without a mouse, through a screen reader's eyes and in each
// language: driven directly on the offscreen platform, with a recording
// power control in place of logind.
#include "about_box.h"
#include "captions.h"
#include "core/recording_power.h"
#include "language_scope.h"
#include "countdown.h"
#include "main_window.h"
#include "main_window_fixture.h"
#include "messages.h"
#include "set_time_dialog.h"
#include "window_words.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <string>
#include <tuple>
#include <vector>

using namespace offtide::qt;  // the windows under test

namespace {

using Args = std::vector<std::string>;
using offtide::testing_support::LanguageScope;
using offtide::testing_support::RecordingPower;

struct Program : MainWindowFixture {
    explicit Program(const Args& args) : MainWindowFixture(args) {}
    QMenu* Menu() const { return mainWindow.findChild<QMenu*>(QStringLiteral("menu")); }
    QAction* Item(const char* name) const { return Find<QAction>(mainWindow, name); }

    // Opened as from the keyboard.
    [[nodiscard]] bool OpenMenu()
    {
        QTest::keyClick(mainWindow.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        return QTest::qWaitFor([this] { return Menu() && Menu()->isVisible(); });
    }

    // A menu item as a screen reader reaches it: a child of the menu's
    // interface.
    QAccessibleInterface* ItemFace(QAction* item) const
    {
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(Menu());
        const int index = int(Menu()->actions().indexOf(item));
        return menu && index >= 0 ? menu->child(index) : nullptr;
    }
};

// What a screen reader reads of a widget: its name, or its description.
QString AccessibleText(QWidget* widget, QAccessible::Text text = QAccessible::Name)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(text) : QString();
}

// A row for each language the program speaks.
void EachLanguage()
{
    QTest::addColumn<QString>("language");
    for (std::size_t i = 0; i < offtide::kLanguageCount; ++i)
        QTest::newRow(offtide::kLanguageTags[i].data()) << QString::fromUtf8(offtide::kLanguageTags[i].data());
}

}  // namespace

class AccessTest : public QObject {
    Q_OBJECT

private slots:
    void keyboardOpensTheMenuAtTheWindow_data();
    void keyboardOpensTheMenuAtTheWindow();
    void keyboardArmsThroughMenuAndDialog();
    void keyboardClosesTheAboutBox();
    void windowSaysTheTimeLeft_data();
    void windowSaysTheTimeLeft();
    void timeLeftToldOfOnceAMinute();
    void fieldsAreNamedByTheirLabels();
    void captionsNamedWithoutTheirBlanks();
    void menuItemsNamedByTheirWords_data();
    void menuItemsNamedByTheirWords();
    void menuItemNamedAsTheKeyboardReachesIt();
    void menuItemsWorkThroughTheirAction();
    void everyCaptionFitsInEachLanguage_data();
    void everyCaptionFitsInEachLanguage();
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

    // Focus starts on OK; Tab twice reaches the time row's button, once
    // more the hours, once more the minutes.
    SetTimeDialog& dialog = p.mainWindow.TimeDialog();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), p.Find<QPushButton>(dialog, "okButton"));
    QTest::keyClick(&dialog, Qt::Key_Tab);
    QTest::keyClick(&dialog, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), p.Find<QRadioButton>(dialog, "timeRadio"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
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

    // A wait from the keyboard alone: the arrows go down the rows' buttons
    // and check them, Tab reaches the checked row's field.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    p.Find<QRadioButton>(dialog, "timeRadio")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), p.Find<QRadioButton>(dialog, "quietRadio"));
    QVERIFY(p.Find<QRadioButton>(dialog, "quietRadio")->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), p.Find<QLineEdit>(dialog, "quietEdit"));
    QTest::keyClicks(QApplication::focusWidget(), "10");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(p.countdown.State(), offtide::CountdownState::Waiting);
    QCOMPARE(p.countdown.Trigger()->minutes, 10);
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

void AccessTest::windowSaysTheTimeLeft_data()
{
    QTest::addColumn<Args>("args");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<bool>("holdAnswer");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("language");
    QTest::newRow("hours and minutes") << Args{"shut", "1", "30"} << 1 << false << false
                                       << QStringLiteral("1 hour 29 minutes left") << QStringLiteral("en");
    QTest::newRow("whole hours") << Args{"shut", "2", "0"} << 0 << false << false << QStringLiteral("2 hours left")
                                 << QStringLiteral("en");
    QTest::newRow("one minute") << Args{"shut", "0", "2"} << 1 << false << false << QStringLiteral("1 minute left")
                                << QStringLiteral("en");
    QTest::newRow("last minute") << Args{"shut", "0", "1"} << 30 << false << false
                                 << QStringLiteral("Shut down in less than a minute") << QStringLiteral("en");
    QTest::newRow("paused") << Args{"shut", "0", "5"} << 0 << true << false << QStringLiteral("Paused, 5 minutes left")
                            << QStringLiteral("en");
    QTest::newRow("idle") << Args{} << 0 << false << false << QStringLiteral("No countdown set") << QStringLiteral("en");
    QTest::newRow("waiting") << Args{"reboot", "0", "1"} << 61 << false << true
                             << QStringLiteral("Waiting for the system") << QStringLiteral("en");
    QTest::newRow("Chinese") << Args{"shut", "1", "30"} << 1 << false << false
                             << QStringLiteral("剩余 1 小时 29 分钟") << QStringLiteral("zh_CN");
    QTest::newRow("Chinese paused") << Args{"shut", "0", "5"} << 0 << true << false
                                    << QStringLiteral("已暂停，剩余 5 分钟") << QStringLiteral("zh_CN");
    QTest::newRow("answered") << Args{"reboot", "0", "1"} << 61 << false << false << QStringLiteral("Time is up")
                              << QStringLiteral("en");
}

void AccessTest::windowSaysTheTimeLeft()
{
    QFETCH(Args, args);
    QFETCH(int, ticks);
    QFETCH(bool, pause);
    QFETCH(bool, holdAnswer);
    QFETCH(QString, said);
    QFETCH(QString, language);
    LanguageScope inLanguage(language.toStdString());
    Program p(args);
    p.power.hold = holdAnswer;
    QVERIFY(p.Show());
    p.Ticks(ticks);
    if (pause)
        p.mainWindow.OnPause();
    QCOMPARE(AccessibleText(&p.mainWindow, QAccessible::Description), said);
    // Its name stays the program's.
    QCOMPARE(AccessibleText(&p.mainWindow), p.mainWindow.windowTitle());
}

void AccessTest::timeLeftToldOfOnceAMinute()
{
    // What a screen reader would be told, looked at after every event
    // (Qt reports a name change to the platform only while a screen reader
    // listens, which the offscreen platform never does).
    LanguageScope english("en");
    Program p({"shut", "1", "30"});
    QVERIFY(p.Show());
    p.Ticks(1);  // 01:29 59
    QStringList told{p.mainWindow.accessibleDescription()};
    const auto look = [&] {
        if (p.mainWindow.accessibleDescription() != told.last())
            told.append(p.mainWindow.accessibleDescription());
    };
    for (int i = 0; i < 120; ++i) {  // through 01:28 and 01:27
        p.Ticks(1);
        look();
    }
    p.mainWindow.OnPause();
    look();
    p.mainWindow.OnPause();
    look();
    QCOMPARE(told, (QStringList{QStringLiteral("1 hour 29 minutes left"), QStringLiteral("1 hour 28 minutes left"),
                                QStringLiteral("1 hour 27 minutes left"), QStringLiteral("Paused, 1 hour 27 minutes left"),
                                QStringLiteral("1 hour 27 minutes left")}));
}

void AccessTest::fieldsAreNamedByTheirLabels()
{
    const struct {
        const char* language;
        QStringList names;  // hours, minutes, program, quiet, away
    } cases[] = {
        {"zh_CN", {"时", "分", "程序结束后", "电脑安静", "无人操作"}},
        {"en", {"Hours", "Minutes", "After a program", "Quiet for", "Away for"}},
    };
    for (const auto& c : cases) {
        LanguageScope inLanguage(c.language);
        Program p({});
        SetTimeDialog& dialog = p.mainWindow.TimeDialog();
        const char* const fields[] = {"hoursEdit", "minutesEdit", "programBox", "quietEdit", "awayEdit"};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(AccessibleText(p.Find<QWidget>(dialog, fields[i])), c.names[i]);
    }
}

// The blanks in a caption place it on the screen; a screen reader says
// its words alone.
void AccessTest::captionsNamedWithoutTheirBlanks()
{
    LanguageScope chinese("zh_CN");
    Program p({});
    SetTimeDialog& dialog = p.mainWindow.TimeDialog();
    QCOMPARE(AccessibleText(&dialog), "设定");
    const struct {
        const char* control;
        const char* name;
    } controls[] = {
        {"okButton", "确定"}, {"cancelButton", "撤消"}, {"whenFrame", "什么时候"}, {"shutRadio", "关机"},
        {"sleepRadio", "睡眠"}, {"hibernateRadio", "休眠"}, {"hoursLabel", "时:"}, {"minutesLabel", "分:"},
    };
    for (const auto& c : controls)
        QCOMPARE(AccessibleText(p.Find<QWidget>(dialog, c.control)), QString::fromUtf8(c.name));

    QVERIFY(p.Show());
    QVERIFY(p.OpenMenu());
    const struct {
        const char* item;
        const char* drawn;
        const char* name;
    } items[] = {
        {"setTimeItem", "设定   ", "设定"}, {"aboutItem", "关于 ", "关于"}, {"pauseItem", "暂停 ", "暂停"},
        {"snoozeItem", "延后 15 分钟", "延后 15 分钟"}, {"exitItem", "退出", "退出"},
    };
    for (const auto& c : items) {
        QAction* item = p.Item(c.item);
        QCOMPARE(item->text(), QString::fromUtf8(c.drawn));
        QAccessibleInterface* face = p.ItemFace(item);
        QVERIFY2(face, c.item);
        QCOMPARE(face->text(QAccessible::Name), QString::fromUtf8(c.name));
    }
}

void AccessTest::menuItemsNamedByTheirWords_data()
{
    EachLanguage();
}

// Each item draws its caption as it stands and is read by its words; the
// menu around them, and its separators, are as Qt makes them.
void AccessTest::menuItemsNamedByTheirWords()
{
    QFETCH(QString, language);
    LanguageScope inLanguage(language.toStdString());
    Program p({"shut", "0", "5"});
    QVERIFY(p.Show());
    QVERIFY(p.OpenMenu());
    const std::pair<const char*, std::string> captions[] = {
        {"setTimeItem", std::string(std::string_view(offtide::kSetTimeItemCaption))},
        {"aboutItem", std::string(std::string_view(offtide::kAboutItemCaption))},
        {"pauseItem", std::string(std::string_view(offtide::kPauseItemCaption))},
        {"snoozeItem", offtide::SnoozeCaption()},
        {"exitItem", std::string(std::string_view(offtide::kExitItemCaption))},
    };
    for (const auto& [name, caption] : captions) {
        QAction* item = p.Item(name);
        QCOMPARE(item->text(), QString::fromStdString(caption));
        QAccessibleInterface* face = p.ItemFace(item);
        QVERIFY2(face && face->isValid(), name);
        QCOMPARE(face->object(), item);
        QCOMPARE(face->role(), QAccessible::MenuItem);
        QCOMPARE(face->text(QAccessible::Name), QString::fromStdString(offtide::AccessibleName(caption)));
        QVERIFY(!face->state().invisible && !face->state().disabled);
        QCOMPARE(face->parent(), QAccessible::queryAccessibleInterface(p.Menu()));
        // Where it is drawn.
        QCOMPARE(face->rect(), QRect(p.Menu()->mapToGlobal(p.Menu()->actionGeometry(item).topLeft()),
                                     p.Menu()->actionGeometry(item).size()));
    }

    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(p.Menu());
    QCOMPARE(menu->role(), QAccessible::PopupMenu);
    QCOMPARE(menu->childCount(), int(p.Menu()->actions().size()));
    int separators = 0;
    for (int i = 0; i < menu->childCount(); ++i) {
        if (!p.Menu()->actions().at(i)->isSeparator())
            continue;
        ++separators;
        QCOMPARE(menu->child(i)->role(), QAccessible::Separator);
        QCOMPARE(menu->indexOfChild(menu->child(i)), i);
    }
    QCOMPARE(separators, 3);
}

// What a screen reader is told as the arrow keys go down the menu: the
// item reached, by its words. Qt names it as the menu's child at its
// place; the offscreen platform has no reader to tell, so that child is
// looked at here.
void AccessTest::menuItemNamedAsTheKeyboardReachesIt()
{
    LanguageScope chinese("zh_CN");
    Program p({"shut", "0", "5"});
    QVERIFY(p.Show());
    QVERIFY(p.OpenMenu());
    const QStringList reached{QStringLiteral("设定"), QStringLiteral("关于"), QStringLiteral("暂停")};
    for (const QString& name : reached) {
        QTest::keyClick(p.Menu(), Qt::Key_Down);
        QAccessibleInterface* focused = p.ItemFace(p.Menu()->activeAction());
        QVERIFY(focused);
        QVERIFY(focused->state().focused);
        QCOMPARE(focused->text(QAccessible::Name), name);
    }
}

// Pressed through the accessible action, an item does what a click on it
// does: the menu closes and the item's work is done; a greyed item and a
// separator do nothing.
void AccessTest::menuItemsWorkThroughTheirAction()
{
    {
        Program p({"shut", "0", "5"});
        QVERIFY(p.Show());
        QVERIFY(p.OpenMenu());
        QAccessibleInterface* pause = p.ItemFace(p.Item("pauseItem"));
        QAccessibleActionInterface* press = pause->actionInterface();
        QVERIFY(press);
        QCOMPARE(press->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        QVERIFY(pause->state().checkable && !pause->state().checked);
        press->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!p.Menu()->isVisible());
        QCOMPARE(p.countdown.State(), offtide::CountdownState::Paused);
        QVERIFY(pause->state().checked);

        QVERIFY(p.OpenMenu());
        p.ItemFace(p.Item("aboutItem"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(p.mainWindow.About().isVisible());
        QVERIFY(!p.Menu()->isVisible());
    }
    {
        Program p({});
        QVERIFY(p.Show());
        QVERIFY(p.OpenMenu());
        QAccessibleInterface* pause = p.ItemFace(p.Item("pauseItem"));
        QVERIFY(pause->state().disabled);
        pause->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(p.countdown.State(), offtide::CountdownState::Idle);
        QVERIFY(!p.Item("pauseItem")->isChecked());

        const int separator = int(p.Menu()->actions().indexOf(p.Item("setTimeItem"))) + 1;
        QAccessibleInterface* line = QAccessible::queryAccessibleInterface(p.Menu())->child(separator);
        QCOMPARE(line->role(), QAccessible::Separator);
        QVERIFY(!line->actionInterface() || line->actionInterface()->actionNames().isEmpty());
    }
}

void AccessTest::everyCaptionFitsInEachLanguage_data()
{
    EachLanguage();
}

// A longer text must not be cut: each caption is as wide as it needs.
void AccessTest::everyCaptionFitsInEachLanguage()
{
    QFETCH(QString, language);
    LanguageScope inLanguage(language.toStdString());
    Program p({});
    for (QWidget* window : {static_cast<QWidget*>(&p.mainWindow.TimeDialog()), static_cast<QWidget*>(&p.mainWindow.About())}) {
        for (QWidget* child : window->findChildren<QWidget*>()) {
            const QString what = window->objectName() + "." + child->objectName();
            int needs = 0;
            if (auto* label = qobject_cast<QLabel*>(child))
                needs = label->sizeHint().width();
            else if (qobject_cast<QPushButton*>(child) || qobject_cast<QRadioButton*>(child))
                needs = child->sizeHint().width();
            else if (auto* frame = qobject_cast<QGroupBox*>(child))
                needs = frame->fontMetrics().horizontalAdvance(frame->title()) + 16;  // the title's inset
            // A push button's hint keeps a minimum width; its text is what counts.
            if (auto* button = qobject_cast<QPushButton*>(child))
                needs = button->fontMetrics().horizontalAdvance(button->text()) + 6;
            QVERIFY2(needs <= child->width(), qPrintable(QStringLiteral("%1 needs %2, has %3").arg(what).arg(needs).arg(child->width())));
        }
    }
}

QTEST_MAIN(AccessTest)
#include "access_test.moc"
