// Scenario texts as pmsim reads them, and the names of entries, fault kinds and phases.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "outside/simprinter/sim_text.h"

namespace {

using namespace sim;

// For texts that must parse. A failure is recorded with the parser's message and the text, but the
// scenario is returned all the same and the calling test goes on. base is the state that the
// statements change, by default a ready printer.
Scenario Parse(const std::string& text, const PrinterState& base = ReadyState())
{
    Scenario scenario;
    std::string error;
    EXPECT_TRUE(ParseScenario(text, base, scenario, error)) << error << "\n" << text;
    return scenario;
}

TEST(ScenarioText, StepsStartFromTheStepBefore)
{
    const Scenario scenario = Parse("# printing, then out of ink\r\n"
                                    "format ascii\n"
                                    "step 2000; status 0x03; job 1 42 Annual  report\r\n"
                                    "STEP 3000\n"
                                    "  status 0; error 5   # runs out\n"
                                    "  level 0 0\n"
                                    "step; ready\n");
    ASSERT_EQ(scenario.steps.size(), 3u);
    EXPECT_FALSE(scenario.loop);
    // Statements before the first "step" go into the initial state, and the first step starts from
    // that, which is why its format is Ascii as well.
    EXPECT_EQ(scenario.initial.format, ReplyFormat::Ascii);

    const PrinterState& printing = scenario.steps[0].state;
    EXPECT_EQ(scenario.steps[0].durationMs, 2000u);
    EXPECT_EQ(printing.format, ReplyFormat::Ascii);
    EXPECT_EQ(printing.statusCode, 0x03);
    EXPECT_TRUE(printing.hasJob);
    EXPECT_EQ(printing.jobKind, 1);
    EXPECT_EQ(printing.jobId, 42u);
    // Two blanks in the text, one in the name: the name is put together again from its words.
    EXPECT_STREQ(printing.jobName, "Annual report");

    const PrinterState& empty = scenario.steps[1].state;
    EXPECT_EQ(scenario.steps[1].durationMs, 3000u);
    EXPECT_TRUE(empty.hasJob);               // carried over
    EXPECT_EQ(empty.statusCode, 0x00);
    EXPECT_EQ(empty.errorCode, 5);
    EXPECT_EQ(empty.inks[0].remaining, 0);
    // "level 0 0" empties slot 0 and leaves its neighbour at the 70 of ReadyState.
    EXPECT_EQ(empty.inks[1].remaining, 70);

    // A "step" without a number gets a duration of 0.
    EXPECT_EQ(scenario.steps[2].durationMs, 0u);
    EXPECT_EQ(scenario.steps[2].state.statusCode, kStatusIdle);
    EXPECT_FALSE(scenario.steps[2].state.hasJob);
    // "ready" replaces the whole state and not just the status: the job is gone, and the format is
    // back to Binary although the text began with "format ascii".
    EXPECT_EQ(scenario.steps[2].state.format, ReplyFormat::Binary);
}

TEST(ScenarioText, WithoutStepsOneStateFromTheBase)
{
    PrinterState base = ReadyState();
    base.statusCode = 0x07;
    const Scenario scenario = Parse("warnings 0x10 0x11; loop", base);
    EXPECT_TRUE(scenario.steps.empty());
    EXPECT_TRUE(scenario.loop);
    // The text does not mention the status, so the 0x07 of the base has to come through.
    EXPECT_EQ(scenario.initial.statusCode, 0x07);
    EXPECT_EQ(scenario.initial.warningCount, 2);
    EXPECT_EQ(scenario.initial.warnings[1], 0x11);
    EXPECT_TRUE(Parse("").steps.empty());
    // Blank lines, comments and empty statements between ';' are skipped without an error and do
    // not make a step.
    EXPECT_TRUE(Parse("# only a comment\n\n  ;;\n").steps.empty());
}

TEST(ScenarioText, EachStatement)
{
    // Each text is parsed on its own from ReadyState. Several first set a value and then take it
    // back, because "none" on a fresh state would prove nothing. An error code of 0 is a code like
    // others; "none" is stored as -1.
    const struct {
        const char* text;
        std::function<bool(const PrinterState&)> holds;
    } cases[] = {
        {"clear", [](const PrinterState& s) { return s.inkCount == 0 && s.statusCode == kStatusIdle; }},
        {"format binary", [](const PrinterState& s) { return s.format == ReplyFormat::Binary; }},
        {"error 0x1B; error none", [](const PrinterState& s) { return s.errorCode == -1; }},
        {"error 0", [](const PrinterState& s) { return s.errorCode == 0; }},
        {"warnings 1 2 3; warnings none", [](const PrinterState& s) { return s.warningCount == 0; }},
        {"ink 5 0x06 0x04 r 0x11", [](const PrinterState& s) {
             // Writing slot 5 raises the count from 4 to 5 + 1 = 6. The case below writes slot 0,
             // which is already counted, so the count stays 4.
             return s.inkCount == 6 && s.inks[5].code == 0x06 && s.inks[5].colour == 0x04 && s.inks[5].remaining == 'r' &&
                    s.inks[5].extra == 0x11;
         }},
        {"ink 0 1 0 i", [](const PrinterState& s) { return s.inkCount == 4 && s.inks[0].remaining == 'i'; }},
        {"level 3 n; level 2 255", [](const PrinterState& s) { return s.inks[3].remaining == 'n' && s.inks[2].remaining == 255; }},
        {"inks 2", [](const PrinterState& s) { return s.inkCount == 2; }},
        {"inksize 4", [](const PrinterState& s) { return s.inkEntrySize == 4; }},
        {"job 3 0xFFFFFFFF", [](const PrinterState& s) { return s.hasJob && s.jobKind == 3 && s.jobId == 0xFFFFFFFF && s.jobName[0] == 0; }},
        {"job 1 2 x; job none", [](const PrinterState& s) { return !s.hasJob; }},
        {"paper 1 2 3", [](const PrinterState& s) {
             // The statement needs its three values together; "paper 1 2" is refused in the test
             // below.
             return s.hasPaperRemaining && s.paperRemaining[0] == 1 && s.paperRemaining[2] == 3;
         }},
        {"paper 1 2 3; paper none", [](const PrinterState& s) { return !s.hasPaperRemaining; }},
        {"rc 0x80000001", [](const PrinterState& s) { return s.hasRcFlags && s.rcFlags == 0x80000001; }},
        {"logo 7; logo NONE", [](const PrinterState& s) { return !s.hasLogo; }},
        {"path 1 2 3 4 5 6 7 8 9 10", [](const PrinterState& s) { return s.paperPathLen == 10 && s.paperPath[9] == 10; }},
        {"Status 0X0a", [](const PrinterState& s) { return s.statusCode == 0x0A; }},
    };
    for (const auto& c : cases) {
        // None of the texts has a "step", so the result is in initial.
        EXPECT_TRUE(c.holds(Parse(c.text).initial)) << c.text;
    }
}

TEST(ScenarioText, ErrorsNameTheirLine)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"bogus", "line 1: unknown statement 'bogus'"},
        {"status 4\n\nstatus 256", "line 3: "},
        {"status -1", "line 1: "},
        {"status 4x", "line 1: "},
        {"status", "line 1: status: wrong number of values"},
        {"status 1 2", "line 1: "},
        {"error maybe", "line 1: "},
        {"format pdf", "line 1: format is binary or ascii"},
        {"ink 10 1 0 50", "line 1: "},
        {"ink 0 1 0 q", "line 1: "},
        {"ink 0 1 0", "line 1: "},
        {"clear; level 0 5", "line 1: level: slot 0 is not counted"},
        {"inks 11", "line 1: "},
        {"job 1", "line 1: "},
        {"job 1 2 123456789012345678901234567890123", "line 1: job name longer than 32"},
        {"paper 1 2", "line 1: "},
        {"warnings", "line 1: "},
        {"warnings 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31", "line 1: "},
        {"path 1 2 3 4 5 6 7 8 9 10 11", "line 1: "},
        {"rc", "line 1: "},
        {"rc 0x100000000", "line 1: "},
        {"step x", "line 1: "},
        {"loop now", "line 1: "},
        {"step\nstep\nstep\nstep\nstep\nstep\nstep\nstep\nstep\nstep\nstep\nstep\nstep\nstep\nstep\nstep\nstep",
         "line 17: more than 16 steps"},
    };
    for (const auto& c : cases) {
        Scenario scenario;
        std::string error;
        EXPECT_FALSE(ParseScenario(c.text, ReadyState(), scenario, error)) << c.text;
        // rfind with position 0 tries the start of the string alone, so this asks whether the
        // message begins with c.error.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    }
}

