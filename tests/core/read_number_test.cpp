#include "read_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct Case {
    std::string text;
    std::int32_t expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << '"' << c.text.substr(0, 12) << (c.text.size() > 12 ? "..." : "") << '"';
}

class ReadNumberTest : public testing::TestWithParam<Case> {};

TEST_P(ReadNumberTest, Reads)
{
    EXPECT_EQ(offtide::ReadNumber(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Lenient, ReadNumberTest, testing::Values(
    Case{"2x", 2},
    Case{"-5", -5},
    Case{"-5 ", 5},        // a stopped read drops the sign
    Case{" 7", 7},
    Case{"   +12", 12},
    Case{"\t7", 0},        // only spaces are skipped
    Case{"$1F", 31},
    Case{"$1f", 31},
    Case{"$", 0},
    Case{"$-1", 0},
    Case{"-$1", 0},
    Case{"$ff!", 255},
    Case{"x7", 0},
    Case{"", 0},
    Case{"-", 0},
    Case{"+", 0},
    Case{"   ", 0},
    Case{"007", 7},
    Case{"1 2", 1},
    Case{std::string("4\0" "2", 3), 4}));

// As a Chinese input method in full-width mode types them.
INSTANTIATE_TEST_SUITE_P(FullWidth, ReadNumberTest, testing::Values(
    Case{"１５", 15},
    Case{"1５", 15},
    Case{"－５", -5},
    Case{"＋１２", 12},
    Case{"－５　", 5},     // the ideographic space stops the read like a blank
    Case{"　７", 7},
    Case{"＄１Ｆ", 31},
    Case{"＄ｆｆ", 255},
    Case{"１５分", 15},
    Case{"９９９９９９９９９９９", kMax},
    Case{"\xEF\xBC", 0},  // cut short: not a character
    Case{"\xEF\xBD\x9F" "5", 0},  // U+FF5F is past the forms: not a digit
    Case{"７\xEF", 7}));

INSTANTIATE_TEST_SUITE_P(Saturating, ReadNumberTest, testing::Values(
    Case{"2147483647", kMax},
    Case{"2147483648", kMax},
    Case{"-2147483648", kMin},
    Case{"-2147483649", kMin},
    Case{"99999999999999999999999999", kMax},
    Case{"-99999999999999999999999999", kMin},
    Case{"-99999999999999999999999999x", kMax},  // stopped: no sign, still saturated
    Case{"$7FFFFFFF", kMax},
    Case{"$80000000", kMax},
    Case{"$FFFFFFFFFFFFFFFFFFFF", kMax}));

}  // namespace
