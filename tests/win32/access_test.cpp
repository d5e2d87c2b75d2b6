// The main window without a mouse: the menu from the keyboard.
#include "ui_fixture.h"

#include "language_scope.h"
#include "ui_language.h"

#include "actions.h"
#include "layout.h"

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

}  // namespace
}  // namespace offtide::win32::testing_support
