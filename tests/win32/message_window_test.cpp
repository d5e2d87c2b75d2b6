// The real message windows: beside the countdown window, never in its way;
// plain text; a details field that scrolls, so any reason fits the screen;
// one at a time, however many messages come.
#include "ui_fixture.h"

#include "message_window.h"

#include <string>

namespace offtide::win32::testing_support {
namespace {

class MessageWindowTest : public UiTest {
protected:
    void TearDown() override
    {
        shown.Close();
        UiTest::TearDown();
    }

    HWND ShowOne(const Message& message)
    {
        shown.Show(Main(), message);
        const HWND box = shown.Shown();
        EXPECT_TRUE(box);
        return box;
    }

    // The message windows of this thread, whether the sink knows them or not.
    static int MessageWindowCount()
    {
        int count = 0;
        EnumThreadWindows(GetCurrentThreadId(), &CountMessageWindow, reinterpret_cast<LPARAM>(&count));
        return count;
    }
    static BOOL CALLBACK CountMessageWindow(HWND window, LPARAM counted)
    {
        wchar_t name[32] = {};
        GetClassNameW(window, name, 32);
        if (std::wstring(name) == L"Offtide.MessageWindow" && IsWindowVisible(window))
            ++*reinterpret_cast<int*>(counted);
        return TRUE;
    }

    static SIZE OuterOf(HWND window)
    {
        RECT r{};
        GetWindowRect(window, &r);
        return {r.right - r.left, r.bottom - r.top};
    }

