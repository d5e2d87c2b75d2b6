#include "instance.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using offtide::InstanceClaim;

struct Case {
    const char* name;
    InstanceClaim claim;
    bool run;
    int exitStatus;
    std::string_view message;
};

class AfterClaimOf : public ::testing::TestWithParam<Case> {};

// Only a start that holds the name, or has nobody to ask, counts down; one
// whose running Offtide did not answer says so and fails, so the user never
// has two countdowns of which one is hidden.
TEST_P(AfterClaimOf, RunsOnlyWhenNoOtherCountdownCanBeLive)
{
    const offtide::AfterClaim after = offtide::AfterInstanceClaim(GetParam().claim);
    EXPECT_EQ(after.run, GetParam().run);
    if (!after.run) {
        EXPECT_EQ(after.exitStatus, GetParam().exitStatus);
    }
    EXPECT_EQ(after.message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Claims, AfterClaimOf, ::testing::Values(
    Case{"First", InstanceClaim::First, true, 0, {}},
    Case{"Alone", InstanceClaim::Alone, true, 0, {}},
    Case{"HandedOver", InstanceClaim::HandedOver, false, 0, {}},
    Case{"NoAnswer", InstanceClaim::NoAnswer, false, 1, "another Offtide is running but did not answer"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
