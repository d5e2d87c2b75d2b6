// The main window without a mouse: the menu from the keyboard.
#include "ui_fixture.h"

#include "language_scope.h"
#include "ui_language.h"

#include "actions.h"
#include "captions.h"
#include "layout.h"
#include "window_words.h"

#include <oleacc.h>

namespace offtide::win32::testing_support {
namespace {

HWND g_owner = nullptr;
HMENU g_opened = nullptr;
RECT g_menuRect{};

void CALLBACK EndMenuAnyway(HWND, UINT, UINT_PTR, DWORD)
{
    EndMenu();
}

// Notes which menu opened and where, then ends it once it waits for input.
LRESULT CALLBACK WatchMenu(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->hwnd == g_owner) {
        if (call->message == WM_INITMENUPOPUP)
            g_opened = reinterpret_cast<HMENU>(call->wParam);
        if (call->message == WM_ENTERIDLE) {
            if (const HWND popup = FindWindowW(L"#32768", nullptr))
                GetWindowRect(popup, &g_menuRect);
            EndMenu();
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void HoldShift(bool down)
{
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = keys[VK_LSHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

struct KeyCase {
    const char* name;
    bool shift;
    UINT down, up;  // WM_KEYDOWN or WM_SYSKEYDOWN and its pair
    WPARAM key;
    bool opens;
};

class KeyboardMenu : public UiTest, public ::testing::WithParamInterface<KeyCase> {};

// The keys arrive as the window gets them; the menu, if any, opens at the
// window's corner, not at the pointer.
TEST_P(KeyboardMenu, OpensAtTheWindow)
{
    const KeyCase& c = GetParam();
    Start({"shut", "0", "5"});
    g_owner = Main();
    g_opened = nullptr;
    g_menuRect = {};
    HWND target = Main();
    HoldShift(c.shift);
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchMenu, nullptr, GetCurrentThreadId());
    const UINT_PTR guard = SetTimer(nullptr, 0, 3000, EndMenuAnyway);
    SendMessageW(target, c.down, c.key, 1);
    SendMessageW(target, c.up, c.key, 0xC0000001);
    // What DefWindowProc posts, it posts: the message loop takes it.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT)
        DispatchMessageW(&msg);
    KillTimer(nullptr, guard);
    UnhookWindowsHookEx(hook);
    HoldShift(false);

    if (!c.opens) {
        EXPECT_EQ(g_opened, nullptr);
        return;
    }
    EXPECT_EQ(g_opened, app_->Main().Menu());
    POINT corner{0, 0};
    ClientToScreen(Main(), &corner);
    EXPECT_EQ(g_menuRect.left, corner.x);
    EXPECT_EQ(g_menuRect.top, corner.y);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardMenu, ::testing::Values(
    KeyCase{"ShiftF10", true, WM_SYSKEYDOWN, WM_SYSKEYUP, VK_F10, true},
    KeyCase{"MenuKey", false, WM_KEYDOWN, WM_KEYUP, VK_APPS, true},
    KeyCase{"F10Alone", false, WM_SYSKEYDOWN, WM_SYSKEYUP, VK_F10, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A screen reader reads the displays' window texts: the time in words,
// new when the words change.
TEST_F(UiTest, DisplaysSayTheTimeLeft)
{
    offtide::testing_support::LanguageScope english("en");
    Start({"shut", "1", "30"});
    const HWND clock = Item(Main(), IDC_MAIN_CLOCK), seconds = Item(Main(), IDC_MAIN_SECONDS);
    Tick();
    EXPECT_EQ(Text(clock), L"1 hour 29 minutes left");
    EXPECT_EQ(Text(seconds), L"1 hour 29 minutes left");
    Menu(IDM_PAUSE);
    EXPECT_EQ(Text(clock), L"Paused, 1 hour 29 minutes left");
    Menu(IDM_PAUSE);
    Tick(60);
    EXPECT_EQ(Text(clock), L"1 hour 28 minutes left");
}

TEST_F(UiTest, DisplaysSayWaitingForTheSystem)
{
    offtide::testing_support::LanguageScope english("en");
    power.hold = true;
    Start({"reboot", "0", "1"});
    Tick(61);
    EXPECT_EQ(Text(Item(Main(), IDC_MAIN_CLOCK)), L"Waiting for the system");
}

TEST_F(UiTest, DisplaysSpeakChineseInChinese)
{
    Start({"shut", "1", "30"});
    Tick();
    EXPECT_EQ(Text(Item(Main(), IDC_MAIN_CLOCK)), L"剩余 1 小时 29 分钟");
}

// In every language each radio button is wide enough for its caption and
// stays inside its frame; where the table's box is enough, it is the box.
TEST_F(UiTest, RadioCaptionsFitInEachLanguage)
{
    for (const char* tag : {"zh_CN", "en"}) {
        offtide::testing_support::LanguageScope inLanguage(tag);
        Start();
        Menu(IDM_SETTIME);
        for (const ActionFacts& facts : kActions) {
            const HWND radio = Item(TimeDialog(), IDC_SETTIME_FIRST_ACTION + static_cast<int>(facts.action));
            RECT box{};
            GetWindowRect(radio, &box);
            MapWindowPoints(nullptr, TimeDialog(), reinterpret_cast<POINT*>(&box), 2);
            const std::wstring caption = Text(radio);
            HDC dc = GetDC(radio);
            const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(radio, WM_GETFONT, 0, 0)));
            SIZE text{};
            GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
            SelectObject(dc, old);
            ReleaseDC(radio, dc);
            const int width = box.right - box.left;
            EXPECT_GE(width, text.cx + GetSystemMetrics(SM_CXMENUCHECK)) << tag << " " << facts.keyword;
            EXPECT_GE(width, layout::ActionRadio(facts.action).width) << tag << " " << facts.keyword;
            EXPECT_LE(box.right, layout::kWhatFrame.x + layout::kWhatFrame.width) << tag << " " << facts.keyword;
            EXPECT_EQ(box.left, layout::ActionRadio(facts.action).x);
        }
        TearDown();
    }
}

// What Windows calls the user's language, as the language rule reads it.
TEST(UiLanguageTest, TagsOfWindowsLanguages)
{
    const struct {
        LANGID language;
        const char* tag;
        const char* chosen;
    } cases[] = {
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), "zh_CN", "zh_CN"},
        {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL), "zh_TW", "zh_CN"},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), "en_US", "en"},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), "en_GB", "en"},
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), "de_DE", "en"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UiLanguageTag(c.language), c.tag) << std::hex << c.language;
        EXPECT_EQ(ChooseLanguage({UiLanguageTag(c.language)}), offtide::testing_support::LanguageOf(c.chosen))
            << c.tag;
    }
}

