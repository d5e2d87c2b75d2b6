// What a screen reader is told the controls and menu items are called,
// where that is not their window text: the captions keep the blanks that
// place them on the screen, their names are the core's (AccessibleName).
// MSAA's store of names sits behind a small interface, so tests see which
// names are given without the system's store, which Wine lacks.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

struct IAccPropServices;

namespace offtide::win32 {

// MSAA's Dynamic Annotation: names that a reader hears instead of the
// texts. Each call says whether the name was taken.
class AccessibleNames {
public:
    virtual ~AccessibleNames() = default;
    // A window's own name, as a control or as a dialog's title bar.
    virtual bool NameWindow(HWND window, const std::wstring& name) = 0;
    // An item's name; child is its place in the menu as MSAA numbers it,
    // from 1 at the top, separators counted.
    virtual bool NameMenuItem(HMENU menu, UINT child, const std::wstring& name) = 0;
    // A menu's items lose their names, before the menu is destroyed: a menu
    // made later may get its handle.
    virtual void ForgetMenu(HMENU menu) = 0;
};

// The system's store, through oleacc's IAccPropServices, with COM
// apartment-threaded on this thread (the UI thread) while it lives. Where
// either cannot be had, or refuses a name (Wine 8.0's store answers
// E_NOTIMPL to every call), the reader hears the window texts as before.
class Win32AccessibleNames final : public AccessibleNames {
public:
    Win32AccessibleNames();
    ~Win32AccessibleNames() override;
    Win32AccessibleNames(const Win32AccessibleNames&) = delete;
    Win32AccessibleNames& operator=(const Win32AccessibleNames&) = delete;

    bool NameWindow(HWND window, const std::wstring& name) override;
    bool NameMenuItem(HMENU menu, UINT child, const std::wstring& name) override;
    void ForgetMenu(HMENU menu) override;

private:
    IAccPropServices* services_ = nullptr;
    bool com_ = false;
};

// The helpers below do nothing without names.

// A window named after its caption without the blanks that place it, where
// it has such blanks; otherwise its text is its name already.
void NameAfterCaption(AccessibleNames* names, HWND window, std::string_view caption);

// A field named after its label's caption (FieldName): MSAA would name it
// by the label before it as drawn, blanks and colon, or not at all.
void NameAfterLabel(AccessibleNames* names, HWND field, std::string_view labelCaption);

// Each item of a menu whose words carry such blanks, named without them;
// and their names forgotten, before the menu is destroyed.
void NameMenuItems(AccessibleNames* names, HMENU menu);
void ForgetMenuNames(AccessibleNames* names, HMENU menu);

}  // namespace offtide::win32
