// BXAPI.DLL stand-in without faults: its exports, the size pairs, addressing, channels, replies,
// sends and receives, and the call counts.
#include <cstring>
#include <functional>
#include <string>

#include "outside/simprinter/reply_builder.h"
#include "outside/simprinter/sim_text.h"
#include "tests/outside/outside_test_util.h"

namespace simtest {
namespace {

using namespace sim;

constexpr const char* kEntryNames[] = {"BXInitialize", "BXRelease", "BXGetAvailableChannel", "BXGetDeviceID",
                                       "BXOpenChannel", "BXCloseChannel", "BXGetStatus", "BXSend", "BXReceive",
                                       "BXReceiveCancel", "BXSetOption", "BXGetOption"};

// Proves that a library without one export still loads, and that Complete() notices the gap.
TEST(BxapiExports, FullLibraryHasAllTwelvePartialOneLacksDeviceId)
{
    const CBxLibrary partial(L"BXAPIPART.DLL");
    ASSERT_NE(Bx().Module(), nullptr);
    ASSERT_NE(partial.Module(), nullptr);
    for (const char* name : kEntryNames) {
        EXPECT_NE(Bx().Proc(name), nullptr) << name;
        // Compares two truth values: a name must be found exactly when it is not BXGetDeviceID, so
        // a second missing export fails as well.
        EXPECT_EQ(partial.Proc(name) != nullptr, std::strcmp(name, "BXGetDeviceID") != 0) << name;
    }
    EXPECT_FALSE(partial.Complete());
}

using BxCalls = SimTest;

// Takes each size query through the same steps: ask for the size, offer one byte too few, offer
// one too many, then leave out the size pointer. The channel handle is not closed here.
TEST_F(BxCalls, SizePairs)
{
    const int handle = OpenStatus();
    PrinterConfig config{};
    ASSERT_TRUE(m_control.GetConfig(kPrinter, config));
    // The length without the terminating zero, which is also what the call reports.
    const int idLength = static_cast<int>(std::strlen(config.deviceId));
    const struct {
        const char* name;
        std::function<int(void*, unsigned long*)> call;
        int success;    // the answer of a second call that fits; -1: the byte count
    } queries[] = {
        {"channel list", [](void* b, unsigned long* s) { return Bx().GetAvailableChannel(1, kPrinter, b, s); }, 2},
        {"device ID", [](void* b, unsigned long* s) { return Bx().GetDeviceID(1, kPrinter, static_cast<char*>(b), s); }, idLength},
        {"status", [handle](void* b, unsigned long* s) { return Bx().GetStatus(handle, b, s); }, -1},
        {"option", [](void* b, unsigned long* s) { return Bx().GetOption(0, 1, b, s); }, 0},
    };
    for (const auto& q : queries) {
        SCOPED_TRACE(q.name);
        unsigned long size = 0;
        EXPECT_EQ(q.call(nullptr, &size), kResultSizeReturned);
        const unsigned long needed = size;
        // The extra byte keeps data() non-null when the size is 0, and the 0xEE filling shows
        // whether a refused call wrote to the buffer.
        Bytes buffer(needed + 1, 0xEE);
        // With a size of 0 there is no smaller buffer to try, and needed - 1 would wrap round to
        // the largest unsigned long.
        if (needed > 0) {
            size = needed - 1;
            EXPECT_EQ(q.call(buffer.data(), &size), kResultSizeReturned);
            EXPECT_EQ(size, needed);
            EXPECT_EQ(buffer[0], 0xEE);
        }
        // Starts above the real size, so the check below proves that the call brings it down to
        // what was delivered.
        size = needed + 1;
        // The answer differs by query: the channel list gives its number of entries (2), the
        // option gives 0, the status and device ID give bytes.
        EXPECT_EQ(q.call(buffer.data(), &size), q.success < 0 ? static_cast<int>(needed) : q.success);
        EXPECT_EQ(size, needed);
        // A missing size pointer is refused with or without a buffer, so it is never taken for a
        // size query.
        EXPECT_EQ(q.call(nullptr, nullptr), kResultBadArgument);
        EXPECT_EQ(q.call(buffer.data(), nullptr), kResultBadArgument);
    }
}

TEST_F(BxCalls, ChannelListLocalAndNetwork)
{
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "network" : "local");
        // Putting a printer under a name already in use replaces it, which lets one test cover
        // both kinds.
        ASSERT_TRUE(m_control.PutPrinter(SampleConfig(kPrinter, kPort, network), ReadyState()));
        unsigned long size = 0;
        ASSERT_EQ(Bx().GetAvailableChannel(1, kPrinter, nullptr, &size), kResultSizeReturned);
        // Two entries of 8 bytes each; the second call below answers 2, the entries, while size
        // keeps the bytes.
        ASSERT_EQ(size, 16u);
        Bytes list(size + 1);
        ASSERT_EQ(Bx().GetAvailableChannel(1, kPrinter, list.data(), &size), 2);
        // Only the sixth byte of each entry tells a network printer from a local one; the other
        // bytes must be equal in both rounds.
        const uint8_t net = network ? 0x80 : 0x00;
        list.resize(size);
        EXPECT_EQ(Hex(list), Hex({0x05, 0x00, 0x00, 0x10, 0x07, net, 0x00, 0x00,
                                  0x01, 0x00, 0x00, 0x10, 0x03, net, 0x00, 0x00}));
    }
}

