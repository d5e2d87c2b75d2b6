#include "ports/warning.h"

#include "countdown.h"
#include "dpi.h"
#include "resource.h"
#include "text.h"
#include "ui.h"

#include <utility>

namespace offtide::win32 {
namespace {

// The icon at the small-icon size of the notification area's screen (the
// taskbar's; the system DPI where there is none), drawn from the icon's own
// picture of that size.
Icon TrayIcon()
{
    const int size = SystemMetricForDpi(SM_CXSMICON, WindowDpi(FindWindowW(L"Shell_TrayWnd", nullptr)));
    return Icon(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_OFFTIDE_APP), size);
}

}  // namespace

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
    icon_ = TrayIcon();
    data.hIcon = icon_.Handle();
    lstrcpynW(data.szTip, Widen(kProgramTitle).c_str(), ARRAYSIZE(data.szTip));
    lstrcpynW(data.szInfo, Widen(WarningText(action, /*hasPauseButton=*/false, secondsLeft)).c_str(),
              ARRAYSIZE(data.szInfo));
    lstrcpynW(data.szInfoTitle, Widen(kProgramTitle).c_str(), ARRAYSIZE(data.szInfoTitle));
    data.dwInfoFlags = NIIF_WARNING;
    if (calls_.NotifyIcon(NIM_ADD, data))
        iconWindow_ = window;
    else
        icon_ = Icon();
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
    icon_ = Icon();
}

}  // namespace offtide::win32
