#pragma once

#include <string>
#include <type_traits>
#include <string_view>
#include <vector>

namespace offtide {

// Splits a whole command line (as Windows hands it over) into arguments.
// Characters with codes up to 32 separate arguments; a double quote starts a
// run, up to the next double quote or the end, that belongs to the argument
// blanks included and quotes dropped. "" alone is an empty argument.
// The program's own path is the first element; callers drop it.
template <class Ch>
std::vector<std::basic_string<Ch>> SplitCommandLine(std::basic_string_view<Ch> line)
{
    std::vector<std::basic_string<Ch>> args;
    const auto isBlank = [](Ch c) {
        // Compare as unsigned so UTF-8 lead bytes never count as blanks.
        using U = std::make_unsigned_t<Ch>;
        return static_cast<U>(c) <= 32;
    };
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (true) {
        while (i < n && isBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        std::basic_string<Ch> arg;
        while (i < n && !isBlank(line[i])) {
            if (line[i] == Ch('"')) {
                ++i;
                while (i < n && line[i] != Ch('"'))
                    arg.push_back(line[i++]);
                if (i < n)
                    ++i;  // closing quote
            } else {
                arg.push_back(line[i++]);
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

inline std::vector<std::string> SplitCommandLine(std::string_view line)
{
    return SplitCommandLine<char>(line);
}

}  // namespace offtide