TEST_F(BxCalls, DeviceIdTextIsTerminated)
{
    unsigned long size = 0;
    ASSERT_EQ(Bx().GetDeviceID(0, kPort, nullptr, &size), kResultSizeReturned);
    const unsigned long length = size;
    // Filled with 'x', so a zero found at the end must have been written by the call.
    std::string text(length + 1, 'x');
    size = length + 1;      // room for the terminating zero
    // The terminator needs room but is not counted: for a text of n characters the caller offers n
    // + 1 and both the answer and size come back as n.
    ASSERT_EQ(Bx().GetDeviceID(0, kPort, text.data(), &size), static_cast<int>(length));
    EXPECT_EQ(size, length);
    EXPECT_EQ(text[length], '\0');
    text.resize(length);
    EXPECT_EQ(text, "MFG:VOREK;CMD:VKCMD,BDC;MDL:VK-S700;CLS:PRINTER;DES:VOREK VK-S700;");
}

// Kind 1 looks up the name and kind 0 the port, both without regard to case and only as a whole. A
// longer or shorter name is unknown, while another kind or a null name is a bad argument.
TEST_F(BxCalls, AddressingByNameOrPort)
{
    const struct {
        int kind;
        const char* name;
        int error;  // 0: found
    } cases[] = {
        {1, "Sim Printer A", 0},
        {1, "sIM pRINTER a", 0},
        {0, "USB001", 0},
        {0, "usb001", 0},
        {0, kPrinter, kResultUnknownPrinter},
        {1, kPort, kResultUnknownPrinter},
        {1, "Sim Printer", kResultUnknownPrinter},
        {1, "Sim Printer AB", kResultUnknownPrinter},
        {1, "", kResultUnknownPrinter},
        {2, kPrinter, kResultBadArgument},
        {-1, kPrinter, kResultBadArgument},
        {1, nullptr, kResultBadArgument},
    };
    for (const auto& c : cases) {
        // std::string cannot be built from a null pointer, so the null case gets a text of its
        // own.
        SCOPED_TRACE(std::to_string(c.kind) + " " + (c.name ? c.name : "(null)"));
        unsigned long size = 0;
        EXPECT_EQ(Bx().GetDeviceID(c.kind, c.name, nullptr, &size), c.error == 0 ? kResultSizeReturned : c.error);
        EXPECT_EQ(Bx().GetAvailableChannel(c.kind, c.name, nullptr, &size), c.error == 0 ? kResultSizeReturned : c.error);
        // OpenChannel has no size pair: its answer is either a handle above 0 or the error itself,
        // which is why it is checked apart from the two queries above.
        const int handle = Bx().OpenChannel(c.kind, c.name, kStatusChannelId);
        if (c.error == 0) {
            EXPECT_GT(handle, 0);
            EXPECT_EQ(Bx().CloseChannel(handle), 0);
        } else {
            EXPECT_EQ(handle, c.error);
        }
    }
}