TEST(ScenarioText, Names)
{
    for (size_t i = 0; i < kEntryCount; ++i) {
        const Entry entry = static_cast<Entry>(i);
        // Starts as Count, which is not an entry, so a parser that returns true without storing
        // anything is found out.
        Entry parsed = Entry::Count;
        EXPECT_TRUE(ParseEntry(EntryName(entry), parsed));
        EXPECT_EQ(parsed, entry);
        EXPECT_TRUE(ParseEntry(std::string("BX") + EntryName(entry), parsed));
        EXPECT_EQ(parsed, entry);
    }
    Entry entry{};
    EXPECT_TRUE(ParseEntry("bxgetdeviceid", entry));
    EXPECT_EQ(entry, Entry::GetDeviceID);
    // A prefix without a name, a part of a name, the enum's end mark and a name with something
    // after it: the match has to be of the whole name.
    for (const char* bad : {"", "BX", "Status", "Count", "GetStatus2"}) {
        EXPECT_FALSE(ParseEntry(bad, entry)) << bad;
    }

    // HandledInside is the last kind this loop reaches. A kind added after it is not tested until
    // the bound is moved.
    for (int i = 0; i <= static_cast<int>(FaultKind::HandledInside); ++i) {
        FaultKind kind = FaultKind::None;
        EXPECT_TRUE(ParseFaultKind(FaultKindName(static_cast<FaultKind>(i)), kind));
        EXPECT_EQ(kind, static_cast<FaultKind>(i));
    }
    FaultKind kind{};
    EXPECT_FALSE(ParseFaultKind("explode", kind));

    Phase phase{};
    EXPECT_TRUE(ParsePhase("Second", phase));
    EXPECT_EQ(phase, Phase::Second);
    EXPECT_FALSE(ParsePhase("third", phase));
}

TEST(ScenarioText, Integers)
{
    // The range passed below takes in every int32_t and every uint32_t, so the failing numbers
    // 4294967296 and -2147483649 are one past either end. The last text does not even fit 64 bits
    // and must be refused, not wrapped. A leading blank or '+' is refused too, which strtoll would
    // accept.
    const struct {
        const char* text;
        bool ok;
        long long value;
    } cases[] = {
        {"0", true, 0}, {"-17", true, -17}, {"0x7FFFFFFF", true, 0x7FFFFFFF}, {"0X1f", true, 31},
        {"4294967295", true, 4294967295LL}, {"4294967296", false, 0}, {"-2147483649", false, 0},
        {"", false, 0}, {"-", false, 0}, {"0x", false, 0}, {"12a", false, 0}, {" 1", false, 0}, {"+1", false, 0},
        {"0x-1", false, 0}, {"99999999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        long long value = 0;
        EXPECT_EQ(ParseInteger(c.text, INT32_MIN, 0xFFFFFFFFLL, value), c.ok) << c.text;
        // After a failure the value is not looked at; the parser promises nothing about it.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace
