/*
 * Checks the stages a command line passes through: one string cut into arguments, an argument list
 * parsed into a request or a diagnostic, and a lone word recognised as a query. The splitting rows
 * are data for one parameterized test, while UTF-8 bytes and wide characters have tests of their
 * own. Parsing runs here without a clock, and the tests share no state.
 */
#include "command_line.h"

#include "language_scope.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

struct Case {
    std::string line;
    Args expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of Case. Control characters become dots to keep the output on one line.
void PrintTo(const Case& c, std::ostream* os)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
    // would print as dots too.
    for (char ch : c.line)
        *os << (static_cast<unsigned char>(ch) < 32 ? '.' : ch);
}

// The rows run as Cases/SplitTest, apart from the plain tests that also use the name SplitTest.
class SplitTest : public testing::TestWithParam<Case> {};

TEST_P(SplitTest, Splits)
{
    EXPECT_EQ(offtide::SplitCommandLine(std::string_view(GetParam().line)), GetParam().expected)
        << '[' << GetParam().line << ']';
}

// Quotes are dropped and only stop blanks from separating. An empty pair still makes an argument,
// so four quotes in a row give one empty argument, not a literal quote.
INSTANTIATE_TEST_SUITE_P(Cases, SplitTest, testing::Values(
    Case{"", {}},
    Case{"   \t ", {}},
    Case{"offtide.exe shut 1 30", {"offtide.exe", "shut", "1", "30"}},
    Case{"  a\t\tb\r\nc  ", {"a", "b", "c"}},
    Case{"a\x01" "b\x1f" "c\x20" "d", {"a", "b", "c", "d"}},  // every code up to 32 separates
    Case{"\"C:\\Program Files\\offtide.exe\" log 0 5", {"C:\\Program Files\\offtide.exe", "log", "0", "5"}},
    Case{"a\"b c\"d e", {"ab cd", "e"}},  // a quoted run joins its neighbours
    Case{"\"unterminated run", {"unterminated run"}},
    Case{"a \"\" b", {"a", "", "b"}},
    Case{"\"\"\"\"", {""}},
    Case{"x \"shut \" 1", {"x", "shut ", "1"}}));

TEST(SplitTest, Utf8BytesAreNotBlanks)
{
    // U+00A0 and CJK text are made of bytes >= 0x80; none of them splits.
    EXPECT_EQ(offtide::SplitCommandLine(std::string_view("p \xC2\xA0\xE5\x85\xB3 1")),
              (Args{"p", "\xC2\xA0\xE5\x85\xB3", "1"}));
}

TEST(SplitTest, WideCharacters)
{
    const auto args = offtide::SplitCommandLine<wchar_t>(L"\"C:\\a b\\offtide.exe\" reboot\t0 \u5173");
    EXPECT_EQ(args, (std::vector<std::wstring>{L"C:\\a b\\offtide.exe", L"reboot", L"0", L"\u5173"}));
}

// The trigger forms beside the time: the keyword chooses, the trigger
// word and its value make the wait; a word that is none is refused.
TEST(ParseArgumentsTest, TriggerForms)
{
    // The diagnostics below are compared word for word, so the language must stay English until
    // the loop ends.
    const offtide::testing_support::LanguageScope english{"en"};
    using offtide::TriggerKind;
    using offtide::TriggerRequest;
    struct Row {
        Args args;
        std::optional<TriggerRequest> trigger;
        std::string diagnostic;
    };
    // After "after", digits fill the process number and other text the name; quiet and away fill
    // the minutes. The values 0 and 6000 sit just outside the accepted range, and "After" shows
    // that case matters.
    const Row rows[] = {
        {{"reboot", "after", "4242"}, TriggerRequest{TriggerKind::After, 0, 4242, {}}, ""},
        {{"shut", "after", "ffmpeg"}, TriggerRequest{TriggerKind::After, 0, 0, "ffmpeg"}, ""},
        {{"sleep", "quiet", "15"}, TriggerRequest{TriggerKind::Quiet, 15, 0, {}}, ""},
        {{"hibernate", "away", "30"}, TriggerRequest{TriggerKind::Away, 30, 0, {}}, ""},
        {{"shut", "after", "0"}, std::nullopt, "invalid process number \"0\": process numbers start at 1"},
        {{"shut", "quiet", "0"}, std::nullopt, "quiet takes 1 to 5999 minutes, got \"0\""},
        {{"shut", "away", "6000"}, std::nullopt, "away takes 1 to 5999 minutes, got \"6000\""},
        {{"shut", "soon", "5"}, std::nullopt, "unknown trigger \"soon\": use after, quiet or away"},
        {{"shut", "After", "5"}, std::nullopt, "unknown trigger \"After\": use after, quiet or away"},
        {{"halt", "after", "5"}, std::nullopt,
         "unknown action \"halt\": use shut, reboot, power, log, sleep or hibernate"},
    };
    for (const Row& row : rows) {
        const offtide::ParsedArguments parsed = offtide::ParseArguments(row.args, nullptr);
        EXPECT_EQ(parsed.request.trigger, row.trigger) << row.args[1] << " " << row.args[2];
        EXPECT_EQ(parsed.diagnostic, row.diagnostic) << row.args[1] << " " << row.args[2];
        // Nothing preselected by a line that is not used.
        EXPECT_EQ(parsed.request.choice.has_value(), row.diagnostic.empty()) << row.args[2];
    }
    // Hours as digits still count down as before.
    EXPECT_EQ(offtide::ParseArguments({"shut", "1", "30"}, nullptr).request.minutes, 90);
}

TEST(QueryOptionTest, OnlyALoneWordIsAQuestion)
{
    using offtide::InstanceQuery;
    EXPECT_EQ(offtide::QueryOption({"status"}), InstanceQuery::Status);
    EXPECT_EQ(offtide::QueryOption({"cancel"}), InstanceQuery::Cancel);
    // The empty list must give None without a first word being read.
    for (const Args& args : {Args{}, Args{"Status"}, Args{"status", "1"}, Args{"shut", "cancel"}})
        EXPECT_EQ(offtide::QueryOption(args), InstanceQuery::None);
}

}  // namespace
