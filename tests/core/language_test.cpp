// Which language the user gets, and the texts each catalogue gives.
#include "actions.h"
#include "captions.h"
#include "language.h"
#include "language_scope.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace offtide {
namespace {

using testing_support::LanguageOf;
using testing_support::LanguageScope;

// The rules' other tests read their sentences in English; the program's own
// language is set where a test says so.
class InEnglish : public ::testing::Environment {
public:
    // googletest calls this once, before the first test of the whole test program rather than
    // before each test. English is therefore the starting language for test files that never
    // mention it, and the tests below that need another one hold a LanguageScope while they read.
    void SetUp() override { SetLanguage(LanguageOf("en")); }
};
// The initialiser of a namespace-scope variable registers the environment before RUN_ALL_TESTS
// starts, which is when googletest needs to know of it. googletest takes ownership of the object,
// so nothing here deletes it; the pointer itself is never read.
[[maybe_unused]] ::testing::Environment* const kInEnglish = ::testing::AddGlobalTestEnvironment(new InEnglish);

// An empty list and a list without a match are different cases: the first gives zh_CN, the second
// en. Only the language part of a tag decides, whatever its case and whether "-" or "_" follows
// it, so "EN-us" and "en_GB.UTF-8" both give en.
TEST(LanguageTest, FirstOfTheUsersLanguagesThatACatalogueSpeaks)
{
    const struct {
        std::vector<std::string> wanted;
        const char* chosen;
    } cases[] = {
        {{}, "zh_CN"},  // the C locale: the program's own
        {{"zh_CN.UTF-8"}, "zh_CN"},
        {{"zh_TW"}, "zh_CN"},  // the same language, another region
        {{"zh-Hans-CN"}, "zh_CN"},
        {{"en_GB.UTF-8"}, "en"},
        {{"EN-us"}, "en"},
        {{"de_DE", "zh_CN", "en"}, "zh_CN"},  // the first we speak wins
        {{"fr", "en", "zh"}, "en"},
        {{"de_DE"}, "en"},  // none that we speak
        {{"", "ja"}, "en"},
    };
    for (const auto& c : cases) {
        // Only for the failure message: {"fr", "en", "zh"} prints as "fr:en:zh:".
        std::string list;
        for (const std::string& tag : c.wanted)
            list += tag + ":";
        EXPECT_EQ(ChooseLanguage(c.wanted), LanguageOf(c.chosen)) << list;
    }
}

// The environment a test sets, as getenv reads it.
std::map<std::string, std::string> env;
const char* get(const char* name)
{
    const auto found = env.find(name);
    return found == env.end() ? nullptr : found->second.c_str();
}

TEST(LanguageTest, UiLanguagesInGettextsOrder)
{
    const struct {
        std::map<std::string, std::string> env;
        std::vector<std::string> languages;
    } cases[] = {
        {{}, {}},
        {{{"LANG", "C"}}, {}},
        {{{"LANG", "C.UTF-8"}}, {}},
        {{{"LC_ALL", "POSIX"}, {"LANG", "zh_CN.UTF-8"}}, {}},
        {{{"LANG", "zh_CN.UTF-8"}}, {"zh_CN.UTF-8"}},
        {{{"LANG", "zh_CN.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, {"en_US.UTF-8"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}, {"LC_ALL", "zh_CN.UTF-8"}}, {"zh_CN.UTF-8"}},
        {{{"LANG", "", }, {"LC_MESSAGES", "en_US.UTF-8"}}, {"en_US.UTF-8"}},
        {{{"LANGUAGE", "de:en::zh"}, {"LANG", "zh_CN.UTF-8"}}, {"de", "en", "zh"}},
        {{{"LANGUAGE", "en"}}, {"en"}},  // as Qt reads it, also without a locale
        {{{"LANGUAGE", ""}, {"LANG", "en_US.UTF-8"}}, {"en_US.UTF-8"}},
    };
    for (const auto& c : cases) {
        env = c.env;
        EXPECT_EQ(UiLanguagesFromEnvironment(get), c.languages)
            << (env.count("LANGUAGE") ? env["LANGUAGE"] : "") << " / " << (env.count("LANG") ? env["LANG"] : "");
    }
}

// A terminal's lines are in the chosen language where its character set
// can show it; Chinese elsewhere would come out as mojibake, so English.
TEST(LanguageTest, TerminalReadsEnglishWhereItsCharsetCannotShowChinese)
{
    const struct {
        const char* chosen;
        std::string_view charset;
        const char* shown;
    } cases[] = {
        {"zh_CN", "UTF-8", "zh_CN"},
        {"zh_CN", "utf8", "zh_CN"},
        {"zh_CN", "GB18030", "zh_CN"},
        {"zh_CN", "gbk", "zh_CN"},
        {"zh_CN", "CP936", "zh_CN"},      // a Windows console's code pages
        {"zh_CN", "CP65001", "zh_CN"},
        {"zh_CN", "CP54936", "zh_CN"},
        {"zh_CN", "ANSI_X3.4-1968", "en"},  // LANG=C
        {"zh_CN", "ISO-8859-1", "en"},
        {"zh_CN", "GB2312", "en"},          // lacks some of the texts' characters
        {"zh_CN", "CP437", "en"},
        {"zh_CN", "CP1252", "en"},
        {"zh_CN", "", "en"},                // unknown: the safe side
        {"zh_CN", "UTF-16", "en"},          // not what the terminal is written in
        {"en", "ANSI_X3.4-1968", "en"},
        {"en", "UTF-8", "en"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalLanguage(LanguageOf(c.chosen), c.charset), LanguageOf(c.shown))
            << c.chosen << " / " << c.charset;
}

TEST(LanguageTest, CharsetOfALocaleThatIsNotInstalled)
{
    const struct {
        std::map<std::string, std::string> env;
        std::string charset;
    } cases[] = {
        {{}, ""},
        {{{"LANG", "zh_CN.UTF-8"}}, "UTF-8"},
        {{{"LANG", "zh_CN.GB18030@stroke"}}, "GB18030"},
        {{{"LANG", "zh_CN"}}, ""},  // no charset named
        {{{"LANG", "zh_CN.UTF-8"}, {"LC_CTYPE", "en_US.ISO-8859-1"}}, "ISO-8859-1"},
        {{{"LC_CTYPE", "en_US.ISO-8859-1"}, {"LC_ALL", "C"}}, ""},
        {{{"LANG", "C.UTF-8"}, {"LC_ALL", ""}}, "UTF-8"},  // empty is unset
        // The messages' locale says nothing of the characters.
        {{{"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "C"}}, ""},
    };
    for (const auto& c : cases) {
        env = c.env;
        EXPECT_EQ(CharsetFromEnvironment(get), c.charset) << (env.count("LANG") ? env["LANG"] : "");
    }
}

// Words for a second start in its language, for as long as they are
// composed; scopes nest, and one that names none changes nothing.
TEST(LanguageTest, SpeakingInLastsItsScope)
{
    const LanguageScope chosen("en");
    {
        const SpeakingIn chinese(LanguageOf("zh_CN"));
        EXPECT_EQ(kExitItemCaption, "退出");
        {
            const SpeakingIn none(kLanguageCount);
            EXPECT_EQ(kExitItemCaption, "退出");
            const SpeakingIn english(LanguageOf("en"));
            EXPECT_EQ(kExitItemCaption, "Exit");
        }
        EXPECT_EQ(kExitItemCaption, "退出");
    }
    EXPECT_EQ(kExitItemCaption, "Exit");
    EXPECT_EQ(CurrentLanguage(), LanguageOf("en"));
}

// Today's Chinese captions, byte for byte, blanks and all; the English
// ones as the menu and the dialog show them.
TEST(LanguageTest, CaptionsInEachLanguage)
{
    const struct {
        Text text;
        std::string_view chinese, english;
    } cases[] = {
        {kTimeLeftCaption, "剩余时间 :", "Time left:"},
        {kSetTimeItemCaption, "设定   ", "Set time…"},
        {kAboutItemCaption, "关于 ", "About"},
        {kPauseItemCaption, "暂停 ", "Pause"},
        {kExitItemCaption, "退出", "Exit"},
        {kWhenCaption, "什么时候", "When"},
        {kHoursCaption, "   时:", "Hours:"},
        {kMinutesCaption, "    分:", "Minutes:"},
        {kWhatCaption, "做什么", "Action"},
        {kOkCaption, "确定", "OK"},
        {kCancelCaption, "撤消", "Cancel"},
        {Facts(PowerAction::Shutdown).radioCaption, "关机    ", "Shut down"},
        {Facts(PowerAction::Reboot).radioCaption, "重新启动", "Restart"},
        {Facts(PowerAction::PowerOff).radioCaption, "关闭电源", "Power off"},
        {Facts(PowerAction::Logoff).radioCaption, "关闭网络", "Log off"},
        {Facts(PowerAction::Sleep).radioCaption, "睡眠    ", "Sleep"},
        {Facts(PowerAction::Hibernate).radioCaption, "休眠    ", "Hibernate"},
        {Facts(PowerAction::Hibernate).unavailable, "这台计算机无法休眠。", "This computer cannot hibernate."},
        // The About box and the fields' hints stay English in Chinese.
        {kAboutCopyright, "Copyright © {1}\n{2}", "Copyright © {1}\n{2}"},
        {kAboutLicence, "以 MIT 许可证发布", "Released under the MIT licence"},
        {kHoursHint, "The number should be between 0 and 23.", "The number should be between 0 and 23."},
    };
    for (const auto& c : cases) {
        {
            LanguageScope chinese("zh_CN");
            EXPECT_EQ(std::string_view(c.text), c.chinese);
        }
        LanguageScope english("en");
        EXPECT_EQ(std::string_view(c.text), c.english);
    }
}

// The menu item and the notification's button, with the minutes the rule adds.
TEST(LanguageTest, SnoozeCaptionNamesTheMinutesAdded)
{
    {
        LanguageScope chinese("zh_CN");
        EXPECT_EQ(SnoozeCaption(), "延后 15 分钟");
    }
    LanguageScope english("en");
    EXPECT_EQ(SnoozeCaption(), "15 more minutes");
}

TEST(LanguageTest, EveryTextInEveryLanguage)
{
    // Reads the catalogues' table directly, so the language in force does not matter. The index
    // runs from 0, but a failure counts the texts from 1.
    for (std::size_t language = 0; language < kLanguageCount; ++language)
        for (std::size_t i = 0; i < kTextCount; ++i)
            EXPECT_FALSE(kTexts[language][i].empty()) << kLanguageTags[language] << " text " << i + 1;
}

TEST(LanguageTest, ChineseSentencesPutTheirWordsInChineseOrder)
{
    LanguageScope chinese("zh_CN");
    EXPECT_EQ(FailureMessage(PowerAction::Reboot, PowerResult::Failure("Interactive authentication required.")).text,
              "无法重新启动：Interactive authentication required.");
    // Without a reason the sentence closes with a full stop, and no colon is left hanging.
    EXPECT_EQ(FailureMessage(PowerAction::Shutdown, PowerResult::Failure("")).text, "无法关机。");
    EXPECT_EQ(WarningText(PowerAction::Reboot, true), "Offtide 将在 1 分钟后重新启动这台计算机。");
    EXPECT_EQ(WarningText(PowerAction::Reboot, true, 20), "Offtide 将在不到 1 分钟后重新启动这台计算机。");
    // The sentence has its own words for the action, not the radio caption "关闭网络". The menu item
    // is quoted with its trailing blank, just as kPauseItemCaption has it.
    EXPECT_EQ(WarningText(PowerAction::Logoff, false),
              "Offtide 将在 1 分钟后注销当前用户。 要停止，请右击 Offtide 窗口并选择“暂停 ”。");
}

// Places count from 1 and may come in any order or repeat: in "在 {2}后{1}" the second word, "1 分钟",
// lands first. A number beyond the words given, such as {3} with two words, stays as written.
TEST(FormatTest, WordsGoWhereTheirNumbersAre)
{
    const struct {
        std::string_view pattern;
        std::vector<std::string_view> words;
        std::string_view made;
    } cases[] = {
        {"{1} left", {"5 minutes"}, "5 minutes left"},
        {"在 {2}后{1}", {"关机", "1 分钟"}, "在 1 分钟后关机"},
        {"{1}{1}", {"a"}, "aa"},
        {"{3} {0} {} {x} {1", {"a", "b"}, "{3} {0} {} {x} {1"},  // not ours: as written
        {"no words", {}, "no words"},
    };
    for (const auto& c : cases) {
        std::string made;
        // A braced list has its length fixed in the source, so each count of words needs its own
        // call. The default takes exactly two; a row with three words would need another case, or
        // its third would be dropped.
        switch (c.words.size()) {
        case 0: made = Format(c.pattern, {}); break;
        case 1: made = Format(c.pattern, {c.words[0]}); break;
        default: made = Format(c.pattern, {c.words[0], c.words[1]}); break;
        }
        EXPECT_EQ(made, c.made) << c.pattern;
    }
    // The words are not read again: a system's reason that says "{1}" stays so.
    EXPECT_EQ(Format("Could not {1}: {2}", {"restart", "{1} {2}"}), "Could not restart: {1} {2}");
}

}  // namespace
}  // namespace offtide
