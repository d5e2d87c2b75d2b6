// The windows at the prefix's DPI: the layout scaled, the pictures pixel
// for pixel, the fonts scaled; and each window following WM_DPICHANGED.
// ctest runs these in a 96-DPI prefix with the other tests and once more in
// a 192-DPI one (OFFTIDE_EXPECT_DPI says which).
#include "ui_fixture.h"

#include "language_scope.h"

#include "about_box.h"
#include "main_window.h"
#include "actions.h"
#include "layout.h"
#include "dpi.h"
#include "message_window.h"
#include "scale.h"
#include "set_time_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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
    BITMAPINFO bmi = TopDownRgb32(bm.bmWidth, bm.bmHeight);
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
    EXPECT_EQ(FirstMismatch(PrintClient(Item(Main(), IDC_MAIN_CLOCK)), AsCaptured(RenderClock(clock)), factor),
              "")
        << "clock";
    EXPECT_EQ(FirstMismatch(PrintClient(Item(Main(), IDC_MAIN_SECONDS)),
                            AsCaptured(RenderSeconds(SecondsDisplay())), factor),
              "")
        << "seconds";
}

// A child's rectangle as a box of its parent's client area.
layout::Box BoxOf(HWND control)
{
    const RECT r = RectInParent(control);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::string Show(const layout::Box& b)
{
    return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.width) + "x" +
           std::to_string(b.height);
}

LONG FontHeight(HWND control)
{
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (!handle || !GetObjectW(handle, sizeof font, &font))
        return 0;
    return font.lfHeight;
}

// The children of a window that have a font of their own.
std::vector<HWND> ChildrenWithFonts(HWND form)
{
    std::vector<HWND> found;
    for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (SendMessageW(child, WM_GETFONT, 0, 0))
            found.push_back(child);
    return found;
}

// An icon's width in pixels; 0 for none.
int IconWidth(HICON icon)
{
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return 0;
    BITMAP bm{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bm.bmWidth;
}

// WM_DPICHANGED as the system sends it: the new DPI and where the window
// should go, here at (40, 30) with the outer size of client at that DPI.
RECT SendDpiChanged(HWND form, int dpi, layout::Size client, DWORD style, DWORD exStyle)
{
    const layout::Size scaled = ScaleToDpi(client, dpi);
    const SIZE outer = OuterSizeForDpi(style, exStyle, scaled.width, scaled.height, dpi);
    RECT suggested{40, 30, 40 + outer.cx, 30 + outer.cy};
    SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    return suggested;
}

// Runs of one colour along a line of a capture, from (x, y) in steps of
// (dx, dy) to its edge: colour and length.
std::vector<std::pair<std::uint32_t, int>> Runs(const Capture& c, int x, int y, int dx, int dy)
{
    std::vector<std::pair<std::uint32_t, int>> runs;
    for (; x < c.width && y < c.height; x += dx, y += dy) {
        if (runs.empty() || runs.back().first != c.At(x, y))
            runs.push_back({c.At(x, y), 0});
        ++runs.back().second;
    }
    return runs;
}

// The rows and columns with ink (anything but the ground) in a capture.
SIZE InkExtent(const Capture& c, std::uint32_t ground)
{
    int left = c.width, right = -1, top = c.height, bottom = -1;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if ((c.At(x, y) & 0xFFFFFF) != ground) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? SIZE{0, 0} : SIZE{right - left + 1, bottom - top + 1};
}

// text drawn in font, white on black, as a capture.
Capture Drawn(HFONT font, std::wstring_view text)
{
    Capture c;
    c.width = 400;
    c.height = 100;
    BITMAPINFO bmi = TopDownRgb32(c.width, c.height);
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(memory, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ oldBitmap = SelectObject(memory, dib);
    const HGDIOBJ oldFont = SelectObject(memory, font);
    SetTextColor(memory, RGB(255, 255, 255));
    SetBkColor(memory, RGB(0, 0, 0));
    RECT all{0, 0, c.width, c.height};
    ExtTextOutW(memory, 0, 0, ETO_OPAQUE, &all, text.data(), static_cast<UINT>(text.size()), nullptr);
    GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits);
    c.pixels.assign(p, p + std::size_t(c.width) * c.height);
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(dib);
    DeleteDC(memory);
    return c;
}

// In English the caption is in Fixedsys, a raster font of one size: asked
// for the layout's height scaled, it stays at that size, half as tall as
// the displays beside it at 200 % (and Wine's scaled raster fonts only
// space the small glyphs wider). Its letters grow with the displays.
TEST_F(DpiTest, TimeLeftCaptionGrowsWithTheDisplays)
{
    offtide::testing_support::LanguageScope english("en");
    Start({"shut", "1", "30"});
    const HWND label = Item(Main(), IDC_MAIN_TIMELEFT);
    const SIZE shown = InkExtent(PrintClient(label), layout::kTimeLeftGroundColour);
    const Font atLayoutDpi(layout::kTimeLeftFace, -layout::kTimeLeftFontPixels, ANSI_CHARSET);
    const SIZE unscaled = InkExtent(Drawn(atLayoutDpi.Handle(), Text(label)), 0);
    const int factor = WholePixelFactor(ScreenDpi());
    ASSERT_GT(unscaled.cy, 0);
    EXPECT_GE(shown.cy * 4, unscaled.cy * factor * 3) << shown.cy << " rows of ink against " << unscaled.cy;
    // All of it inside the label: nothing cut off at its right or bottom.
    const Capture drawn = Drawn(reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)), Text(label));
    const SIZE whole = InkExtent(drawn, 0);
    EXPECT_EQ(shown.cx, whole.cx);
    EXPECT_EQ(shown.cy, whole.cy);
}


