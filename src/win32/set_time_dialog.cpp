#include "set_time_dialog.h"

#include "accessible_names.h"
#include "actions.h"
#include "captions.h"
#include "dpi.h"
#include "layout.h"
#include "main_window.h"
#include "resource.h"
#include "text.h"
#include "trigger_rules.h"

#include <array>
#include <utility>

namespace offtide::win32 {
namespace {

int RadioId(PowerAction action)
{
    return IDC_SETTIME_FIRST_ACTION + static_cast<int>(action);
}

// How wide a radio button must be for its caption in this font: the text,
// the round box before it and the gap between them.
int RadioWidth(HWND dialog, HFONT font, std::string_view caption)
{
    const std::wstring text = Widen(caption);
    HDC dc = GetDC(dialog);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    // In the layout's 96-DPI pixels, like the font: the box is scaled with
    // the others afterwards.
    return extent.cx + SystemMetricForDpi(SM_CXMENUCHECK, kLayoutDpi) + 4;
}

constexpr int kIcon = IDI_OFFTIDE_QUESTION;

int WaitRadioId(TriggerKind kind)
{
    return IDC_SETTIME_FIRST_WAIT + static_cast<int>(kind);
}

// The minutes fields come after the program's list, in TriggerKind order.
std::size_t MinutesIndex(TriggerKind kind)
{
    return static_cast<std::size_t>(kind) - static_cast<std::size_t>(TriggerKind::Quiet);
}

// A drop-down list's box is its closed field and the list that opens
// below it: this many layout pixels of it.
constexpr int kProgramListHeight = 120;

// A box given in the "什么时候" frame's coordinates, in the dialog's.
layout::Box InWhenFrame(layout::Box box)
{
    box.x += layout::kWhenFrame.x;
    box.y += layout::kWhenFrame.y;
    return box;
}

}  // namespace

SetTimeDialog::SetTimeDialog(Countdown& countdown, MessageSink& messages, MainWindow& mainWindow,
                             AccessibleNames* names)
    : countdown_(countdown), messages_(messages), mainWindow_(mainWindow), names_(names), controls_(names)
{
}

bool SetTimeDialog::Create()
{
    font_ = Font(kMainFace, kMainFontHeight);
    const WNDCLASSEXW cls = DialogWindowClass(L"Offtide.SetTimeDialog", kIcon);
    const SIZE outer = OuterSize(kStyle, kExStyle, layout::kSetTimeClient.width, layout::kSetTimeClient.height);
    if (!CreateWithClass(cls, kExStyle, Widen(kSetTimeTitle).c_str(), kStyle, CW_USEDEFAULT,
                         CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr))
        return false;
    NameAfterCaption(names_, hwnd_, kSetTimeTitle);
    CreateControls();
    // Made at 96 DPI, then brought to the monitor's.
    FollowDpi(WindowDpi(hwnd_));
    SizeClientForDpi(hwnd_, kStyle, kExStyle, layout::kSetTimeClient, controls_.Dpi());
    return true;
}

void SetTimeDialog::FollowDpi(int dpi)
{
    // The controls take the new font before the old one goes.
    Font font(kMainFace, ScaleToDpi(kMainFontHeight, dpi));
    controls_.Follow(dpi, font.Handle());
    font_ = std::move(font);
    SizeProgramBox();
    icons_.Follow(hwnd_, kIcon, dpi);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void SetTimeDialog::CreateControls()
{
    const HFONT font = font_.Handle();
    // Creation order is the tab order: OK, Cancel, the rows' radio
    // buttons, their fields, then the actions' radio buttons. The group
    // frames only draw; the controls in them are the dialog's own children.
    okButton_ = controls_.Make(hwnd_, L"BUTTON", kOkCaption, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
                           layout::kSetTimeOk, IDC_SETTIME_OK, font);
    cancelButton_ = controls_.Make(hwnd_, L"BUTTON", kCancelCaption, BS_PUSHBUTTON | WS_TABSTOP,
                           layout::kSetTimeCancel, IDC_SETTIME_CANCEL, font);
    controls_.Make(hwnd_, L"BUTTON", kWhenCaption, BS_GROUPBOX, layout::kWhenFrame,
                IDC_SETTIME_WHEN, font);
    // The rows' radio buttons are one group, made together so the arrows go
    // from row to row; Tab then reaches the fields, of which only the
    // checked row's take input.
    const auto makeRadio = [&](std::string_view caption, const layout::Box& box, const layout::Box& field, int id,
                               DWORD extra) {
        const layout::Box grown =
            layout::WhenRadio(box, field, layout::kWhenFrame.width, RadioWidth(hwnd_, font, caption));
        controls_.Make(hwnd_, L"BUTTON", caption, BS_AUTORADIOBUTTON | extra, InWhenFrame(grown), id, font);
    };
    makeRadio(kTimeRowCaption, layout::kTimeRadio, layout::kHoursEdit, IDC_SETTIME_TIME_RADIO, WS_GROUP | WS_TABSTOP);
    const Text captions[] = {kProgramRowCaption, kQuietRowCaption, kAwayRowCaption};
    for (const layout::WaitPlace& row : layout::kWaitRows)
        makeRadio(captions[static_cast<std::size_t>(row.kind)], row.radio, row.field, WaitRadioId(row.kind), 0);
    // The labels' blanks push their text right, towards the fields. Each
    // label comes just before its field: a screen reader names a field by
    // the label before it. The first ends the radio buttons' group.
    controls_.Make(hwnd_, L"STATIC", kHoursCaption, SS_LEFTNOWORDWRAP | SS_NOPREFIX | WS_GROUP,
                InWhenFrame(layout::kHoursLabel), IDC_SETTIME_HOURS_LABEL, font);
    hoursEdit_ = controls_.Make(hwnd_, L"EDIT", "", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP,
                         InWhenFrame(layout::kHoursEdit), IDC_SETTIME_HOURS, font, WS_EX_CLIENTEDGE);
    NameAfterLabel(names_, hoursEdit_, kHoursCaption);
    controls_.Make(hwnd_, L"STATIC", kMinutesCaption, SS_LEFTNOWORDWRAP | SS_NOPREFIX,
                InWhenFrame(layout::kMinutesLabel), IDC_SETTIME_MINUTES_LABEL, font);
    minutesEdit_ = controls_.Make(hwnd_, L"EDIT", "", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP,
                         InWhenFrame(layout::kMinutesEdit), IDC_SETTIME_MINUTES, font, WS_EX_CLIENTEDGE);
    NameAfterLabel(names_, minutesEdit_, kMinutesCaption);
    layout::Box list = InWhenFrame(layout::WaitRow(TriggerKind::After).field);
    list.height += kProgramListHeight;
    programBox_ = controls_.Make(hwnd_, L"COMBOBOX", "", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP,
                                 list, IDC_SETTIME_PROGRAM, font);
    // The wait rows' fields have no label before them: they are named after
    // their rows' radio buttons.
    NameAfterLabel(names_, programBox_, captions[static_cast<std::size_t>(TriggerKind::After)]);
    const int editIds[] = {IDC_SETTIME_QUIET, IDC_SETTIME_AWAY};
    const int unitIds[] = {IDC_SETTIME_QUIET_UNIT, IDC_SETTIME_AWAY_UNIT};
    for (TriggerKind kind : {TriggerKind::Quiet, TriggerKind::Away}) {
        const std::size_t i = MinutesIndex(kind);
        const layout::Box field = layout::WaitRow(kind).field;
        waitEdits_[i] = controls_.Make(hwnd_, L"EDIT", "", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, InWhenFrame(field),
                                       editIds[i], font, WS_EX_CLIENTEDGE);
        NameAfterLabel(names_, waitEdits_[i], captions[static_cast<std::size_t>(kind)]);
        controls_.Make(hwnd_, L"STATIC", kWaitMinutesUnit, SS_LEFTNOWORDWRAP | SS_NOPREFIX,
                       InWhenFrame(layout::UnitAfter(field)), unitIds[i], font);
    }
    CheckRadioButton(hwnd_, IDC_SETTIME_TIME_RADIO, WaitRadioId(TriggerKind::Away), IDC_SETTIME_TIME_RADIO);
    controls_.Make(hwnd_, L"BUTTON", kWhatCaption, BS_GROUPBOX, layout::kWhatFrame,
                IDC_SETTIME_WHAT, font);
    for (const ActionFacts& facts : kActions) {
        const bool first = facts.action == kActions.front().action;
        const DWORD style = BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0);
        // A longer caption than the table's box (another language's) widens it.
        const layout::Box box = layout::Grown(layout::ActionRadio(facts.action), RadioWidth(hwnd_, font, facts.radioCaption),
                                              layout::kWhatFrame, layout::kWhatFrameInset);
        controls_.Make(hwnd_, L"BUTTON", facts.radioCaption, style, box, RadioId(facts.action), font);
    }
    ShowChoice();
    EnableRowFields();

    tooltip_ = MakeTooltip(hwnd_);
    AddTooltip(tooltip_, hwnd_, hoursEdit_, kHoursHint);
    AddTooltip(tooltip_, hwnd_, minutesEdit_, kMinutesHint);
    // The pointer rests on the list's own field, not on the list.
    COMBOBOXINFO combo{};
    combo.cbSize = sizeof combo;
    GetComboBoxInfo(programBox_, &combo);
    AddTooltip(tooltip_, hwnd_, combo.hwndItem ? combo.hwndItem : programBox_, kProgramHint);
    const std::string minutesHint = WaitMinutesHintText();
    for (HWND edit : waitEdits_)
        AddTooltip(tooltip_, hwnd_, edit, minutesHint);
}

std::optional<TriggerKind> SetTimeDialog::Row() const
{
    for (const layout::WaitPlace& row : layout::kWaitRows)
        if (IsDlgButtonChecked(hwnd_, WaitRadioId(row.kind)) == BST_CHECKED)
            return row.kind;
    return std::nullopt;
}

void SetTimeDialog::EnableRowFields()
{
    const std::optional<TriggerKind> row = Row();
    for (int id : {IDC_SETTIME_HOURS_LABEL, IDC_SETTIME_HOURS, IDC_SETTIME_MINUTES_LABEL, IDC_SETTIME_MINUTES})
        EnableWindow(GetDlgItem(hwnd_, id), !row);
    EnableWindow(programBox_, row == TriggerKind::After);
    EnableWindow(GetDlgItem(hwnd_, IDC_SETTIME_QUIET), row == TriggerKind::Quiet);
    EnableWindow(GetDlgItem(hwnd_, IDC_SETTIME_QUIET_UNIT), row == TriggerKind::Quiet);
    EnableWindow(GetDlgItem(hwnd_, IDC_SETTIME_AWAY), row == TriggerKind::Away);
    EnableWindow(GetDlgItem(hwnd_, IDC_SETTIME_AWAY_UNIT), row == TriggerKind::Away);
}

void SetTimeDialog::RefreshPrograms()
{
    const std::wstring typed = Widen(WindowTextUtf8(programBox_));
    SendMessageW(programBox_, CB_RESETCONTENT, 0, 0);
    for (const std::string& name : countdown_.ProgramChoicesNow())
        SendMessageW(programBox_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(name).c_str()));
    SetWindowTextW(programBox_, typed.c_str());
}

