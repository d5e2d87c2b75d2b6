// Shared by the UI tests: the real windows, built by the real Application
// with a recording power fake and a recording message sink, driven with
// messages in a headless Wine prefix.
#pragma once

#include "application.h"
#include "core/fake_triggers.h"
#include "core/recording_power.h"
#include "resource.h"
#include "text.h"
#include "ui.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace offtide::win32::testing_support {

using offtide::testing_support::FakeActivity;
using offtide::testing_support::FakeIdle;
using offtide::testing_support::FakePrograms;
using offtide::testing_support::RecordingPower;

class RecordingMessages : public MessageSink {
public:
    struct Shown {
        HWND owner;
        Message message;
    };
    using MessageSink::Show;
    void Show(HWND owner, const Message& message) override { shown.push_back({owner, message}); }
    std::vector<Shown> shown;
};

// The notification area as the warning uses it.
class RecordingNotify : public NotifyCalls {
public:
    struct Call {
        DWORD message;
        HWND window;
        UINT id;
        std::wstring info;
        DWORD flags;
        UINT callback;  // the message the icon's events come as
        SIZE iconSize;  // of the icon's picture; 0 x 0 without one
    };
    bool NotifyIcon(DWORD message, const NOTIFYICONDATAW& data) override
    {
        SIZE iconSize{};
        ICONINFO info{};
        if ((data.uFlags & NIF_ICON) && GetIconInfo(data.hIcon, &info)) {
            BITMAP bm{};
            GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
            iconSize = {bm.bmWidth, info.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
        }
        calls.push_back({message, data.hWnd, data.uID, data.szInfo, data.uFlags, data.uCallbackMessage, iconSize});
        return true;
    }
    std::vector<Call> calls;
};

class RecordingSleep : public SleepBlock {
public:
    void Hold(std::string_view why) override { events.push_back("hold: " + std::string(why)); }
    void Release() override { events.push_back("release"); }
    std::vector<std::string> events;
};

// The names the windows give for a screen reader, kept as the system's
// store keeps them: the last for each window or item, until forgotten.
class RecordingNames : public AccessibleNames {
public:
    bool NameWindow(HWND window, const std::wstring& name) override
    {
        windows[window] = name;
        return true;
    }
    bool NameMenuItem(HMENU menu, UINT child, const std::wstring& name) override
    {
        items[{menu, child}] = name;
        return true;
    }
    void ForgetMenu(HMENU menu) override
    {
        std::erase_if(items, [menu](const auto& item) { return item.first.first == menu; });
        forgotten.push_back(menu);
    }

    // What a reader hears of a window with a caption: its name, else its text.
    std::wstring Heard(HWND window) const
    {
        const auto named = windows.find(window);
        if (named != windows.end())
            return named->second;
        wchar_t text[256] = {};
        GetWindowTextW(window, text, 256);
        return text;
    }
    // The same of the item at a menu's zero-based position, which MSAA
    // numbers from 1.
    std::wstring HeardItem(HMENU menu, int position) const
    {
        const auto named = items.find({menu, UINT(position + 1)});
        if (named != items.end())
            return named->second;
        wchar_t text[128] = {};
        GetMenuStringW(menu, UINT(position), text, 128, MF_BYPOSITION);
        return text;
    }

