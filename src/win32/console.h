// A line for the console this program was started from. The program is a
// GUI one, so it has no console of its own: a line goes to standard output
// or error where they lead somewhere (redirected to a file or a pipe), else
// to the console of the process that started it, where there is one.
#pragma once

#include <string>
#include <string_view>

namespace offtide::win32 {

enum class ConsoleStream { Output, Error };

// Writes utf8 and a line break; false where there is nowhere to write it.
bool SayOnConsole(std::string_view utf8, ConsoleStream stream);

// The character set of where SayOnConsole writes, as the language rule
// reads it (offtide::TerminalLanguage): "UTF-8" for a file or a pipe, the
// console's output code page ("CP437") for a console; empty where there is
// nowhere to write. A console is written in characters, but it shows them
// in the font of its code page: CP437's has no Chinese.
std::string ConsoleCharset(ConsoleStream stream);

}  // namespace offtide::win32
