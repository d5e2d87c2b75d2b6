// The set-time dialog's field for an armed wait, as it opens again.
#include "trigger_rules.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using offtide::TriggerKind;
using offtide::TriggerRequest;

// Whatever wait was armed, its field's text reads back as the same wait,
// so OK on a dialog opened again arms what is armed.
TEST(WaitFieldTest, TextReadsBackAsTheArmedWait)
{
    // Name and number share one field, told apart by the text alone: "4242" must come back as a
    // process number with an empty name, "ffmpeg" as a name with number 0.
    const struct {
        TriggerRequest request;
        const char* text;
    } cases[] = {
        {{TriggerKind::After, 0, 0, "ffmpeg"}, "ffmpeg"},
        {{TriggerKind::After, 0, 0, "my backup tool"}, "my backup tool"},
        {{TriggerKind::After, 0, 4242, ""}, "4242"},
        {{TriggerKind::Quiet, 1, 0, ""}, "1"},
        {{TriggerKind::Quiet, 15, 0, ""}, "15"},
        {{TriggerKind::Away, offtide::kMaxTriggerMinutes, 0, ""}, "5999"},
    };
    // Two checks for each row: the exact text put in the field, then the request read from it. The
    // kind is passed along because the text does not hold it: "15" alone could be quiet or away.
    for (const auto& c : cases) {
        const std::string text = offtide::TriggerValueText(c.request);
        EXPECT_EQ(text, c.text);
        const offtide::ReadTrigger read = offtide::ReadTriggerValue(c.request.kind, text);
        // An assertion, not an expectation: the next line dereferences the request.
        ASSERT_TRUE(read.request) << text;
        EXPECT_EQ(*read.request, c.request) << text;
    }
}

TEST(WaitFieldTest, DialogShowsAWaitArmedElsewhere)
{
    // quiet and quieter differ only in minutes, quiet and away only in kind, so each part of the
    // comparison is tested by itself.
    const TriggerRequest quiet{TriggerKind::Quiet, 20, 0, ""};
    const TriggerRequest quieter{TriggerKind::Quiet, 30, 0, ""};
    const TriggerRequest away{TriggerKind::Away, 20, 0, ""};
    // Showing the same wait again is not wanted, so equal requests give no; an empty shownLast
    // counts as different from any armed wait.
    const struct {
        const char* name;
        std::optional<TriggerRequest> armed;
        std::optional<TriggerRequest> shownLast;
        bool shows;
    } cases[] = {
        {"nothing armed", std::nullopt, std::nullopt, false},
        {"a time armed after a wait", std::nullopt, quiet, false},
        {"armed by a command line", quiet, std::nullopt, true},
        {"the one it shows", quiet, quiet, false},
        {"the same kind, other minutes", quieter, quiet, true},
        {"another kind, same minutes", away, quiet, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(offtide::DialogShowsWait(c.armed, c.shownLast), c.shows) << c.name;
}

TEST(WaitFieldTest, MinutesHintNamesTheLargest)
{
    // The upper number must agree with the limit ReadTriggerValue applies, or the hint would
    // invite a value that is then refused.
    EXPECT_EQ(offtide::WaitMinutesHintText(), "The number should be between 1 and 5999.");
}

}  // namespace
