// One language at a time, the user's: the texts of the catalogues in po/
// (made into text_tables.h when the program is built), the one chosen, and
// the rule that chooses it.
#pragma once

#include "text_tables.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace offtide {

// The program's own language (Chinese): its catalogue is the first, and
// it is what shows until a front end chooses.
inline constexpr std::size_t kOwnLanguage = 0;

// Chosen once at start-up, before any window is made.
void SetLanguage(std::size_t language);
// The chosen one, or the one a SpeakingIn names.
std::size_t CurrentLanguage();

// Words composed for someone else, who reads another language (a second
// start's answer, a terminal's line): while it lives, Tr speaks language
// (none: as before). For words composed at once on the windows' thread,
// the only one that composes any; nothing is drawn meanwhile.
class SpeakingIn {
public:
    explicit SpeakingIn(std::size_t language);
    ~SpeakingIn();
    SpeakingIn(const SpeakingIn&) = delete;
    SpeakingIn& operator=(const SpeakingIn&) = delete;

private:
    std::size_t before_;
};

// Words also wanted in another language (a second start's, a terminal's):
// where they go, when words is set.
struct WordsIn {
    std::size_t language = kLanguageCount;
    std::string* words = nullptr;
};

// A text in the current language.
std::string_view Tr(TextId id);

// A text of the program, named where it is used; it reads as its words in
// the current language.
struct Text {
    TextId id = TextId::None;
    operator std::string_view() const { return Tr(id); }
    friend bool operator==(const Text& text, std::string_view words) { return std::string_view(text) == words; }
};
// For the tables' completeness check (table_check.h).
constexpr bool Filled(const Text& text)
{
    return text.id != TextId::None;
}

// pattern with "{1}", "{2}" ... replaced by the given words, so a
// language can put them in its own order.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> words);

// The first of the user's UI languages (most wanted first, as "zh_CN",
// "en-GB", "de_DE.UTF-8") that a catalogue speaks: the same language and
// region first, else the same language. A list naming none gives English;
// an empty list (the C locale) gives the program's own language.
std::size_t ChooseLanguage(const std::vector<std::string>& uiLanguages);

// The user's UI languages in gettext's order: LANGUAGE's colon-separated
// list where it is set (as Qt reads it, also in the C locale), else the
// first set of LC_ALL, LC_MESSAGES and LANG, unless that is the C locale
// (C, C.UTF-8, POSIX), which names no language.
std::vector<std::string> UiLanguagesFromEnvironment(const char* (*getenv)(const char* name));

// The catalogue whose tag is tag ("en", "zh_CN", spelt as ChooseLanguage
// reads it); kLanguageCount when none is.
std::size_t LanguageOfTag(std::string_view tag);

// Whether a catalogue's words are written in Chinese characters: a
// terminal must be able to show them, and the windows draw them in a CJK
// face (kCaptionFace); others take the desktop's.
bool WrittenInChinese(std::size_t language);

// The language of a terminal's lines: the chosen one where the terminal's
// character set can show its script, else English. The windows keep the
// chosen one. charset is as nl_langinfo(CODESET) names it ("UTF-8",
// "ANSI_X3.4-1968", "ISO-8859-1", "GB18030"), or a Windows console's
// output code page as "CP" and its number ("CP936"); case, '-' and '_' do
// not count. Chinese shows in UTF-8 and the GB charsets that hold all of
// it (GB18030, GBK, code pages 936, 54936 and 65001); English anywhere.
std::size_t TerminalLanguage(std::size_t chosen, std::string_view charset);
// Whether charset, named as above, is UTF-8.
bool CharsetIsUtf8(std::string_view charset);

// Where the locale's character set cannot be asked (setlocale fails for a
// locale that is not installed): the one its name gives, "UTF-8" of
// LANG=zh_CN.UTF-8, from the first set of LC_ALL, LC_CTYPE and LANG; empty
// when that names none.
std::string CharsetFromEnvironment(const char* (*getenv)(const char* name));

}  // namespace offtide