    MessageWindows shown;
};

TEST_F(MessageWindowTest, ReturnsAtOnceAndLeavesTheCountdownWindowWorking)
{
    Start({"shut", "0", "5"});
    const HWND box = ShowOne({"Could not shut down.", {}});
    ASSERT_TRUE(box);
    EXPECT_TRUE(IsWindowVisible(box));
    EXPECT_TRUE(IsWindowEnabled(Main())) << "no disabled owner";
    EXPECT_EQ(GetWindow(box, GW_OWNER), Main());
    // The countdown goes on while the box is up.
    Tick();
    EXPECT_EQ(Model().LeftSeconds(), 59);
    EXPECT_EQ(Item(box, MessageWindow::kDetailsId), nullptr) << "no details, no field";

    Click(box, IDOK);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(shown.Shown(), nullptr);
}

// However many failures or refused hand-overs come, one window shows the
// latest, in front of the countdown window, and one OK clears it.
TEST_F(MessageWindowTest, ABurstOfMessagesLeavesOneWindowWithTheLatest)
{
    Start({"shut", "0", "5"});
    const HWND box = ShowOne({"Message 0.", {}});
    for (int i = 1; i < 2000; ++i)
        shown.Show(Main(), "Message " + std::to_string(i) + ".");
    EXPECT_EQ(shown.Shown(), box) << "the same window took each message";
    EXPECT_EQ(MessageWindowCount(), 1);
    EXPECT_EQ(Text(Item(box, MessageWindow::kTextId)), L"Message 1999.");

    SetForegroundWindow(Main());
    shown.Show(Main(), "Once more.");
    EXPECT_EQ(GetForegroundWindow(), box) << "a new message comes forward";
    EXPECT_EQ(GetFocus(), Item(box, IDOK));
    Click(box, IDOK);
    EXPECT_EQ(MessageWindowCount(), 0);
    EXPECT_EQ(shown.Shown(), nullptr);
}

// The window fits each message: it grows for details and shrinks back
// without them, around the centre it had, and keeps to the work area.
TEST_F(MessageWindowTest, ReplacedMessageIsSizedForItsOwnText)
{
    Start();
    const HWND box = ShowOne({"Short.", {}});
    const SIZE small = OuterOf(box);
    RECT before{};
    GetWindowRect(box, &before);

    std::string reason;
    while (reason.size() < 4000)
        reason += "A reason line.\n";
    ShowOne(FailureMessage(PowerAction::Reboot, PowerResult::Failure(reason, "org.example.Error")));
    const SIZE large = OuterOf(box);
    EXPECT_GT(large.cy, small.cy + MessageWindow::kMaxDetailsHeight / 2);
    EXPECT_EQ(large.cx, small.cx);
    RECT after{};
    GetWindowRect(box, &after);
    EXPECT_NEAR((after.top + after.bottom) / 2, (before.top + before.bottom) / 2, 1) << "same centre";
    const RECT ok = RectInParent(Item(box, IDOK));
    RECT client{};
    GetClientRect(box, &client);
    EXPECT_LE(ok.bottom, client.bottom) << "OK moved down with the details";
    EXPECT_GE(ok.top, RectInParent(Item(box, MessageWindow::kDetailsId)).bottom);

    ShowOne({"Short again.", {}});
    EXPECT_EQ(OuterOf(box).cy, small.cy);
    EXPECT_EQ(Item(box, MessageWindow::kDetailsId), nullptr) << "no details, no field";

    // A window the user moved to the bottom of the screen grows upwards.
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTOPRIMARY), &mi);
    SetWindowPos(box, nullptr, 0, mi.rcWork.bottom - small.cy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowOne(FailureMessage(PowerAction::Reboot, PowerResult::Failure(reason, "x")));
    GetWindowRect(box, &after);
    EXPECT_LE(after.bottom, mi.rcWork.bottom);
    EXPECT_EQ(after.bottom - after.top, large.cy);

    // A message for no owner leaves the countdown window's with it.
    shown.Show(nullptr, "Without the countdown window.");
    EXPECT_EQ(shown.Shown(), box);
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
}

DWORD WINAPI SendClose(void* window)
{
    SendMessageW(static_cast<HWND>(window), WM_CLOSE, 0, 0);
    return 0;
}

// A start without a countdown window waits on its message until it is
// closed, by its OK or by WM_CLOSE sent from another thread (which the loop
// only hears of inside GetMessage).
TEST_F(MessageWindowTest, WaitUntilClosedEndsWithTheWindow)
{
    Start();
    for (const bool sent : {false, true}) {
        const HWND box = ShowOne({"Wait for me.", {}});
        HANDLE closer = nullptr;
        if (sent) {
            closer = CreateThread(nullptr, 0, &SendClose, box, 0, nullptr);
            ASSERT_TRUE(closer);
        } else {
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
        shown.WaitUntilClosed();
        EXPECT_FALSE(IsWindow(box)) << (sent ? "WM_CLOSE sent" : "OK posted");
        if (closer) {
            WaitForSingleObject(closer, INFINITE);
            CloseHandle(closer);
        }
    }
}

TEST_F(MessageWindowTest, TextAndDetailsArePlainText)
{
    Start();
    const std::string markup = "<a href=\"http://example.org\">here</a> & <b>bold</b>";
    const HWND box = ShowOne({"Could not restart: " + markup, "org.example.Error\n\n" + markup});
    EXPECT_EQ(Text(Item(box, MessageWindow::kTextId)), Widen("Could not restart: " + markup));
    const HWND details = Item(box, MessageWindow::kDetailsId);
    ASSERT_TRUE(details);
    const int length = GetWindowTextLengthW(details);
    std::wstring text(std::size_t(length) + 1, L'\0');
    GetWindowTextW(details, text.data(), length + 1);
    text.resize(std::size_t(length));
    EXPECT_EQ(text, Widen("org.example.Error\r\n\r\n" + markup)) << "line breaks as the field shows them";
    EXPECT_TRUE(GetWindowLongW(details, GWL_STYLE) & ES_READONLY);
}

TEST_F(MessageWindowTest, HugeDetailsFitA1024By768ScreenWithOkVisible)
{
    Start();
    std::string reason;
    while (reason.size() < 20000)
        reason += "A very long reason line that a service chose to send back.\n";
    const Message message = FailureMessage(PowerAction::Reboot, PowerResult::Failure(reason, "x"));
    const HWND box = ShowOne(message);
    RECT window{};
    GetWindowRect(box, &window);
    EXPECT_LE(window.right - window.left, 1024);
    EXPECT_LE(window.bottom - window.top, 768);
    RECT client{};
    GetClientRect(box, &client);
    const RECT ok = RectInParent(Item(box, IDOK));
    EXPECT_LE(ok.bottom, client.bottom);
    EXPECT_GE(ok.top, RectInParent(Item(box, MessageWindow::kDetailsId)).bottom);
    // Kept whole in the field, which scrolls.
    const HWND details = Item(box, MessageWindow::kDetailsId);
    EXPECT_GE(GetWindowTextLengthW(details), int(reason.size()));
    EXPECT_TRUE(GetWindowLongW(details, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(MessageWindowTest, EscapeAndEnterClose)
{
    Start();
    for (WPARAM key : {WPARAM(VK_ESCAPE), WPARAM(VK_RETURN)}) {
        const HWND box = ShowOne({"Bye.", {}});
        MSG msg{GetDlgItem(box, IDOK), WM_KEYDOWN, key, 0, 0, {}};
        EXPECT_TRUE(shown.DialogKeys(msg));
        EXPECT_FALSE(IsWindow(box)) << key;
    }
}

}  // namespace
}  // namespace offtide::win32::testing_support
