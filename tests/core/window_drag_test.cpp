#include "window_drag.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace offtide {
namespace {

// Where a press turns into a drag, with a distance of 4 across and 2 down
// (Windows gives the two apart): on the distance itself it is still a
// click, one pixel past it in any direction a drag.
TEST(DragBegins, OnlyPastTheDistanceInAnyDirection)
{
    struct Case {
        int x, y;
        bool drag;
    };
    const std::vector<Case> cases{
        {0, 0, false},           // pressed and released where it went down
        {4, 2, false},           // the corner of the distance
        {-4, -2, false},
        {5, 0, true},            // across, either way
        {-5, 0, true},
        {0, 3, true},            // down, either way, by its own distance
        {0, -3, true},
        {4, 3, true},
        {INT_MIN, 0, true},      // as far as a point can be
        {0, INT_MAX, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(DragBegins(c.x, c.y, 4, 2), c.drag);
    }
    // A platform without a distance: any movement is a drag.
    EXPECT_FALSE(DragBegins(0, 0, 0, 0));
    EXPECT_TRUE(DragBegins(1, 0, 0, 0));
    EXPECT_TRUE(DragBegins(0, -1, 0, 0));
}

}  // namespace
}  // namespace offtide