// A field's name is the text of the label just before it (MSAA's rule).
TEST_F(UiTest, EachFieldFollowsItsOwnLabel)
{
    Start();
    const struct {
        int field, label;
    } pairs[] = {{IDC_SETTIME_HOURS, IDC_SETTIME_HOURS_LABEL}, {IDC_SETTIME_MINUTES, IDC_SETTIME_MINUTES_LABEL}};
    for (const auto& pair : pairs)
        EXPECT_EQ(GetWindow(Item(TimeDialog(), pair.field), GW_HWNDPREV), Item(TimeDialog(), pair.label))
            << "field " << pair.field;
}

BOOL CALLBACK AddCaptioned(HWND child, LPARAM list)
{
    wchar_t cls[16] = {};
    GetClassNameW(child, cls, 16);
    if ((lstrcmpiW(cls, L"Button") == 0 || lstrcmpiW(cls, L"Static") == 0) && GetWindowTextLengthW(child) > 0)
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

// A window and its buttons, frames and labels: what has a caption.
std::vector<HWND> CaptionedWindows(HWND form)
{
    std::vector<HWND> found{form};
    EnumChildWindows(form, AddCaptioned, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::wstring HeardAs(std::wstring_view caption)
{
    return Widen(AccessibleName(Narrow(caption)));
}

// In every language, a screen reader hears each caption of the three
// windows without the blanks that place it (the titles too), and each
// item of the menu; the texts stay as drawn.
TEST_F(UiTest, CaptionsAreHeardWithoutTheirBlanks)
{
    for (const char* tag : {"zh_CN", "en"}) {
        offtide::testing_support::LanguageScope inLanguage(tag);
        Start();
        Menu(IDM_SETTIME);
        Menu(IDM_ABOUT);
        for (const HWND form : {Main(), TimeDialog(), About()})
            for (const HWND window : CaptionedWindows(form))
                EXPECT_EQ(names.Heard(window), HeardAs(Text(window))) << tag << " \"" << Narrow(Text(window)) << "\"";
        const HMENU menu = app_->Main().Menu();
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            GetMenuStringW(menu, UINT(i), text, 64, MF_BYPOSITION);
            EXPECT_EQ(names.HeardItem(menu, i), HeardAs(text)) << tag << " item " << i;
        }
        TearDown();
    }
}

// What that means in the program's own language.
TEST_F(UiTest, ChineseCaptionsAsHeard)
{
    Start();
    Menu(IDM_SETTIME);
    const struct {
        int id;
        const wchar_t* drawn;
        const wchar_t* heard;
    } cases[] = {
        {IDC_SETTIME_FIRST_ACTION + static_cast<int>(PowerAction::Shutdown), L"关机    ", L"关机"},
        {IDC_SETTIME_FIRST_ACTION + static_cast<int>(PowerAction::Sleep), L"睡眠    ", L"睡眠"},
        {IDC_SETTIME_HOURS_LABEL, L"   时:", L"时:"},
        {IDC_SETTIME_MINUTES_LABEL, L"    分:", L"分:"},
        {IDC_SETTIME_FIRST_ACTION + static_cast<int>(PowerAction::Reboot), L"重新启动", L"重新启动"},
    };
    for (const auto& c : cases) {
        const HWND control = Item(TimeDialog(), c.id);
        EXPECT_EQ(Text(control), c.drawn) << c.id;
        EXPECT_EQ(names.Heard(control), c.heard) << c.id;
    }
    EXPECT_EQ(names.Heard(TimeDialog()), L"设定");
    EXPECT_EQ(names.HeardItem(app_->Main().Menu(), 0), L"设定");
    EXPECT_EQ(names.HeardItem(app_->Main().Menu(), 2), L"关于");
}

// Each field is named after its label, or after its row where no label
// stands before it, without the label's blanks and colon: by the label
// before it as drawn, MSAA's own rule, it would be "   时:".
TEST_F(UiTest, FieldsAreNamedAfterTheirLabels)
{
    Start();
    Menu(IDM_SETTIME);
    const struct {
        int field;
        const wchar_t* name;
    } cases[] = {
        {IDC_SETTIME_HOURS, L"时"},
        {IDC_SETTIME_MINUTES, L"分"},
        {IDC_SETTIME_PROGRAM, L"程序结束后"},
        {IDC_SETTIME_QUIET, L"电脑安静"},
        {IDC_SETTIME_AWAY, L"无人操作"},
    };
    for (const auto& c : cases) {
        const auto named = names.windows.find(Item(TimeDialog(), c.field));
        ASSERT_NE(named, names.windows.end()) << c.field;
        EXPECT_EQ(named->second, c.name) << c.field;
    }
}

// The program's own store of names: where the system takes a name, MSAA
// answers it; where it refuses it (Wine 8.0's store answers E_NOTIMPL),
// MSAA answers the caption as drawn, as before, and the control is as it
// was. A menu's names are forgotten either way without harm.
TEST(AccessibleNamesTest, SystemStoreAnswersTheNameOrLeavesTheCaption)
{
    Win32AccessibleNames store;
    const HWND form = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    const HWND radio = CreateWindowExW(0, L"BUTTON", L"关机    ", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 0, 120,
                                       20, form, nullptr, nullptr, nullptr);
    ASSERT_NE(radio, nullptr);
    const bool taken = store.NameWindow(radio, L"关机");

    IAccessible* accessible = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(radio, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&accessible)),
              S_OK);
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    EXPECT_EQ(accessible->get_accName(self, &name), S_OK);
    EXPECT_EQ(std::wstring(name ? name : L""), taken ? L"关机" : L"关机    ") << (taken ? "taken" : "refused");
    SysFreeString(name);
    accessible->Release();
    EXPECT_EQ(Text(radio), L"关机    ");

    const HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, L"设定   ");
    store.NameMenuItem(menu, 1, L"设定");
    store.ForgetMenu(menu);
    DestroyMenu(menu);
    DestroyWindow(form);
}

}  // namespace
}  // namespace offtide::win32::testing_support
