/*
 * Holds off system sleep and shows the last-minute warning, with thin forwarding classes making
 * the actual system calls. Win32SleepBlock tries a power request first and falls back to the
 * execution state, recording in held_ which one took effect so that Release undoes just that.
 * Win32Warning likewise remembers in iconWindow_ the window its icon was added for, and Withdraw
 * needs it to remove the icon. Release and Withdraw do nothing when nothing is held or shown, so
 * the destructors can call them again.
 */
#include "desktop_win32.h"

#include "countdown.h"
#include "resource.h"
#include "text.h"
#include "ui.h"

#include <utility>

namespace offtide::win32 {

SystemSleepCalls::SystemSleepCalls()
{
    // Windows 7 and later; older systems keep the execution state only.
    if (const HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
        create_ = reinterpret_cast<Create>(
            reinterpret_cast<void (*)()>(GetProcAddress(kernel, "PowerCreateRequest")));
        set_ = reinterpret_cast<Change>(
            reinterpret_cast<void (*)()>(GetProcAddress(kernel, "PowerSetRequest")));
        clear_ = reinterpret_cast<Change>(
            reinterpret_cast<void (*)()>(GetProcAddress(kernel, "PowerClearRequest")));
    }
}

HANDLE SystemSleepCalls::CreatePowerRequest(const std::wstring& why)
{
    // All three functions or none: a request that could be created but not set or cleared would be
    // of no use, and nullptr sends Hold to the execution state.
    if (!create_ || !set_ || !clear_)
        return nullptr;
    why_ = why;
    REASON_CONTEXT context{};
    context.Version = POWER_REQUEST_CONTEXT_VERSION;
    context.Flags = POWER_REQUEST_CONTEXT_SIMPLE_STRING;
    context.Reason.SimpleReasonString = why_.data();
    const HANDLE request = create_(&context);
    // PowerCreateRequest reports failure as INVALID_HANDLE_VALUE, which is not null and would pass
    // the caller's test.
    return request == INVALID_HANDLE_VALUE ? nullptr : request;
}

bool SystemSleepCalls::SetSystemRequired(HANDLE request)
{
    return set_ && set_(request, PowerRequestSystemRequired);
}

void SystemSleepCalls::ClearSystemRequired(HANDLE request)
{
    if (clear_)
        clear_(request, PowerRequestSystemRequired);
}

void SystemSleepCalls::CloseRequest(HANDLE request)
{
    CloseHandle(request);
}

void SystemSleepCalls::SetExecutionState(EXECUTION_STATE state)
{
    SetThreadExecutionState(state);
}

void Win32SleepBlock::Hold(std::string_view why)
{
    // A second Hold keeps the first one's reason; a new text needs Release first.
    if (held_ != Held::Nothing)
        return;
    request_ = calls_.CreatePowerRequest(Widen(why));
    if (request_ && calls_.SetSystemRequired(request_)) {
        held_ = Held::Request;
        return;
    }
    // Created but refused when set: closed here, because Release closes a request only in the
    // Request state.
    if (request_)
        calls_.CloseRequest(std::exchange(request_, nullptr));
    // ES_CONTINUOUS makes the state last until the next such call. It belongs to the calling
    // thread, so Release must run on the same one.
    calls_.SetExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    held_ = Held::ExecutionState;
}

void Win32SleepBlock::Release()
{
    switch (std::exchange(held_, Held::Nothing)) {
    case Held::Nothing:
        break;
    case Held::Request:
        calls_.ClearSystemRequired(request_);
        calls_.CloseRequest(std::exchange(request_, nullptr));
        break;
    case Held::ExecutionState:
        // ES_CONTINUOUS alone drops the system requirement set by Hold.
        calls_.SetExecutionState(ES_CONTINUOUS);
        break;
    }
}

bool SystemNotifyCalls::NotifyIcon(DWORD message, const NOTIFYICONDATAW& data)
{
    return Shell_NotifyIconW(message, const_cast<NOTIFYICONDATAW*>(&data)) != FALSE;
}

void Win32Warning::Show(PowerAction action, std::int64_t secondsLeft)
{
    const HWND window = window_();
    if (!window)
        return;
    // Not yet shown at start-up: it comes up in front by itself then.
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    if (IsWindowVisible(window))
        SetForegroundWindow(window);

    Withdraw();  // one icon at a time
    NOTIFYICONDATAW data{};
    // The layout every shell since Windows 2000 takes, balloon included.
    data.cbSize = NOTIFYICONDATAW_V2_SIZE;
    data.hWnd = window;
    data.uID = kIconId;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_INFO | NIF_MESSAGE;
    data.uCallbackMessage = kIconMessage;
    data.hIcon = LoadIconSized(IDI_OFFTIDE_APP, GetSystemMetrics(SM_CXSMICON));
    // lstrcpynW cuts a long text to fit and still ends it with a null: szTip's 128 elements take
    // at most 127 characters.
    lstrcpynW(data.szTip, Widen(kProgramTitle).c_str(), ARRAYSIZE(data.szTip));
    lstrcpynW(data.szInfo, Widen(WarningText(action, /*hasPauseButton=*/false, secondsLeft)).c_str(),
              ARRAYSIZE(data.szInfo));
    lstrcpynW(data.szInfoTitle, Widen(kProgramTitle).c_str(), ARRAYSIZE(data.szInfoTitle));
    data.dwInfoFlags = NIIF_WARNING;
    // Only an icon that was really added is remembered, so after a failure Withdraw has nothing to
    // delete.
    if (calls_.NotifyIcon(NIM_ADD, data))
        iconWindow_ = window;
}

void Win32Warning::Withdraw()
{
    if (!iconWindow_)
        return;
    NOTIFYICONDATAW data{};
    data.cbSize = NOTIFYICONDATAW_V2_SIZE;
    data.hWnd = std::exchange(iconWindow_, nullptr);
    data.uID = kIconId;
    calls_.NotifyIcon(NIM_DELETE, data);
}

}  // namespace offtide::win32