    std::map<HWND, std::wstring> windows;
    std::map<std::pair<HMENU, UINT>, std::wstring> items;
    std::vector<HMENU> forgotten;
};

// Client pixels of a window as 0x00RRGGBB, drawn through WM_PRINTCLIENT
// into a memory DC that starts out magenta, so unpainted pixels show.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

inline constexpr std::uint32_t kUnpainted = 0xFF00FF;

// A colour as a capture holds it: GDI keeps no top byte of a pixel, where
// the core's LCD colours carry their alpha.
constexpr std::uint32_t ColourOf(Rgb rgb)
{
    return rgb & 0xFFFFFF;
}

// The core's pixels as a capture of them would be.
inline Capture AsCaptured(const Pixmap& p)
{
    Capture c{p.width, p.height, p.pixels};
    for (auto& pixel : c.pixels)
        pixel = ColourOf(pixel);
    return c;
}

inline Capture PrintClient(HWND hwnd)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    Capture c;
    c.width = client.right;
    c.height = client.bottom;
    BITMAPINFO bmi = TopDownRgb32(c.width, c.height);
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP dib = CreateDIBSection(memory, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    auto* px = static_cast<std::uint32_t*>(bits);
    std::fill(px, px + std::size_t(c.width) * c.height, kUnpainted);
    SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    GdiFlush();
    c.pixels.assign(px, px + std::size_t(c.width) * c.height);
    for (auto& p : c.pixels)
        p &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return c;
}

inline std::wstring Text(HWND hwnd)
{
    wchar_t buffer[256] = {};
    GetWindowTextW(hwnd, buffer, 256);
    return buffer;
}

// The keyboard as the message loop hands it over.
inline bool Key(HWND form, HWND focus, WPARAM key)
{
    SetFocus(focus);
    MSG msg{focus, WM_KEYDOWN, key, 0, 0, {}};
    return IsDialogMessageW(form, &msg) != 0;
}

class UiTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        app_.reset();
        // The main window's WM_DESTROY posts WM_QUIT; take it off the queue so the
        // next test starts clean.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    // Start-up as wWinMain does it, with these arguments.
    void Start(std::vector<std::string> args = {})
    {
        // A window of an earlier start may have left its handle to one of this.
        names = {};
        app_ = std::make_unique<Application>(power, messages, &sleep, &notify,
                                             TriggerPorts{&programs, &activity, &idle}, &names);
        ASSERT_TRUE(app_->Create(std::move(args)));
        app_->Main().Show(SW_SHOWNORMAL);
    }

    Countdown& Model() { return app_->Model(); }
    HWND Main() { return app_->Main().Window(); }
    HWND TimeDialog() { return app_->TimeDialog().Window(); }
    HWND About() { return app_->About().Window(); }
    HWND Item(HWND form, int id) { return GetDlgItem(form, id); }

    // A menu command, as the popup menu sends it.
    void Menu(int id) { SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    // A button click, as the button sends it to its parent.
    void Click(HWND form, int id)
    {
        SendMessageW(form, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(form, id)));
    }
    // The timer's events.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            SendMessageW(Main(), WM_TIMER, MainWindow::kTickTimer, 0);
    }
    // Whether the timer is set: KillTimer fails for a timer that is not. It
    // ends the timer, so this is the last look at it in a test.
    bool TickTimerIsSetThenKill() { return KillTimer(Main(), MainWindow::kTickTimer) != 0; }

    UINT PauseItemState() { return GetMenuState(app_->Main().Menu(), IDM_PAUSE, MF_BYCOMMAND); }
    UINT SnoozeItemState() { return GetMenuState(app_->Main().Menu(), IDM_SNOOZE, MF_BYCOMMAND); }

    void SetEdits(const wchar_t* hours, const wchar_t* minutes)
    {
        SetWindowTextW(Item(TimeDialog(), IDC_SETTIME_HOURS), hours);
        SetWindowTextW(Item(TimeDialog(), IDC_SETTIME_MINUTES), minutes);
    }

    int CheckedRadio()
    {
        for (int i = 0; i < kPowerActionCount; ++i)
            if (SendMessageW(Item(TimeDialog(), IDC_SETTIME_FIRST_ACTION + i), BM_GETCHECK, 0, 0) == BST_CHECKED)
                return i;
        return -1;
    }

    RecordingPower power;
    RecordingMessages messages;
    RecordingSleep sleep;
    RecordingNotify notify;
    RecordingNames names;
    // What the waits are seen with; before the application, which they outlive.
    FakePrograms programs;
    FakeActivity activity;
    FakeIdle idle;
    std::unique_ptr<Application> app_;
};

}  // namespace offtide::win32::testing_support