void SetTimeDialog::ShowArmedWait()
{
    const std::optional<TriggerRequest>& armed = countdown_.Trigger();
    if (!DialogShowsWait(armed, waitShown_))
        return;
    waitShown_ = armed;
    SetWindowTextW(WaitField(armed->kind), Widen(TriggerValueText(*armed)).c_str());
    CheckRadioButton(hwnd_, IDC_SETTIME_TIME_RADIO, WaitRadioId(TriggerKind::Away), WaitRadioId(armed->kind));
    EnableRowFields();
}

HWND SetTimeDialog::WaitField(TriggerKind kind) const
{
    return kind == TriggerKind::After ? programBox_ : waitEdits_[MinutesIndex(kind)];
}

void SetTimeDialog::ShowChoice()
{
    CheckRadioButton(hwnd_, RadioId(kActions.front().action), RadioId(kActions.back().action),
                     RadioId(countdown_.Choice()));
}

void SetTimeDialog::Present()
{
    if (!hwnd_ && !Create())
        return;
    ShowChoice();
    // Only as it opens: a dialog brought forward keeps what it shows.
    if (!IsWindowVisible(hwnd_)) {
        RefreshPrograms();
        ShowArmedWait();
    }
    const bool first = !shown_;
    if (first) {
        CentreOnWorkArea(hwnd_);
        shown_ = true;
    }
    ShowOrBringForward(hwnd_);
    if (first)
        SetFocus(okButton_);
}

