// BXAPI.DLL stand-in with faults set for its calls, and printers whose state follows a scenario.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "outside/simprinter/reply_builder.h"
#include "outside/simprinter/sim_text.h"
#include "tests/outside/outside_test_util.h"

namespace simtest {
namespace {

using namespace sim;

// A fault with the phase before the value, as the tables below read.
Fault PhaseFault(FaultKind kind, Phase phase = Phase::Any, int32_t value = 0, int32_t times = -1)
{
    // MakeFault takes the value before the phase, so the two swap places here. With times at -1
    // the fault lasts until it is cleared, and with 0 it hits no call.
    return sim::MakeFault(kind, value, phase, times);
}

// Works on a copy, so it can wrap PhaseFault inside a table row. The flag is needed because 0 is a
// size a fault may want to give.
Fault WithSize(Fault fault, uint32_t size)
{
    fault.setSize = true;
    fault.size = size;
    return fault;
}

// Both calls of a size pair as a careful caller makes them, except that the second is made
// whatever the first answered, with a buffer of 4096 bytes (or of the size the first call gave,
// when `exactSecond` and it fits).
struct PairRun {
    // What the size query answered, and below it the size it left; firstSize keeps kUntouched when
    // the call did not write it.
    int first = 0;
    unsigned long firstSize = 0;
    int second = 0;
    Bytes data;     // what the second call delivered
};

using SizeCall = std::function<int(void*, unsigned long*)>;

// Put into the size before the first call to show whether it was written. It is 43981, above 4096,
// so an unwritten size never becomes the size of the second call.
constexpr unsigned long kUntouched = 0xABCD;

// Makes the second call even after a failed first, so that a fault for one phase can be seen to
// leave the other alone.
PairRun RunPair(const SizeCall& call, bool exactSecond = false)
{
    PairRun run;
    run.firstSize = kUntouched;
    run.first = call(nullptr, &run.firstSize);
    Bytes buffer(4096);
    // With exactSecond a first size of 7 offers 7 bytes, while 0x7FFFFFFF or an unwritten size
    // falls back to 4096.
    unsigned long size = (exactSecond && run.firstSize <= 4096) ? run.firstSize : 4096;
    run.second = call(buffer.data(), &size);
    // The data is kept only when the call succeeded and its size lies within the buffer; otherwise
    // it stays empty. The size is used rather than the answer, which for a channel list counts
    // entries.
    if (run.second >= 0 && size <= buffer.size()) {
        buffer.resize(size);
        run.data = buffer;
    }
    return run;
}

// Adds an open status channel and the printer's configuration to the base fixture, along with
// ready-made size calls for RunPair.
class BxFaults : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // Opened while no fault is set, so each test begins with a working channel.
        m_handle = OpenStatus();
        ASSERT_TRUE(m_control.GetConfig(kPrinter, m_config));
    }
    void TearDown() override
    {
        // Faults go first so that none can hit the close, and the channel is closed before the
        // base class releases the library.
        m_control.ClearFaults();
        Bx().CloseChannel(m_handle);
        SimTest::TearDown();
    }

    SizeCall StatusCall() const
    {
        // The lambda takes a copy of the handle and so does not depend on the fixture object.
        const int handle = m_handle;
        return [handle](void* b, unsigned long* s) { return Bx().GetStatus(handle, b, s); };
    }
    static SizeCall DeviceIdCall()
    {
        return [](void* b, unsigned long* s) { return Bx().GetDeviceID(1, kPrinter, static_cast<char*>(b), s); };
    }
    static SizeCall ChannelListCall()
    {
        return [](void* b, unsigned long* s) { return Bx().GetAvailableChannel(1, kPrinter, b, s); };
    }
    Bytes DeviceIdBytes() const { return Bytes(m_config.deviceId, m_config.deviceId + std::strlen(m_config.deviceId)); }

    int m_handle = 0;
    PrinterConfig m_config{};
};

