// TForm3: shown from the menu, hidden by OK, the close button or Escape;
// both dialogs found again when minimised;
// every line readable inside the box; the application icon drawn.
#include "ui_fixture.h"

#include "captions.h"
#include "version.h"

#include <algorithm>

namespace offtide::win32::testing_support {
namespace {

struct HideCase {
    const char* name;
    void (*hide)(HWND form3);
};

class AboutHides : public UiTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(AboutHides, AndShowsAgain)
{
    Start({"shut", "0", "5"});
    Menu(IDM_ABOUT1);
    ASSERT_TRUE(IsWindowVisible(Form3()));
    GetParam().hide(Form3());
    EXPECT_TRUE(IsWindow(Form3()));
    EXPECT_FALSE(IsWindowVisible(Form3()));
    EXPECT_EQ(Model().State(), CountdownState::Running) << "the countdown does not care";
    Menu(IDM_ABOUT1);
    EXPECT_TRUE(IsWindowVisible(Form3()));
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutHides, ::testing::Values(
    HideCase{"Button1", [](HWND f) {
                 SendMessageW(f, WM_COMMAND, MAKEWPARAM(IDC_FORM3_BUTTON1, BN_CLICKED),
                              reinterpret_cast<LPARAM>(GetDlgItem(f, IDC_FORM3_BUTTON1)));
             }},
    HideCase{"CloseButton", [](HWND f) { SendMessageW(f, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    HideCase{"Escape", [](HWND f) {
                 MSG msg{GetDlgItem(f, IDC_FORM3_BUTTON1), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
                 EXPECT_TRUE(IsDialogMessageW(f, &msg));
             }}),
    [](const auto& info) { return std::string(info.param.name); });

// A minimised dialog is found again from the menu, and minimising it never
// takes the countdown window with it.
struct FindAgainCase {
    const char* name;
    int menu;
    int form;  // 2 or 3
};

class FoundAgain : public UiTest, public ::testing::WithParamInterface<FindAgainCase> {};

TEST_P(FoundAgain, MenuRestoresAMinimisedDialogAndBringsItForward)
{
    Start({"shut", "0", "5"});
    Menu(GetParam().menu);
    const HWND form = GetParam().form == 2 ? Form2() : Form3();
    ShowWindow(form, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(form));
    EXPECT_TRUE(IsWindowVisible(Form1()));
    EXPECT_FALSE(IsIconic(Form1()));

    Menu(GetParam().menu);
    EXPECT_FALSE(IsIconic(form));
    EXPECT_TRUE(IsWindowVisible(form));
    EXPECT_EQ(GetForegroundWindow(), form);
    EXPECT_TRUE(IsWindowVisible(Form1()));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FoundAgain, ::testing::Values(
    FindAgainCase{"SetTime", IDM_SETTIME1, 2},
    FindAgainCase{"About", IDM_ABOUT1, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, AboutLinesAreWholeAndInsideTheBox)
{
    Start();
    Menu(IDM_ABOUT1);
    enum Place { At, Below, LeftOfAddresses };
    const int textLeft = layout::kForm3Label7.x;  // where the addresses start
    const struct {
        int id;
        std::wstring text;
        Place place;
        layout::Point at;  // At: exactly; Below: x exactly, below the line before;
                           // LeftOfAddresses: at most x, ending before textLeft
    } labels[] = {
        {IDC_FORM3_LABEL1, Widen(kVersionText) + L" " + Widen(kAboutCredit), At, layout::kForm3Label1},
        {IDC_FORM3_LABEL3, Widen(kAboutCopyright), Below, layout::kForm3Label3},
        {IDC_FORM3_LABEL5, L"Web :", LeftOfAddresses, layout::kForm3Label5},
        {IDC_FORM3_LABEL7, Widen(kAboutWeb), At, layout::kForm3Label7},
        {IDC_FORM3_LABEL6, L"e-mail :", LeftOfAddresses, layout::kForm3Label6},
        {IDC_FORM3_LABEL8, Widen(kAboutMail), At, layout::kForm3Label8},
    };
    RECT client{};
    GetClientRect(Form3(), &client);
    std::vector<RECT> placed{RectInParent(Item(Form3(), IDC_FORM3_BUTTON1)),
                             RectInParent(Item(Form3(), IDC_FORM3_IMAGE1))};
    for (const auto& l : labels) {
        SCOPED_TRACE(Narrow(l.text));
        const HWND label = Item(Form3(), l.id);
        ASSERT_TRUE(label);
        EXPECT_EQ(Text(label), l.text);
        const RECT r = RectInParent(label);
        switch (l.place) {
        case At:
            EXPECT_EQ(r.left, l.at.x);
            EXPECT_EQ(r.top, l.at.y);
            break;
        case Below:
            EXPECT_EQ(r.left, l.at.x);
            EXPECT_GE(r.top, std::max(LONG(l.at.y), placed.back().bottom));
            break;
        case LeftOfAddresses:
            EXPECT_LE(r.left, l.at.x);
            EXPECT_GE(r.left, 0);
            EXPECT_LT(r.right, textLeft);
            EXPECT_EQ(r.top, l.at.y);
            break;
        }
        // Sized to the text, which is whole: nothing cut off at the edge,
        // nothing drawn over another control.
        EXPECT_GT(r.right - r.left, 0);
        EXPECT_LE(r.right, client.right);
        EXPECT_LE(r.bottom, client.bottom);
        RECT overlap{};
        for (const RECT& other : placed)
            EXPECT_FALSE(IntersectRect(&overlap, &r, &other));
        placed.push_back(r);
    }
}

TEST_F(UiTest, Image1DrawsTheApplicationIcon)
{
    Start();
    const Capture shot = PrintClient(Item(Form3(), IDC_FORM3_IMAGE1));
    ASSERT_EQ(shot.width, layout::kForm3Image1.width);
    int yellow = 0, unpainted = 0;
    for (auto p : shot.pixels) {
        yellow += p == 0xFFFF00;  // the road sign
        unpainted += p == kUnpainted;
    }
    EXPECT_GT(yellow, 100);
    EXPECT_EQ(unpainted, 0);
    // Unscaled at the top left: the column and row after it are background.
    const int icon = layout::kForm3IconSize;
    ASSERT_GT(shot.width, icon);
    ASSERT_GT(shot.height, icon);
    for (int i = 0; i <= icon; ++i) {
        EXPECT_NE(shot.At(icon, i), 0xFFFF00u);
        EXPECT_NE(shot.At(i, icon), 0xFFFF00u);
    }
}

}  // namespace
}  // namespace offtide::win32::testing_support