void SetTimeDialog::Hide()
{
    ShowWindow(hwnd_, SW_HIDE);
}

// The Windows power port says whether it can sleep before it returns, so
// every outcome is in as OK returns: never Checking.
void SetTimeDialog::OnOk()
{
    std::string refusal;
    if (const std::optional<TriggerKind> kind = Row()) {
        if (countdown_.ConfirmTrigger(*kind, WindowTextUtf8(WaitField(*kind)), &refusal) == ConfirmOutcome::Rejected) {
            // As for a time out of range: stays open as typed.
            messages_.Show(hwnd_, refusal);
            return;
        }
        waitShown_ = countdown_.Trigger();
        mainWindow_.Follow();
        Hide();
        return;
    }
    switch (countdown_.ConfirmTime(WindowTextUtf8(hoursEdit_), WindowTextUtf8(minutesEdit_), &refusal)) {
    case ConfirmOutcome::Rejected:
        // Stays open with the texts as typed: out of range, or a sleep
        // this computer cannot do.
        messages_.Show(hwnd_, refusal);
        return;
    case ConfirmOutcome::Checking:
        return;
    case ConfirmOutcome::Armed:
    case ConfirmOutcome::Unchanged:
        mainWindow_.Follow();
        break;
    }
    Hide();
}

void SetTimeDialog::OnCancel()
{
    Hide();
}

