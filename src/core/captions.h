// The program's own texts, shared so both programs say exactly the same;
// the blanks inside and around the captions are part of them.
#pragma once

#include <array>
#include <string_view>

#include "power.h"

namespace offtide {

inline constexpr std::string_view kCaptionFace = "宋体";

// Main window.
inline constexpr std::string_view kLabel1Caption = "剩余时间 :";
inline constexpr std::string_view kSetTime1Caption = "设定   ";
inline constexpr std::string_view kAbout1Caption = "关于 ";
inline constexpr std::string_view kPause1Caption = "暂停 ";
inline constexpr std::string_view kExit1Caption = "退出";

// Set-time dialog.
inline constexpr std::string_view kSetTimeTitle = "设定   ";
inline constexpr std::string_view kOkCaption = "确定";
inline constexpr std::string_view kCancelCaption = "撤消";
inline constexpr std::string_view kWhenCaption = "什么时候";
inline constexpr std::string_view kHoursCaption = "   时:";
inline constexpr std::string_view kMinutesCaption = "    分:";
inline constexpr std::string_view kWhatCaption = "做什么";
inline constexpr std::string_view kHoursHint = "The number should be between 0 and 23.";
inline constexpr std::string_view kMinutesHint = "The number should be between 0 and 59.";
// In PowerAction order.
inline constexpr std::array<std::string_view, kPowerActionCount> kRadioCaptions{
    "关机    ", "重新启动", "关闭电源", "关闭网络"};

// About box. Each line must fit the fixed 270-pixel box left of its OK
// button in the 12-pixel caption font; the copyright takes two lines.
inline constexpr std::string_view kAboutTitle = "About";
inline constexpr std::string_view kAboutCredit = "(汉化: Offtide 开发者)";
inline constexpr std::string_view kAboutCopyright = "Copyright © 2026\nthe Offtide developers";
inline constexpr std::string_view kAboutWebLabel = "Web :";
inline constexpr std::string_view kAboutWeb = "example.org/offtide";
inline constexpr std::string_view kAboutMailLabel = "e-mail :";
inline constexpr std::string_view kAboutMail = "offtide@example.org";

}  // namespace offtide