// At 150 % the picture's frame keeps its lines whole: through the black
// field each line of the bevel and of the grey band is one pixel, as in
// the picture (nearest-neighbour scaling would make some two), and the
// field takes the rest of the picture's scaled size.
TEST_F(DpiTest, BackgroundFrameLinesStayEvenAt150Percent)
{
    Start();
    SendDpiChanged(Main(), 144, layout::kMainClient, MainWindow::kStyle, MainWindow::kExStyle);
    const Capture shot = PrintClient(Main());
    ASSERT_EQ(shot.width, ScaleToDpi(layout::kMainClient.width, 144));
    constexpr std::uint32_t white = 0xFFFFFF, light = 0xBFBFBF, dark = 0x7F7F7F, black = 0;
    constexpr std::uint32_t silver = layout::kBackgroundColour;
    using Runs_ = std::vector<std::pair<std::uint32_t, int>>;
    // The picture is 151 x 99, its field 143 x 91: 227 x 149 and 219 x 141 at 144 DPI.
    EXPECT_EQ(Runs(shot, 100, 0, 0, 1),
              (Runs_{{white, 2}, {light, 2}, {black, 141}, {light, 2}, {dark, 2}, {silver, shot.height - 149}}));
    EXPECT_EQ(Runs(shot, 0, 70, 1, 0),
              (Runs_{{white, 2}, {light, 2}, {black, 219}, {light, 2}, {dark, 2}, {silver, shot.width - 227}}));
}

// A dialog made from the layout table: its client size and the boxes of
// its controls, in the layout's 96-DPI pixels.
struct DialogCase {
    const char* name;
    int menu;
    layout::Size client;
    std::vector<std::pair<int, layout::Box>> boxes;
};

constexpr layout::Box InWhenFrame(layout::Box box)
{
    return {box.x + layout::kWhenFrame.x, box.y + layout::kWhenFrame.y, box.width, box.height};
}

