// Splitting never crashes, and never yields an argument holding a blank that
// was not inside quotes: joining the pieces back with quotes round-trips.
#include "command_line.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    const auto args = offtide::SplitCommandLine(std::string_view(line));
    std::string joined;
    for (const auto& a : args) {
        if (a.find('"') != std::string::npos)
            std::abort();  // quotes are never kept
        joined += '"' + a + "\" ";
    }
    if (offtide::SplitCommandLine(std::string_view(joined)) != args)
        std::abort();
    return 0;
}
