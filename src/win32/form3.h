// TForm3, the About box: product, version and contact lines. Non-modal;
// closing it only hides it.
#pragma once

#include "base_window.h"
#include "ui.h"

namespace offtide::win32 {

class TForm3 : public BaseWindow<TForm3> {
public:
    static constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    static constexpr DWORD kExStyle = 0;

    TForm3();
    ~TForm3() { DestroyOwnWindow(); }

    // Created hidden, owned by the main window.
    bool Create(HWND owner);
    // About1Click: shows the box, or brings it forward.
    void ShowForm();

    // Handler.
    void Button1Click();

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    void CreateControls();
    void LayOutLabels();

    Font font_;
    HICON image1Icon_ = nullptr;
    bool shown_ = false;
};

}  // namespace offtide::win32