void SetTimeDialog::OnActionClicked(PowerAction action)
{
    countdown_.SetChoice(action);
}

LRESULT SetTimeDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (code != BN_CLICKED)
            break;
        if (id == IDC_SETTIME_OK) {
            OnOk();
            return 0;
        }
        if (id == IDC_SETTIME_CANCEL) {
            OnCancel();
            return 0;
        }
        if (id == IDC_SETTIME_TIME_RADIO || (id >= IDC_SETTIME_FIRST_WAIT && id <= WaitRadioId(TriggerKind::Away))) {
            EnableRowFields();
            return 0;
        }
        if (id >= IDC_SETTIME_FIRST_ACTION && id < IDC_SETTIME_FIRST_ACTION + kPowerActionCount) {
            OnActionClicked(static_cast<PowerAction>(id - IDC_SETTIME_FIRST_ACTION));
            return 0;
        }
        break;
    }
    case DM_GETDEFID: {
        // Enter clicks the focused push button, else OK, as in a dialog.
        const HWND focus = GetFocus();
        const int id = focus == cancelButton_ ? IDC_SETTIME_CANCEL : IDC_SETTIME_OK;
        return MAKELRESULT(id, DC_HASDEFID);
    }
    case WM_ACTIVATE:
        // Keep the focus where the user left it, as a dialog does.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && IsChild(hwnd_, focus))
                lastFocus_ = focus;
        } else if (!HIWORD(wParam)) {  // not while minimised
            SetFocus(lastFocus_ ? lastFocus_ : okButton_);
        }
        return 0;
    case WM_DPICHANGED:
        FollowDpi(HIWORD(wParam));
        MoveToSuggestedRect(hwnd_, lParam);
        return 0;
    case WM_CLOSE:
        OnCancel();  // the close button hides, like "撤消"
        return 0;
    }
    return Default(msg, wParam, lParam);
}

void SetTimeDialog::SizeProgramBox()
{
    // The closed list is as high as its selection field and a frame the
    // list does not tell: set, measured, and set again by what it is off.
    // Workaround: Wine's combo box keeps its field 2 pixels higher than
    // CB_SETITEMHEIGHT asks while CB_GETITEMHEIGHT says the stored height,
    // so one setting comes out 2 over there (no Wine bug filed); Windows is
    // right the first time. Can go when Wine's combo box agrees with itself.
    const int wanted = ScaleToDpi(layout::WaitRow(TriggerKind::After).field.height, controls_.Dpi());
    auto selection = static_cast<int>(SendMessageW(programBox_, CB_GETITEMHEIGHT, WPARAM(-1), 0));
    for (int attempt = 0; attempt < 3; ++attempt) {
        RECT closed{};
        GetWindowRect(programBox_, &closed);
        const int off = wanted - (closed.bottom - closed.top);
        if (off == 0)
            return;
        selection += off;
        SendMessageW(programBox_, CB_SETITEMHEIGHT, WPARAM(-1), selection);
    }
}

}  // namespace offtide::win32