DialogCase SetTimeCase()
{
    DialogCase c{"SetTimeDialog", IDM_SETTIME, layout::kSetTimeClient,
                 {{IDC_SETTIME_OK, layout::kSetTimeOk},
                  {IDC_SETTIME_CANCEL, layout::kSetTimeCancel},
                  {IDC_SETTIME_WHEN, layout::kWhenFrame},
                  {IDC_SETTIME_HOURS_LABEL, InWhenFrame(layout::kHoursLabel)},
                  {IDC_SETTIME_MINUTES_LABEL, InWhenFrame(layout::kMinutesLabel)},
                  {IDC_SETTIME_HOURS, InWhenFrame(layout::kHoursEdit)},
                  {IDC_SETTIME_MINUTES, InWhenFrame(layout::kMinutesEdit)},
                  {IDC_SETTIME_TIME_RADIO, InWhenFrame(layout::kTimeRadio)},
                  {IDC_SETTIME_QUIET, InWhenFrame(layout::WaitRow(TriggerKind::Quiet).field)},
                  {IDC_SETTIME_AWAY, InWhenFrame(layout::WaitRow(TriggerKind::Away).field)},
                  {IDC_SETTIME_QUIET_UNIT, InWhenFrame(layout::UnitAfter(layout::WaitRow(TriggerKind::Quiet).field))},
                  {IDC_SETTIME_AWAY_UNIT, InWhenFrame(layout::UnitAfter(layout::WaitRow(TriggerKind::Away).field))},
                  {IDC_SETTIME_WHAT, layout::kWhatFrame}}};
    for (const layout::WaitPlace& row : layout::kWaitRows)
        c.boxes.push_back({IDC_SETTIME_FIRST_WAIT + static_cast<int>(row.kind), InWhenFrame(row.radio)});
    for (const ActionFacts& facts : kActions)
        c.boxes.push_back({IDC_SETTIME_FIRST_ACTION + static_cast<int>(facts.action), layout::ActionRadio(facts.action)});
    return c;
}

DialogCase AboutCase()
{
    return {"AboutBox", IDM_ABOUT, layout::kAboutClient,
            {{IDC_ABOUT_OK, layout::kAboutOk}, {IDC_ABOUT_ICON, layout::kAboutIcon}}};
}

class DpiDialogs : public UiTest, public ::testing::WithParamInterface<DialogCase> {
protected:
    // The programs' list, closed: its box is the field's, the list that
    // opens below it aside.
    void ExpectClosedList(int dpi)
    {
        EXPECT_EQ(Show(BoxOf(Item(Form(), IDC_SETTIME_PROGRAM))),
                  Show(ScaleToDpi(InWhenFrame(layout::WaitRow(TriggerKind::After).field), dpi)));
    }

    HWND Form() { return GetParam().menu == IDM_SETTIME ? TimeDialog() : About(); }

    // Every box of the table at dpi, and every font the main font at dpi.
    void ExpectLaidOutAt(int dpi)
    {
        SCOPED_TRACE("at " + std::to_string(dpi) + " DPI");
        for (const auto& [id, box] : GetParam().boxes) {
            const HWND control = Item(Form(), id);
            ASSERT_TRUE(control) << id;
            EXPECT_EQ(Show(BoxOf(control)), Show(ScaleToDpi(box, dpi))) << id;
        }
        if (GetParam().menu == IDM_SETTIME)
            ExpectClosedList(dpi);
        const std::vector<HWND> fonted = ChildrenWithFonts(Form());
        EXPECT_GE(fonted.size(), GetParam().boxes.size() - 1) << "all but the About icon have a font";
        for (const HWND control : fonted)
            EXPECT_EQ(FontHeight(control), ScaleToDpi(kMainFontHeight, dpi)) << GetDlgCtrlID(control);
        // The title bar's and the taskbar's icons at the DPI's sizes, not
        // the class's, which are the system DPI's.
        const auto icon = [this](WPARAM which) {
            return IconWidth(reinterpret_cast<HICON>(SendMessageW(Form(), WM_GETICON, which, 0)));
        };
        EXPECT_EQ(icon(ICON_BIG), SystemMetricForDpi(SM_CXICON, dpi));
        EXPECT_EQ(icon(ICON_SMALL), SystemMetricForDpi(SM_CXSMICON, dpi));
    }
};

TEST_P(DpiDialogs, AreTheirLayoutScaledWithScaledFonts)
{
    const int dpi = ScreenDpi();
    Start();
    Menu(GetParam().menu);
    ASSERT_TRUE(IsWindowVisible(Form()));
    RECT client{};
    GetClientRect(Form(), &client);
    EXPECT_EQ(client.right, ScaleToDpi(GetParam().client.width, dpi));
    EXPECT_EQ(client.bottom, ScaleToDpi(GetParam().client.height, dpi));
    ExpectLaidOutAt(dpi);
    if (dpi == 192) {
        EXPECT_EQ(client.right, 2 * GetParam().client.width);
        EXPECT_EQ(FontHeight(Item(Form(), IDC_SETTIME_OK)), 2 * -layout::kFontPixels) << "twice as tall";
    }
}

