// Compiled once per case by ctest (tests/core/CMakeLists.txt): the table
// that is complete compiles, and each kind of fault in a table stops the
// compiler at the same check the program's tables use.
#include "table_check.h"

#include <array>
#include <optional>
#include <string_view>

namespace {

enum class Colour { Red, Green, Blue };

struct Row {
    Colour key;
    std::string_view name;
    std::optional<unsigned> code;  // 0 is a code
};

constexpr std::array<Row, 3> kRows{{
#if defined(MISSING_ROW)
    {Colour::Red, "red", 0u},
    {Colour::Green, "green", 1u},
#elif defined(OUT_OF_ORDER)
    {Colour::Green, "green", 1u},
    {Colour::Red, "red", 0u},
    {Colour::Blue, "blue", 2u},
#elif defined(MISSING_FIELD)
    {Colour::Red, "red", 0u},
    {Colour::Green, "green"},
    {Colour::Blue, "blue", 2u},
#elif defined(EMPTY_FIELD)
    {Colour::Red, "red", 0u},
    {Colour::Green, "", 1u},
    {Colour::Blue, "blue", 2u},
#else
    {Colour::Red, "red", 0u},
    {Colour::Green, "green", 1u},
    {Colour::Blue, "blue", 2u},
#endif
}};

static_assert(offtide::CompleteTable(kRows, &Row::key, &Row::name, &Row::code), "incomplete table");

}  // namespace
