// The About box's texts, shared so both programs say the same.
#pragma once

#include <string_view>

namespace offtide {

// Each line must fit the fixed 270-pixel box left of its OK button, in the
// 12-pixel caption font; the copyright takes two lines for that reason.
inline constexpr std::string_view kAboutTitle = "About";
inline constexpr std::string_view kAboutCredit = "(汉化: Offtide 开发者)";
inline constexpr std::string_view kAboutCopyright = "Copyright © 2026\nthe Offtide developers";
inline constexpr std::string_view kAboutWebLabel = "Web :";
inline constexpr std::string_view kAboutWeb = "example.org/offtide";
inline constexpr std::string_view kAboutMailLabel = "e-mail :";
inline constexpr std::string_view kAboutMail = "offtide@example.org";

}  // namespace offtide
