// UTF-8 inside the program, UTF-16 only where a W function is called.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace offtide::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// A window's text (GetWindowTextW) as UTF-8.
std::string WindowTextUtf8(HWND hwnd);

}  // namespace offtide::win32
