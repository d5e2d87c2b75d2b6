#include "ui_language.h"

#include "language.h"
#include "text.h"

namespace offtide::win32 {

std::string UiLanguageTag(LANGID language)
{
    const LCID locale = MAKELCID(language, SORT_DEFAULT);
    wchar_t part[16];
    if (GetLocaleInfoW(locale, LOCALE_SISO639LANGNAME, part, 16) <= 1)
        return {};
    std::string tag = Narrow(part);
    if (GetLocaleInfoW(locale, LOCALE_SISO3166CTRYNAME, part, 16) > 1)
        tag += "_" + Narrow(part);
    return tag;
}

void ChooseUiLanguage()
{
    const std::string tag = UiLanguageTag(GetUserDefaultUILanguage());
    SetLanguage(ChooseLanguage(tag.empty() ? std::vector<std::string>{} : std::vector<std::string>{tag}));
}

}  // namespace offtide::win32
