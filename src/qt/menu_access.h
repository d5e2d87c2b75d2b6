// The main window's menu as a screen reader hears it: each item by the
// words of its caption (offtide::AccessibleName), while the menu draws the
// caption as it stands, with the blanks that place it.
#pragma once

class QMenu;

namespace offtide::qt {

// The items of menu, those it has and those added later, are named by
// their captions' words. Call it before the menu is first shown.
void NameItemsByTheirWords(QMenu* menu);

}  // namespace offtide::qt