// Each row gives the expected first answer, the size after it and the second answer. A fault
// without a size leaves the caller's size untouched, and one for a single phase leaves the other
// call normal.
TEST_F(BxFaults, ReturnAnswersTheValueAndOptionallyTheSize)
{
    // What a call without a fault delivers, for the rows where only one of the two calls is hit.
    const int replySize = static_cast<int>(BuildStatusReply(ReadyState()).size());
    const int idSize = static_cast<int>(std::strlen(m_config.deviceId));
    const struct {
        const char* name;
        Entry entry;
        Fault fault;
        SizeCall call;
        int first;
        unsigned long firstSize;
        int second;
    } cases[] = {
        {"status not now", Entry::GetStatus, PhaseFault(FaultKind::Return, Phase::Any, kResultNotNow), StatusCall(),
         kResultNotNow, kUntouched, kResultNotNow},
        {"first only", Entry::GetStatus, PhaseFault(FaultKind::Return, Phase::First, -17), StatusCall(),
         -17, kUntouched, replySize},
        {"no data on the second", Entry::GetStatus, PhaseFault(FaultKind::Return, Phase::Second, 0), StatusCall(),
         kResultSizeReturned, static_cast<unsigned long>(replySize), 0},
        {"positive size answer", Entry::GetStatus, WithSize(PhaseFault(FaultKind::Return, Phase::First, 7), 3), StatusCall(),
         7, 3, replySize},
        {"device ID of size 0", Entry::GetDeviceID, WithSize(PhaseFault(FaultKind::Return, Phase::First, -4), 0), DeviceIdCall(),
         kResultSizeReturned, 0, idSize},
        {"huge channel list", Entry::GetAvailableChannel, WithSize(PhaseFault(FaultKind::Return, Phase::First, -4), 0x7FFFFFFF),
         ChannelListCall(), kResultSizeReturned, 0x7FFFFFFF, 2},
        {"channel list failure", Entry::GetAvailableChannel, PhaseFault(FaultKind::Return, Phase::Second, -10), ChannelListCall(),
         kResultSizeReturned, 16, -10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_control.SetFault(c.entry, c.fault);
        // The second call always offers 4096 bytes here, so even the rows that announce 0 or
        // 0x7FFFFFFF get the real data when only the first phase is faulty.
        const PairRun run = RunPair(c.call);
        EXPECT_EQ(run.first, c.first);
        EXPECT_EQ(run.firstSize, c.firstSize);
        EXPECT_EQ(run.second, c.second);
        // Rows use different entries, and a fault left set would stay active beside the next one.
        m_control.ClearFaults();
    }

    m_control.SetFault(Entry::OpenChannel, PhaseFault(FaultKind::Return, Phase::Any, -10));
    EXPECT_EQ(Bx().OpenChannel(1, kPrinter, kStatusChannelId), -10);
    // Phase::Second hits Initialize although it has no second call: the phase matters only for
    // entries with a size pair.
    m_control.SetFault(Entry::Initialize, PhaseFault(FaultKind::Return, Phase::Second, 1));   // no size pair: any call
    EXPECT_EQ(Bx().Initialize(), 1);
}

// A limited fault uses up one of its times only when it hits. With 2 times for first calls, the
// sequence first, second, first, first gives failure, success, failure, success.
TEST_F(BxFaults, TimesCountsOnlyTheCallsItHits)
{
    m_control.SetFault(Entry::GetStatus, PhaseFault(FaultKind::Return, Phase::First, -17, 2));
    unsigned long size = 0;
    Bytes buffer(4096);
    EXPECT_EQ(Bx().GetStatus(m_handle, nullptr, &size), -17);
    // One hit is used and one is left; the second call that follows must not take it.
    EXPECT_EQ(m_control.GetFault(Entry::GetStatus).times, 1);
    size = 4096;
    EXPECT_GT(Bx().GetStatus(m_handle, buffer.data(), &size), 0);   // second calls pass
    EXPECT_EQ(Bx().GetStatus(m_handle, nullptr, &size), -17);
    // A used-up fault removes itself, so the entry reads as having none.
    EXPECT_EQ(m_control.GetFault(Entry::GetStatus).kind, FaultKind::None);
    EXPECT_EQ(Bx().GetStatus(m_handle, nullptr, &size), kResultSizeReturned);

    // No limit is given here, so five hits in a row do not wear the fault out.
    m_control.SetFault(Entry::GetStatus, PhaseFault(FaultKind::Return, Phase::Any, -17));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Bx().GetStatus(m_handle, nullptr, &size), -17);
    }
    // With times at 0 the fault is set but hits nothing; the status fault set before it stays
    // active until ClearFaults.
    m_control.SetFault(Entry::GetDeviceID, PhaseFault(FaultKind::Return, Phase::Any, -1, 0));   // hits no call
    EXPECT_EQ(Bx().GetDeviceID(1, kPrinter, nullptr, &size), kResultSizeReturned);
    m_control.ClearFaults();
    EXPECT_EQ(Bx().GetStatus(m_handle, nullptr, &size), kResultSizeReturned);
}

