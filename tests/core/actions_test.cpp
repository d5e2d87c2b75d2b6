#include "actions.h"
#include "layout.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using offtide::PowerAction;
namespace layout = offtide::layout;

bool Same(const layout::Box& a, const layout::Box& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The radio buttons go down in 24-pixel steps, the sleeps below the first
// four, which keep their places; the frame and the dialog grow to take
// them and nothing else moves.
TEST(ActionTableTest, DialogGrowsBelowTheFirstFourRows)
{
    const int ys[] = {32, 56, 80, 104, 128, 152};
    static_assert(std::size(ys) == offtide::kPowerActionCount);
    for (int i = 0; i < offtide::kPowerActionCount; ++i)
        EXPECT_TRUE(Same(layout::kActionRadios[std::size_t(i)].box, {152, ys[i], 73, 17})) << "row " << i;
    EXPECT_TRUE(Same(layout::kWhatFrame, {136, 8, 105, 177}));
    EXPECT_EQ(layout::kSetTimeClient.width, 249);
    EXPECT_EQ(layout::kSetTimeClient.height, 194);
    // The four-row dialog, for comparison: its frame ended 16 pixels below
    // the last radio button and the dialog 9 below the frame.
    EXPECT_TRUE(Same(layout::WhatFrameAround(layout::ActionRadio(PowerAction::Logoff)), {136, 8, 105, 129}));
    EXPECT_TRUE(Same(layout::kSetTimeOk, {16, 112, 41, 25}));
    EXPECT_TRUE(Same(layout::kWhenFrame, {8, 8, 113, 89}));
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
