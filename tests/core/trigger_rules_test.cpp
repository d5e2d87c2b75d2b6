/*
 * Checks the rules for waits as plain functions, without a running countdown. Text from the user
 * goes through TriggerForWord and ReadTriggerValue to a TriggerRequest or a refusal, and
 * TriggerValueText takes a request back to text. JudgeActivity compares two samples of the
 * machine's counts and calls the time between them quiet, busy or a gap. The remaining tests cover
 * the program list, the refusal when a watch cannot start, and when the dialog must show a wait.
 * Messages are compared word for word, so the tests that read refusals set English first.
 */
#include "captions.h"
#include "language_scope.h"
#include "trigger_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using offtide::Activity;
using offtide::ActivitySample;
using offtide::TriggerKind;
using offtide::TriggerRequest;

TEST(TriggerRulesTest, WordsAreExact)
{
    EXPECT_EQ(offtide::TriggerForWord("after"), TriggerKind::After);
    EXPECT_EQ(offtide::TriggerForWord("quiet"), TriggerKind::Quiet);
    EXPECT_EQ(offtide::TriggerForWord("away"), TriggerKind::Away);
    // Near misses: another case, a trailing space, nothing at all, an unknown word and a
    // misspelling. Nothing is trimmed, folded or guessed.
    for (const char* word : {"After", "after ", "", "idle", "aftr"})
        EXPECT_FALSE(offtide::TriggerForWord(word)) << word;
}

TEST(TriggerRulesTest, ValuesReadOrRefused)
{
    struct Case {
        TriggerKind kind;
        std::string value;
        std::optional<TriggerRequest> request;
        std::string refusal;
    };
    // A process is named either by number or by name, and the other field stays 0 or empty. The
    // whole request is compared, so a value that set both would fail.
    const auto after = [](std::int64_t pid, std::string name) {
        return TriggerRequest{TriggerKind::After, 0, pid, std::move(name)};
    };
    const auto minutes = [](TriggerKind kind, int n) { return TriggerRequest{kind, n, 0, {}}; };
    // Each row expects either a request with an empty refusal or no request with a reason. Both
    // ends of the minutes range are covered from either side: 1 and 5999 are taken, 0 and 6000
    // refused.
    const Case cases[] = {
        {TriggerKind::After, "4242", after(4242, ""), ""},
        {TriggerKind::After, "ffmpeg", after(0, "ffmpeg"), ""},
        {TriggerKind::After, "HandBrakeCLI.exe", after(0, "HandBrakeCLI.exe"), ""},
        // A name may hold digits; only digits alone are a process number.
        {TriggerKind::After, "7z", after(0, "7z"), ""},
        {TriggerKind::After, "0", std::nullopt,
         "invalid process number \"0\": process numbers start at 1"},
        {TriggerKind::After, "-1", std::nullopt,
         "invalid process number \"-1\": process numbers start at 1"},
        // Beyond any process number, never wrapped round to a real one.
        {TriggerKind::After, "99999999999999999999999", std::nullopt,
         "invalid process number \"99999999999999999999999\": process numbers start at 1"},
        {TriggerKind::After, "", std::nullopt, "name the program to wait for"},
        {TriggerKind::Quiet, "15", minutes(TriggerKind::Quiet, 15), ""},
        {TriggerKind::Quiet, "１５", minutes(TriggerKind::Quiet, 15), ""},
        {TriggerKind::Away, "5999", minutes(TriggerKind::Away, 5999), ""},
        {TriggerKind::Away, "1", minutes(TriggerKind::Away, 1), ""},
        {TriggerKind::Quiet, "0", std::nullopt, "quiet takes 1 to 5999 minutes, got \"0\""},
        {TriggerKind::Away, "6000", std::nullopt, "away takes 1 to 5999 minutes, got \"6000\""},
        {TriggerKind::Away, "-3", std::nullopt, "away takes 1 to 5999 minutes, got \"-3\""},
        {TriggerKind::Quiet, "soon", std::nullopt, "quiet takes 1 to 5999 minutes, got \"soon\""},
    };
    const offtide::testing_support::LanguageScope english{"en"};
    for (const Case& c : cases) {
        const offtide::ReadTrigger read = offtide::ReadTriggerValue(c.kind, c.value);
        EXPECT_EQ(read.request, c.request) << c.value;
        EXPECT_EQ(read.refusal, c.refusal) << c.value;
    }
}

TEST(TriggerRulesTest, EchoedValueIsSafeOnATerminal)
{
    const offtide::testing_support::LanguageScope english{"en"};
    // An escape sequence followed by 60 nines, so it is both unprintable and long. The refusal
    // quotes the value, and must neither carry the raw escape character nor repeat the whole text:
    // the ellipsis checked below shows that it was cut.
    const auto read = offtide::ReadTriggerValue(TriggerKind::Quiet, "\x1b[2J" + std::string(60, '9'));
    EXPECT_EQ(read.refusal.find('\x1b'), std::string::npos);
    EXPECT_NE(read.refusal.find("…"), std::string::npos);
}

