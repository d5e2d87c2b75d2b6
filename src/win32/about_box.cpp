#include "about_box.h"

#include "accessible_names.h"
#include "captions.h"
#include "countdown.h"
#include "dpi.h"
#include "resource.h"
#include "text.h"
#include "version.h"

#include <algorithm>
#include <utility>

namespace offtide::win32 {
namespace {

constexpr int kMargin = 8;  // right edge of the text
constexpr int kTextLeft = layout::kVersionLine.x;  // the text column
constexpr int kIcon = IDI_OFFTIDE_INFO;

}  // namespace

AboutBox::AboutBox(AccessibleNames* names) : names_(names), controls_(names) {}

bool AboutBox::Create()
{
    font_ = Font(kMainFace, kMainFontHeight);
    const WNDCLASSEXW cls = DialogWindowClass(L"Offtide.AboutBox", kIcon);
    const SIZE outer = OuterSize(kStyle, kExStyle, layout::kAboutClient.width, layout::kAboutClient.height);
    if (!CreateWithClass(cls, kExStyle, Widen(kAboutTitle).c_str(), kStyle, CW_USEDEFAULT,
                         CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr))
        return false;
    NameAfterCaption(names_, hwnd_, kAboutTitle);
    CreateControls();
    // Made at 96 DPI, then brought to the monitor's.
    FollowDpi(WindowDpi(hwnd_));
    SizeClientForDpi(hwnd_, kStyle, kExStyle, layout::kAboutClient, controls_.Dpi());
    return true;
}

void AboutBox::FollowDpi(int dpi)
{
    // The controls take the new font before the old one goes.
    Font font(kMainFace, ScaleToDpi(kMainFontHeight, dpi));
    controls_.Follow(dpi, font.Handle());
    font_ = std::move(font);
    // The resources have 16- and 32-pixel images: the system scales the
    // nearest to the size the DPI wants.
    icon_ = Icon(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_OFFTIDE_APP),
                 ScaleToDpi(layout::kAboutIconSize, dpi));
    icons_.Follow(hwnd_, kIcon, dpi);
    if (shown_)
        LayOutLabels();
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void AboutBox::CreateControls()
{
    controls_.Make(hwnd_, L"BUTTON", kOkButtonCaption, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, layout::kAboutOk,
                IDC_ABOUT_OK, font_.Handle());
    controls_.Make(hwnd_, L"STATIC", "", SS_OWNERDRAW, layout::kAboutIcon, IDC_ABOUT_ICON, nullptr);

    // Sized to their text when first shown (LayOutLabels).
    const auto label = [this](int id, std::string_view text, layout::Point at) {
        controls_.Make(hwnd_, L"STATIC", text, SS_LEFT | SS_NOPREFIX, {at.x, at.y, 0, 0}, id, font_.Handle());
    };
    label(IDC_ABOUT_VERSION, std::string(kVersionText) + " " + std::string(kAboutCredit), layout::kVersionLine);
    label(IDC_ABOUT_COPYRIGHT, AboutCopyrightText(), layout::kCopyrightLine);
    label(IDC_ABOUT_LICENCE, kAboutLicence, layout::kLicenceLine);
    label(IDC_ABOUT_WEB_CAPTION, kAboutWebLabel, layout::kWebCaption);
    label(IDC_ABOUT_WEB, kAboutWeb, layout::kWebLine);
    label(IDC_ABOUT_MAIL_CAPTION, kAboutMailLabel, layout::kMailCaption);
    label(IDC_ABOUT_MAIL, kAboutMail, layout::kMailLine);
}

void AboutBox::LayOutLabels()
{
    // Measured in the labels' own DCs, which is where they draw. A line
    // that would run past the right edge wraps at a word. Places come from
    // the layout at the box's DPI; sizes are the text's own.
    const int dpi = controls_.Dpi();
    const int room = ScaleToDpi(layout::kAboutClient.width - kMargin - kTextLeft, dpi);
    const auto size = [&](int id, layout::Point at, bool toTheEdge = false) {
        const int x = at.x, y = at.y;
        const HWND label = GetDlgItem(hwnd_, id);
        const SIZE s = TextSize(label, room);
        SetWindowPos(label, nullptr, x, y, toTheEdge ? room : s.cx, s.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        return RectInParent(label);
    };
    // Workaround: the two upper lines mix Chinese and Latin text, whose
    // glyphs may come from a fallback font wider than the one measured
    // (Wine 8.0's font replacement does this; no Wine bug report for it was
    // found): they get the room to the right edge, where nothing else
    // stands, so their last glyph is never wrapped out of sight. It may go
    // once Wine draws with the font it measures, but need not: a font that
    // measures true gives the same lines either way.
    const RECT credit = size(IDC_ABOUT_VERSION, ScaleToDpi(layout::kVersionLine, dpi), true);
    // The copyright line goes below the credit when the credit wrapped.
    const layout::Point copyright = ScaleToDpi(layout::kCopyrightLine, dpi);
    const int copyrightTop = std::max(int(credit.bottom) + ScaleToDpi(2, dpi), copyright.y);
    const RECT copyrightLines = size(IDC_ABOUT_COPYRIGHT, {copyright.x, copyrightTop}, true);
    const layout::Point licence = ScaleToDpi(layout::kLicenceLine, dpi);
    size(IDC_ABOUT_LICENCE, {licence.x, std::max(int(copyrightLines.bottom) + ScaleToDpi(2, dpi), licence.y)}, true);
    size(IDC_ABOUT_WEB, ScaleToDpi(layout::kWebLine, dpi));
    size(IDC_ABOUT_MAIL, ScaleToDpi(layout::kMailLine, dpi));
    const auto caption = [&](int id, layout::Point at96, layout::Point address96) {
        const layout::Point at = ScaleToDpi(at96, dpi);
        const SIZE s = TextSize(GetDlgItem(hwnd_, id), room);
        size(id, layout::CaptionBefore(at, ScaleToDpi(address96, dpi), s.cx, ScaleToDpi(layout::kAboutCaptionGap, dpi),
                                       ScaleToDpi(layout::kAboutInset, dpi)));
    };
    caption(IDC_ABOUT_WEB_CAPTION, layout::kWebCaption, layout::kWebLine);
    caption(IDC_ABOUT_MAIL_CAPTION, layout::kMailCaption, layout::kMailLine);
}

void AboutBox::Present()
{
    if (!hwnd_ && !Create())
        return;
    if (!shown_) {
        CentreOnWorkArea(hwnd_);
        shown_ = true;
        ShowOrBringForward(hwnd_);
        LayOutLabels();
    } else {
        ShowOrBringForward(hwnd_);
    }
    SetFocus(GetDlgItem(hwnd_, IDC_ABOUT_OK));
}

void AboutBox::OnOk()
{
    ShowWindow(hwnd_, SW_HIDE);
}

LRESULT AboutBox::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        // OK, Enter and Escape all close the box.
        if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            OnOk();
            return 0;
        }
        break;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlID == IDC_ABOUT_ICON) {
            FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
            const int size = ScaleToDpi(layout::kAboutIconSize, controls_.Dpi());
            DrawIconEx(item->hDC, 0, 0, icon_.Handle(), size, size, 0, nullptr, DI_NORMAL);
            return TRUE;
        }
        break;
    }
    case WM_DPICHANGED:
        FollowDpi(HIWORD(wParam));
        MoveToSuggestedRect(hwnd_, lParam);
        return 0;
    case WM_CLOSE:
        OnOk();
        return 0;
    }
    return Default(msg, wParam, lParam);
}

}  // namespace offtide::win32