TEST_F(BxCalls, OpenOnlyListedChannelsAndReadStatusOnlyOnStatusChannels)
{
    // A printer that exists but does not list the channel gives another error than an unknown
    // printer.
    EXPECT_EQ(Bx().OpenChannel(1, kPrinter, 0x02000001), kResultNoSuchChannel);
    EXPECT_EQ(Bx().OpenChannel(1, kPrinter, 0), kResultNoSuchChannel);

    const int status = OpenStatus();
    const int command = Bx().OpenChannel(1, kPrinter, kCommandChannelId);
    ASSERT_GT(command, 0);
    EXPECT_NE(status, command);
    // Channels of both kinds are counted, and each open gives a handle of its own.
    EXPECT_EQ(m_control.OpenChannelCount(), 2u);

    unsigned long size = 0;
    // The handle is good but belongs to the command channel, so the error must not be the one for
    // a bad handle.
    EXPECT_EQ(Bx().GetStatus(command, nullptr, &size), kResultNotStatusChannel);
    EXPECT_EQ(Bx().GetStatus(status, nullptr, &size), kResultSizeReturned);

    EXPECT_EQ(Bx().CloseChannel(status), 0);
    // A closed handle is dead at once, for a second close as well as for a status call, while the
    // command channel stays usable.
    EXPECT_EQ(Bx().CloseChannel(status), kResultBadHandle);
    EXPECT_EQ(Bx().GetStatus(status, nullptr, &size), kResultBadHandle);
    EXPECT_EQ(Bx().CloseChannel(command), 0);
    EXPECT_EQ(m_control.OpenChannelCount(), 0u);
    // 0 and -1 can never be handles, since opens answer above 0; 12345 merely was not given out.
    for (const int bad : {0, -1, 12345}) {
        EXPECT_EQ(Bx().GetStatus(bad, nullptr, &size), kResultBadHandle);
        EXPECT_EQ(Bx().CloseChannel(bad), kResultBadHandle);
    }
}

// Expected bytes come from BuildStatusReply, so this checks that the library delivers what the
// builder makes of a state, not the layout itself. The error state fills many optional fields so
// that they take part in both formats.
TEST_F(BxCalls, RepliesFollowTheStateInBothFormats)
{
    PrinterState error = ReadyState();
    error.statusCode = kStatusError;
    error.errorCode = 0x05;
    error.inks[2].remaining = 0;
    error.warningCount = 1;
    error.warnings[0] = 0x11;
    error.hasJob = true;
    error.jobId = 77;
    std::strcpy(error.jobName, "Report.pdf");
    error.hasPaperRemaining = true;
    error.hasLogo = true;
    error.logo = 0x12345678;
    error.hasRcFlags = true;
    error.inkEntrySize = 4;
    PrinterState ascii = error;
    ascii.format = ReplyFormat::Ascii;
    PrinterState readyAscii = ReadyState();
    readyAscii.format = ReplyFormat::Ascii;

    const int handle = OpenStatus();
    // One handle serves all four states: a new state shows in the next pair of calls without
    // opening the channel again.
    for (const PrinterState& state : {ReadyState(), error, readyAscii, ascii}) {
        ASSERT_TRUE(m_control.SetState(kPrinter, state));
        EXPECT_EQ(Hex(ReadStatus(handle)), Hex(BuildStatusReply(state)));
    }
    Bx().CloseChannel(handle);
}

// A channel belongs to one particular printer entry. Changing only the state keeps it, while a
// changed configuration, a removal or a reset ends it.
TEST_F(BxCalls, ReplacingOrRemovingThePrinterInvalidatesItsChannels)
{
    const PrinterConfig config = SampleConfig(kPrinter, kPort, false);
    int handle = OpenStatus();
    PrinterState other = ReadyState();
    other.statusCode = 0x03;
    ASSERT_TRUE(m_control.PutPrinter(config, other));   // same configuration: the channel lives on
    EXPECT_EQ(ReadStatus(handle), BuildStatusReply(other));

    // Only the port differs from the first configuration, and that is enough to end the channel.
    ASSERT_TRUE(m_control.PutPrinter(SampleConfig(kPrinter, "USB002", false), other));
    // An empty reply alone does not say why, so the result is read too.
    int result = 0;
    EXPECT_TRUE(ReadStatus(handle, &result).empty());
    EXPECT_EQ(result, kResultBadHandle);
    Bx().CloseChannel(handle);

    for (const auto& drop : {std::function<void()>([&] { m_control.RemovePrinter(kPrinter); }),
                             std::function<void()>([&] { m_control.Reset(); })}) {
        ASSERT_TRUE(m_control.PutPrinter(config, ReadyState()));
        handle = OpenStatus();
        drop();
        // Name and configuration are the same as when the channel was opened. The old handle must
        // still fail, which shows that it is not looked up by name.
        ASSERT_TRUE(m_control.PutPrinter(config, ReadyState()));   // a new printer of the same name
        EXPECT_TRUE(ReadStatus(handle, &result).empty());
        EXPECT_EQ(result, kResultBadHandle);
        Bx().CloseChannel(handle);
    }
}

