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
