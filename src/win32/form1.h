// TForm1, the main window: a borderless LCD panel with the popup menu
// PopupMenu1 and the countdown timer Timer1. It forwards every event to the
// Countdown and shows what the Countdown says.
#pragma once

#include "base_window.h"
#include "countdown.h"
#include "lcd_view.h"
#include "message_window.h"
#include "ui.h"

#include <cstdint>
#include <string>
#include <vector>

namespace offtide::win32 {

class TForm2;
class TForm3;

class TForm1 : public BaseWindow<TForm1>, public CountdownObserver {
public:
    static constexpr UINT_PTR kTimer1 = 1;
    static constexpr DWORD kStyle = WS_POPUP | WS_CLIPCHILDREN;
    static constexpr DWORD kExStyle = WS_EX_APPWINDOW;

    TForm1(Countdown& countdown, MessageSink& messages, TForm2& form2, TForm3& form3);
    ~TForm1();

    // Creates the window; its FormCreate runs inside, with these arguments
    // (the command line after the program's own path, UTF-8).
    bool Create(std::vector<std::string> args);
    // Shows the window, centred on the work area the first time.
    void Show(int showCommand);

    // Handlers.
    void FormCreate();
    void Timer1Timer();
    void SetTime1Click();
    void About1Click();
    void Pause1Click();
    void Exit1Click();

    // Brings everything shown in line with the countdown: the displays, the
    // pause item, Timer1 (started afresh exactly when the core's timer phase
    // moved on, stopped when it must not run).
    void Follow();

    // A command line handed over by a second start, taken by the core's
    // rule (TakeHandedOver): a used or bare one brings the window forward;
    // a refused one changes nothing here. Returns the answer for the start,
    // which shows the reason itself.
    std::string ArgumentsHandedOver(const std::vector<std::string>& args);

    // CountdownObserver: an answer came in.
    void CountdownChanged() override { Follow(); }
    void ShowFailure(const Message& message) override;

    HMENU PopupMenu1() const { return popupMenu1_; }
    HWND Tooltip() const { return tooltip_; }

    // The background and Image1; serves WM_PAINT and WM_PRINTCLIENT.
    void PaintBackground(HDC dc) const;

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    void CreateControls();
    void RepaintDisplays();
    void FollowTimer();
    void FollowMenu();
    void FollowTopmost();
    void CreateTooltip();
    void BringForward();
    void PopupMenu1Popup(int screenX, int screenY);

    Countdown& countdown_;
    MessageSink& messages_;
    TForm2& form2_;
    TForm3& form3_;
    std::vector<std::string> args_;
    // Why the command line was not used, shown once the window is.
    std::string startupDiagnostic_;

    Font mainFont_;
    Font label1Font_;
    HBRUSH silverBrush_ = nullptr;
    HBRUSH blackBrush_ = nullptr;
    HBITMAP background_ = nullptr;
    HMENU popupMenu1_ = nullptr;
    HWND label1_ = nullptr;
    HWND tooltip_ = nullptr;
    LcdView vrClock1_;
    LcdView vrNum1_;
    bool timer1Set_ = false;
    std::uint32_t timer1Phase_ = 0;
    bool shown_ = false;
};

}  // namespace offtide::win32
