// The main window at the prefix's DPI: the layout scaled, the pictures
// pixel for pixel. ctest runs these in a 96-DPI prefix with the other tests
// and once more in a 192-DPI one (OFFTIDE_EXPECT_DPI says which).
#include "ui_fixture.h"

#include "scale.h"

#include <cstdlib>
#include <string>

namespace offtide::win32::testing_support {
namespace {

using DpiTest = UiTest;

int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// The background picture as it is stored, on silver: the window at 96 DPI.
Capture UnscaledBackground()
{
    Capture c;
    c.width = layout::kMainClient.width;
    c.height = layout::kMainClient.height;
    c.pixels.assign(std::size_t(c.width) * c.height, layout::kBackgroundColour);
    HBITMAP picture = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr),
                                                      MAKEINTRESOURCEW(IDB_OFFTIDE_BACKGROUND),
                                                      IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    BITMAP bm{};
    GetObjectW(picture, sizeof bm, &bm);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = bm.bmWidth;
    bmi.bmiHeader.biHeight = -bm.bmHeight;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> rows(std::size_t(bm.bmWidth) * bm.bmHeight);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, picture, 0, UINT(bm.bmHeight), rows.data(), &bmi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(picture);
    for (int y = 0; y < bm.bmHeight && y < c.height; ++y)
        for (int x = 0; x < bm.bmWidth && x < c.width; ++x)
            c.pixels[std::size_t(y) * c.width + x] = rows[std::size_t(y) * bm.bmWidth + x] & 0xFFFFFF;
    return c;
}

Capture FromPixmap(const Pixmap& p)
{
    return {p.width, p.height, p.pixels};
}

// Every pixel of shot is the reference's pixel under it, each reference
// pixel a factor x factor square; returns the first that is not.
std::string FirstMismatch(const Capture& shot, const Capture& reference, int factor)
{
    if (shot.width != reference.width * factor || shot.height != reference.height * factor)
        return "size " + std::to_string(shot.width) + "x" + std::to_string(shot.height);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.At(x, y) != reference.At(x / factor, y / factor))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return {};
}

TEST_F(DpiTest, MainWindowIsTheLayoutScaledPixelForPixel)
{
    const int dpi = ScreenDpi();
    if (const char* expected = std::getenv("OFFTIDE_EXPECT_DPI")) {
        ASSERT_EQ(dpi, std::atoi(expected)) << "the prefix is not at the DPI this run is for";
    }
    Start({"shut", "1", "30"});

    RECT client{};
    GetClientRect(Main(), &client);
    const layout::Size size = ScaleToDpi(layout::kMainClient, dpi);
    EXPECT_EQ(client.right, size.width);
    EXPECT_EQ(client.bottom, size.height);
    if (dpi == 192) {
        EXPECT_EQ(client.right, 326);
        EXPECT_EQ(client.bottom, 210);
    }
    struct Placed {
        int id;
        layout::Box box;
    };
    for (const Placed p : {Placed{IDC_MAIN_TIMELEFT, layout::kTimeLeftLabel},
                           Placed{IDC_MAIN_CLOCK, layout::kClockDisplay},
                           Placed{IDC_MAIN_SECONDS, layout::kSecondsDisplay}}) {
        const RECT r = RectInParent(Item(Main(), p.id));
        const layout::Box want = ScaleToDpi(p.box, dpi);
        EXPECT_EQ(r.left, want.x) << p.id;
        EXPECT_EQ(r.top, want.y) << p.id;
        EXPECT_EQ(r.right - r.left, want.width) << p.id;
        EXPECT_EQ(r.bottom - r.top, want.height) << p.id;
    }

    // The caption's font grows with the layout.
    const HWND label = Item(Main(), IDC_MAIN_TIMELEFT);
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_TRUE(font.lfHeight == ScaleToDpi(-layout::kTimeLeftFontPixels, dpi) ||
                font.lfHeight == ScaleToDpi(-layout::kFontPixels, dpi))
        << font.lfHeight;

    if (dpi % kLayoutDpi != 0)
        return;  // a fractional scale has no pixel-for-pixel picture
    const int factor = dpi / kLayoutDpi;
    EXPECT_EQ(FirstMismatch(PrintClient(Main()), UnscaledBackground(), factor), "") << "background";
    ClockDisplay clock;
    clock.SetHours(1);
    clock.SetMinutes(30);
    EXPECT_EQ(FirstMismatch(PrintClient(Item(Main(), IDC_MAIN_CLOCK)), FromPixmap(RenderClock(clock)), factor),
              "")
        << "clock";
    EXPECT_EQ(FirstMismatch(PrintClient(Item(Main(), IDC_MAIN_SECONDS)),
                            FromPixmap(RenderSeconds(SecondsDisplay())), factor),
              "")
        << "seconds";
}

}  // namespace
}  // namespace offtide::win32::testing_support