// Moved to a monitor of another DPI and back: the controls come from the
// table each time (144 DPI rounds, so a place scaled from the last one
// would drift), and the window goes where the system suggests.
TEST_P(DpiDialogs, FollowWmDpiChangedThereAndBack)
{
    const int dpi = ScreenDpi();
    Start();
    Menu(GetParam().menu);
    const DWORD style = static_cast<DWORD>(GetWindowLongW(Form(), GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(Form(), GWL_EXSTYLE));
    for (const int to : {144, 120, dpi}) {
        const RECT suggested = SendDpiChanged(Form(), to, GetParam().client, style, exStyle);
        RECT window{};
        GetWindowRect(Form(), &window);
        EXPECT_TRUE(EqualRect(&window, &suggested)) << "at " << to;
        ExpectLaidOutAt(to);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, DpiDialogs, ::testing::Values(SetTimeCase(), AboutCase()),
                         [](const auto& info) { return std::string(info.param.name); });

// The About box's lines: at their places scaled, sized to their text in the
// scaled font, whole inside the box and clear of one another, at the
// screen's DPI and after a change to another.
TEST_F(DpiTest, AboutLinesAtTheirScaledPlacesWholeAndApart)
{
    const int dpi = ScreenDpi();
    Start();
    Menu(IDM_ABOUT);
    const HWND form = About();
    const DWORD style = static_cast<DWORD>(GetWindowLongW(form, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(form, GWL_EXSTYLE));
    for (const int at : {dpi, dpi == 192 ? 96 : 192}) {
        SCOPED_TRACE("at " + std::to_string(at) + " DPI");
        if (at != dpi)
            SendDpiChanged(form, at, layout::kAboutClient, style, exStyle);
        const struct {
            int id;
            layout::Point place;
        } fixed[] = {{IDC_ABOUT_VERSION, layout::kVersionLine},
                     {IDC_ABOUT_WEB, layout::kWebLine},
                     {IDC_ABOUT_MAIL, layout::kMailLine}};
        for (const auto& f : fixed) {
            const layout::Box box = BoxOf(Item(form, f.id));
            const layout::Point want = ScaleToDpi(f.place, at);
            EXPECT_EQ(box.x, want.x) << f.id;
            EXPECT_EQ(box.y, want.y) << f.id;
        }
        EXPECT_EQ(BoxOf(Item(form, IDC_ABOUT_COPYRIGHT)).x, ScaleToDpi(layout::kCopyrightLine.x, at));
        const layout::Size client = ScaleToDpi(layout::kAboutClient, at);
        std::vector<RECT> placed;
        for (const int id : {IDC_ABOUT_OK, IDC_ABOUT_ICON, IDC_ABOUT_VERSION, IDC_ABOUT_COPYRIGHT,
                             IDC_ABOUT_WEB_CAPTION, IDC_ABOUT_WEB, IDC_ABOUT_MAIL_CAPTION, IDC_ABOUT_MAIL}) {
            const RECT r = RectInParent(Item(form, id));
            EXPECT_GT(r.right - r.left, 0) << id;
            // Line height of the scaled font, at least: never a 96-DPI one.
            EXPECT_GE(r.bottom - r.top, -ScaleToDpi(kMainFontHeight, at)) << id;
            EXPECT_GE(r.left, 0) << id;
            EXPECT_LE(r.right, client.width) << id;
            EXPECT_LE(r.bottom, client.height) << id;
            RECT overlap{};
            for (const RECT& other : placed)
                EXPECT_FALSE(IntersectRect(&overlap, &r, &other)) << id;
            placed.push_back(r);
        }
    }
}

// The About icon fills its scaled size: drawn at 32 pixels in a 64-pixel
// box it would leave most of the box empty.
TEST_F(DpiTest, AboutIconIsDrawnAtTheScaledSize)
{
    const int dpi = ScreenDpi();
    Start();
    Menu(IDM_ABOUT);
    const int size = ScaleToDpi(layout::kAboutIconSize, dpi);
    const Capture shot = PrintClient(Item(About(), IDC_ABOUT_ICON));
    ASSERT_EQ(shot.width, ScaleToDpi(layout::kAboutIcon.width, dpi));
    ASSERT_GT(shot.width, size);
    int unpainted = 0, outside = 0;
    int right = 0, bottom = 0;  // the furthest yellow of the road sign
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const auto p = shot.At(x, y);
            unpainted += p == kUnpainted;
            if (p != 0xFFFF00)
                continue;
            right = std::max(right, x);
            bottom = std::max(bottom, y);
            outside += x >= size || y >= size;
        }
    EXPECT_EQ(unpainted, 0);
    EXPECT_EQ(outside, 0) << "at the top left, at its size";
    // The sign reaches near the icon's edges at any size.
    EXPECT_GE(right, size * 3 / 4);
    EXPECT_GE(bottom, size * 3 / 4);
}

// The width of the picture an icon group's directory picks for size x size
// (PNG or bitmap), 0 where it picks none.
int PickedIconWidth(int group, int size)
{
    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(group), RT_GROUP_ICON);
    auto* directory = found ? static_cast<BYTE*>(LockResource(LoadResource(nullptr, found))) : nullptr;
    const int id = directory ? LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR) : 0;
    const HRSRC picture = id ? FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_ICON) : nullptr;
    if (!picture || SizeofResource(nullptr, picture) < 40)
        return 0;
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, picture)));
    if (std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0)  // IHDR's width, big-endian
        return bytes[16] << 24 | bytes[17] << 16 | bytes[18] << 8 | bytes[19];
    return reinterpret_cast<const BITMAPINFOHEADER*>(bytes)->biWidth;
}

