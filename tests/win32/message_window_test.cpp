// The real message windows: beside the countdown window, never in its way;
// plain text; a details field that scrolls, so any reason fits the screen.
#include "ui_fixture.h"

#include "message_window.h"

#include <string>

namespace offtide::win32::testing_support {
namespace {

class MessageWindowTest : public UiTest {
protected:
    void TearDown() override
    {
        shown.CloseAll();
        UiTest::TearDown();
    }

    HWND ShowOne(const Message& message)
    {
        const std::size_t before = shown.Open().size();
        shown.Show(Form1(), message);
        const auto open = shown.Open();
        EXPECT_EQ(open.size(), before + 1);
        return open.empty() ? nullptr : open.back();
    }

    MessageWindows shown;
};

TEST_F(MessageWindowTest, ReturnsAtOnceAndLeavesTheCountdownWindowWorking)
{
    Start({"shut", "0", "5"});
    const HWND box = ShowOne({"Could not shut down.", {}});
    ASSERT_TRUE(box);
    EXPECT_TRUE(IsWindowVisible(box));
    EXPECT_TRUE(IsWindowEnabled(Form1())) << "no disabled owner";
    EXPECT_EQ(GetWindow(box, GW_OWNER), Form1());
    // The countdown goes on while the box is up.
    Tick();
    EXPECT_EQ(Model().LeftSeconds(), 59);
    EXPECT_EQ(Item(box, MessageWindow::kDetailsId), nullptr) << "no details, no field";

    // A second message is a second window; OK closes only its own.
    const HWND second = ShowOne({"Another.", {}});
    Click(second, IDOK);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_TRUE(IsWindow(box));
    EXPECT_EQ(shown.Open(), std::vector<HWND>{box});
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
