#include "form2.h"

#include "captions.h"
#include "form1.h"
#include "resource.h"
#include "text.h"

#include <array>

namespace offtide::win32 {
namespace {

int RadioId(PowerAction action)
{
    return IDC_FORM2_RADIOBUTTON1 + static_cast<int>(action);
}

// A box given in GroupBox1's coordinates, in the dialog's.
layout::Box InGroupBox1(layout::Box box)
{
    box.x += layout::kForm2GroupBox1.x;
    box.y += layout::kForm2GroupBox1.y;
    return box;
}

}  // namespace

TForm2::TForm2(Countdown& countdown, MessageSink& messages, TForm1& form1)
    : countdown_(countdown), messages_(messages), form1_(form1), font_(kMainFace, kMainFontHeight)
{
}

bool TForm2::Create()
{
    const WNDCLASSEXW cls = DialogWindowClass(L"TForm2", IDI_OFFTIDE_QUESTION);
    const SIZE outer = OuterSize(kStyle, kExStyle, layout::kForm2Client.width, layout::kForm2Client.height);
    if (!CreateWithClass(cls, kExStyle, Widen(kSetTimeTitle).c_str(), kStyle, CW_USEDEFAULT,
                         CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr))
        return false;
    CreateControls();
    return true;
}

void TForm2::CreateControls()
{
    const HFONT font = font_.Handle();
    // Creation order is the tab order: Button1, Button2, then the fields,
    // then the radio buttons. The group frames only draw; the controls in
    // them are the dialog's own children, 8, 8 further in.
    button1_ = MakeControl(hwnd_, L"BUTTON", kOkCaption, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
                           layout::kForm2Button1, IDC_FORM2_BUTTON1, font);
    button2_ = MakeControl(hwnd_, L"BUTTON", kCancelCaption, BS_PUSHBUTTON | WS_TABSTOP,
                           layout::kForm2Button2, IDC_FORM2_BUTTON2, font);
    MakeControl(hwnd_, L"BUTTON", kWhenCaption, BS_GROUPBOX, layout::kForm2GroupBox1,
                IDC_FORM2_GROUPBOX1, font);
    // The labels' blanks push their text right, towards the fields.
    MakeControl(hwnd_, L"STATIC", kHoursCaption, SS_LEFTNOWORDWRAP | SS_NOPREFIX,
                InGroupBox1(layout::kForm2Label1), IDC_FORM2_LABEL1, font);
    MakeControl(hwnd_, L"STATIC", kMinutesCaption, SS_LEFTNOWORDWRAP | SS_NOPREFIX,
                InGroupBox1(layout::kForm2Label2), IDC_FORM2_LABEL2, font);
    edit1_ = MakeControl(hwnd_, L"EDIT", "", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP,
                         InGroupBox1(layout::kForm2Edit1), IDC_FORM2_EDIT1, font, WS_EX_CLIENTEDGE);
    edit2_ = MakeControl(hwnd_, L"EDIT", "", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP,
                         InGroupBox1(layout::kForm2Edit2), IDC_FORM2_EDIT2, font, WS_EX_CLIENTEDGE);
    MakeControl(hwnd_, L"BUTTON", kWhatCaption, BS_GROUPBOX, layout::kForm2RadioGroup1,
                IDC_FORM2_RADIOGROUP1, font);
    for (int i = 0; i < kPowerActionCount; ++i) {
        const DWORD style = BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0);
        MakeControl(hwnd_, L"BUTTON", kRadioCaptions[std::size_t(i)], style,
                    layout::kForm2RadioButtons[std::size_t(i)], IDC_FORM2_RADIOBUTTON1 + i, font);
    }
    ShowChoice();

    tooltip_ = MakeTooltip(hwnd_);
    AddTooltip(tooltip_, hwnd_, edit1_, kHoursHint);
    AddTooltip(tooltip_, hwnd_, edit2_, kMinutesHint);
}

void TForm2::ShowChoice()
{
    CheckRadioButton(hwnd_, RadioId(PowerAction::Shutdown), RadioId(PowerAction::Logoff),
                     RadioId(countdown_.Choice()));
}

void TForm2::ShowForm()
{
    ShowChoice();
    const bool first = !shown_;
    if (first) {
        CentreOnWorkArea(hwnd_);
        shown_ = true;
    }
    ShowOrBringForward(hwnd_);
    if (first)
        SetFocus(button1_);
}

void TForm2::Hide()
{
    ShowWindow(hwnd_, SW_HIDE);
}

void TForm2::Button1Click()
{
    switch (countdown_.ConfirmTime(WindowTextUtf8(edit1_), WindowTextUtf8(edit2_))) {
    case ConfirmOutcome::Rejected:
        // Stays open with the texts as typed.
        messages_.Show(hwnd_, kRangeMessage);
        return;
    case ConfirmOutcome::Armed:
    case ConfirmOutcome::Unchanged:
        form1_.Follow();
        break;
    }
    Hide();
}

void TForm2::Button2Click()
{
    Hide();
}

void TForm2::RadioButtonClick(PowerAction action)
{
    countdown_.SetChoice(action);
}

LRESULT TForm2::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (code != BN_CLICKED)
            break;
        if (id == IDC_FORM2_BUTTON1) {
            Button1Click();
            return 0;
        }
        if (id == IDC_FORM2_BUTTON2) {
            Button2Click();
            return 0;
        }
        if (id >= IDC_FORM2_RADIOBUTTON1 && id < IDC_FORM2_RADIOBUTTON1 + kPowerActionCount) {
            RadioButtonClick(static_cast<PowerAction>(id - IDC_FORM2_RADIOBUTTON1));
            return 0;
        }
        break;
    }
    case DM_GETDEFID: {
        // Enter clicks the focused push button, else Button1, as in a dialog.
        const HWND focus = GetFocus();
        const int id = focus == button2_ ? IDC_FORM2_BUTTON2 : IDC_FORM2_BUTTON1;
        return MAKELRESULT(id, DC_HASDEFID);
    }
    case WM_ACTIVATE:
        // Keep the focus where the user left it, as a dialog does.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && IsChild(hwnd_, focus))
                lastFocus_ = focus;
        } else if (!HIWORD(wParam)) {  // not while minimised
            SetFocus(lastFocus_ ? lastFocus_ : button1_);
        }
        return 0;
    case WM_CLOSE:
        Button2Click();  // the close button hides, like "撤消"
        return 0;
    }
    return Default(msg, wParam, lParam);
}

}  // namespace offtide::win32