// Runs through the Malformation values by number, which relies on their being consecutive, with
// those from AsciiNoEnd on meant for the ASCII format.
TEST_F(BxFaults, MalformedStatusReplies)
{
    for (int32_t variant = 0; variant <= static_cast<int32_t>(Malformation::AsciiTooManyIq); ++variant) {
        SCOPED_TRACE(variant);
        PrinterState state = ReadyState();
        // The state must have the format that the variant damages, both for the library and for
        // the expected bytes built below.
        if (variant >= static_cast<int32_t>(Malformation::AsciiNoEnd)) {
            state.format = ReplyFormat::Ascii;
        }
        ASSERT_TRUE(m_control.SetState(kPrinter, state));
        // Hits both calls, so the size announced is that of the damaged reply and ReadStatus gets
        // all of it.
        m_control.SetFault(Entry::GetStatus, PhaseFault(FaultKind::Malformed, Phase::Any, variant));
        EXPECT_EQ(Hex(ReadStatus(m_handle)), Hex(BuildMalformedReply(state, static_cast<Malformation>(variant))));
    }
}

// These faults change the bytes and not the success: the first call announces the changed length
// and the second delivers it. Truncated keeps the number of bytes given, or half the reply when
// the value is 0.
TEST_F(BxFaults, PayloadFaultsOfEachSizeQuery)
{
    const Bytes raw{0x40, 0x42, 0x44, 0x43, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    // The raw bytes are set once, apart from the faults, and stay for each RawBytes row although
    // ClearFaults runs between the rows.
    m_control.SetRawReply(raw.data(), raw.size());
    const Bytes reply = BuildStatusReply(ReadyState());
    const std::string idText = m_config.deviceId;
    const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    const Bytes list = BuildChannelList(m_config);
    const struct {
        const char* name;
        Entry entry;
        Fault fault;
        SizeCall call;
        Bytes expected;
        // A channel list answers with whole 8-byte entries: 12 or 13 bytes hold 1, the full 16
        // hold 2.
        int second;         // -1: the byte count
    } cases[] = {
        {"status truncated", Entry::GetStatus, PhaseFault(FaultKind::Truncated, Phase::Any, 7), StatusCall(),
         Bytes(reply.begin(), reply.begin() + 7), -1},
        {"status halved", Entry::GetStatus, PhaseFault(FaultKind::Truncated), StatusCall(),
         Bytes(reply.begin(), reply.begin() + reply.size() / 2), -1},
        {"status raw", Entry::GetStatus, PhaseFault(FaultKind::RawBytes), StatusCall(), raw, -1},
        {"device ID without model", Entry::GetDeviceID, PhaseFault(FaultKind::Malformed, Phase::Any, 0), DeviceIdCall(),
         text(BuildMalformedDeviceId(idText, 0)), -1},
        {"device ID model open", Entry::GetDeviceID, PhaseFault(FaultKind::Malformed, Phase::Any, 1), DeviceIdCall(),
         text(BuildMalformedDeviceId(idText, 1)), -1},
        {"device ID truncated", Entry::GetDeviceID, PhaseFault(FaultKind::Truncated, Phase::Any, 5), DeviceIdCall(),
         text("MFG:V"), -1},
        {"device ID raw", Entry::GetDeviceID, PhaseFault(FaultKind::RawBytes), DeviceIdCall(), raw, -1},
        {"channel list truncated", Entry::GetAvailableChannel, PhaseFault(FaultKind::Truncated, Phase::Any, 12),
         ChannelListCall(), Bytes(list.begin(), list.begin() + 12), 1},
        {"channel list raw", Entry::GetAvailableChannel, PhaseFault(FaultKind::RawBytes), ChannelListCall(), raw, 1},
        {"channel list malformed is left alone", Entry::GetAvailableChannel, PhaseFault(FaultKind::Malformed),
         ChannelListCall(), list, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_control.SetFault(c.entry, c.fault);
        // Offers exactly the announced size, as a caller would that believes the first answer.
        const PairRun run = RunPair(c.call, true);
        EXPECT_EQ(run.first, kResultSizeReturned);
        EXPECT_EQ(run.firstSize, c.expected.size());
        EXPECT_EQ(run.second, c.second < 0 ? static_cast<int>(c.expected.size()) : c.second);
        // Compared as hex text, so a mismatch prints readable bytes.
        EXPECT_EQ(Hex(run.data), Hex(c.expected));
        m_control.ClearFaults();
    }
}

// The fault hits the second call alone: the first still announces the full reply, then only 9
// bytes arrive. A caller must go by the second answer and not by the size it was promised.
TEST_F(BxFaults, SecondCallCutShortOfTheAnnouncedSize)
{
    const Bytes reply = BuildStatusReply(ReadyState());
    m_control.SetFault(Entry::GetStatus, PhaseFault(FaultKind::Truncated, Phase::Second, 9));
    const PairRun run = RunPair(StatusCall(), true);
    EXPECT_EQ(run.firstSize, reply.size());
    EXPECT_EQ(run.second, 9);
    EXPECT_EQ(run.data, Bytes(reply.begin(), reply.begin() + 9));
}

TEST_F(BxFaults, RawBytesAsACommandReplyAndClearedByReset)
{
    const Bytes raw{0x70, 0x65, 0x00};
    m_control.SetRawReply(raw.data(), raw.size());
    // A command channel has no reply of its own, so without this fault the receive would run into
    // its timeout.
    m_control.SetFault(Entry::Receive, PhaseFault(FaultKind::RawBytes));
    const int handle = Bx().OpenChannel(1, kPrinter, kCommandChannelId);
    const PairRun run = RunPair([handle](void* b, unsigned long* s) { return Bx().Receive(handle, b, s, 5000); }, true);
    EXPECT_EQ(run.first, kResultSizeReturned);
    EXPECT_EQ(run.second, 3);
    EXPECT_EQ(run.data, raw);
    Bx().CloseChannel(handle);

    // Reset forgets the bytes: a raw reply is then empty.
    m_control.Reset();
    // Reset removed the printer too, so it is put back before the query. The channel opened in
    // SetUp does not survive this, and TearDown ignores the answer to its close.
    ASSERT_TRUE(m_control.PutPrinter(m_config, ReadyState()));
    m_control.SetFault(Entry::GetDeviceID, PhaseFault(FaultKind::RawBytes));
    const PairRun empty = RunPair(DeviceIdCall());
    EXPECT_EQ(empty.first, kResultSizeReturned);
    // No bytes is a valid raw reply: the size query succeeds with 0, and so does the second call.
    EXPECT_EQ(empty.firstSize, 0u);
    EXPECT_EQ(empty.second, 0);
}

// A delay only postpones the call; the answer and the size afterwards are the normal ones. The
// check allows 50 ms less than the 300 set, for the coarse tick clock.
TEST_F(BxFaults, DelayWaitsThenAnswers)
{
    Fault fault = PhaseFault(FaultKind::Delay, Phase::Any, 0, 1);
    fault.delayMs = 300;
    m_control.SetFault(Entry::GetDeviceID, fault);
    unsigned long size = 0;
    const uint64_t start = NowMs();
    EXPECT_EQ(Bx().GetDeviceID(1, kPrinter, nullptr, &size), kResultSizeReturned);
    EXPECT_GE(NowMs() - start, 250u);
    EXPECT_EQ(size, std::strlen(m_config.deviceId));
}

TEST_F(BxFaults, HangUntilReleasedOrItsLimit)
{
    const int handle = m_handle;
    const auto readStatus = [handle] {
        unsigned long size = 0;
        return Bx().GetStatus(handle, nullptr, &size);
    };
    // Released by ReleaseHang, by ClearFaults, or by its own time limit.
    const struct {
        const char* name;
        uint32_t limitMs;
        std::function<void(CSimControl&)> release;
    } cases[] = {
        {"ReleaseHang", 0, [](CSimControl& c) { c.ReleaseHang(); }},
        {"ClearFaults", 0, [](CSimControl& c) { c.ClearFaults(); }},
        {"limit", 2000, [](CSimControl&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fault fault = PhaseFault(FaultKind::Hang);
        fault.delayMs = c.limitMs;
        m_control.SetFault(Entry::GetStatus, fault);
        const uint64_t start = NowMs();
        CAsyncCall call(readStatus);
        ASSERT_TRUE(call.Started());
        EXPECT_FALSE(call.Wait(300));
        c.release(m_control);
        EXPECT_TRUE(call.Wait(pmtest::kWaitMs));
        EXPECT_EQ(call.Result(), kResultSizeReturned);
        EXPECT_GE(NowMs() - start, 280u);
        m_control.ClearFaults();
    }
}

// Catches the access violation of a crash fault on the thread that asked for it and ends that
// thread, since the crashed call cannot be resumed.
thread_local bool t_bCatchCrash = false;
// Differs from the 0 of a thread that ends normally, so the exit code shows which way a thread
// ended.
constexpr DWORD kCrashedExitCode = 0xC0DE;

// Filled by the crashing thread and read after its end has been waited for. The defaults of 0xFF
// matter because the expected target is 0: a record that was never filled cannot pass.
struct CrashRecord {
    DWORD code = 0;
    void* address = nullptr;
    ULONG_PTR access = 0xFF;    // 1: write
    ULONG_PTR target = 0xFF;
    int caught = 0;
} g_crash;

// Ends the thread without unwinding, so destructors of the crashed call and its callers do not
// run. It must not return, as no real call led here.
[[noreturn]] void EndCrashedThread() { ExitThread(kCrashedExitCode); }

// Runs on the crashing thread, notes the exception and changes the saved registers so that the
// thread goes on in EndCrashedThread.
LONG CALLBACK CatchCrash(EXCEPTION_POINTERS* pInfo)
{
    // Vectored handlers see the exceptions of the whole process; those of other threads go on to
    // the usual handling.
    if (!t_bCatchCrash) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    // Cleared first, so a second exception on this thread is not caught again and cannot loop.
    t_bCatchCrash = false;
    const EXCEPTION_RECORD& record = *pInfo->ExceptionRecord;
    g_crash.code = record.ExceptionCode;
    g_crash.address = record.ExceptionAddress;
    // For an access violation the first parameter is the kind of access and the second the address
    // it aimed at.
    if (record.NumberParameters >= 2) {
        g_crash.access = record.ExceptionInformation[0];
        g_crash.target = record.ExceptionInformation[1];
    }
    ++g_crash.caught;
    // Carry on in EndCrashedThread, as if called, a little below the crashed frame.
    CONTEXT& context = *pInfo->ContextRecord;
#ifdef _WIN64
    // The x64 convention expects Rsp to be 8 off a multiple of 16 on entry, with a return address
    // and 32 bytes of shadow space above it: 8 + 32 = 0x28. An Rsp ending in 0x1238 becomes
    // 0x1230, then 0x1208.
    context.Rsp = (context.Rsp & ~static_cast<DWORD64>(0xF)) - 0x28;
    context.Rip = reinterpret_cast<DWORD64>(&EndCrashedThread);
#else
    // On x86 the stack is aligned down as well and 16 bytes are left free, which covers the slot
    // of a return address that is never used. An Esp ending in 0x12F6 becomes 0x12E0.
    context.Esp = (context.Esp & ~static_cast<DWORD>(0xF)) - 0x10;
    context.Eip = reinterpret_cast<DWORD>(&EndCrashedThread);
#endif
    // Resumes the thread with the changed registers and not at the faulting instruction, which
    // would only fault again.
    return EXCEPTION_CONTINUE_EXECUTION;
}

class CCrashCatcher {
public:
    // The 1 puts this handler ahead of those already registered; vectored handlers also run before
    // any __try block on the stack.
    CCrashCatcher() : m_pHandler(AddVectoredExceptionHandler(1, CatchCrash)) { g_crash = CrashRecord{}; }
    ~CCrashCatcher() { RemoveVectoredExceptionHandler(m_pHandler); }
    CCrashCatcher(const CCrashCatcher&) = delete;
    CCrashCatcher& operator=(const CCrashCatcher&) = delete;

private:
    void* m_pHandler;
};

// Checks that the crash comes from a write to address 0 by code of the library itself, that the
// call is counted all the same, and that a fault with 1 time lets the next call through.
TEST_F(BxFaults, CrashIsAWriteThroughNullInsideTheLibrary)
{
    const int handle = m_handle;
    const struct {
        Entry entry;
        Phase phase;
        std::function<int()> call;
    } cases[] = {
        {Entry::GetStatus, Phase::Second, [handle] {
             // A buffer and a size make this a second call, which is the phase the fault waits
             // for.
             unsigned long size = 64;
             Bytes buffer(64);
             return Bx().GetStatus(handle, buffer.data(), &size);
         }},
        {Entry::Initialize, Phase::Any, [] { return Bx().Initialize(); }},
        {Entry::OpenChannel, Phase::Any, [] { return Bx().OpenChannel(1, kPrinter, kStatusChannelId); }},
    };
    // Must outlive the crashing threads; each of them is waited for inside the loop.
    const CCrashCatcher catcher;
    for (const auto& c : cases) {
        SCOPED_TRACE(EntryName(c.entry));
        // Otherwise the record of the round before could satisfy the checks of this one.
        g_crash = CrashRecord{};
        m_control.ResetCounts();
        m_control.SetFault(c.entry, PhaseFault(FaultKind::Crash, c.phase, 0, 1));
        const std::function<int()> call = c.call;
        CAsyncCall crashing([call] {
            // Set inside the lambda because the flag is per thread; setting it on the test's
            // thread would have no effect here.
            t_bCatchCrash = true;
            const int result = call();
            t_bCatchCrash = false;
            return result;
        });
        ASSERT_TRUE(crashing.Wait(5000));
        // The lambda never returned, so the exit code is the proof of the crash and Result() would
        // only show its initial 0.
        EXPECT_EQ(crashing.ExitCode(), kCrashedExitCode);
        EXPECT_EQ(g_crash.caught, 1);
        EXPECT_EQ(g_crash.code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
        EXPECT_EQ(g_crash.access, 1u);
        EXPECT_EQ(g_crash.target, 0u);
        HMODULE hModule = nullptr;
        // Finds the module that contains the faulting instruction; the reference count is left
        // alone, so nothing has to be freed.
        EXPECT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                       static_cast<LPCWSTR>(g_crash.address), &hModule));
        EXPECT_EQ(hModule, Bx().Module());
        EXPECT_EQ(m_control.CallCount(c.entry), 1u);
        // Once only: the next call answers.
        const int result = c.call();
        // Success looks different per entry: a byte count, 0, or a new handle, but none is
        // negative.
        EXPECT_GE(result, 0);
        // The repeated OpenChannel really opened a channel, which is closed here.
        if (c.entry == Entry::OpenChannel) {
            Bx().CloseChannel(result);
        }
    }
    Bx().Release();     // the Initialize that answered
}

// Counts the access violations on the probe address that this thread raises (first chance: a
// vectored handler sees them before any frame handler does) and lets them go on to those.
thread_local int t_nProbeFaults = 0;

LONG CALLBACK CountProbeFault(EXCEPTION_POINTERS* pInfo)
{
    const EXCEPTION_RECORD& record = *pInfo->ExceptionRecord;
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2 &&
        record.ExceptionInformation[1] == kUnmappedProbeAddress) {
        ++t_nProbeFaults;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

TEST_F(BxFaults, HandledInsideIsAnAccessViolationTheLibraryHandlesBeforeItAnswers)
{
    void* pHandler = AddVectoredExceptionHandler(1, CountProbeFault);
    ASSERT_NE(pHandler, nullptr);
    const int handle = m_handle;
    const struct {
        Entry entry;
        std::function<int()> call;
        int expected;
    } cases[] = {
        {Entry::GetStatus, [handle] {
             unsigned long size = 0;
             return Bx().GetStatus(handle, nullptr, &size);
         }, kResultSizeReturned},
        {Entry::Initialize, [] { return Bx().Initialize(); }, kResultOk},
        {Entry::Release, [] { return Bx().Release(); }, kResultOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EntryName(c.entry));
        m_control.SetFault(c.entry, PhaseFault(FaultKind::HandledInside, Phase::Any, 0, 1));
        t_nProbeFaults = 0;
        EXPECT_EQ(c.call(), c.expected);
        EXPECT_GE(t_nProbeFaults, 1);
        EXPECT_EQ(m_control.CallCount(c.entry), 1u);
        m_control.ResetCounts();
    }
    RemoveVectoredExceptionHandler(pHandler);
}

// The status code of a binary reply built by the stand-in.
int StatusCodeOf(const Bytes& reply) { return reply.size() > 14 ? reply[14] : -1; }

// Takes the state by value, so the caller's own stays unchanged; without one it starts from the
// ready state.
PrinterState WithStatus(uint8_t statusCode, PrinterState state = ReadyState())
{
    state.statusCode = statusCode;
    return state;
}

// Reads the status every 20 ms until `durationMs` after `start`, or until `stopAfter` codes were
// seen; the status codes seen, each change once, with the time since `start` it was first seen.
std::vector<std::pair<int, uint64_t>> WatchStatus(const std::function<Bytes()>& read, uint64_t durationMs,
                                                  uint64_t start = NowMs(), size_t stopAfter = SIZE_MAX)
{
    std::vector<std::pair<int, uint64_t>> seen;
    while (NowMs() - start < durationMs && seen.size() < stopAfter) {
        const int code = StatusCodeOf(read());
        if (seen.empty() || seen.back().first != code) {
            seen.emplace_back(code, NowMs() - start);
        }
        Sleep(20);
    }
    return seen;
}

using SimScenario = BxFaults;

TEST_F(SimScenario, StepsFollowTheirDurationsAndTheLastHolds)
{
    // Steps of a second: a busy machine does not read past one.
    const ScenarioStep steps[] = {{WithStatus(0x03), 1000}, {WithStatus(kStatusError), 1000}, {WithStatus(kStatusIdle), 100}};
    const uint64_t start = NowMs();
    ASSERT_TRUE(m_control.SetScenario(kPrinter, steps, 3, false));
    const auto seen = WatchStatus([this] { return ReadStatus(m_handle); }, 2600, start);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, 0x03);
    EXPECT_EQ(seen[1].first, kStatusError);
    EXPECT_EQ(seen[2].first, kStatusIdle);
    EXPECT_GE(seen[1].second, 985u);
    EXPECT_GE(seen[2].second, 1985u);
}

TEST_F(SimScenario, LoopStartsOver)
{
    const ScenarioStep steps[] = {{WithStatus(0x03), 500}, {WithStatus(0x07), 500}};
    ASSERT_TRUE(m_control.SetScenario(kPrinter, steps, 2, true));
    const auto seen = WatchStatus([this] { return ReadStatus(m_handle); }, pmtest::kWaitMs, NowMs(), 4);
    ASSERT_GE(seen.size(), 4u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, i % 2 == 0 ? 0x03 : 0x07) << i;
    }

    // A state set now ends the scenario.
    ASSERT_TRUE(m_control.SetState(kPrinter, WithStatus(0x02)));
    const auto after = WatchStatus([this] { return ReadStatus(m_handle); }, 450);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].first, 0x02);
}

