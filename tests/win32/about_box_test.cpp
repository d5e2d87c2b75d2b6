// AboutBox: shown from the menu, hidden by OK, the close button or Escape;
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
    void (*hide)(HWND aboutBox);
};

class AboutHides : public UiTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(AboutHides, AndShowsAgain)
{
    Start({"shut", "0", "5"});
    Menu(IDM_ABOUT);
    ASSERT_TRUE(IsWindowVisible(About()));
    GetParam().hide(About());
    EXPECT_TRUE(IsWindow(About()));
    EXPECT_FALSE(IsWindowVisible(About()));
    EXPECT_EQ(Model().State(), CountdownState::Running) << "the countdown does not care";
    Menu(IDM_ABOUT);
    EXPECT_TRUE(IsWindowVisible(About()));
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutHides, ::testing::Values(
    HideCase{"Ok", [](HWND f) {
                 SendMessageW(f, WM_COMMAND, MAKEWPARAM(IDC_ABOUT_OK, BN_CLICKED),
                              reinterpret_cast<LPARAM>(GetDlgItem(f, IDC_ABOUT_OK)));
             }},
    HideCase{"CloseButton", [](HWND f) { SendMessageW(f, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    HideCase{"Escape", [](HWND f) {
                 MSG msg{GetDlgItem(f, IDC_ABOUT_OK), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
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
    const HWND form = GetParam().form == 2 ? TimeDialog() : About();
    ShowWindow(form, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(form));
    EXPECT_TRUE(IsWindowVisible(Main()));
    EXPECT_FALSE(IsIconic(Main()));

    Menu(GetParam().menu);
    EXPECT_FALSE(IsIconic(form));
    EXPECT_TRUE(IsWindowVisible(form));
    EXPECT_EQ(GetForegroundWindow(), form);
    EXPECT_TRUE(IsWindowVisible(Main()));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FoundAgain, ::testing::Values(
    FindAgainCase{"SetTime", IDM_SETTIME, 2},
    FindAgainCase{"About", IDM_ABOUT, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, AboutLinesAreWholeAndInsideTheBox)
{
    Start();
    Menu(IDM_ABOUT);
    enum Place { At, Below, LeftOfAddresses };
    const int textLeft = layout::kWebLine.x;  // where the addresses start
    const struct {
        int id;
        std::wstring text;
        Place place;
        layout::Point at;  // At: exactly; Below: x exactly, below the line before;
                           // LeftOfAddresses: at most x, ending a gap before textLeft
    } labels[] = {
        {IDC_ABOUT_VERSION, Widen(kVersionText) + L" " + Widen(kAboutCredit), At, layout::kVersionLine},
        {IDC_ABOUT_COPYRIGHT, Widen(AboutCopyrightText()), Below, layout::kCopyrightLine},
        {IDC_ABOUT_LICENCE, Widen(kAboutLicence), Below, layout::kLicenceLine},
        {IDC_ABOUT_WEB_CAPTION, L"Web :", LeftOfAddresses, layout::kWebCaption},
        {IDC_ABOUT_WEB, Widen(kAboutWeb), At, layout::kWebLine},
        {IDC_ABOUT_MAIL_CAPTION, L"e-mail :", LeftOfAddresses, layout::kMailCaption},
        {IDC_ABOUT_MAIL, Widen(kAboutMail), At, layout::kMailLine},
    };
    RECT client{};
    GetClientRect(About(), &client);
    std::vector<RECT> placed{RectInParent(Item(About(), IDC_ABOUT_OK)),
                             RectInParent(Item(About(), IDC_ABOUT_ICON))};
    for (const auto& l : labels) {
        SCOPED_TRACE(Narrow(l.text));
        const HWND label = Item(About(), l.id);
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
            EXPECT_LE(r.right + layout::kAboutCaptionGap, textLeft);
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

TEST_F(UiTest, IconDrawsTheApplicationIcon)
{
    Start();
    Menu(IDM_ABOUT);
    const Capture shot = PrintClient(Item(About(), IDC_ABOUT_ICON));
    ASSERT_EQ(shot.width, layout::kAboutIcon.width);
    int yellow = 0, unpainted = 0;
    for (auto p : shot.pixels) {
        yellow += p == 0xFFFF00;  // the road sign
        unpainted += p == kUnpainted;
    }
    EXPECT_GT(yellow, 100);
    EXPECT_EQ(unpainted, 0);
    // Unscaled at the top left: the column and row after it are background.
    const int icon = layout::kAboutIconSize;
    ASSERT_GT(shot.width, icon);
    ASSERT_GT(shot.height, icon);
    for (int i = 0; i <= icon; ++i) {
        EXPECT_NE(shot.At(icon, i), 0xFFFF00u);
        EXPECT_NE(shot.At(i, icon), 0xFFFF00u);
    }
}

}  // namespace
}  // namespace offtide::win32::testing_support
