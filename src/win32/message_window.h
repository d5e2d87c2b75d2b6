// Messages go through this interface, so a test can record them. The real
// one shows them in a small window of its own that never blocks the
// countdown window: no modal loop, no disabled owner.
#pragma once

#include "base_window.h"
#include "messages.h"
#include "ui.h"

#include <windows.h>

#include <memory>
#include <string_view>

namespace offtide::win32 {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Show(HWND owner, const Message& message) = 0;
    void Show(HWND owner, std::string_view text) { Show(owner, Message{std::string(text), {}}); }
    // Tab, Enter and Escape in a message window; true when msg was for one.
    virtual bool DialogKeys(MSG&) { return false; }
};

// One message: a warning icon, the sentence as plain text, the details (if
// any) below it in a read-only field that scrolls, and OK.
class MessageWindow : public BaseWindow<MessageWindow> {
public:
    // Room for the details; beyond it the field scrolls, so the window fits
    // a 1024 x 768 screen whatever the system said.
    static constexpr int kClientWidth = 360;
    static constexpr int kMaxDetailsHeight = 200;
    static constexpr int kOkId = IDOK;
    static constexpr int kTextId = 4001;
    static constexpr int kDetailsId = 4002;
    static constexpr int kIconId = 4003;
    static constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    static constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;

    MessageWindow();
    ~MessageWindow() { DestroyOwnWindow(); }

    // Shows the message, centred on the work area, in front.
    bool Create(HWND owner, const Message& message);
    // Shows another message in its place: sized for it, around the same
    // centre, in front again.
    void Replace(HWND owner, const Message& message);

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    // Gives the controls message's texts (a details field when it has
    // details); LayOut places them.
    void Fill(const Message& message);
    // Places the controls for their texts at the window's DPI and sizes the
    // window for them.
    void LayOut();
    // Font and icon at dpi, and the layout.
    void FollowDpi(int dpi);
    void ComeForward();

    int dpi_ = kLayoutDpi;
    Font font_;
    Icon icon_;
};

// The real sink: one message window at most, gone when its OK is clicked.
// A message that comes while it is up takes its place, so a burst of
// failures or refused hand-overs leaves one window, with the latest.
class MessageWindows final : public MessageSink {
public:
    using MessageSink::Show;
    void Show(HWND owner, const Message& message) override;
    bool DialogKeys(MSG& msg) override;
    // The window on screen; nullptr when there is none.
    HWND Shown();
    void Close() { window_.reset(); }
    // The message loop, until no message is shown: for a start with no
    // countdown window, whose message is all it shows.
    void WaitUntilClosed();

private:
    std::unique_ptr<MessageWindow> window_;
};

}  // namespace offtide::win32
