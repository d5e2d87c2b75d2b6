// A line for the console this program was started from. The program is a
// GUI one, so it has no console of its own: a line goes to standard output
// or error where they lead somewhere (redirected to a file or a pipe), else
// to the console of the process that started it, where there is one.
#pragma once

#include <string_view>

namespace offtide::win32 {

enum class ConsoleStream { Output, Error };

// Writes utf8 and a line break; false where there is nowhere to write it.
bool SayOnConsole(std::string_view utf8, ConsoleStream stream);

}  // namespace offtide::win32
