#include "ports/warning.h"

#include "countdown.h"
#include "resource.h"
#include "text.h"
#include "ui.h"

#include <utility>

namespace offtide::win32 {

bool SystemNotifyCalls::NotifyIcon(DWORD message, const NOTIFYICONDATAW& data)
{
    return Shell_NotifyIconW(message, const_cast<NOTIFYICONDATAW*>(&data)) != FALSE;
}

void Win32Warning::Show(PowerAction action, std::int64_t secondsLeft)
{
    // The window comes forward by itself (MainWindow::Follow), without
    // taking the keyboard from where the user types.
    const HWND window = window_ ? window_->Window() : nullptr;
    if (!window)
        return;

    Withdraw();  // one icon at a time
    NOTIFYICONDATAW data{};
    // The layout every shell since Windows 2000 takes, balloon included.
    data.cbSize = NOTIFYICONDATAW_V2_SIZE;
    data.hWnd = window;
    data.uID = kIconId;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_INFO | NIF_MESSAGE;
    data.uCallbackMessage = kIconMessage;
    data.hIcon = LoadIconSized(IDI_OFFTIDE_APP, GetSystemMetrics(SM_CXSMICON));
    lstrcpynW(data.szTip, Widen(kProgramTitle).c_str(), ARRAYSIZE(data.szTip));
    lstrcpynW(data.szInfo, Widen(WarningText(action, /*hasPauseButton=*/false, secondsLeft)).c_str(),
              ARRAYSIZE(data.szInfo));
    lstrcpynW(data.szInfoTitle, Widen(kProgramTitle).c_str(), ARRAYSIZE(data.szInfoTitle));
    data.dwInfoFlags = NIIF_WARNING;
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
