// The two LCD displays of the main window (clockDisplay, secondsDisplay): a child
// window that copies the core's pixels to the screen, each a whole number
// of screen pixels. What they show
// and how it looks is the core's business (lcd.h).
#pragma once

#include "base_window.h"
#include "countdown.h"
#include "layout.h"
#include "lcd.h"

namespace offtide::win32 {

class LcdView : public BaseWindow<LcdView> {
public:
    // The display's pixels as the countdown stands, drawn whenever it is.
    using Renderer = Pixmap (*)(const Countdown& countdown);

    LcdView(const Countdown& countdown, Renderer render) : countdown_(countdown), render_(render) {}
    ~LcdView() { DestroyOwnWindow(); }

    bool Create(HWND parent, int id, const layout::Box& box);
    // Moves the display to its 96-DPI box scaled to dpi; its pixels grow by
    // the whole factor that fits.
    void Place(const layout::Box& box, int dpi);

    // Drawn with the next WM_PAINT: once, however often it is asked for
    // before then.
    void Refresh();

    // The one paint routine: WM_PAINT and WM_PRINTCLIENT both come here.
    void Paint(HDC dc) const;

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    const Countdown& countdown_;
    Renderer render_;
    int factor_ = 1;
};

}  // namespace offtide::win32
