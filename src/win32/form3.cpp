#include "form3.h"

#include "captions.h"
#include "countdown.h"
#include "resource.h"
#include "text.h"
#include "version.h"

namespace offtide::win32 {
namespace {

constexpr int kMargin = 8;     // right edge of the text
constexpr int kTextLeft = 56;  // the text column
constexpr int kCaptionGap = 4;

}  // namespace

TForm3::TForm3() : font_(kMainFace, kMainFontHeight) {}

bool TForm3::Create(HWND owner)
{
    const WNDCLASSEXW cls = DialogWindowClass(L"TForm3", IDI_OFFTIDE_INFO);
    const SIZE outer = OuterSize(kStyle, kExStyle, kClientWidth, kClientHeight);
    if (!CreateWithClass(cls, kExStyle, Widen(kAboutTitle).c_str(), kStyle, CW_USEDEFAULT,
                         CW_USEDEFAULT, outer.cx, outer.cy, owner, nullptr))
        return false;
    CreateControls();
    return true;
}

void TForm3::CreateControls()
{
    MakeControl(hwnd_, L"BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 167, 130, 61, 25,
                IDC_FORM3_BUTTON1, font_.Handle());
    image1Icon_ = LoadIconSized(IDI_OFFTIDE_APP, 32);
    MakeControl(hwnd_, L"STATIC", "", SS_OWNERDRAW, 8, 16, 33, 33, IDC_FORM3_IMAGE1, nullptr);

    // Sized to their text when first shown (LayOutLabels).
    const auto label = [this](int id, std::string_view text, int x, int y) {
        MakeControl(hwnd_, L"STATIC", text, SS_LEFT | SS_NOPREFIX, x, y, 0, 0, id, font_.Handle());
    };
    label(IDC_FORM3_LABEL1, std::string(kVersionText) + " " + std::string(kAboutCredit), kTextLeft, 16);
    label(IDC_FORM3_LABEL3, kAboutCopyright, kTextLeft, 40);
    label(IDC_FORM3_LABEL5, kAboutWebLabel, 20, 128);
    label(IDC_FORM3_LABEL7, kAboutWeb, kTextLeft, 128);
    label(IDC_FORM3_LABEL6, kAboutMailLabel, 16, 144);
    label(IDC_FORM3_LABEL8, kAboutMail, kTextLeft, 144);
}

void TForm3::LayOutLabels()
{
    // Measured in the labels' own DCs, which is where they draw. A line
    // that would run past the right edge wraps at a word.
    const int room = kClientWidth - kMargin - kTextLeft;
    const auto size = [&](int id, int x, int y, bool toTheEdge = false) {
        const HWND label = GetDlgItem(hwnd_, id);
        const SIZE s = TextSize(label, room);
        SetWindowPos(label, nullptr, x, y, toTheEdge ? room : s.cx, s.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        return RectInParent(label);
    };
    // The two upper lines mix Chinese and Latin text, whose glyphs may come
    // from a fallback font wider than the one measured (Wine's font
    // replacement does this): they get the room to the right edge, where
    // nothing else stands, so their last glyph is never wrapped out of sight.
    const RECT credit = size(IDC_FORM3_LABEL1, kTextLeft, 16, true);
    // The copyright line goes below the credit when the credit wrapped.
    size(IDC_FORM3_LABEL3, kTextLeft, credit.bottom + 2 > 40 ? credit.bottom + 2 : 40, true);
    size(IDC_FORM3_LABEL7, kTextLeft, 128);
    size(IDC_FORM3_LABEL8, kTextLeft, 144);
    // "Web :" and "e-mail :" stand left of the addresses; in a font with
    // wider letters they move left rather than run into them.
    const auto caption = [&](int id, int x, int y) {
        const SIZE s = TextSize(GetDlgItem(hwnd_, id), room);
        const int left = kTextLeft - kCaptionGap - s.cx;
        size(id, left < x ? (left < 0 ? 0 : left) : x, y);
    };
    caption(IDC_FORM3_LABEL5, 20, 128);
    caption(IDC_FORM3_LABEL6, 16, 144);
}

void TForm3::ShowForm()
{
    if (!shown_) {
        CentreOnWorkArea(hwnd_);
        shown_ = true;
        ShowOrBringForward(hwnd_);
        LayOutLabels();
    } else {
        ShowOrBringForward(hwnd_);
    }
    SetFocus(GetDlgItem(hwnd_, IDC_FORM3_BUTTON1));
}

void TForm3::Button1Click()
{
    ShowWindow(hwnd_, SW_HIDE);
}

LRESULT TForm3::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        // OK, Enter and Escape all close the box.
        if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            Button1Click();
            return 0;
        }
        break;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlID == IDC_FORM3_IMAGE1) {
            FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
            DrawIconEx(item->hDC, 0, 0, image1Icon_, 32, 32, 0, nullptr, DI_NORMAL);
            return TRUE;
        }
        break;
    }
    case WM_CLOSE:
        Button1Click();
        return 0;
    }
    return Default(msg, wParam, lParam);
}

}  // namespace offtide::win32
