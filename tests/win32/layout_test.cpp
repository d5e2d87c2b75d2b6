// The three windows' frames, sizes and places, and every control's place,
// size, kind and caption.
#include "ui_fixture.h"

#include "actions.h"
#include "layout.h"

#include <commctrl.h>

namespace offtide::win32::testing_support {
namespace {

struct FrameCase {
    const char* name;
    int form;       // 1..3
    int showMenu;   // menu command that shows it; 0: shown at start-up
    const wchar_t* title;
    layout::Size client;
    DWORD required;  // style bits it must have
    DWORD excluded;  // and must not
};

const DWORD kDialogFrame = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
const DWORD kResizing = WS_THICKFRAME | WS_MAXIMIZEBOX;

class Frames : public UiTest, public ::testing::WithParamInterface<FrameCase> {
protected:
    HWND Form(int n) { return n == 1 ? Main() : n == 2 ? TimeDialog() : About(); }
};

TEST_P(Frames, SizeStyleIconAndCentredFirstShow)
{
    const FrameCase& c = GetParam();
    Start();
    if (c.showMenu) {
        EXPECT_EQ(Form(c.form), nullptr) << "made on first use, not before the main window shows";
        Menu(c.showMenu);
    }
    const HWND form = Form(c.form);
    if (c.showMenu) {
        EXPECT_EQ(GetWindow(form, GW_OWNER), nullptr) << "minimised alone, never with the main window";
        EXPECT_TRUE(GetWindowLongW(form, GWL_EXSTYLE) & WS_EX_APPWINDOW) << "a taskbar button of its own";
    }
    EXPECT_TRUE(IsWindowVisible(form));
    EXPECT_EQ(Text(form), c.title);

    RECT client{};
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, c.client.width);
    EXPECT_EQ(client.bottom, c.client.height);
    const DWORD style = static_cast<DWORD>(GetWindowLongW(form, GWL_STYLE));
    EXPECT_EQ(style & c.required, c.required);
    EXPECT_EQ(style & c.excluded, 0u);
    EXPECT_NE(GetClassLongPtrW(form, GCLP_HICON), 0u);
    EXPECT_NE(GetClassLongPtrW(form, GCLP_HICONSM), 0u);

    RECT window{};
    GetWindowRect(form, &window);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(form, MONITOR_DEFAULTTOPRIMARY), &mi);
    const auto mid = [](LONG a, LONG b) { return (a + b) / 2; };
    EXPECT_NEAR(mid(window.left, window.right), mid(mi.rcWork.left, mi.rcWork.right), 1);
    EXPECT_NEAR(mid(window.top, window.bottom), mid(mi.rcWork.top, mi.rcWork.bottom), 1);
}

