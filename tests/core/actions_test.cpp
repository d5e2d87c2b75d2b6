#include "actions.h"
#include "layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using offtide::PowerAction;
namespace layout = offtide::layout;

bool Same(const layout::Box& a, const layout::Box& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The radio buttons go down in 24-pixel steps, the sleeps below the first
// four, which keep their places; the frame reaches down to the "什么时候"
// frame's bottom beside it, and the dialog grows to take them.
TEST(ActionTableTest, DialogGrowsBelowTheFirstFourRows)
{
    const int ys[] = {32, 56, 80, 104, 128, 152};
    static_assert(std::size(ys) == offtide::kPowerActionCount);
    for (int i = 0; i < offtide::kPowerActionCount; ++i)
        EXPECT_TRUE(Same(layout::kActionRadios[std::size_t(i)].box, {200, ys[i], 73, 17})) << "row " << i;
    EXPECT_TRUE(Same(layout::kWhenFrame, {8, 8, 161, 201}));
    EXPECT_TRUE(Same(layout::kWhatFrame, {184, 8, 105, 201}));
    EXPECT_TRUE(Same(layout::kSetTimeOk, {64, 224, 41, 25}));
    EXPECT_TRUE(Same(layout::kSetTimeCancel, {120, 224, 49, 25}));
    EXPECT_EQ(layout::kSetTimeClient.width, 297);
    EXPECT_EQ(layout::kSetTimeClient.height, 258);
    // Without the "什么时候" frame beside it, the frame would end 16 pixels
    // below the last radio button.
    EXPECT_EQ(layout::WhatFrameAround(layout::ActionRadio(PowerAction::Logoff)).height, 201);
}

// The "什么时候" frame's controls in its own coordinates: each inside the
// frame below its caption, none over another, the rows in order down it.
// Another face's longer caption moves its control into the room it has,
// never past its inset; one that fits keeps the table's pixels.
TEST(ActionTableTest, LongerCaptionsMoveIntoTheirRoom)
{
    const struct {
        const char* what;
        layout::Box made;
        layout::Box expected;
    } cases[] = {
        {"label fits", layout::GrownLeft({13, 64, 49, 13}, 49, 4), {13, 64, 49, 13}},
        {"label grows left", layout::GrownLeft({13, 64, 49, 13}, 52, 4), {10, 64, 52, 13}},
        {"label at its inset", layout::GrownLeft({13, 64, 49, 13}, 80, 4), {4, 64, 58, 13}},
        {"label left of its inset", layout::GrownLeft({2, 64, 49, 13}, 80, 4), {2, 64, 49, 13}},
        {"OK with short lines", layout::AboutOkBeside(150), layout::kAboutOk},
        {"OK just clear", layout::AboutOkBeside(layout::kAboutOk.x - 4), layout::kAboutOk},
        {"OK moved right", layout::AboutOkBeside(183), {187, 130, 61, 25}},
        {"OK at its inset", layout::AboutOkBeside(260), {205, 130, 61, 25}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Same(c.made, c.expected)) << c.what;
    const struct {
        int textWidth;
        int x;
    } captions[] = {{30, 16}, {36, 16}, {40, 12}, {80, 4}};
    for (const auto& c : captions)
        EXPECT_EQ(layout::CaptionBefore({16, 144}, {56, 144}, c.textWidth).x, c.x) << c.textWidth;
}

TEST(ActionTableTest, WhenFrameRowsStayApart)
{
    struct Placed {
        const char* what;
        layout::Box box;
    };
    std::vector<Placed> placed{{"time radio", layout::kTimeRadio},
                               {"hours label", layout::kHoursLabel},
                               {"hours", layout::kHoursEdit},
                               {"minutes label", layout::kMinutesLabel},
                               {"minutes", layout::kMinutesEdit}};
    for (const layout::WaitPlace& row : layout::kWaitRows) {
        placed.push_back({"wait radio", row.radio});
        placed.push_back({"wait field", row.field});
        if (row.kind != offtide::TriggerKind::After)
            placed.push_back({"unit", layout::UnitAfter(row.field)});
    }
    const auto overlap = [](const layout::Box& a, const layout::Box& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    constexpr int kCaptionHeight = 14;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const layout::Box& box = placed[i].box;
        EXPECT_GE(box.x, 4) << placed[i].what;
        EXPECT_GE(box.y, kCaptionHeight) << placed[i].what;
        EXPECT_LE(box.x + box.width, layout::kWhenFrame.width - 4) << placed[i].what;
        EXPECT_LE(layout::Bottom(box), layout::kWhenFrame.height - 4) << placed[i].what;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(overlap(box, placed[j].box)) << placed[i].what << " over " << placed[j].what;
    }
    int lastBottom = layout::Bottom(layout::kMinutesEdit);
    for (const layout::WaitPlace& row : layout::kWaitRows) {
        EXPECT_GT(row.radio.y, lastBottom);
        lastBottom = std::max(layout::Bottom(row.radio), layout::Bottom(row.field));
    }
}

// A longer caption widens a row's button up to its field beside it, or
// where the field is below to the frame's inset, and never narrows it.
TEST(ActionTableTest, WhenRadioGrowsIntoItsRoomOnly)
{
    const layout::WaitPlace& quiet = layout::WaitRow(offtide::TriggerKind::Quiet);
    const layout::WaitPlace& after = layout::WaitRow(offtide::TriggerKind::After);
    const int frame = layout::kWhenFrame.width;
    const struct {
        const char* name;
        layout::Box radio;
        layout::Box field;
        int needed;
        int width;
    } cases[] = {
        {"fits beside", quiet.radio, quiet.field, 40, quiet.radio.width},
        {"grows beside", quiet.radio, quiet.field, quiet.radio.width + 1, quiet.radio.width + 1},
        {"stops before the field", quiet.radio, quiet.field, 500, quiet.field.x - 2 - quiet.radio.x},
        {"fits above", after.radio, after.field, 60, after.radio.width},
        {"stops at the inset", after.radio, after.field, 500, frame - layout::kRadioInset - after.radio.x},
        {"time row, as above", layout::kTimeRadio, layout::kHoursEdit, 500,
         frame - layout::kRadioInset - layout::kTimeRadio.x},
    };
    for (const auto& c : cases) {
        const layout::Box grown = layout::WhenRadio(c.radio, c.field, frame, c.needed);
        EXPECT_EQ(grown.width, c.width) << c.name;
        EXPECT_EQ(grown.x, c.radio.x) << c.name;
        EXPECT_EQ(grown.height, c.radio.height) << c.name;
    }
}

TEST(ActionTableTest, KeywordsAreExact)
{
    const struct {
        const char* word;
        std::optional<PowerAction> action;
    } cases[] = {
        {"shut", PowerAction::Shutdown}, {"log", PowerAction::Logoff},
        {"sleep", PowerAction::Sleep},   {"hibernate", PowerAction::Hibernate},
        {"Sleep", std::nullopt},         {"sleep ", std::nullopt},
        {"suspend", std::nullopt},       {"hibernat", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(offtide::ActionForKeyword(c.word), c.action) << c.word;
}

TEST(ActionTableTest, OnlyTheSleepsWakeUp)
{
    for (const offtide::ActionFacts& facts : offtide::kActions) {
        const bool sleeps = facts.action == PowerAction::Sleep || facts.action == PowerAction::Hibernate;
        EXPECT_EQ(facts.afterwards == offtide::Afterwards::Wakes, sleeps) << facts.keyword;
    }
}

}  // namespace
