#include "language.h"

#include <atomic>
#include <cctype>

namespace offtide {
namespace {

// Set once before the windows are made; read by any thread after.
std::atomic<std::size_t> g_language{kOwnLanguage};
// A SpeakingIn's language; kLanguageCount: none. Not one per thread:
// only the windows' thread composes words (the others say nothing), and
// a thread_local costs the Windows program its emulated TLS.
std::atomic<std::size_t> g_speaking{kLanguageCount};

// A list naming no language of ours.
constexpr std::string_view kFallbackTag = "en";

// "zh_CN" of "zh-cn.UTF-8@latin": lower case, '_' between the parts, no
// charset or modifier.
std::string Normalised(std::string_view tag)
{
    tag = tag.substr(0, tag.find_first_of(".@"));
    std::string out;
    for (const char c : tag)
        out += c == '-' ? '_' : char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Primary(std::string_view tag)
{
    return tag.substr(0, tag.find('_'));
}

std::size_t IndexOf(std::string_view tag)
{
    for (std::size_t i = 0; i < kLanguageCount; ++i)
        if (Normalised(kLanguageTags[i]) == tag)
            return i;
    return kLanguageCount;
}

// "utf8" of "UTF-8": lower case, without '-' and '_'.
std::string CharsetKey(std::string_view charset)
{
    std::string out;
    for (const char c : charset)
        if (c != '-' && c != '_')
            out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool ShowsChinese(std::string_view charset)
{
    const std::string key = CharsetKey(charset);
    for (std::string_view can : {"utf8", "gb18030", "gbk", "cp936", "cp54936", "cp65001"})
        if (key == can)
            return true;
    return false;
}

}  // namespace

void SetLanguage(std::size_t language)
{
    g_language.store(language < kLanguageCount ? language : kOwnLanguage, std::memory_order_relaxed);
}

std::size_t CurrentLanguage()
{
    const std::size_t speaking = g_speaking.load(std::memory_order_relaxed);
    return speaking < kLanguageCount ? speaking : g_language.load(std::memory_order_relaxed);
}

SpeakingIn::SpeakingIn(std::size_t language) : before_(g_speaking.load(std::memory_order_relaxed))
{
    if (language < kLanguageCount)
        g_speaking.store(language, std::memory_order_relaxed);
}

SpeakingIn::~SpeakingIn()
{
    g_speaking.store(before_, std::memory_order_relaxed);
}

std::string_view Tr(TextId id)
{
    const auto index = static_cast<std::size_t>(id);
    if (index == 0 || index > kTextCount)
        return {};
    return kTexts[CurrentLanguage()][index - 1];
}

std::string Format(std::string_view pattern, std::initializer_list<std::string_view> words)
{
    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        // "{n}" with one digit, 1 to 9.
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '1' &&
            pattern[i + 1] <= '9') {
            const auto n = std::size_t(pattern[i + 1] - '1');
            if (n < words.size()) {
                out += words.begin()[n];
                i += 3;
                continue;
            }
        }
        out += pattern[i++];
    }
    return out;
}

std::size_t ChooseLanguage(const std::vector<std::string>& uiLanguages)
{
    if (uiLanguages.empty())
        return kOwnLanguage;
    for (const std::string& wanted : uiLanguages) {
        const std::string tag = Normalised(wanted);
        if (tag.empty())
            continue;
        if (const std::size_t exact = IndexOf(tag); exact < kLanguageCount)
            return exact;
        for (std::size_t i = 0; i < kLanguageCount; ++i)
            if (Primary(Normalised(kLanguageTags[i])) == Primary(tag))
                return i;
    }
    const std::size_t fallback = IndexOf(kFallbackTag);
    return fallback < kLanguageCount ? fallback : kOwnLanguage;
}

std::size_t LanguageOfTag(std::string_view tag)
{
    return IndexOf(Normalised(tag));
}

bool WrittenInChinese(std::size_t language)
{
    return language < kLanguageCount && Primary(Normalised(kLanguageTags[language])) == "zh";
}

std::size_t TerminalLanguage(std::size_t chosen, std::string_view charset)
{
    if (!WrittenInChinese(chosen) || ShowsChinese(charset))
        return chosen;
    const std::size_t fallback = IndexOf(kFallbackTag);
    return fallback < kLanguageCount ? fallback : chosen;
}

bool CharsetIsUtf8(std::string_view charset)
{
    const std::string key = CharsetKey(charset);
    return key == "utf8" || key == "cp65001";
}

std::string CharsetFromEnvironment(const char* (*getenv)(const char* name))
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = getenv(name);
        if (!value || !*value)
            continue;
        const std::string_view locale = value;
        const std::size_t dot = locale.find('.');
        if (dot == std::string_view::npos)
            return {};
        return std::string(locale.substr(dot + 1, locale.find('@', dot) - dot - 1));
    }
    return {};
}

std::vector<std::string> UiLanguagesFromEnvironment(const char* (*getenv)(const char* name))
{
    const auto value = [getenv](const char* name) -> std::string_view {
        const char* v = getenv(name);
        return v ? v : "";
    };
    std::vector<std::string> list;
    std::string_view languages = value("LANGUAGE");
    while (!languages.empty()) {
        const std::size_t colon = languages.find(':');
        if (const std::string_view one = languages.substr(0, colon); !one.empty())
            list.emplace_back(one);
        languages = colon == std::string_view::npos ? std::string_view() : languages.substr(colon + 1);
    }
    if (!list.empty())
        return list;
    std::string_view locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (!(locale = value(name)).empty())
            break;
    // C, C.UTF-8 and POSIX name no language.
    const std::string tag = Normalised(locale);
    if (!tag.empty() && tag != "c" && tag != "posix")
        list.emplace_back(locale);
    return list;
}

}  // namespace offtide