TEST_F(SimScenario, BothCallsOfAPairAnswerTheSameStep)
{
    PrinterState bare = WithStatus(0x07, PrinterState{});
    const ScenarioStep steps[] = {{ReadyState(), 1000}, {bare, 0}};
    ASSERT_TRUE(m_control.SetScenario(kPrinter, steps, 2, false));
    unsigned long size = 0;
    ASSERT_EQ(Bx().GetStatus(m_handle, nullptr, &size), kResultSizeReturned);
    ASSERT_EQ(size, BuildStatusReply(ReadyState()).size());
    Sleep(1100);
    Bytes buffer(size + 1);
    const int got = Bx().GetStatus(m_handle, buffer.data(), &size);
    ASSERT_GT(got, 0);
    buffer.resize(static_cast<size_t>(got));
    EXPECT_EQ(buffer, BuildStatusReply(ReadyState()));
    EXPECT_EQ(ReadStatus(m_handle), BuildStatusReply(bare));
}

// Refused are no steps, one step too many, a null list and an unknown printer. Exactly kMaxSteps
// is accepted, so the limit itself is still allowed.
TEST_F(SimScenario, RefusedScenarios)
{
    const ScenarioStep steps[kMaxSteps + 1] = {};
    EXPECT_FALSE(m_control.SetScenario(kPrinter, steps, 0, false));
    EXPECT_FALSE(m_control.SetScenario(kPrinter, steps, kMaxSteps + 1, false));
    EXPECT_FALSE(m_control.SetScenario(kPrinter, nullptr, 1, false));
    EXPECT_FALSE(m_control.SetScenario("Nobody", steps, 1, false));
    EXPECT_TRUE(m_control.SetScenario(kPrinter, steps, kMaxSteps, true));
}

}  // namespace
}  // namespace simtest
