// The countdown window has no title bar: a left-button drag on its face
// moves it. A press is a drag once the pointer has gone past the
// platform's drag distance from where it went down; short of that it stays
// a click, so a hand's tremor never moves the window.
#pragma once

namespace offtide {

// moved: the pointer from where the button went down, in pixels; distance:
// the platform's, across and down (never negative).
constexpr bool DragBegins(int movedX, int movedY, int distanceX, int distanceY)
{
    // Compared without negating moved, which may be INT_MIN.
    return movedX > distanceX || movedX < -distanceX || movedY > distanceY || movedY < -distanceY;
}

}  // namespace offtide
