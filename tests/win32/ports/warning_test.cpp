// The last minute: the balloon and the topmost window, and what a click on
// the balloon brings.
#include "win32/ui_fixture.h"

#include "ports/warning.h"

#include "captions.h"
#include "window_words.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace offtide::win32::testing_support {
namespace {

bool Topmost(HWND window)
{
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// Whether window lies above other in the Z order.
bool Above(HWND window, HWND other)
{
    for (HWND at = GetTopWindow(nullptr); at; at = GetWindow(at, GW_HWNDNEXT)) {
        if (at == window)
            return true;
        if (at == other)
            return false;
    }
    return false;
}

// The user works in another window (the About box stands in for it): the
// last minute puts the countdown above it, restored if minimised, and
// leaves it the foreground window, which has the keyboard.
TEST_F(UiTest, LastMinuteBalloonAndTopmostWhileRunning)
{
    Start({"reboot", "0", "2"});
    Tick(59);
    EXPECT_TRUE(notify.calls.empty());
    EXPECT_FALSE(Topmost(Main()));
    Menu(IDM_ABOUT);
    ASSERT_EQ(GetForegroundWindow(), About());
    ASSERT_TRUE(Above(About(), Main()));
    Tick();  // 00:01 00
    ASSERT_EQ(notify.calls.size(), 1u);
    EXPECT_EQ(notify.calls[0].message, DWORD(NIM_ADD));
    EXPECT_EQ(notify.calls[0].window, Main());
    EXPECT_TRUE(notify.calls[0].flags & NIF_INFO);
    EXPECT_EQ(notify.calls[0].info, Widen(WarningText(PowerAction::Reboot, false)));
    EXPECT_TRUE(Topmost(Main()));
    EXPECT_TRUE(Above(Main(), About()));
    EXPECT_EQ(GetForegroundWindow(), About());

    Menu(IDM_PAUSE);
    ASSERT_EQ(notify.calls.size(), 2u);
    EXPECT_EQ(notify.calls[1].message, DWORD(NIM_DELETE));
    EXPECT_EQ(notify.calls[1].window, Main());
    EXPECT_EQ(notify.calls[1].id, notify.calls[0].id);
    EXPECT_FALSE(Topmost(Main()));

    // Going on inside the last minute warns again, and brings the window
    // forward from wherever the user had put it: minimised, it is restored.
    ShowWindow(Main(), SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(Main()));
    Menu(IDM_ABOUT);
    ASSERT_EQ(GetForegroundWindow(), About());
    Menu(IDM_PAUSE);
    ASSERT_EQ(notify.calls.size(), 3u);
    EXPECT_EQ(notify.calls[2].message, DWORD(NIM_ADD));
    EXPECT_EQ(notify.calls[2].info, Widen(WarningText(PowerAction::Reboot, false)));
    EXPECT_FALSE(IsIconic(Main()));
    EXPECT_TRUE(IsWindowVisible(Main()));
    EXPECT_TRUE(Topmost(Main()));
    EXPECT_TRUE(Above(Main(), About()));
    EXPECT_EQ(GetForegroundWindow(), About());

    // A new choice while the balloon is up says so, and still leaves the
    // keyboard where it is.
    Model().SetChoice(PowerAction::Shutdown);
    EXPECT_EQ(notify.calls.back().message, DWORD(NIM_ADD));
    EXPECT_EQ(GetForegroundWindow(), About());
}

// "15 more minutes" in the last minute: the balloon goes, the window is no
// longer on top and counts on from 00:15 40; the balloon comes again at the
// new last minute. Paused, the time grows and the countdown stays paused.
TEST_F(UiTest, SnoozeEndsTheBalloonUntilTheNewLastMinute)
{
    Start({"reboot", "0", "1"});
    ASSERT_EQ(notify.calls.size(), 1u);
    Tick(20);
    Menu(IDM_SNOOZE);
    EXPECT_EQ(Model().Clock().Text() + " " + Model().Seconds().Text(), "00:15 40");
    ASSERT_EQ(notify.calls.size(), 2u);
    EXPECT_EQ(notify.calls[1].message, DWORD(NIM_DELETE));
    EXPECT_FALSE(Topmost(Main()));
    EXPECT_EQ(Text(GetDlgItem(Main(), IDC_MAIN_CLOCK)), L"剩余 15 分钟");
    Tick(15 * 60 - 21);
    EXPECT_EQ(notify.calls.size(), 2u);
    Tick();  // 00:01 00
    ASSERT_EQ(notify.calls.size(), 3u);
    EXPECT_EQ(notify.calls[2].message, DWORD(NIM_ADD));
    EXPECT_TRUE(Topmost(Main()));

    Menu(IDM_PAUSE);
    Menu(IDM_SNOOZE);
    EXPECT_EQ(Model().Clock().Text() + " " + Model().Seconds().Text(), "00:16 00");
    EXPECT_EQ(Model().State(), CountdownState::Paused);
    EXPECT_FALSE(TickTimerIsSetThenKill());
}

// The balloon has no buttons: a click on it, or on its icon, brings the
// window forward, restored if it was minimised; its going by itself, or
// the pointer passing over the icon, does nothing.
TEST_F(UiTest, BalloonOrIconClickBringsTheWindowForward)
{
    Start({"reboot", "0", "1"});
    ASSERT_EQ(notify.calls.size(), 1u);
    EXPECT_TRUE(notify.calls[0].flags & NIF_MESSAGE);
    const UINT iconMessage = notify.calls[0].callback;
    const auto balloon = [&](UINT event) {
        SendMessageW(notify.calls[0].window, iconMessage, notify.calls[0].id, event);
    };
    Menu(IDM_ABOUT);
    ASSERT_EQ(GetForegroundWindow(), About());
    balloon(NIN_BALLOONTIMEOUT);
    EXPECT_EQ(GetForegroundWindow(), About());
    balloon(NIN_BALLOONUSERCLICK);
    EXPECT_EQ(GetForegroundWindow(), Main());

    ShowWindow(Main(), SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(Main()));
    balloon(NIN_BALLOONUSERCLICK);
    EXPECT_FALSE(IsIconic(Main()));
    EXPECT_EQ(GetForegroundWindow(), Main());
    EXPECT_EQ(Model().State(), CountdownState::Running) << "a click only shows the window";

    // The icon itself, clicked, does the same.
    Menu(IDM_ABOUT);
    ASSERT_EQ(GetForegroundWindow(), About());
    balloon(WM_MOUSEMOVE);
    EXPECT_EQ(GetForegroundWindow(), About());
    balloon(WM_LBUTTONUP);
    EXPECT_EQ(GetForegroundWindow(), Main());
}

// The notification icon's menu as it opened: each item's command, words
// and state; the menu is ended once it waits for input, or, given a key,
// that key is pressed in it first.
struct IconMenuItem {
    UINT id;  // 0 for a separator
    std::wstring text;
    UINT state;  // MFS_GRAYED, MFS_CHECKED, MFS_DEFAULT
    std::wstring heard;  // by a screen reader
};
HWND g_iconMenuOwner = nullptr;
const RecordingNames* g_iconMenuNames = nullptr;
HMENU g_iconMenuHandle = nullptr;
std::vector<IconMenuItem> g_iconMenu;
bool g_iconMenuOpened = false;
std::vector<WPARAM> g_iconMenuKeys;

void CALLBACK EndIconMenuAnyway(HWND, UINT, UINT_PTR, DWORD)
{
    EndMenu();
}

LRESULT CALLBACK WatchIconMenu(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->hwnd == g_iconMenuOwner) {
        if (call->message == WM_INITMENUPOPUP) {
            g_iconMenuOpened = true;
            const auto menu = reinterpret_cast<HMENU>(call->wParam);
            g_iconMenuHandle = menu;
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                wchar_t text[64] = {};
                MENUITEMINFOW info{};
                info.cbSize = sizeof info;
                info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
                info.dwTypeData = text;
                info.cch = ARRAYSIZE(text);
                GetMenuItemInfoW(menu, UINT(i), TRUE, &info);
                g_iconMenu.push_back({info.fType & MFT_SEPARATOR ? 0 : info.wID, text,
                                      info.fState & (MFS_GRAYED | MFS_CHECKED | MFS_DEFAULT),
                                      g_iconMenuNames->HeardItem(menu, i)});
            }
        }
        if (call->message == WM_ENTERIDLE) {
            const HWND popup = FindWindowW(L"#32768", nullptr);
            if (g_iconMenuKeys.empty() || !popup) {
                EndMenu();
            } else {
                for (const WPARAM key : g_iconMenuKeys) {
                    PostMessageW(popup, WM_KEYDOWN, key, 1);
                    PostMessageW(popup, WM_KEYUP, key, 0xC0000001);
                }
                g_iconMenuKeys.clear();
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class IconMenu : public UiTest {
protected:
    // The icon's right-click (its message as the shell sends it), with the
    // menu's items in g_iconMenu; keys, if any, pressed in the menu. The
    // command chosen comes as a message: it is taken before this returns.
    void RightClickIcon(UINT event = WM_RBUTTONUP, std::vector<WPARAM> keys = {})
    {
        ASSERT_FALSE(notify.calls.empty());
        g_iconMenuOwner = Main();
        g_iconMenuNames = &names;
        g_iconMenuHandle = nullptr;
        g_iconMenu.clear();
        g_iconMenuOpened = false;
        g_iconMenuKeys = std::move(keys);
        HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchIconMenu, nullptr, GetCurrentThreadId());
        const UINT_PTR guard = SetTimer(nullptr, 0, 3000, EndIconMenuAnyway);
        SendMessageW(notify.calls[0].window, notify.calls[0].callback, notify.calls[0].id, event);
        KillTimer(nullptr, guard);
        UnhookWindowsHookEx(hook);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT)
            DispatchMessageW(&msg);
    }
    std::wstring MainMenuText(UINT id)
    {
        wchar_t text[64] = {};
        GetMenuStringW(app_->Main().Menu(), id, text, ARRAYSIZE(text), MF_BYCOMMAND);
        return text;
    }
};

// In the last minute the icon's menu offers what the main menu does about
// it, in the main menu's words and states, and the window.
TEST_F(IconMenu, OffersPauseSnoozeAndTheWindow)
{
    Start({"reboot", "0", "1"});
    ASSERT_EQ(notify.calls.size(), 1u);
    for (const UINT event : {UINT(WM_RBUTTONUP), UINT(WM_CONTEXTMENU)}) {
        RightClickIcon(event);
        ASSERT_TRUE(g_iconMenuOpened) << event;
        ASSERT_EQ(g_iconMenu.size(), 4u) << event;
        EXPECT_EQ(g_iconMenu[0].id, UINT(IDM_PAUSE));
        EXPECT_EQ(g_iconMenu[0].text, MainMenuText(IDM_PAUSE));
        EXPECT_EQ(g_iconMenu[0].state, 0u) << "enabled, unchecked";
        EXPECT_EQ(g_iconMenu[1].id, UINT(IDM_SNOOZE));
        EXPECT_EQ(g_iconMenu[1].text, MainMenuText(IDM_SNOOZE));
        EXPECT_EQ(g_iconMenu[1].state, 0u);
        EXPECT_EQ(g_iconMenu[2].id, 0u) << "a separator";
        EXPECT_EQ(g_iconMenu[3].id, UINT(IDM_SHOW_WINDOW));
        EXPECT_EQ(g_iconMenu[3].text, Widen(kShowWindowItemCaption));
        EXPECT_EQ(g_iconMenu[3].state, UINT(MFS_DEFAULT)) << "what a click on the icon does";
    }
    // A left-click or the pointer passing opens no menu.
    for (const UINT event : {UINT(WM_LBUTTONUP), UINT(WM_MOUSEMOVE), UINT(WM_RBUTTONDOWN)}) {
        RightClickIcon(event);
        EXPECT_FALSE(g_iconMenuOpened) << event;
    }
    EXPECT_EQ(Model().State(), CountdownState::Running) << "opening the menu changes nothing";
}

// A screen reader hears the icon's menu without its captions' blanks, as
// the main menu's ("暂停 " is "暂停"); the names go with the menu, whose
// handle a later menu may get.
TEST_F(IconMenu, ItemsAreHeardWithoutTheirBlanks)
{
    Start({"reboot", "0", "1"});
    for (int opened = 0; opened < 2; ++opened) {
        RightClickIcon();
        ASSERT_EQ(g_iconMenu.size(), 4u);
        EXPECT_EQ(g_iconMenu[0].text, L"暂停 ");
        EXPECT_EQ(g_iconMenu[0].heard, L"暂停");
        for (const IconMenuItem& item : g_iconMenu)
            if (item.id)
                EXPECT_EQ(item.heard, Widen(AccessibleName(Narrow(item.text)))) << item.id;
        EXPECT_NE(std::find(names.forgotten.begin(), names.forgotten.end(), g_iconMenuHandle), names.forgotten.end());
        for (const auto& [item, name] : names.items)
            EXPECT_NE(item.first, g_iconMenuHandle) << Narrow(name);
    }
}

// Chosen in the menu, by keyboard as a user may: pause pauses (the icon
// goes with the last minute), "15 more minutes" adds them, and the window
// comes forward, restored, the countdown going on.
TEST_F(IconMenu, ItsCommandsGoToTheCountdown)
{
    Start({"reboot", "0", "1"});
    RightClickIcon(WM_RBUTTONUP, {VK_DOWN, VK_RETURN});  // the first item: pause
    EXPECT_EQ(Model().State(), CountdownState::Paused);
    ASSERT_EQ(notify.calls.size(), 2u);
    EXPECT_EQ(notify.calls[1].message, DWORD(NIM_DELETE));
    // The icon has gone: a right-click that comes late opens nothing.
    RightClickIcon();
    EXPECT_FALSE(g_iconMenuOpened);

    Menu(IDM_PAUSE);  // on again, inside the last minute: the icon again
    ASSERT_EQ(notify.calls.size(), 3u);
    ASSERT_EQ(notify.calls[2].message, DWORD(NIM_ADD));
    notify.calls.erase(notify.calls.begin(), notify.calls.begin() + 2);
    RightClickIcon(WM_RBUTTONUP, {VK_DOWN, VK_DOWN, VK_RETURN});  // "15 more minutes"
    EXPECT_EQ(Model().Clock().Text().substr(0, 4), "00:1");
    EXPECT_FALSE(Model().WarningShown());

    Tick(15 * 60);  // into the new last minute
    ASSERT_TRUE(Model().WarningShown());
    notify.calls.erase(notify.calls.begin(), notify.calls.end() - 1);
    Menu(IDM_ABOUT);
    ShowWindow(Main(), SW_MINIMIZE);
    RightClickIcon(WM_RBUTTONUP, {VK_UP, VK_RETURN});  // the last item: the window
    EXPECT_FALSE(IsIconic(Main()));
    EXPECT_EQ(GetForegroundWindow(), Main());
    EXPECT_EQ(Model().State(), CountdownState::Running);
}

TEST_F(UiTest, WarningAtStartUpAndGoneAtExpiryAndReArming)
{
    Start({"shut", "0", "1"});  // a minute or less: warned at once
    ASSERT_EQ(notify.calls.size(), 1u);
    EXPECT_TRUE(Topmost(Main()));
    Tick(61);
    ASSERT_EQ(notify.calls.size(), 2u);
    EXPECT_EQ(notify.calls[1].message, DWORD(NIM_DELETE));
    EXPECT_FALSE(Topmost(Main()));

    Menu(IDM_SETTIME);
    SetEdits(L"0", L"1");
    Click(TimeDialog(), IDC_SETTIME_OK);
    EXPECT_EQ(notify.calls.size(), 3u) << "a new arming has a last minute of its own";
    SetEdits(L"0", L"5");
    Click(TimeDialog(), IDC_SETTIME_OK);
    ASSERT_EQ(notify.calls.size(), 4u);
    EXPECT_EQ(notify.calls[3].message, DWORD(NIM_DELETE));
    EXPECT_FALSE(Topmost(Main()));
}

BOOL CALLBACK CountWindow(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// A window whose owned popups lie above it (its tooltip, a message window)
// and no other topmost window of the program: topmost when asked, again
// after it went back among the others, and no helper window left behind.
TEST(TopmostWindow, HoldsOverItsOwnedPopupsEachTime)
{
    InitControlClasses();
    const HINSTANCE module = GetModuleHandleW(nullptr);
    const HWND window = CreateWindowExW(WS_EX_APPWINDOW, L"STATIC", L"owner", WS_POPUP, 0, 0, 50, 50, nullptr,
                                        nullptr, module, nullptr);
    ASSERT_TRUE(window);
    ASSERT_TRUE(MakeTooltip(window));
    const HWND popup = CreateWindowExW(0, L"STATIC", L"owned", WS_POPUP | WS_CAPTION, 60, 0, 50, 50, window,
                                       nullptr, module, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    const auto windows = [] {
        int n = 0;
        EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&n));
        return n;
    };
    const int before = windows();
    for (int round = 1; round <= 2; ++round) {
        SetTopmost(window, true);
        EXPECT_TRUE(Topmost(window)) << "round " << round;
        EXPECT_EQ(windows(), before);
        SetTopmost(window, false);
        EXPECT_FALSE(Topmost(window)) << "round " << round;
    }
    DestroyWindow(window);  // and what it owns
}

}  // namespace
}  // namespace offtide::win32::testing_support