// Each icon has a picture of every size Windows asks for at 100 % to
// 250 % and in the Explorer's big views, so none is scaled from another.
TEST(IconResources, HoldEverySizeWindowsAsksFor)
{
    for (const int group : {IDI_OFFTIDE_APP, IDI_OFFTIDE_QUESTION, IDI_OFFTIDE_INFO})
        for (const int size : {16, 20, 24, 32, 40, 48, 64, 256})
            EXPECT_EQ(PickedIconWidth(group, size), size) << "icon " << group;
}

// The notification area's icon is the small icon of the screen's DPI, and
// the icon's own picture of that size (20 px at 125 %, 32 at 200 %), not
// one of another size scaled.
TEST_F(DpiTest, TrayIconIsTheSmallIconOfTheScreensDpi)
{
    const int size = SystemMetricForDpi(SM_CXSMICON, ScreenDpi());
    Start({"reboot", "0", "1"});
    ASSERT_EQ(notify.calls.size(), 1u);
    EXPECT_EQ(notify.calls[0].iconSize.cx, size);
    EXPECT_EQ(notify.calls[0].iconSize.cy, size);
    EXPECT_EQ(PickedIconWidth(IDI_OFFTIDE_APP, size), size) << "no picture of " << size << " px in the icon";
}

// The message window: its 96-DPI lengths scaled, its font the system's
// message font at the DPI, and WM_DPICHANGED laying it out again.
class DpiMessageWindow : public UiTest {
protected:
    void TearDown() override
    {
        shown.Close();
        UiTest::TearDown();
    }
    MessageWindows shown;
};

