/*
 * Widens text and title for a warning box that blocks until the user dismisses it.
 */
#include "messages.h"

#include "countdown.h"
#include "text.h"

namespace offtide::win32 {

void MessageBoxSink::Show(HWND owner, std::string_view text)
{
    MessageBoxW(owner, Widen(text).c_str(), Widen(kProgramTitle).c_str(), MB_OK | MB_ICONWARNING);
}

}  // namespace offtide::win32
