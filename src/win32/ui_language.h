// The user's UI language as Windows names it, in the words the core's
// language rule reads.
#pragma once

#include <windows.h>

#include <string>

namespace offtide::win32 {

// "zh_CN" of 0x0804, "en_US" of 0x0409: ISO 639 language and ISO 3166
// country, as GetLocaleInfoW gives them (Windows XP on); empty for a
// language Windows does not know.
std::string UiLanguageTag(LANGID language);

// The language the program speaks, chosen from GetUserDefaultUILanguage.
void ChooseUiLanguage();

}  // namespace offtide::win32
