// The DPI a window is shown at, and sizes for it. The program is per-monitor
// DPI aware (the manifest says so): it scales the 96-DPI layout itself.
// The per-window calls came with Windows 10 1607; on older systems they are
// missing and the system DPI stands for every monitor.
#pragma once

#include <windows.h>

namespace offtide::win32 {

// The window's DPI (GetDpiForWindow), or the system's where that is missing.
int WindowDpi(HWND hwnd);

// The outer size of a window whose client area is width x height at dpi
// (AdjustWindowRectExForDpi, or AdjustWindowRectEx where that is missing).
SIZE OuterSizeForDpi(DWORD style, DWORD exStyle, int width, int height, int dpi);

// WM_DPICHANGED: moves and sizes hwnd to the rectangle the system suggests
// (lParam) for the new DPI.
void MoveToSuggestedRect(HWND hwnd, LPARAM lParam);

// A system metric at dpi (GetSystemMetricsForDpi, or GetSystemMetrics,
// which is the system DPI's, where that is missing).
int SystemMetricForDpi(int index, int dpi);

// The font of the system's message boxes at dpi (SystemParametersInfoForDpi,
// or the system DPI's where that is missing); false when the system has none.
bool MessageLogFontForDpi(int dpi, LOGFONTW& font);

}  // namespace offtide::win32
