// The simulated printer answering commands: the answer table with its default, delays, counts
// and scenario steps; receives that wait at most their time-out; the print server answering
// management GetRequests on channel 0x00000004 in each of its modes; and the pmsim commands that
// control all this.
#include <cstring>
#include <string>

#include "core/command/snmp_packet.h"
#include "outside/simprinter/reply_builder.h"
#include "tests/outside/outside_test_util.h"

namespace simtest {
namespace {

using namespace sim;

// This command and the next share their first byte 0x70, so a one-byte table prefix 0x70 fits both
// of them, while the prefix 70 65 fits this one alone. The tests of matching order rest on that.
const Bytes kPe{0x70, 0x65, 0x01, 0x00, 0x01};
const Bytes kPj{0x70, 0x6A, 0x01, 0x00, 0x01};
const Bytes kEx{0x65, 0x78, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x19, 0x00};

// An empty reply here means an answer of 0 bytes, not silence; silence is made with
// MakeSilentReply. Tests that need a count or a scenario step set `times` or `step` on the
// returned entry before they add it.
CommandReply ReplyEntry(const Bytes& prefix, const Bytes& reply, uint32_t delayMs = 0)
{
    return MakeCommandReply(prefix.data(), prefix.size(), reply.data(), reply.size(), delayMs);
}

// The terminating zero is left out, so the length is that of the visible text: "pe-ok" gives 5
// bytes, which is also the receive result the tests expect.
Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

// Both calls of the receive size pair; `result` is the failing answer or the second one.
Bytes ReceiveReply(int handle, unsigned long timeoutMs, int* result)
{
    unsigned long size = 0;
    // The null buffer asks for the size only. When no answer comes in time, the time-out already
    // shows here and the second call is never made.
    const int first = Bx().Receive(handle, nullptr, &size, timeoutMs);
    if (first != kResultSizeReturned) {
        *result = first;
        return {};
    }
    // The spare byte keeps the buffer pointer from being null when the announced size is 0; a null
    // pointer would turn the second call into another size query. `size` itself still holds the
    // announced length without the spare byte.
    Bytes reply(size + 1);
    *result = Bx().Receive(handle, reply.data(), &size, timeoutMs);
    // The second call returns the number of bytes on success and a negative code on failure. An
    // empty vector can therefore mean a 0-byte answer, a time-out or an error, and callers have to
    // look at `result` to tell them apart.
    reply.resize(*result >= 0 ? static_cast<size_t>(*result) : 0);
    return reply;
}

// Adds channel helpers to the common fixture. Tests fill the answer table through m_control and
// then talk to the printer through Bx(), so both sides of an exchange are visible in one test.
class SimCommands : public SimTest {
protected:
    int OpenCommand(uint32_t channel = kCommandChannelId, const char* printer = kPrinter)
    {
        const int handle = Bx().OpenChannel(1, printer, channel);
        // A non-fatal check, because GoogleTest's ASSERT macros need a function that returns void.
        // After a failed open the test goes on with the bad handle, and the later checks fail as
        // well.
        EXPECT_GT(handle, 0);
        return handle;
    }
    // Sends and receives in one go.
    Bytes Ask(int handle, const Bytes& command, int* result, unsigned long timeoutMs = 1000)
    {
        // Send reports the number of bytes it took, so anything but the full command length is a
        // failure. The receive still runs after it and fills `result`.
        EXPECT_EQ(Bx().Send(handle, command.data(), static_cast<unsigned long>(command.size())),
                  static_cast<int>(command.size()));
        return ReceiveReply(handle, timeoutMs, result);
    }
};

TEST_F(SimCommands, TableAnswersByPrefixInOrderWithDefaultAndSilence)
{
    // The two-byte prefix goes in before the one-byte prefix that also fits kPe. Matching follows
    // the order of adding, so kPe gets "pe-ok" and kPj falls through to "p-any".
    ASSERT_TRUE(m_control.AddCommandReply(kPrinter, ReplyEntry({0x70, 0x65}, Text("pe-ok"))));
    ASSERT_TRUE(m_control.AddCommandReply(kPrinter, ReplyEntry({0x70}, Text("p-any"))));
    // Just the first 2 bytes of kEx form the prefix. The entry matches but sends nothing, so the
    // receive runs into its time-out.
    ASSERT_TRUE(m_control.AddCommandReply(kPrinter, MakeSilentReply(kEx.data(), 2)));
    ASSERT_TRUE(m_control.AddCommandReply(kPrinter, ReplyEntry({0x72, 0x73}, {})));   // a reply of 0 bytes
    const int handle = OpenCommand();
    // The last three cases all hand back an empty vector; the result separates them, with 0 for an
    // answer without bytes and kResultTimeout for no answer at all.
    const struct {
        const char* name;
        Bytes command;
        int result;
        Bytes reply;
    } cases[] = {
        {"first matching entry", kPe, 5, Text("pe-ok")},
        {"shorter prefix further down", kPj, 5, Text("p-any")},
        {"silent entry", kEx, kResultTimeout, {}},
        {"empty reply", {0x72, 0x73, 0x01}, 0, {}},
        {"no entry, no default", {0x7A}, kResultTimeout, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int result = 0;
        // The short time-out of 100 ms bounds the wait in the two cases where nothing comes.
        EXPECT_EQ(Ask(handle, c.command, &result, 100), c.reply);
        EXPECT_EQ(result, c.result);
    }
    // The default answers what no entry matches; the same prefix and step replaces an entry.
    ASSERT_TRUE(m_control.SetDefaultReply(kPrinter, ReplyEntry({}, Text("default"))));
    // The replacement has to keep the old entry's place. If it were appended behind the 0x70
    // entry, kPe would match that one first and be answered "p-any" instead of "pe-new".
    ASSERT_TRUE(m_control.AddCommandReply(kPrinter, ReplyEntry({0x70, 0x65}, Text("pe-new"))));
    int result = 0;
    EXPECT_EQ(Ask(handle, {0x7A}, &result), Text("default"));
    EXPECT_EQ(Ask(handle, kPe, &result), Text("pe-new"));
    // Four entries were added at the start. Replacing one adds none, and the default is kept
    // outside this list, so the count is still 4.
    EXPECT_EQ(m_control.CommandReplies(kPrinter).size(), 4u);

    // Several answers wait on the channel in the order of the sends.
    for (const Bytes& command : {kPe, kPj, Bytes{0x7A}}) {
        // All three commands go out before the first receive, so their answers have to queue up on
        // the channel instead of overwriting one another.
        ASSERT_EQ(Bx().Send(handle, command.data(), static_cast<unsigned long>(command.size())), static_cast<int>(command.size()));
    }
    for (const Bytes& expected : {Text("pe-new"), Text("p-any"), Text("default")}) {
        EXPECT_EQ(ReceiveReply(handle, 100, &result), expected);
    }
    // The history holds commands sent, not answers, so the three receives in between do not change
    // its last element.
    EXPECT_EQ(m_control.SendHistory(kPrinter).back(), Bytes{0x7A});
    Bx().CloseChannel(handle);
}

TEST_F(SimCommands, DelaysTimeOutsCountsAndSteps)
{
    ASSERT_TRUE(m_control.AddCommandReply(kPrinter, ReplyEntry(kPe, Text("late"), 400)));
    CommandReply twice = ReplyEntry(kPj, Text("twice"));
    twice.times = 2;
    ASSERT_TRUE(m_control.AddCommandReply(kPrinter, twice));
    const int handle = OpenCommand();

    // A receive waits at most its time-out; the late answer stays queued for the next receive,
    // which answers once it is due, long before its own time-out.
    int result = 0;
    uint64_t start = NowMs();
    EXPECT_TRUE(Ask(handle, kPe, &result, 100).empty());
    EXPECT_EQ(result, kResultTimeout);
    EXPECT_GE(NowMs() - start, 90u);
    EXPECT_LT(NowMs() - start, pmtest::kPromptMs);
    start = NowMs();
    EXPECT_EQ(ReceiveReply(handle, 30000, &result), Text("late"));
    EXPECT_LT(NowMs() - start, pmtest::kPromptMs);
    EXPECT_EQ(m_control.LastReceiveTimeout(kPrinter), 30000u);

    // An entry with a count answers that often.
    for (int i = 0; i < 3; ++i) {
        const Bytes reply = Ask(handle, kPj, &result, 50);
        EXPECT_EQ(reply, i < 2 ? Text("twice") : Bytes{}) << i;
    }
    EXPECT_EQ(m_control.CommandReplies(kPrinter)[1].times, 0);

    // Entries tied to scenario steps follow the printer's scenario.
    ASSERT_TRUE(m_control.ClearCommandReplies(kPrinter));
    for (int step = 0; step < 2; ++step) {
        CommandReply entry = ReplyEntry(kPe, Text(step == 0 ? "busy" : "done"));
        entry.step = step;
        ASSERT_TRUE(m_control.AddCommandReply(kPrinter, entry));
    }
    const ScenarioStep steps[] = {{ReadyState(), 1000}, {ReadyState(), 0}};
    ASSERT_TRUE(m_control.SetScenario(kPrinter, steps, 2, false));
    EXPECT_EQ(Ask(handle, kPe, &result), Text("busy"));
    Sleep(1100);
    EXPECT_EQ(Ask(handle, kPe, &result), Text("done"));

    // Answers not picked up go with their channel.
    ASSERT_EQ(Bx().Send(handle, kPe.data(), 5), 5);
    Bx().CloseChannel(handle);
    const int other = OpenCommand();
    EXPECT_TRUE(ReceiveReply(other, 50, &result).empty());
    EXPECT_EQ(result, kResultTimeout);
    Bx().CloseChannel(other);
}

TEST_F(SimCommands, AnswersStayWithAReplacedPrinterAndGoWithReset)
{
    // Differing second bytes keep the entries from replacing each other, so the table really fills
    // up. The uint8_t counter requires kMaxCommandReplies to be at most 255; with a larger limit
    // it would wrap round and the loop would never end.
    for (uint8_t i = 0; i < kMaxCommandReplies; ++i) {
        ASSERT_TRUE(m_control.AddCommandReply(kPrinter, ReplyEntry({0x40, i}, {i})));
    }
    // The table is full and the prefix 0x41 replaces nothing, so the entry is refused. The next
    // line is refused for an unknown printer name.
    EXPECT_FALSE(m_control.AddCommandReply(kPrinter, ReplyEntry({0x41}, {0x01})));
    EXPECT_FALSE(m_control.AddCommandReply("Nobody", ReplyEntry({0x41}, {0x01})));
    // Same name, other port: the printer is replaced, but its answers belong to the name and stay.
    ASSERT_TRUE(m_control.PutPrinter(SampleConfig(kPrinter, "LPT9:", false), ReadyState()));
    EXPECT_EQ(m_control.CommandReplies(kPrinter).size(), kMaxCommandReplies);
    m_control.Reset();
    // The printer is put in again so that the empty table below is that of an existing printer,
    // not just the result of asking for an unknown one.
    ASSERT_TRUE(m_control.PutPrinter(SampleConfig(kPrinter, kPort, false), ReadyState()));
    EXPECT_TRUE(m_control.CommandReplies(kPrinter).empty());
    CommandReply none{};
    EXPECT_FALSE(m_control.GetDefaultReply(kPrinter, none));
}

// ---------------------------------------------------------------------------------------------
// The print server on channel 0x00000004

class SimPrintServer : public SimCommands {
protected:
    // The base fixture has to run first, as it prepares m_control. The printer is then put in
    // under the same name with a print server, which replaces the plain one.
    void SetUp() override
    {
        SimCommands::SetUp();
        PrinterConfig config = SampleConfig(kPrinter, kPort, true);
        SetPrintServer(config);
        ASSERT_TRUE(m_control.PutPrinter(config, ReadyState()));
    }
    static Bytes Request(const Bytes& suffix, std::string_view community = pm::kDefaultSnmpCommunity)
    {
        Bytes packet(128);
        // MakeSnmpPacket gets the 128 bytes as its room and returns the length it used; the resize
        // cuts the packet to that length, so no padding is sent.
        packet.resize(pm::MakeSnmpPacket(suffix.data(), suffix.size(), community, packet.data(), packet.size()));
        return packet;
    }
    static Bytes StatusQuery(std::string_view community = pm::kDefaultSnmpCommunity)
    {
        return Request(Bytes(std::begin(pm::kSnmpStatusSuffix), std::end(pm::kSnmpStatusSuffix)), community);
    }
    // The payload of a management answer as the monitor reads it; `check` its verdict.
    static Bytes Payload(const Bytes& answer, pm::SnmpReplyCheck* check = nullptr)
    {
        const pm::SnmpReply reply = pm::ParseSnmpReply(answer.data(), answer.size());
        // The verdict is handed out before the payload is looked for, so a caller gets it even
        // when the answer carries no payload and the returned vector is empty.
        if (check != nullptr) {
            *check = reply.check;
        }
        size_t offset = 0;
        size_t length = 0;
        if (!pm::SnmpReplyPayload(reply, offset, length)) {
            return {};
        }
        // Offset and length count from the start of the whole answer, so the slice is taken from
        // `answer` directly.
        return Bytes(answer.begin() + offset, answer.begin() + offset + length);
    }
};

TEST_F(SimPrintServer, StatusQueryIsAnsweredWithTheCurrentStatusInEveryMode)
{
    PrinterConfig config{};
    ASSERT_TRUE(m_control.GetConfig(kPrinter, config));
    EXPECT_NE(std::strstr(config.deviceId, "CMD:VKCMD,BDC,D4;"), nullptr);
    EXPECT_EQ(config.channels[0].id, kPrintServerChannelId);
    PrinterState state = ReadyState();
    // Makes the state differ from ReadyState(), so an answer built from a fixed or outdated state
    // would not match.
    state.inks[1].remaining = 5;
    ASSERT_TRUE(m_control.SetState(kPrinter, state));
    const int handle = OpenCommand(kPrintServerChannelId);

    // `check` is the parser's verdict and `payload` says whether status bytes can be taken out.
    // The two are separate: a one-byte value parses as Ok and still yields no payload. For
    // NoAnswer the verdict is never compared, since the loop moves on after the time-out.
    const struct {
        ManagementMode mode;
        pm::SnmpReplyCheck check;
        bool answered;
        bool payload;
    } cases[] = {
        {ManagementMode::Auto, pm::SnmpReplyCheck::Ok, true, true},
        {ManagementMode::Answer, pm::SnmpReplyCheck::Ok, true, true},
        {ManagementMode::ErrorStatus, pm::SnmpReplyCheck::ErrorStatus, true, false},
        {ManagementMode::WrongStructure, pm::SnmpReplyCheck::Malformed, true, false},
        {ManagementMode::SeveralBindings, pm::SnmpReplyCheck::BindingCount, true, false},
        {ManagementMode::OneByteValue, pm::SnmpReplyCheck::Ok, true, false},
        {ManagementMode::NoAnswer, pm::SnmpReplyCheck::Malformed, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        ManagementSetting setting;
        setting.mode = c.mode;
        // The error values are set in all modes, but must show up in the answer of ErrorStatus
        // alone; Auto and Answer still have to parse as Ok.
        setting.errorStatus = 5;
        setting.errorIndex = 1;
        ASSERT_TRUE(m_control.SetManagement(kPrinter, setting));
        int result = 0;
        const Bytes answer = Ask(handle, StatusQuery(), &result, 300);
        if (!c.answered) {
            EXPECT_EQ(result, kResultTimeout);
            continue;
        }
        ASSERT_GT(result, 0);
        pm::SnmpReplyCheck check{};
        const Bytes payload = Payload(answer, &check);
        EXPECT_EQ(check, c.check);
        EXPECT_EQ(payload, c.payload ? BuildStatusReply(state) : Bytes{});
        if (c.mode == ManagementMode::ErrorStatus) {
            EXPECT_EQ(pm::ParseSnmpReply(answer.data(), answer.size()).nErrorStatus, 5);
        }
    }
    // The query that got no answer counts too, so the number equals the number of table rows.
    EXPECT_EQ(m_control.ManagementQueryCount(kPrinter), std::size(cases));
    Bx().CloseChannel(handle);
}

TEST_F(SimPrintServer, WhoIsAnsweredAndWhatWith)
{
    int result = 0;
    // Without "D4" in "CMD:" nobody answers on channel 0x00000004 in the automatic mode.
    PrinterConfig plain = SampleConfig(kPrinter, kPort, true);
    // The channel is there and can be opened, but the device ID lacks the "D4" entry. That shows
    // the automatic mode goes by the device ID and not by the channel alone.
    plain.channels[0].id = kPrintServerChannelId;
    ASSERT_TRUE(m_control.PutPrinter(plain, ReadyState()));
    int handle = OpenCommand(kPrintServerChannelId);
    EXPECT_TRUE(Ask(handle, StatusQuery(), &result, 100).empty());
    EXPECT_EQ(result, kResultTimeout);
    Bx().CloseChannel(handle);

    PrinterConfig config = SampleConfig(kPrinter, kPort, true);
    SetPrintServer(config);
    ASSERT_TRUE(m_control.PutPrinter(config, ReadyState()));
    ASSERT_TRUE(m_control.AddCommandReply(kPrinter, ReplyEntry(kEx, Text("ex-reply"))));
    handle = OpenCommand(kPrintServerChannelId);
    // A wrapped command is answered from the table; an unknown object with error status 2.
    EXPECT_EQ(Payload(Ask(handle, Request(kEx), &result)), Text("ex-reply"));
    pm::SnmpReplyCheck check{};
    // 7A 7A matches no table entry and no default is set. Payload is called here for its verdict,
    // and the empty bytes it returns are ignored.
    Payload(Ask(handle, Request({0x7A, 0x7A}), &result), &check);
    EXPECT_EQ(check, pm::SnmpReplyCheck::ErrorStatus);
    // The same command sent as it is gets the table's bytes as they are.
    EXPECT_EQ(Ask(handle, kEx, &result), Text("ex-reply"));

    // Only the set community is answered; a mode with a count goes back to auto.
    ManagementSetting setting;
    std::strcpy(setting.community, "s3cret");
    ASSERT_TRUE(m_control.SetManagement(kPrinter, setting));
    // The query carries the default community, which no longer matches, and ends in silence rather
    // than in an error answer.
    EXPECT_TRUE(Ask(handle, StatusQuery(), &result, 100).empty());
    EXPECT_EQ(Payload(Ask(handle, StatusQuery("s3cret"), &result)), BuildStatusReply(ReadyState()));
    // Starting from a fresh setting also drops the community "s3cret"; otherwise the default
    // queries below would stay unanswered for the wrong reason.
    setting = ManagementSetting{};
    setting.mode = ManagementMode::NoAnswer;
    setting.times = 1;
    ASSERT_TRUE(m_control.SetManagement(kPrinter, setting));
    // This query uses up the count of 1. The next one is already answered in Auto mode, and
    // reading the setting back shows the changed mode.
    EXPECT_TRUE(Ask(handle, StatusQuery(), &result, 100).empty());
    EXPECT_EQ(Payload(Ask(handle, StatusQuery(), &result)), BuildStatusReply(ReadyState()));
    ASSERT_TRUE(m_control.GetManagement(kPrinter, setting));
    EXPECT_EQ(setting.mode, ManagementMode::Auto);
    Bx().CloseChannel(handle);

    // On another channel a management packet is only a command: no print server answers it.
    handle = OpenCommand(kCommandChannelId);
    // The table holds just the kEx entry and there is no default, so the packet, taken as a plain
    // command, matches nothing and times out.
    EXPECT_TRUE(Ask(handle, StatusQuery(), &result, 100).empty());
    Bx().CloseChannel(handle);
}

TEST_F(SimPrintServer, AnswersFollowTheScenario)
{
    PrinterState error = ReadyState();
    error.statusCode = kStatusError;
    error.errorCode = 0x05;
    const ScenarioStep steps[] = {{ReadyState(), 1000}, {error, 0}};
    ASSERT_TRUE(m_control.SetScenario(kPrinter, steps, 2, false));
    const int handle = OpenCommand(kPrintServerChannelId);
    int result = 0;
    EXPECT_EQ(Payload(Ask(handle, StatusQuery(), &result)), BuildStatusReply(ReadyState()));
    Sleep(1100);
    EXPECT_EQ(Payload(Ask(handle, StatusQuery(), &result)), BuildStatusReply(error));
    Bx().CloseChannel(handle);
}

// ---------------------------------------------------------------------------------------------
// pmsim

std::wstring W(const char* text) { return std::wstring(text, text + std::strlen(text)); }

TEST_F(SimCommands, PmsimSetsAnswersAndShowsWhatWasSent)
{
    ASSERT_EQ(RunPmsim({L"answer", W(kPrinter), L"70 65", L"6F6B", L"--delay", L"10", L"--times", L"3"}).exitCode, 0u);
    ASSERT_EQ(RunPmsim({L"answer", W(kPrinter), L"*", L"none"}).exitCode, 0u);
    ASSERT_EQ(RunPmsim({L"answer", W(kPrinter), L"7273", L"empty", L"--step", L"1"}).exitCode, 0u);
    const std::vector<CommandReply> entries = m_control.CommandReplies(kPrinter);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(Bytes(entries[0].prefix, entries[0].prefix + entries[0].prefixLength), (Bytes{0x70, 0x65}));
    EXPECT_EQ(Bytes(entries[0].reply, entries[0].reply + entries[0].replyLength), Text("ok"));
    EXPECT_EQ(entries[0].delayMs, 10u);
    EXPECT_EQ(entries[0].times, 3);
    EXPECT_EQ(entries[1].step, 1);
    EXPECT_EQ(entries[1].replyLength, 0);
    CommandReply fallback{};
    ASSERT_TRUE(m_control.GetDefaultReply(kPrinter, fallback));
    EXPECT_EQ(fallback.silent, 1);

    pmtest::ProgramRun run = RunPmsim({L"answers", W(kPrinter)});
    EXPECT_NE(run.output.find("70 65 -> 6F 6B delay 10 times 3 step -1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("* -> none"), std::string::npos) << run.output;

    const int handle = OpenCommand();
    int result = 0;
    EXPECT_EQ(Ask(handle, kPe, &result), Text("ok"));
    Bx().CloseChannel(handle);
    run = RunPmsim({L"sent", W(kPrinter)});
    EXPECT_NE(run.output.find("sends 1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("last-timeout 1000"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("sent 70 65 01 00 01"), std::string::npos) << run.output;

    ASSERT_EQ(RunPmsim({L"clear-answers", W(kPrinter)}).exitCode, 0u);
    EXPECT_TRUE(m_control.CommandReplies(kPrinter).empty());
    EXPECT_EQ(RunPmsim({L"answer", W(kPrinter), L"7", L"00"}).exitCode, 2u);       // odd hex digits
    EXPECT_EQ(RunPmsim({L"answer", W(kPrinter), L"70", L"00", L"--wait", L"1"}).exitCode, 2u);
    EXPECT_EQ(RunPmsim({L"answer", L"Nobody", L"70", L"00"}).exitCode, 1u);
    EXPECT_EQ(RunPmsim({L"sent", L"Nobody"}).exitCode, 1u);
}

TEST_F(SimCommands, PmsimAddsAPrintServerAndSetsItsManagementMode)
{
    ASSERT_EQ(RunPmsim({L"add", L"Behind", L"NET9:", L"--print-server"}).exitCode, 0u);
    PrinterConfig config{};
    ASSERT_TRUE(m_control.GetConfig("Behind", config));
    EXPECT_NE(std::strstr(config.deviceId, "D4"), nullptr);
    EXPECT_EQ(config.channels[0].id, kPrintServerChannelId);
    EXPECT_EQ(config.channels[0].mode, 0x8007);

    // The numbers all differ, so an option stored in the wrong field would be noticed.
    ASSERT_EQ(RunPmsim({L"management", L"Behind", L"error-status", L"--error-status", L"3", L"--error-index", L"2",
                        L"--community", L"abc", L"--delay", L"20", L"--times", L"4"}).exitCode, 0u);
    ManagementSetting setting;
    ASSERT_TRUE(m_control.GetManagement("Behind", setting));
    EXPECT_EQ(setting.mode, ManagementMode::ErrorStatus);
    EXPECT_EQ(setting.errorStatus, 3);
    EXPECT_EQ(setting.errorIndex, 2);
    EXPECT_STREQ(setting.community, "abc");
    EXPECT_EQ(setting.delayMs, 20u);
    EXPECT_EQ(setting.times, 4);
    const struct {
        const wchar_t* name;
        ManagementMode mode;
    } modes[] = {{L"auto", ManagementMode::Auto},
                 {L"answer", ManagementMode::Answer},
                 {L"wrong-structure", ManagementMode::WrongStructure},
                 {L"several-bindings", ManagementMode::SeveralBindings},
                 {L"one-byte", ManagementMode::OneByteValue},
                 {L"none", ManagementMode::NoAnswer}};
    for (const auto& m : modes) {
        ASSERT_EQ(RunPmsim({L"management", L"Behind", m.name}).exitCode, 0u);
        ASSERT_TRUE(m_control.GetManagement("Behind", setting));
        EXPECT_EQ(setting.mode, m.mode);
        // The earlier command left a count of 4. Getting -1 here shows that each management
        // command writes a whole new setting instead of changing the old one.
        EXPECT_EQ(setting.times, -1);
    }
    EXPECT_EQ(RunPmsim({L"management", L"Behind", L"sometimes"}).exitCode, 2u);
    // 300 is rejected as a value for the option, so this counts as a wrong command line like the
    // unknown mode above, not as a failed command.
    EXPECT_EQ(RunPmsim({L"management", L"Behind", L"answer", L"--error-status", L"300"}).exitCode, 2u);
    EXPECT_EQ(RunPmsim({L"management", L"Nobody", L"answer"}).exitCode, 1u);
}

}  // namespace
}  // namespace simtest
