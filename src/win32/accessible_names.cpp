#include "accessible_names.h"

#include "text.h"
#include "window_words.h"

// The GUIDs of oleacc.h defined here, where they are used: the program
// imports nothing from oleacc.dll, COM loads it.
#include <initguid.h>
#include <oleacc.h>

namespace offtide::win32 {
namespace {

// A caption's name where it is not its text already; empty where it is.
std::wstring NameOtherThan(std::string_view caption)
{
    const std::string name = AccessibleName(caption);
    return name == caption ? std::wstring() : Widen(name);
}

}  // namespace

Win32AccessibleNames::Win32AccessibleNames()
{
    // S_FALSE (COM was up on this thread already) is paired with an
    // uninitialise too.
    com_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                reinterpret_cast<void**>(&services_))))
        services_ = nullptr;
}

Win32AccessibleNames::~Win32AccessibleNames()
{
    if (services_)
        services_->Release();
    if (com_)
        CoUninitialize();
}

bool Win32AccessibleNames::NameWindow(HWND window, const std::wstring& name)
{
    if (!services_)
        return false;
    // A control is read as its client object; a dialog, as it comes
    // forward, as its window object.
    bool taken = true;
    for (const LONG object : {OBJID_WINDOW, OBJID_CLIENT})
        taken = SUCCEEDED(services_->SetHwndPropStr(window, DWORD(object), CHILDID_SELF, PROPID_ACC_NAME,
                                                    name.c_str())) && taken;
    return taken;
}

bool Win32AccessibleNames::NameMenuItem(HMENU menu, UINT child, const std::wstring& name)
{
    return services_ && SUCCEEDED(services_->SetHmenuPropStr(menu, child, PROPID_ACC_NAME, name.c_str()));
}

void Win32AccessibleNames::ForgetMenu(HMENU menu)
{
    if (!services_)
        return;
    const MSAAPROPID name = PROPID_ACC_NAME;
    const int count = GetMenuItemCount(menu);
    for (int child = 1; child <= count; ++child)
        services_->ClearHmenuProps(menu, DWORD(child), &name, 1);
}

void NameAfterCaption(AccessibleNames* names, HWND window, std::string_view caption)
{
    if (!names || !window)
        return;
    if (const std::wstring name = NameOtherThan(caption); !name.empty())
        names->NameWindow(window, name);
}

void NameAfterLabel(AccessibleNames* names, HWND field, std::string_view labelCaption)
{
    if (names && field)
        names->NameWindow(field, Widen(FieldName(labelCaption)));
}

void NameMenuItems(AccessibleNames* names, HMENU menu)
{
    if (!names)
        return;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[128];
        const int length = GetMenuStringW(menu, UINT(i), text, 128, MF_BYPOSITION);
        if (length <= 0)
            continue;  // a separator
        if (const std::wstring name = NameOtherThan(Narrow({text, std::size_t(length)})); !name.empty())
            names->NameMenuItem(menu, UINT(i + 1), name);
    }
}

void ForgetMenuNames(AccessibleNames* names, HMENU menu)
{
    if (names)
        names->ForgetMenu(menu);
}

}  // namespace offtide::win32
