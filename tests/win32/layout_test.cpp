// The three windows' frames, sizes and places, and every control's place,
// size, kind and caption.
#include "ui_fixture.h"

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
    HWND Form(int n) { return n == 1 ? Form1() : n == 2 ? Form2() : Form3(); }
};

TEST_P(Frames, SizeStyleIconAndCentredFirstShow)
{
    const FrameCase& c = GetParam();
    Start();
    const HWND form = Form(c.form);
    if (c.showMenu) {
        EXPECT_FALSE(IsWindowVisible(form)) << "created hidden";
        EXPECT_EQ(GetWindow(form, GW_OWNER), nullptr) << "minimised alone, never with the main window";
        EXPECT_TRUE(GetWindowLongW(form, GWL_EXSTYLE) & WS_EX_APPWINDOW) << "a taskbar button of its own";
        Menu(c.showMenu);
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
    FrameCase{"Form1", 1, 0, L"Offtide", layout::kForm1Client, WS_POPUP,
              WS_CAPTION | WS_SYSMENU | kResizing | WS_BORDER},
    FrameCase{"Form2", 2, IDM_SETTIME1, L"设定   ", layout::kForm2Client, kDialogFrame, kResizing},
    FrameCase{"Form3", 3, IDM_ABOUT1, L"About", layout::kForm3Client, kDialogFrame, kResizing}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, MainWindowIsExactlyItsClientArea)
{
    Start();
    RECT window{};
    GetWindowRect(Form1(), &window);
    EXPECT_EQ(window.right - window.left, layout::kForm1Client.width);
    EXPECT_EQ(window.bottom - window.top, layout::kForm1Client.height);
}

struct ControlCase {
    int form;
    int id;
    const wchar_t* cls;
    const wchar_t* caption;  // nullptr: not checked
    layout::Box box;         // in the window's client coordinates
};

// Form2's labels and fields are given in GroupBox1's coordinates.
constexpr layout::Box InGroupBox1(layout::Box box)
{
    return {box.x + layout::kForm2GroupBox1.x, box.y + layout::kForm2GroupBox1.y, box.width, box.height};
}

class Controls : public UiTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(Controls, PlaceSizeKindAndCaption)
{
    const ControlCase& c = GetParam();
    Start();
    const HWND form = c.form == 1 ? Form1() : c.form == 2 ? Form2() : Form3();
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

// Form2's group frames only draw; the controls inside them are the
// dialog's own children.
INSTANTIATE_TEST_SUITE_P(AllWindows, Controls, ::testing::Values(
    ControlCase{1, IDC_FORM1_LABEL1, L"Static", L"剩余时间 :", layout::kForm1Label1},
    ControlCase{1, IDC_FORM1_VRCLOCK1, L"OfftideLcd", nullptr, layout::kForm1VrClock1},
    ControlCase{1, IDC_FORM1_VRNUM1, L"OfftideLcd", nullptr, layout::kForm1VrNum1},
    ControlCase{2, IDC_FORM2_BUTTON1, L"Button", L"确定", layout::kForm2Button1},
    ControlCase{2, IDC_FORM2_BUTTON2, L"Button", L"撤消", layout::kForm2Button2},
    ControlCase{2, IDC_FORM2_GROUPBOX1, L"Button", L"什么时候", layout::kForm2GroupBox1},
    ControlCase{2, IDC_FORM2_LABEL1, L"Static", L"   时:", InGroupBox1(layout::kForm2Label1)},
    ControlCase{2, IDC_FORM2_LABEL2, L"Static", L"    分:", InGroupBox1(layout::kForm2Label2)},
    ControlCase{2, IDC_FORM2_EDIT1, L"Edit", L"", InGroupBox1(layout::kForm2Edit1)},
    ControlCase{2, IDC_FORM2_EDIT2, L"Edit", L"", InGroupBox1(layout::kForm2Edit2)},
    ControlCase{2, IDC_FORM2_RADIOGROUP1, L"Button", L"做什么", layout::kForm2RadioGroup1},
    ControlCase{2, IDC_FORM2_RADIOBUTTON1 + 0, L"Button", L"关机    ", layout::kForm2RadioButtons[0]},
    ControlCase{2, IDC_FORM2_RADIOBUTTON1 + 1, L"Button", L"重新启动", layout::kForm2RadioButtons[1]},
    ControlCase{2, IDC_FORM2_RADIOBUTTON1 + 2, L"Button", L"关闭电源", layout::kForm2RadioButtons[2]},
    ControlCase{2, IDC_FORM2_RADIOBUTTON1 + 3, L"Button", L"关闭网络", layout::kForm2RadioButtons[3]},
    ControlCase{3, IDC_FORM3_BUTTON1, L"Button", L"OK", layout::kForm3Button1},
    ControlCase{3, IDC_FORM3_IMAGE1, L"Static", nullptr, layout::kForm3Image1}));

LONG ButtonType(HWND button)
{
    return GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK;
}

TEST_F(UiTest, DialogKeyboardOrderDefaultButtonAndFirstFocus)
{
    Start();
    Menu(IDM_SETTIME1);
    const HWND form = Form2();
    EXPECT_EQ(GetFocus(), Item(form, IDC_FORM2_BUTTON1));
    EXPECT_EQ(ButtonType(Item(form, IDC_FORM2_BUTTON1)), BS_DEFPUSHBUTTON);
    EXPECT_EQ(ButtonType(Item(form, IDC_FORM2_BUTTON2)), BS_PUSHBUTTON);
    for (int i = 0; i < kPowerActionCount; ++i)
        EXPECT_EQ(ButtonType(Item(form, IDC_FORM2_RADIOBUTTON1 + i)), BS_AUTORADIOBUTTON);

    // Tab: Button1, Button2, Edit1, Edit2, the radio group, round again.
    const int order[] = {IDC_FORM2_BUTTON2, IDC_FORM2_EDIT1, IDC_FORM2_EDIT2, IDC_FORM2_RADIOBUTTON1,
                         IDC_FORM2_BUTTON1};
    HWND at = Item(form, IDC_FORM2_BUTTON1);
    for (int id : order) {
        at = GetNextDlgTabItem(form, at, FALSE);
        EXPECT_EQ(GetDlgCtrlID(at), id);
    }
    // The four radio buttons are one group: exactly one is ever checked.
    const HWND radio1 = Item(form, IDC_FORM2_RADIOBUTTON1);
    EXPECT_EQ(GetNextDlgGroupItem(form, Item(form, IDC_FORM2_RADIOBUTTON1 + 3), FALSE), radio1);
}

TEST_F(UiTest, FieldsCarryTheirTooltips)
{
    Start();
    const HWND tip = app_->Form2().Tooltip();
    ASSERT_TRUE(tip);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    const struct {
        int id;
        const wchar_t* text;
    } cases[] = {{IDC_FORM2_EDIT1, L"The number should be between 0 and 23."},
                 {IDC_FORM2_EDIT2, L"The number should be between 0 and 59."}};
    for (const auto& c : cases) {
        wchar_t text[128] = {};
        TTTOOLINFOW info{};
        info.cbSize = TTTOOLINFOW_V2_SIZE;
        info.hwnd = Form2();
        info.uId = reinterpret_cast<UINT_PTR>(Item(Form2(), c.id));
        info.lpszText = text;
        SendMessageW(tip, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(std::wstring(text), c.text);
    }
}

}  // namespace
}  // namespace offtide::win32::testing_support