// Ten seconds apart: the limits per second times ten are the edge.
ActivitySample At(std::int64_t ms, std::uint64_t cpu, std::uint64_t disk, std::uint64_t net)
{
    return {ms, cpu, disk, net};
}

// A count on its limit is already busy; one below it is quiet. Over the ten seconds used here the
// edges are 5,000 for the processor, 10 * 512 * 1024 = 5,242,880 bytes for the disk and 10 * 32 *
// 1024 = 327,680 bytes for the network.
TEST(QuietRuleTest, EachCountMustStayBelowItsLimit)
{
    // The starting counts are themselves far above the limits, so a rule that judged the totals
    // and not the differences would call the first row busy.
    const ActivitySample before = At(100'000, 1'000'000, 5'000'000'000, 7'000'000);
    struct Case {
        const char* name;
        ActivitySample now;
        Activity expected;
    };
    // The disk count that goes back from 5,000,000,000 to 1,000 would wrap to a huge number if
    // subtracted unsigned, and read as busy. Time is stricter: an interval of zero, below zero or
    // over kQuietMaxGapMs is a gap, while one of exactly kQuietMaxGapMs still counts.
    const Case cases[] = {
        {"nothing at all", At(110'000, 1'000'000, 5'000'000'000, 7'000'000), Activity::Quiet},
        {"a desktop idling", At(110'000, 1'000'000 + 900, 5'000'000'000 + 40'960, 7'000'000 + 2'000),
         Activity::Quiet},
        {"cpu just under half a core", At(110'000, 1'000'000 + 4'999, 5'000'000'000, 7'000'000), Activity::Quiet},
        {"cpu at half a core", At(110'000, 1'000'000 + 5'000, 5'000'000'000, 7'000'000), Activity::Busy},
        {"one core rendering", At(110'000, 1'000'000 + 10'000, 5'000'000'000, 7'000'000), Activity::Busy},
        {"disk at its limit", At(110'000, 1'000'000, 5'000'000'000 + 10 * 512 * 1024, 7'000'000), Activity::Busy},
        {"disk under it", At(110'000, 1'000'000, 5'000'000'000 + 10 * 512 * 1024 - 1, 7'000'000), Activity::Quiet},
        {"a slow download", At(110'000, 1'000'000, 5'000'000'000, 7'000'000 + 10 * 32 * 1024), Activity::Busy},
        {"network under it", At(110'000, 1'000'000, 5'000'000'000, 7'000'000 + 10 * 32 * 1024 - 1),
         Activity::Quiet},
        // A counter reset (a disk or interface gone) is no activity.
        {"count went back", At(110'000, 1'000'000, 1'000, 7'000'000), Activity::Quiet},
        {"slept in between", At(100'000 + offtide::kQuietMaxGapMs + 1, 1'000'000, 5'000'000'000, 7'000'000),
         Activity::Gap},
        {"just within the gap", At(100'000 + offtide::kQuietMaxGapMs, 1'000'000, 5'000'000'000, 7'000'000),
         Activity::Quiet},
        {"clock went back", At(99'000, 1'000'000, 5'000'000'000, 7'000'000), Activity::Gap},
        {"same instant", At(100'000, 1'000'000, 5'000'000'000, 7'000'000), Activity::Gap},
    };
    for (const Case& c : cases)
        EXPECT_EQ(offtide::JudgeActivity(before, c.now), c.expected) << c.name;
}

TEST(QuietRuleTest, WhatCannotBeReadIsLeftOut)
{
    ActivitySample before = At(0, 0, 0, 0);
    // 50,000,000 bytes in ten seconds is well over the disk limit, so this pair would be busy if
    // the disk were counted.
    ActivitySample now = At(10'000, 0, 50'000'000, 0);  // a busy disk
    // A difference needs both readings. Taking the missing one as 0 would make the whole
    // 50,000,000 look like activity.
    before.diskBytes.reset();
    EXPECT_EQ(offtide::JudgeActivity(before, now), Activity::Quiet);
    // The first reading is put back so that now only the second one is missing.
    before.diskBytes = 0;
    now.diskBytes.reset();
    EXPECT_EQ(offtide::JudgeActivity(before, now), Activity::Quiet);
    // Nothing readable at all: the time alone, which is quiet.
    EXPECT_EQ(offtide::JudgeActivity({0, {}, {}, {}}, {10'000, {}, {}, {}}), Activity::Quiet);
}

TEST(ProgramChoicesTest, SortedOnceWithTheLastChosenOnTop)
{
    using Names = std::vector<std::string>;
    // The second "bash" is dropped, and the names come out in alphabetical order whatever order
    // they were found in.
    EXPECT_EQ(offtide::ProgramChoices({"wget", "bash", "ffmpeg", "bash"}, ""), (Names{"bash", "ffmpeg", "wget"}));
    // The last choice moves to the top and is not listed again in its sorted place; the others
    // keep their order.
    EXPECT_EQ(offtide::ProgramChoices({"wget", "bash", "ffmpeg", "bash"}, "wget"),
              (Names{"wget", "bash", "ffmpeg"}));
    // Chosen last but no longer running: not offered.
    EXPECT_EQ(offtide::ProgramChoices({"bash"}, "wget"), (Names{"bash"}));
    EXPECT_EQ(offtide::ProgramChoices({}, "wget"), Names{});
}

TEST(WatchRefusalTest, SaysWhatWasNotFound)
{
    const offtide::testing_support::LanguageScope english{"en"};
    using Found = offtide::WatchStart::Found;
    // The two ways to name a program. The refusal speaks of the number when one is set, and of the
    // name when the number is 0.
    const TriggerRequest byPid{TriggerKind::After, 0, 4242, {}};
    const TriggerRequest byName{TriggerKind::After, 0, 0, "ffmpeg"};
    EXPECT_EQ(offtide::WatchRefusal(byPid, {Found::Watching, "sleep", 1, false, {}}), "");
    EXPECT_EQ(offtide::WatchRefusal(byPid, {Found::NoSuchProcess, {}, 0, false, {}}),
              "no process has the number 4242");
    EXPECT_EQ(offtide::WatchRefusal(byName, {Found::NoSuchProcess, {}, 0, false, {}}),
              "no program named \"ffmpeg\" is running");
    // The system's own message is quoted after the colon. Its line break becomes "?", which keeps
    // the refusal on one line.
    EXPECT_EQ(offtide::WatchRefusal(byPid, {Found::CannotWatch, {}, 0, false, "Access is denied.\n"}),
              "cannot watch \"4242\": Access is denied.?");
}

// The set-time dialog's field for an armed wait, as it opens again.

// Whatever wait was armed, its field's text reads back as the same wait,
// so OK on a dialog opened again arms what is armed.
TEST(WaitFieldTest, TextReadsBackAsTheArmedWait)
{
    // The rows cover a name, a name with spaces kept whole, a process number and both ends of the
    // minutes range.
    const struct {
        TriggerRequest request;
        const char* text;
    } cases[] = {
        {{TriggerKind::After, 0, 0, "ffmpeg"}, "ffmpeg"},
        {{TriggerKind::After, 0, 0, "my backup tool"}, "my backup tool"},
        {{TriggerKind::After, 0, 4242, ""}, "4242"},
        {{TriggerKind::Quiet, 1, 0, ""}, "1"},
        {{TriggerKind::Quiet, 15, 0, ""}, "15"},
        {{TriggerKind::Away, offtide::kMaxTriggerMinutes, 0, ""}, "5999"},
    };
    for (const auto& c : cases) {
        const std::string text = offtide::TriggerValueText(c.request);
        EXPECT_EQ(text, c.text);
        const offtide::ReadTrigger read = offtide::ReadTriggerValue(c.request.kind, text);
        // Stops the test here if the text was refused, since the next line reads the request and
        // an empty optional must not be dereferenced.
        ASSERT_TRUE(read.request) << text;
        EXPECT_EQ(*read.request, c.request) << text;
    }
}

TEST(WaitFieldTest, DialogShowsAWaitArmedElsewhere)
{
    const TriggerRequest quiet{TriggerKind::Quiet, 20, 0, ""};
    const TriggerRequest quieter{TriggerKind::Quiet, 30, 0, ""};
    const TriggerRequest away{TriggerKind::Away, 20, 0, ""};
    // The dialog shows a wait when one is armed and it differs in any way from the one shown last.
    // With nothing armed the answer is no, whatever was shown before.
    const struct {
        const char* name;
        std::optional<TriggerRequest> armed;
        std::optional<TriggerRequest> shownLast;
        bool shows;
    } cases[] = {
        {"nothing armed", std::nullopt, std::nullopt, false},
        {"a time armed after a wait", std::nullopt, quiet, false},
        {"armed by a command line", quiet, std::nullopt, true},
        {"the one it shows", quiet, quiet, false},
        {"the same kind, other minutes", quieter, quiet, true},
        {"another kind, same minutes", away, quiet, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(offtide::DialogShowsWait(c.armed, c.shownLast), c.shows) << c.name;
}

TEST(WaitFieldTest, MinutesHintNamesTheLargest)
{
    // The 5999 here is kMaxTriggerMinutes written out. A change of that limit also changes this
    // sentence, the refusals above and the last row of the read-back test.
    EXPECT_EQ(offtide::WaitMinutesHintText(), "The number should be between 1 and 5999.");
}

}  // namespace
