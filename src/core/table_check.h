// Tables with one row per value of an enum (PowerAction and the like):
// the check, run by the compiler where a table is written, that no row is
// missing, none is out of order and no row is short of a field. A row left
// out or cut short is value-initialised, so its key is the enum's first
// value and its fields are empty; that is what the check looks for.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace offtide {

// Whether a field was written. A field whose type has no empty value (a
// flag that may be 0) is held in std::optional; an enum field keeps 0 for
// "not written" (start its values at 1). Other field types bring a Filled
// of their own, found next to them.
constexpr bool Filled(std::string_view text)
{
    return !text.empty();
}

template <class T>
constexpr bool Filled(const std::optional<T>& value)
{
    return value.has_value();
}

template <class E>
    requires std::is_enum_v<E>
constexpr bool Filled(E value)
{
    return static_cast<std::underlying_type_t<E>>(value) != 0;
}

// Row i has key Key(i), and every one of the given fields is filled.
template <class Key, class Row, std::size_t N, class... Field>
constexpr bool CompleteTable(const std::array<Row, N>& rows, Key Row::*key, Field Row::*... fields)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (rows[i].*key != static_cast<Key>(i))
            return false;
        if (!(Filled(rows[i].*fields) && ...))
            return false;
    }
    return true;
}

}  // namespace offtide