TEST_F(BxCalls, EightPrintersAtMost)
{
    // Seven more printers join the one from SetUp, which makes eight; the ninth is then refused
    // and the list stays as it was.
    for (int i = 1; i < 8; ++i) {
        const std::string name = "Extra " + std::to_string(i);
        const std::string port = "LPT" + std::to_string(i) + ":";
        ASSERT_TRUE(m_control.PutPrinter(SampleConfig(name.c_str(), port.c_str(), false), ReadyState()));
    }
    EXPECT_FALSE(m_control.PutPrinter(SampleConfig("Ninth", "COM9:", false), ReadyState()));
    EXPECT_EQ(m_control.Printers().size(), 8u);

    // Only this printer gets another state, so reading it through its port proves that the right
    // entry was reached.
    PrinterState state = ReadyState();
    state.statusCode = 0x07;
    ASSERT_TRUE(m_control.SetState("Extra 5", state));
    const int handle = Bx().OpenChannel(0, "lpt5:", kStatusChannelId);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(ReadStatus(handle), BuildStatusReply(state));
    Bx().CloseChannel(handle);
    // The printer from SetUp must still be ready: setting one state does not touch the others.
    EXPECT_EQ(ReadStatus(OpenStatus()), BuildStatusReply(ReadyState()));
}

TEST_F(BxCalls, SendKeepsWhatWasSent)
{
    const int handle = Bx().OpenChannel(1, kPrinter, kCommandChannelId);
    ASSERT_GT(handle, 0);
    const Bytes command{0x70, 0x65, 0x01, 0x00, 0x01};
    EXPECT_EQ(Bx().Send(handle, command.data(), 5), 5);
    EXPECT_EQ(m_control.LastSent(kPrinter), command);
    // An empty send with a null buffer is valid. It counts, and it replaces the bytes kept from
    // the send before.
    EXPECT_EQ(Bx().Send(handle, nullptr, 0), 0);
    EXPECT_TRUE(m_control.LastSent(kPrinter).empty());
    EXPECT_EQ(m_control.SendCount(kPrinter), 2u);
    // Null is refused as soon as a length comes with it. Both failing sends stand after the count
    // check, so the test says nothing on whether they are counted.
    EXPECT_EQ(Bx().Send(handle, nullptr, 3), kResultBadArgument);
    EXPECT_EQ(Bx().Send(handle + 100, command.data(), 5), kResultBadHandle);
    Bx().CloseChannel(handle);
}

TEST_F(BxCalls, ReceiveWithoutReplyTimesOutOrIsCancelled)
{
    const int handle = Bx().OpenChannel(1, kPrinter, kCommandChannelId);
    ASSERT_GT(handle, 0);
    unsigned long size = 0;
    uint64_t start = NowMs();
    EXPECT_EQ(Bx().Receive(handle, nullptr, &size, 0), kResultTimeout);
    EXPECT_LT(NowMs() - start, pmtest::kPromptMs);

    start = NowMs();
    EXPECT_EQ(Bx().Receive(handle, nullptr, &size, 300), kResultTimeout);
    EXPECT_GE(NowMs() - start, 250u);

    EXPECT_EQ(Bx().Receive(handle + 100, nullptr, &size, 0), kResultBadHandle);
    EXPECT_EQ(Bx().Receive(handle, nullptr, nullptr, 0), kResultBadArgument);

    // A pending receive ends when it is cancelled, and when its channel is closed, long before
    // its time-out.
    for (const auto& end : {Bx().ReceiveCancel, Bx().CloseChannel}) {
        const uint32_t receives = m_control.ReceiveCount(kPrinter);
        CAsyncCall receive([handle] {
            unsigned long size = 0;
            return Bx().Receive(handle, nullptr, &size, 30000);
        });
        ASSERT_TRUE(pmtest::WaitUntil([&] { return m_control.ReceiveCount(kPrinter) > receives; }));  // waiting
        ASSERT_FALSE(receive.Wait(200));
        EXPECT_EQ(end(handle), 0);
        ASSERT_TRUE(receive.Wait(pmtest::kPromptMs));
        EXPECT_EQ(receive.Result(), kResultTimeout);
    }
    EXPECT_EQ(Bx().ReceiveCancel(handle), kResultBadHandle);
}