INSTANTIATE_TEST_SUITE_P(Windows, Frames, ::testing::Values(
    FrameCase{"MainWindow", 1, 0, L"Offtide", layout::kMainClient, WS_POPUP,
              WS_CAPTION | WS_SYSMENU | kResizing | WS_BORDER},
    FrameCase{"SetTimeDialog", 2, IDM_SETTIME, L"设定   ", layout::kSetTimeClient, kDialogFrame, kResizing},
    FrameCase{"AboutBox", 3, IDM_ABOUT, L"About", layout::kAboutClient, kDialogFrame, kResizing}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, MainWindowIsExactlyItsClientArea)
{
    Start();
    RECT window{};
    GetWindowRect(Main(), &window);
    EXPECT_EQ(window.right - window.left, layout::kMainClient.width);
    EXPECT_EQ(window.bottom - window.top, layout::kMainClient.height);
}

struct ControlCase {
    int form;
    int id;
    const wchar_t* cls;
    const wchar_t* caption;  // nullptr: not checked
    layout::Box box;         // in the window's client coordinates
};

// The set-time dialog's labels and fields are given in its frame's coordinates.
constexpr layout::Box InWhenFrame(layout::Box box)
{
    return {box.x + layout::kWhenFrame.x, box.y + layout::kWhenFrame.y, box.width, box.height};
}

class Controls : public UiTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(Controls, PlaceSizeKindAndCaption)
{
    const ControlCase& c = GetParam();
    Start();
    if (c.form != 1)
        Menu(c.form == 2 ? IDM_SETTIME : IDM_ABOUT);
    const HWND form = c.form == 1 ? Main() : c.form == 2 ? TimeDialog() : About();
    const HWND control = GetDlgItem(form, c.id);
    ASSERT_TRUE(control);
    wchar_t cls[64] = {};
    GetClassNameW(control, cls, 64);
    EXPECT_EQ(lstrcmpiW(cls, c.cls), 0) << "class " << Narrow(cls);
    if (c.caption) {
        EXPECT_EQ(Text(control), c.caption);
    }
    const RECT r = RectInParent(control);
    EXPECT_EQ(r.left, c.box.x);
    EXPECT_EQ(r.top, c.box.y);
    EXPECT_EQ(r.right - r.left, c.box.width);
    EXPECT_EQ(r.bottom - r.top, c.box.height);
}

// The set-time dialog's group frames only draw; the controls inside them are the
// dialog's own children.
INSTANTIATE_TEST_SUITE_P(AllWindows, Controls, ::testing::Values(
    ControlCase{1, IDC_MAIN_TIMELEFT, L"Static", L"剩余时间 :", layout::kTimeLeftLabel},
    ControlCase{1, IDC_MAIN_CLOCK, L"Offtide.LcdDisplay", nullptr, layout::kClockDisplay},
    ControlCase{1, IDC_MAIN_SECONDS, L"Offtide.LcdDisplay", nullptr, layout::kSecondsDisplay},
    ControlCase{2, IDC_SETTIME_OK, L"Button", L"确定", layout::kSetTimeOk},
    ControlCase{2, IDC_SETTIME_CANCEL, L"Button", L"撤消", layout::kSetTimeCancel},
    ControlCase{2, IDC_SETTIME_WHEN, L"Button", L"什么时候", layout::kWhenFrame},
    ControlCase{2, IDC_SETTIME_HOURS_LABEL, L"Static", L"   时:", InWhenFrame(layout::kHoursLabel)},
    ControlCase{2, IDC_SETTIME_MINUTES_LABEL, L"Static", L"    分:", InWhenFrame(layout::kMinutesLabel)},
    ControlCase{2, IDC_SETTIME_HOURS, L"Edit", L"", InWhenFrame(layout::kHoursEdit)},
    ControlCase{2, IDC_SETTIME_MINUTES, L"Edit", L"", InWhenFrame(layout::kMinutesEdit)},
    ControlCase{2, IDC_SETTIME_TIME_RADIO, L"Button", L"定时", InWhenFrame(layout::kTimeRadio)},
    ControlCase{2, IDC_SETTIME_FIRST_WAIT + 0, L"Button", L"程序结束后:", InWhenFrame(layout::kWaitRows[0].radio)},
    ControlCase{2, IDC_SETTIME_FIRST_WAIT + 1, L"Button", L"电脑安静", InWhenFrame(layout::kWaitRows[1].radio)},
    ControlCase{2, IDC_SETTIME_FIRST_WAIT + 2, L"Button", L"无人操作", InWhenFrame(layout::kWaitRows[2].radio)},
    ControlCase{2, IDC_SETTIME_QUIET, L"Edit", L"", InWhenFrame(layout::kWaitRows[1].field)},
    ControlCase{2, IDC_SETTIME_AWAY, L"Edit", L"", InWhenFrame(layout::kWaitRows[2].field)},
    ControlCase{2, IDC_SETTIME_QUIET_UNIT, L"Static", L"分钟", InWhenFrame(layout::UnitAfter(layout::kWaitRows[1].field))},
    ControlCase{2, IDC_SETTIME_AWAY_UNIT, L"Static", L"分钟", InWhenFrame(layout::UnitAfter(layout::kWaitRows[2].field))},
    ControlCase{2, IDC_SETTIME_WHAT, L"Button", L"做什么", layout::kWhatFrame},
    ControlCase{2, IDC_SETTIME_FIRST_ACTION + 0, L"Button", L"关机    ", layout::kActionRadios[0].box},
    ControlCase{2, IDC_SETTIME_FIRST_ACTION + 1, L"Button", L"重新启动", layout::kActionRadios[1].box},
    ControlCase{2, IDC_SETTIME_FIRST_ACTION + 2, L"Button", L"关闭电源", layout::kActionRadios[2].box},
    ControlCase{2, IDC_SETTIME_FIRST_ACTION + 3, L"Button", L"关闭网络", layout::kActionRadios[3].box},
    ControlCase{2, IDC_SETTIME_FIRST_ACTION + 4, L"Button", L"睡眠    ", layout::kActionRadios[4].box},
    ControlCase{2, IDC_SETTIME_FIRST_ACTION + 5, L"Button", L"休眠    ", layout::kActionRadios[5].box},
    ControlCase{3, IDC_ABOUT_OK, L"Button", L"OK", layout::kAboutOk},
    ControlCase{3, IDC_ABOUT_ICON, L"Static", nullptr, layout::kAboutIcon}));

LONG ButtonType(HWND button)
{
    return GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK;
}

TEST_F(UiTest, DialogKeyboardOrderDefaultButtonAndFirstFocus)
{
    Start();
    Menu(IDM_SETTIME);
    const HWND form = TimeDialog();
    EXPECT_EQ(GetFocus(), Item(form, IDC_SETTIME_OK));
    EXPECT_EQ(ButtonType(Item(form, IDC_SETTIME_OK)), BS_DEFPUSHBUTTON);
    EXPECT_EQ(ButtonType(Item(form, IDC_SETTIME_CANCEL)), BS_PUSHBUTTON);
    for (int i = 0; i < kPowerActionCount; ++i)
        EXPECT_EQ(ButtonType(Item(form, IDC_SETTIME_FIRST_ACTION + i)), BS_AUTORADIOBUTTON);

    for (int id = IDC_SETTIME_TIME_RADIO; id <= IDC_SETTIME_FIRST_WAIT + 2; ++id)
        EXPECT_EQ(ButtonType(Item(form, id)), BS_AUTORADIOBUTTON);

    // Tab: OK, Cancel, the checked row's button, the fields that take input
    // (the checked row's), the actions' group, round again.
    const struct {
        int row;
        std::vector<int> order;
    } rows[] = {
        {IDC_SETTIME_TIME_RADIO, {IDC_SETTIME_CANCEL, IDC_SETTIME_TIME_RADIO, IDC_SETTIME_HOURS, IDC_SETTIME_MINUTES,
                                  IDC_SETTIME_FIRST_ACTION, IDC_SETTIME_OK}},
        {IDC_SETTIME_FIRST_WAIT + 0, {IDC_SETTIME_CANCEL, IDC_SETTIME_FIRST_WAIT + 0, IDC_SETTIME_PROGRAM,
                                      IDC_SETTIME_FIRST_ACTION, IDC_SETTIME_OK}},
        {IDC_SETTIME_FIRST_WAIT + 2, {IDC_SETTIME_CANCEL, IDC_SETTIME_FIRST_WAIT + 2, IDC_SETTIME_AWAY,
                                      IDC_SETTIME_FIRST_ACTION, IDC_SETTIME_OK}},
    };
    for (const auto& row : rows) {
        SendMessageW(Item(form, row.row), BM_CLICK, 0, 0);
        HWND at = Item(form, IDC_SETTIME_OK);
        for (int id : row.order) {
            at = GetNextDlgTabItem(form, at, FALSE);
            // The list's own field stands for the list.
            if (GetParent(at) != form)
                at = GetParent(at);
            EXPECT_EQ(GetDlgCtrlID(at), id) << "row " << row.row;
        }
    }
    // The rows' buttons are one group, down the frame.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetNextDlgGroupItem(form, Item(form, IDC_SETTIME_TIME_RADIO + i), FALSE),
                  Item(form, IDC_SETTIME_TIME_RADIO + (i + 1) % 4))
            << i;
    // The radio buttons are one group, in the table's order (the sleeps
    // after 关闭网络): exactly one is ever checked, the arrows go down it.
    for (int i = 0; i < kPowerActionCount; ++i)
        EXPECT_EQ(GetNextDlgGroupItem(form, Item(form, IDC_SETTIME_FIRST_ACTION + i), FALSE),
                  Item(form, IDC_SETTIME_FIRST_ACTION + (i + 1) % kPowerActionCount))
            << i;
}

