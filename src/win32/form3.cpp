#include "form3.h"

#include "captions.h"
#include "countdown.h"
#include "resource.h"
#include "text.h"
#include "version.h"

#include <algorithm>

namespace offtide::win32 {
namespace {

constexpr int kMargin = 8;  // right edge of the text
constexpr int kTextLeft = layout::kForm3Label1.x;  // the text column
constexpr int kCaptionGap = 4;

}  // namespace

TForm3::TForm3() : font_(kMainFace, kMainFontHeight) {}

bool TForm3::Create()
{
    const WNDCLASSEXW cls = DialogWindowClass(L"TForm3", IDI_OFFTIDE_INFO);
    const SIZE outer = OuterSize(kStyle, kExStyle, layout::kForm3Client.width, layout::kForm3Client.height);
    if (!CreateWithClass(cls, kExStyle, Widen(kAboutTitle).c_str(), kStyle, CW_USEDEFAULT,
                         CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr))
        return false;
    CreateControls();
    return true;
}

void TForm3::CreateControls()
{
    MakeControl(hwnd_, L"BUTTON", kOkButtonCaption, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, layout::kForm3Button1,
                IDC_FORM3_BUTTON1, font_.Handle());
    image1Icon_ = LoadIconSized(IDI_OFFTIDE_APP, layout::kForm3IconSize);
    MakeControl(hwnd_, L"STATIC", "", SS_OWNERDRAW, layout::kForm3Image1, IDC_FORM3_IMAGE1, nullptr);

    // Sized to their text when first shown (LayOutLabels).
    const auto label = [this](int id, std::string_view text, layout::Point at) {
        MakeControl(hwnd_, L"STATIC", text, SS_LEFT | SS_NOPREFIX, at.x, at.y, 0, 0, id, font_.Handle());
    };
    label(IDC_FORM3_LABEL1, std::string(kVersionText) + " " + std::string(kAboutCredit), layout::kForm3Label1);
    label(IDC_FORM3_LABEL3, kAboutCopyright, layout::kForm3Label3);
    label(IDC_FORM3_LABEL5, kAboutWebLabel, layout::kForm3Label5);
    label(IDC_FORM3_LABEL7, kAboutWeb, layout::kForm3Label7);
    label(IDC_FORM3_LABEL6, kAboutMailLabel, layout::kForm3Label6);
    label(IDC_FORM3_LABEL8, kAboutMail, layout::kForm3Label8);
}

void TForm3::LayOutLabels()
{
    // Measured in the labels' own DCs, which is where they draw. A line
    // that would run past the right edge wraps at a word.
    const int room = layout::kForm3Client.width - kMargin - kTextLeft;
    const auto size = [&](int id, layout::Point at, bool toTheEdge = false) {
        const int x = at.x, y = at.y;
        const HWND label = GetDlgItem(hwnd_, id);
        const SIZE s = TextSize(label, room);
        SetWindowPos(label, nullptr, x, y, toTheEdge ? room : s.cx, s.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        return RectInParent(label);
    };
    // The two upper lines mix Chinese and Latin text, whose glyphs may come
    // from a fallback font wider than the one measured (Wine's font
    // replacement does this): they get the room to the right edge, where
    // nothing else stands, so their last glyph is never wrapped out of sight.
    const RECT credit = size(IDC_FORM3_LABEL1, layout::kForm3Label1, true);
    // The copyright line goes below the credit when the credit wrapped.
    const int copyrightTop = std::max(int(credit.bottom) + 2, layout::kForm3Label3.y);
    size(IDC_FORM3_LABEL3, {layout::kForm3Label3.x, copyrightTop}, true);
    size(IDC_FORM3_LABEL7, layout::kForm3Label7);
    size(IDC_FORM3_LABEL8, layout::kForm3Label8);
    // "Web :" and "e-mail :" stand left of the addresses; in a font with
    // wider letters they move left rather than run into them.
    const auto caption = [&](int id, layout::Point at) {
        const SIZE s = TextSize(GetDlgItem(hwnd_, id), room);
        const int left = kTextLeft - kCaptionGap - s.cx;
        size(id, {left < at.x ? std::max(left, 0) : at.x, at.y});
    };
    caption(IDC_FORM3_LABEL5, layout::kForm3Label5);
    caption(IDC_FORM3_LABEL6, layout::kForm3Label6);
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
            DrawIconEx(item->hDC, 0, 0, image1Icon_, layout::kForm3IconSize, layout::kForm3IconSize, 0,
                       nullptr, DI_NORMAL);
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