// Calls each entry twice in turn and compares all counts after each pair, so a call counted under
// a wrong entry shows at once. Many of the calls fail on purpose, since failed calls count too.
TEST_F(BxCalls, EveryEntryCountsItsCalls)
{
    const int handle = OpenStatus();
    // Takes the OpenChannel of OpenStatus out of the counts, which would otherwise start at 1.
    m_control.ResetCounts();
    unsigned long size = 0;
    const struct {
        Entry entry;
        std::function<void()> call;
    } calls[] = {
        {Entry::Initialize, [] { Bx().Initialize(); }},
        {Entry::Release, [] { Bx().Release(); }},
        {Entry::GetAvailableChannel, [&] { Bx().GetAvailableChannel(1, "nobody", nullptr, &size); }},
        {Entry::GetDeviceID, [&] { Bx().GetDeviceID(1, kPrinter, nullptr, &size); }},
        {Entry::OpenChannel, [] { Bx().OpenChannel(1, kPrinter, 0x1234); }},
        {Entry::CloseChannel, [] { Bx().CloseChannel(-5); }},
        {Entry::GetStatus, [&] { Bx().GetStatus(handle, nullptr, &size); }},
        {Entry::Send, [] { Bx().Send(-5, nullptr, 0); }},
        {Entry::Receive, [&] { Bx().Receive(handle, nullptr, &size, 0); }},
        {Entry::ReceiveCancel, [] { Bx().ReceiveCancel(-5); }},
        {Entry::SetOption, [handle] { Bx().SetOption(handle, 1, nullptr, 0); }},
        {Entry::GetOption, [&] { Bx().GetOption(handle, 1, nullptr, &size); }},
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        calls[i].call();
        calls[i].call();
        for (size_t j = 0; j < kEntryCount; ++j) {
            // Works only while the table follows the order of the Entry values. With i = 2 the
            // first three entries stand at 2 and all later ones at 0.
            EXPECT_EQ(m_control.CallCount(static_cast<Entry>(j)), j <= i ? 2u : 0u)
                << "after " << EntryName(calls[i].entry) << ", count of " << EntryName(static_cast<Entry>(j));
        }
    }
    // Two more Initialize and two more Release leave the one of SetUp in force, so no call ran
    // uninitialised.
    EXPECT_EQ(m_control.UninitializedCallCount(), 0u);

    m_control.ResetCounts();
    EXPECT_EQ(m_control.CallCount(Entry::GetStatus), 0u);
    EXPECT_EQ(m_control.OpenChannelCount(), 1u);     // not a call count: the channel is still open
    Bx().CloseChannel(handle);
    EXPECT_EQ(m_control.OpenChannelCount(), 0u);
}

TEST_F(BxCalls, CallsWithoutInitializeStillWorkButAreCounted)
{
    ASSERT_EQ(Bx().Release(), 0);      // the one of SetUp: none in force after it
    // The Release that ends the last initialisation is itself still an initialised call.
    EXPECT_EQ(m_control.UninitializedCallCount(), 0u);
    unsigned long size = 0;
    EXPECT_EQ(Bx().GetDeviceID(1, kPrinter, nullptr, &size), kResultSizeReturned);
    EXPECT_EQ(Bx().Release(), 0);      // more releases than initialisations do no harm
    // The device ID query and the surplus Release make 2.
    EXPECT_EQ(m_control.UninitializedCallCount(), 2u);

    // Shows that the surplus Release did not take the balance below zero. From 0, two Initialize
    // and one Release leave 1 in force; from -1 they would leave 0 and the query below would be
    // counted as a third. TearDown uses up the one that remains.
    ASSERT_EQ(Bx().Initialize(), 0);
    ASSERT_EQ(Bx().Initialize(), 0);
    EXPECT_EQ(Bx().Release(), 0);
    EXPECT_EQ(Bx().GetDeviceID(1, kPrinter, nullptr, &size), kResultSizeReturned);
    EXPECT_EQ(m_control.UninitializedCallCount(), 2u);
}

}  // namespace
}  // namespace simtest