TEST_F(DpiMessageWindow, IsItsLayoutScaledAtEveryDpi)
{
    const int dpi = ScreenDpi();
    Start();
    shown.Show(Main(), "Could not shut down.");
    const HWND box = shown.Shown();
    ASSERT_TRUE(box);
    RECT client{};
    GetClientRect(box, &client);
    EXPECT_EQ(client.right, ScaleToDpi(MessageWindow::kClientWidth, dpi));

    // The window's own layout at 96 DPI is the reference for every other.
    const DWORD style = MessageWindow::kStyle, exStyle = MessageWindow::kExStyle;
    const int ids[] = {MessageWindow::kIconId, MessageWindow::kTextId, MessageWindow::kOkId};
    std::vector<layout::Box> at96;
    const auto place = [&](int to) {
        SendDpiChanged(box, to, {MessageWindow::kClientWidth, 100}, style, exStyle);
    };
    if (dpi != kLayoutDpi)
        place(kLayoutDpi);
    for (const int id : ids)
        at96.push_back(BoxOf(Item(box, id)));
    const LONG font96 = FontHeight(Item(box, MessageWindow::kTextId));
    ASSERT_LT(font96, 0);
    // One line of text, lower than the icon: the OK row and the bottom
    // margin follow from the icon alone.
    EXPECT_EQ(at96[1].y, at96[0].y);
    EXPECT_LT(at96[1].height, at96[0].height);

    for (const int to : {192, 144, dpi}) {
        SCOPED_TRACE("at " + std::to_string(to) + " DPI");
        place(to);
        for (std::size_t i = 0; i < at96.size(); ++i) {
            layout::Box want = ScaleToDpi(at96[i], to);
            layout::Box got = BoxOf(Item(box, ids[i]));
            if (ids[i] == MessageWindow::kTextId)
                want.height = got.height;  // the text's own
            EXPECT_EQ(Show(got), Show(want)) << ids[i];
        }
        EXPECT_GE(BoxOf(Item(box, MessageWindow::kTextId)).height, -ScaleToDpi(font96, to));
        EXPECT_EQ(FontHeight(Item(box, MessageWindow::kTextId)), ScaleToDpi(font96, to));
        EXPECT_EQ(FontHeight(Item(box, MessageWindow::kOkId)), ScaleToDpi(font96, to));
        if (to == 192) {
            EXPECT_EQ(FontHeight(Item(box, MessageWindow::kOkId)), 2 * font96) << "twice as tall";
        }
        // The warning icon at the size of its box.
        const auto icon = reinterpret_cast<HICON>(SendMessageW(Item(box, MessageWindow::kIconId), STM_GETICON, 0, 0));
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bm{};
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, ScaleToDpi(at96[0].width, to));
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    // Back at the screen's DPI the client area is the 96-DPI one scaled:
    // as far below OK as the icon is below the top.
    GetClientRect(box, &client);
    EXPECT_EQ(client.right, ScaleToDpi(MessageWindow::kClientWidth, dpi));
    EXPECT_EQ(client.bottom, ScaleToDpi(at96[2].y + at96[2].height + at96[0].y, dpi));
}

// With details: the field and OK below the text, all inside the window,
// at the screen's DPI and after a change.
TEST_F(DpiMessageWindow, DetailsFieldAndOkStayInsideAtEveryDpi)
{
    const int dpi = ScreenDpi();
    Start();
    shown.Show(Main(), Message{"Could not restart: the service said no.", "org.example.Error\n\nNot now."});
    const HWND box = shown.Shown();
    ASSERT_TRUE(box);
    for (const int to : {dpi, 144}) {
        SCOPED_TRACE("at " + std::to_string(to) + " DPI");
        if (to != dpi)
            SendDpiChanged(box, to, {MessageWindow::kClientWidth, 100}, MessageWindow::kStyle,
                           MessageWindow::kExStyle);
        RECT window{};
        GetWindowRect(box, &window);
        const layout::Box text = BoxOf(Item(box, MessageWindow::kTextId));
        const layout::Box details = BoxOf(Item(box, MessageWindow::kDetailsId));
        const layout::Box ok = BoxOf(Item(box, MessageWindow::kOkId));
        const layout::Box icon = BoxOf(Item(box, MessageWindow::kIconId));
        EXPECT_EQ(details.x, icon.x) << "in the margin's column";
        EXPECT_GE(details.y, text.y + text.height);
        EXPECT_GE(details.height, 2 * -FontHeight(Item(box, MessageWindow::kDetailsId))) << "two lines";
        EXPECT_GE(ok.y, details.y + details.height);
        const SIZE outer = OuterSizeForDpi(MessageWindow::kStyle, MessageWindow::kExStyle,
                                           ScaleToDpi(MessageWindow::kClientWidth, to),
                                           ok.y + ok.height + icon.y, to);
        EXPECT_EQ(window.right - window.left, outer.cx) << "the window fits its text";
        EXPECT_EQ(window.bottom - window.top, outer.cy);
    }
}

}  // namespace
}  // namespace offtide::win32::testing_support