// The programs' list: a field to type in over a list; closed, the table's
// box (the list that opens below it aside).
TEST_F(UiTest, ProgramListPlacedFromTheTable)
{
    Start();
    Menu(IDM_SETTIME);
    const HWND list = Item(TimeDialog(), IDC_SETTIME_PROGRAM);
    wchar_t cls[64] = {};
    GetClassNameW(list, cls, 64);
    EXPECT_EQ(lstrcmpiW(cls, L"ComboBox"), 0);
    EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & 3, CBS_DROPDOWN);  // typing a name is allowed
    const RECT r = RectInParent(list);
    const layout::Box want = InWhenFrame(layout::kWaitRows[0].field);
    EXPECT_EQ(r.left, want.x);
    EXPECT_EQ(r.top, want.y);
    EXPECT_EQ(r.right - r.left, want.width);
    EXPECT_EQ(r.bottom - r.top, want.height);
}

TEST_F(UiTest, FieldsCarryTheirTooltips)
{
    Start();
    Menu(IDM_SETTIME);
    const HWND tip = app_->TimeDialog().Tooltip();
    ASSERT_TRUE(tip);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 5);
    COMBOBOXINFO combo{};
    combo.cbSize = sizeof combo;
    ASSERT_TRUE(GetComboBoxInfo(Item(TimeDialog(), IDC_SETTIME_PROGRAM), &combo));
    const struct {
        HWND tool;
        const wchar_t* text;
    } cases[] = {{Item(TimeDialog(), IDC_SETTIME_HOURS), L"The number should be between 0 and 23."},
                 {Item(TimeDialog(), IDC_SETTIME_MINUTES), L"The number should be between 0 and 59."},
                 {combo.hwndItem, L"A running program's name, or a process number."},
                 {Item(TimeDialog(), IDC_SETTIME_QUIET), L"The number should be between 1 and 5999."},
                 {Item(TimeDialog(), IDC_SETTIME_AWAY), L"The number should be between 1 and 5999."}};
    for (const auto& c : cases) {
        wchar_t text[128] = {};
        TTTOOLINFOW info{};
        info.cbSize = TTTOOLINFOW_V2_SIZE;
        info.hwnd = TimeDialog();
        info.uId = reinterpret_cast<UINT_PTR>(c.tool);
        info.lpszText = text;
        SendMessageW(tip, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(std::wstring(text), c.text);
    }
}

}  // namespace
}  // namespace offtide::win32::testing_support
