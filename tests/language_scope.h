// A test's language: set for its scope, the one before given back after.
#pragma once

#include "language.h"

#include <cstdlib>
#include <string_view>

namespace offtide::testing_support {

// The catalogue of a tag as the header of its .po names it ("zh_CN", "en").
inline std::size_t LanguageOf(std::string_view tag)
{
    for (std::size_t i = 0; i < kLanguageCount; ++i)
        if (kLanguageTags[i] == tag)
            return i;
    std::abort();
}

class LanguageScope {
public:
    explicit LanguageScope(std::string_view tag) : before_(CurrentLanguage()) { SetLanguage(LanguageOf(tag)); }
    ~LanguageScope() { SetLanguage(before_); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    std::size_t before_;
};

}  // namespace offtide::testing_support
