// The monitoring frame through the exports of pmcore.dll, as a printer driver's monitor calls it.
#include <windows.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "core/decoding/status_decoder.h"
#include "core/decoding/status_tables.h"
#include "outside/sample/sample_install.h"
#include "settings/com_status.h"
#include "settings/target_entry.h"
#include "shared/reg_key.h"
#include "tests/frame/frame_fixture.h"

namespace frametest {
namespace {

// Gives the simple number the status table itself holds for a real status, so the expected values
// below follow the table instead of repeating its numbers. The tests pass kind 0 for a session
// without a channel and kind 1 for a failed read on an open one.
int SimpleStatusOf(int nKind, int nRealStatusNo) {
    int nRow = pm::SearchStatusInfo(nKind, nRealStatusNo);
    // A number without a row of its own takes the row -1 of the same kind. If that is absent too,
    // the result is -1.
    if (nRow < 0) nRow = pm::SearchStatusInfo(nKind, -1);
    return nRow < 0 ? -1 : pm::g_aStatusInfoTable[nRow].nSimpleStatusNo;
}

// Walks one session in the order a monitor calls it: start, channel, model check, timer, status,
// end. The printer state is set before the start, so the first read already meets the ink-out
// state.
TEST_F(FrameTest, ADriverMonitorReadsDecodesAndStoresTheStatus) {
    ASSERT_TRUE(m_sim.SetState(kPrinterA, InkOutWhilePrintingState()));
    ASSERT_EQ(Start(), 0);
    unsigned long dwChannel = 0;
    ASSERT_EQ(GetChannel(&dwChannel), 0);
    EXPECT_EQ(dwChannel, kStatusChannel);
    EXPECT_EQ(CheckModel(), 1);
    // Starts at -1, so the 0 expected below proves the call wrote it.
    int nNetwork = -1;
    EXPECT_EQ(GetTimerValue(dwChannel, &nNetwork), 5);
    EXPECT_EQ(nNetwork, 0);

    const StatusCall call = GetStatus();
    EXPECT_EQ(call.nResult, 1);
    EXPECT_EQ(call.nReal, 2);
    EXPECT_EQ(call.nSimple, 10);
    EXPECT_EQ(call.bPrinting, 1);
    EXPECT_EQ(call.bPopup, 1);  // "Notify" 012 is on by the model's defaults
    EXPECT_EQ(call.bSound, 1);

    // The reply is left for the status window of another process.
    EXPECT_FALSE(EntryBinary(L"Status").empty());
    // The defaults 0 and 99 differ from the expected values, so a missing registry value fails the
    // check instead of passing for a stored one.
    EXPECT_EQ(EntryDword(nullptr, L"Channel", 0), kStatusChannel);
    EXPECT_EQ(EntryDword(nullptr, L"ComStatus", 99), 1u);
    EXPECT_EQ(End(), 0);
    // Ending the frame must also close the channel that PrGetChannel opened.
    EXPECT_EQ(m_sim.OpenChannelCount(), 0u);
}

// Only the raw status code differs from the ready state here. Code 0x03 gives printing state 2,
// while the ink-out and warning states in the other tests give 1 and a substituted status gives 0.
TEST_F(FrameTest, PrintingStateFollowsTheRawStatusCode) {
    sim::PrinterState printing = ReadyState();
    printing.statusCode = 0x03;
    ASSERT_TRUE(m_sim.SetState(kPrinterA, printing));
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(GetChannel(nullptr), 0);
    EXPECT_EQ(GetStatus().bPrinting, 2);
}

// One situation without an open channel. The first fields set it up; nSubstitute is the status
// number the frame must put in place of a reading, and dwComStatusAfter is what must be in the
// settings entry afterwards.
struct NoChannelCase {
    const char* pszName;
    DWORD dwStoredComStatus;  // 0xFFFFFFFF: absent
    bool bOffline;
    int iEnableGetStatusErr;
    int nSubstitute;
    DWORD dwComStatusAfter;  // 0xFFFFFFFF: absent
};

// The rows fix an order of precedence. A stored ComStatus of 3 gives 16, even when the printer is
// offline; next, offline gives 72 and stores 5; otherwise the error-reporting argument picks 22
// (on) or 21 (off). Apart from the plain offline row, the stored ComStatus stays as it was, so
// state 3 is still 3 and an absent value stays absent.
TEST_F(FrameTest, BeforeAChannelIsOpenTheStatusIsSubstitutedWithoutAskingThePrinter) {
    // Serves twice: as the mark in the table for deleting the value, and as the default when
    // reading it back, so that equality means the value is still missing.
    const DWORD kAbsent = 0xFFFFFFFF;
    const NoChannelCase cases[] = {
        {"another program's state 3", 3, false, 1, 16, 3},
        {"state 3 wins over offline", 3, true, 1, 16, 3},
        {"offline", kAbsent, true, 1, 72, 5},
        {"error reporting on", kAbsent, false, 1, 22, kAbsent},
        {"error reporting off", 2, false, 0, 21, 2},
    };
    for (const NoChannelCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_EQ(Start(), 0);
        if (c.dwStoredComStatus == kAbsent) {
            DeleteEntryValue(L"ComStatus");
        } else {
            SetEntryDword(nullptr, L"ComStatus", c.dwStoredComStatus);
        }
        ASSERT_TRUE(sample::SetPrinterOffline(kPrinter, c.bOffline));
        // Trace and call counts are cleared just before the read, so what is checked below comes
        // from this GetStatus and not from the start.
        pmtest::DeleteTraceFile();
        m_sim.ResetCounts();

        const StatusCall call = GetStatus(c.iEnableGetStatusErr);
        EXPECT_EQ(call.nResult, 1);
        EXPECT_EQ(m_sim.CallCount(sim::Entry::GetStatus), 0u);
        // The substitute number does not appear as the real status. It shows in the trace and,
        // through the table, in the simple number.
        EXPECT_EQ(call.nReal, 0);
        EXPECT_EQ(call.bPrinting, 0);
        // Without a channel the status table's kind-0 row gives the simple number.
        EXPECT_EQ(call.nSimple, SimpleStatusOf(0, c.nSubstitute));
        EXPECT_NE(Trace().find(L"Substitute status : " + std::to_wstring(c.nSubstitute)), std::wstring::npos);
        EXPECT_EQ(EntryDword(nullptr, L"ComStatus", kAbsent), c.dwComStatusAfter);
        ASSERT_TRUE(sample::SetPrinterOffline(kPrinter, false));
        EXPECT_EQ(End(), 0);
    }
}

// One way for a read on an open channel to fail, with the substitute status and the ComStatus it
// must leave behind.
struct FailedReadCase {
    const char* pszName;
    sim::Fault fault;
    bool bOffline;
    int iEnableGetStatusErr;
    int nSubstitute;
    DWORD dwComStatusAfter;
};

// With a channel open the frame does ask the printer, and a failure is recorded: ComStatus becomes
// 5 when the printer is offline, otherwise 4 with error reporting on and 0 with it off. The
// substitutes 72, 22 and 21 are chosen in the same way. A library fault or an undecodable reply
// must end like an ordinary error code, so PrGetStatus still returns 1.
TEST_F(FrameTest, AReadThatFailsGivesASubstituteStatusAndTheCommunicationState) {
    const FailedReadCase cases[] = {
        {"library error, reporting on", Answer(-3), false, 1, 22, 4},
        {"library error, reporting off", Answer(-3), false, 0, 21, 0},
        {"library error, printer offline", Answer(-3), true, 1, 72, 5},
        {"fault in the size query", Crash(sim::Phase::First), false, 1, 22, 4},
        {"fault in the data read", Crash(sim::Phase::Second), false, 0, 21, 0},
        {"garbage reply", {sim::FaultKind::Malformed, sim::Phase::Any, 4}, false, 1, 22, 4},
    };
    for (const FailedReadCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each case has its own start and end, so no channel or remembered status passes from one
        // row to the next.
        ASSERT_EQ(Start(), 0);
        ASSERT_EQ(GetChannel(nullptr), 0);
        m_sim.SetFault(sim::Entry::GetStatus, c.fault);
        ASSERT_TRUE(sample::SetPrinterOffline(kPrinter, c.bOffline));
        pmtest::DeleteTraceFile();

        const StatusCall call = GetStatus(c.iEnableGetStatusErr);
        EXPECT_EQ(call.nResult, 1);
        EXPECT_EQ(call.nReal, 0);
        // Kind 1 here, unlike the kind 0 of the test without a channel: the same substitute number
        // is looked up among other rows.
        EXPECT_EQ(call.nSimple, SimpleStatusOf(1, c.nSubstitute));
        EXPECT_NE(Trace().find(L"Substitute status : " + std::to_wstring(c.nSubstitute)), std::wstring::npos);
        EXPECT_EQ(EntryDword(nullptr, L"ComStatus", 99), c.dwComStatusAfter);

        m_sim.ClearFaults();
        ASSERT_TRUE(sample::SetPrinterOffline(kPrinter, false));
        EXPECT_EQ(End(), 0);
    }
}

// These answers get no substitute status. Zero bytes gives the result 0 and the library's -17
// gives -1, whichever of the two queries returns it, whereas -3 in the test above gives 1 and a
// substitute.
TEST_F(FrameTest, NoDataAndNoResourcesLeaveTheOutputsReset) {
    const struct {
        const char* pszName;
        sim::Fault fault;
        int nResult;
    } cases[] = {
        {"0 bytes on the size query", Answer(0, sim::Phase::First), 0},
        {"0 bytes on the data read", Answer(0, sim::Phase::Second), 0},
        {"not readable now", Answer(-17, sim::Phase::First), -1},
        {"not readable on the data read", Answer(-17, sim::Phase::Second), -1},
    };
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(GetChannel(nullptr), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // The loop does not clear faults, so each case relies on its fault taking the place of the
        // one before.
        m_sim.SetFault(sim::Entry::GetStatus, c.fault);
        const StatusCall call = GetStatus();
        EXPECT_EQ(call.nResult, c.nResult);
        EXPECT_EQ(call.bPopup, 0);
        EXPECT_EQ(call.bSound, 0);
        EXPECT_EQ(call.bPrinting, 0);
        EXPECT_EQ(call.nReal, 0);
        // The other outputs are reset to 0, but the simple number keeps its starting value of
        // -777. A caller must not read it unless the result is 1.
        EXPECT_EQ(call.nSimple, StatusCall::kUntouched);
    }
}

TEST_F(FrameTest, TheSameWarningTwiceInARowPopsUpOnce) {
    // Warning 0x20: real 32, simple 13, notify 501, printer not printing (state 1).
    SetEntryDword(L"Notify", L"501", 1);
    ASSERT_TRUE(m_sim.SetState(kPrinterA, WarningState(0x20)));
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(GetChannel(nullptr), 0);

    const StatusCall first = GetStatus();
    EXPECT_EQ(first.nReal, 32);
    EXPECT_EQ(first.nSimple, 13);
    EXPECT_EQ(first.bPrinting, 1);
    EXPECT_EQ(first.bPopup, 1);
    // The repeat still reports the full status, real 32 again. Only the pop-up and the sound are
    // held back.
    const StatusCall second = GetStatus();
    EXPECT_EQ(second.nResult, 1);
    EXPECT_EQ(second.nReal, 32);
    EXPECT_EQ(second.bPopup, 0);
    EXPECT_EQ(second.bSound, 0);

    // Another status in between makes the warning new again.
    ASSERT_TRUE(m_sim.SetState(kPrinterA, ReadyState()));
    // The ready status has to be read, not just set: the frame knows about a change only from its
    // own reads.
    GetStatus();
    ASSERT_TRUE(m_sim.SetState(kPrinterA, WarningState(0x20)));
    EXPECT_EQ(GetStatus().bPopup, 1);
    // The settings entry outlives this test, so item 501 goes back to its default of off.
    SetEntryDword(L"Notify", L"501", 0);
}

// Runs each notification item through the four on/off pairs of its own setting and the general
// sound setting, all in one session. The item decides the pop-up, and sound needs both: notify 0
// with sound 1 gives neither.
TEST_F(FrameTest, PopupAndSoundFollowTheUsersChoiceForEachNotificationItem) {
    struct Item {
        const wchar_t* pszNotify;
        sim::PrinterState state;
        bool bFailRead;  // item 011 is the substitute status 21's
    };
    const Item items[] = {
        {L"012", InkOutWhilePrintingState(), false},
        {L"011", ReadyState(), true},
        {L"009", WarningState(0x10), false},
        {L"501", WarningState(0x20), false},
        {L"013", WarningState(0x40), false},
    };
    const struct {
        DWORD dwNotify;
        DWORD dwSound;
        int bPopup;
        int bSound;
    } choices[] = {{1, 1, 1, 1}, {1, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}};

    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(GetChannel(nullptr), 0);
    for (const Item& item : items) {
        for (const auto& choice : choices) {
            SCOPED_TRACE(testing::Message() << "item " << pmtest::ToUtf8(item.pszNotify) << " notify "
                                            << choice.dwNotify << " sound " << choice.dwSound);
            SetEntryDword(L"Notify", item.pszNotify, choice.dwNotify);
            SetEntryDword(nullptr, L"SoundNotifyEnable", choice.dwSound);
            ASSERT_TRUE(m_sim.SetState(kPrinterA, item.state));
            // Item 011 has no printer state of its own. The read is made to fail, and with error
            // reporting off (the 0 below) that gives the substitute 21, which belongs to this
            // item.
            if (item.bFailRead) m_sim.SetFault(sim::Entry::GetStatus, Answer(-3));
            // A ready status first, so that no repeat is suppressed.
            const StatusCall call = GetStatus(0);
            EXPECT_EQ(call.bPopup, choice.bPopup);
            EXPECT_EQ(call.bSound, choice.bSound);
            // Faults must be cleared before the ready read below. Otherwise item 011 would fail
            // again, and its next choice would be the same status twice in a row.
            m_sim.ClearFaults();
            ASSERT_TRUE(m_sim.SetState(kPrinterA, ReadyState()));
            GetStatus(0);
        }
    }
    // The model's defaults again.
    for (const wchar_t* pszNotify : {L"012", L"011", L"009"}) SetEntryDword(L"Notify", pszNotify, 1);
    for (const wchar_t* pszNotify : {L"501", L"013"}) SetEntryDword(L"Notify", pszNotify, 0);
    SetEntryDword(nullptr, L"SoundNotifyEnable", 1);
}

// A missing Notify key differs from an item switched off. With the item at 0 the sound is silent
// too, but without the key the sound setting decides alone, giving pop-up 0 and sound 1.
TEST_F(FrameTest, WithoutTheNotifyKeyOnlyTheSoundSettingIsRead) {
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(GetChannel(nullptr), 0);
    ASSERT_TRUE(m_sim.SetState(kPrinterA, InkOutWhilePrintingState()));
    pm::RegKey entry;
    std::wstring strKey;
    // The path is looked up because the whole subkey has to go, not a single value of it.
    ASSERT_TRUE(pm::FindPrinterEntry(kPrinter, kPort, strKey));
    ASSERT_TRUE(entry.Open(HKEY_CURRENT_USER, strKey, false, KEY_ALL_ACCESS));
    ASSERT_TRUE(entry.DeleteSubtree(L"Notify"));
    const StatusCall call = GetStatus();
    EXPECT_EQ(call.bPopup, 0);
    EXPECT_EQ(call.bSound, 1);
    // Deleting the subtree removed the choices of all items, so the model's defaults are written
    // back for the tests that follow.
    for (const wchar_t* pszNotify : {L"012", L"011", L"009"}) SetEntryDword(L"Notify", pszNotify, 1);
    for (const wchar_t* pszNotify : {L"501", L"013"}) SetEntryDword(L"Notify", pszNotify, 0);
}

// The settings entry found by the first read is kept for the session, yet a reply and a pop-up
// decision never go to an entry that is no longer the printer's: made anew elsewhere, its old
// place now another printer's, the entry is found again.
TEST_F(FrameTest, AnEntryMadeAnewDuringTheSessionIsFoundAgain) {
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(GetChannel(nullptr), 0);
    ASSERT_TRUE(m_sim.SetState(kPrinterA, InkOutWhilePrintingState()));
    // This read makes the frame find the entry and keep it, which sets up the stale path for the
    // steps below.
    EXPECT_EQ(GetStatus().bPopup, 1);
    std::wstring strOld;
    ASSERT_TRUE(pm::FindPrinterEntry(kPrinter, kPort, strOld));
    ASSERT_EQ(pm::DeleteTargetPrnKey(strOld), 0);
    pm::RegKey other;
    // The old path is taken by another printer with sound off. If the frame still used the kept
    // path, the sound checked below would be 0 and the other printer's entry would receive the
    // status values.
    ASSERT_TRUE(other.Open(HKEY_CURRENT_USER, strOld, true, KEY_ALL_ACCESS));
    ASSERT_TRUE(other.WriteString(L"Name", L"PM Frame Other Printer"));
    ASSERT_TRUE(other.WriteDword(L"SoundNotifyEnable", 0));
    wchar_t szNew[pm::kMaxTargetKeyChars + 1] = {};
    // Runs after the old path is occupied, so the new entry has to be made at a different place.
    ASSERT_EQ(pm::CreateTargetPrnKey(kPrinter, false, szNew, std::size(szNew)), pm::CREATETARGET_OK);
    SetEntryDword(nullptr, L"SoundNotifyEnable", 1);
    for (const wchar_t* pszNotify : {L"012", L"011", L"009"}) SetEntryDword(L"Notify", pszNotify, 1);
    for (const wchar_t* pszNotify : {L"501", L"013"}) SetEntryDword(L"Notify", pszNotify, 0);

    // The ink-out status has not changed and no ready status was read in between, yet the pop-up
    // is due again.
    const StatusCall call = GetStatus();
    EXPECT_EQ(call.bPopup, 1);
    EXPECT_EQ(call.bSound, 1);
    EXPECT_EQ(EntryDword(nullptr, L"ComStatus", 99), 1u);
    EXPECT_EQ(EntryDword(nullptr, L"Channel", 0), kStatusChannel);
    // Neither the reply nor the communication state may have landed in the other printer's entry.
    EXPECT_FALSE(other.HasValue(L"Status"));
    EXPECT_FALSE(other.HasValue(L"ComStatus"));
    // The test's own handle is closed before the key under it is deleted.
    other.Close();
    EXPECT_EQ(pm::DeleteTargetPrnKey(strOld), 0);
}

// An install value wins, and its first number counts: "12,30" gives 12. Zero or text gives -1
// instead of falling back to the library. Without a value the resource library's 5 is used,
// tripled to 15 when the call itself had to select a network channel.
TEST_F(FrameTest, TheTimerComesFromTheInstallInformationOrTheResourceLibrary) {
    // The expected nNetwork of -1 is the variable's starting value, meaning the call must leave it
    // alone. The rows with channel 0 open a channel first, so the call has one to go by.
    struct TimerCase {
        const char* pszName;
        const char* pszLocal;    // null: absent
        const char* pszNetwork;
        bool bNetworkPrinter;
        bool bOpenFirst;         // PrGetChannel before (the mode is then stored)
        unsigned long dwChannel;
        int nExpected;
        int nNetwork;
    };
    const TimerCase cases[] = {
        {"first number of the local value", "12,30", "10,60", false, false, kStatusChannel, 12, 0},
        {"a value without a comma", "7", nullptr, false, true, 0, 7, 0},
        {"zero", "0", nullptr, false, true, 0, -1, 0},
        {"not a number", "fast", nullptr, false, true, 0, -1, 0},
        {"network value", "5,30", "10,60", true, false, kStatusChannel, 10, 1},
        {"no value: string 1340 of the resource library", nullptr, nullptr, false, false, kStatusChannel, 5, 0},
        {"no value, network found by selecting the channel", nullptr, nullptr, true, false, kStatusChannel, 15, 1},
        // The factor 3 is for a network channel the call selected itself.
        {"no value, network known from the open channel", nullptr, nullptr, true, true, 0, 5, 1},
        {"no value, network known from the open channel, a channel given", nullptr, nullptr, true, true,
         kStatusChannel, 5, 1},
        {"a channel that cannot be selected", "12,30", nullptr, false, false, 0x10000003, -1, -1},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_TRUE(m_sim.PutPrinter(sim::SampleConfig(kPrinterA, kPortA, c.bNetworkPrinter), ReadyState()));
        SetTimerValues(c.pszLocal, c.pszNetwork);
        ASSERT_EQ(Start(), 0);
        if (c.bOpenFirst) {
            ASSERT_EQ(GetChannel(nullptr), 0);
        }
        int nNetwork = -1;
        EXPECT_EQ(GetTimerValue(c.dwChannel, &nNetwork), c.nExpected);
        EXPECT_EQ(nNetwork, c.nNetwork);
        // Ends the session so that the network mode stored with an open channel does not reach the
        // next case.
        EXPECT_EQ(End(), 0);
    }
}

// Starts are counted, but the monitor buffer is not: the second start reuses the buffer, and the
// first end removes it even though one start is still unmatched. The second end must succeed all
// the same.
TEST_F(FrameTest, ASecondStartKeepsTheMonitorBufferAndItsChannel) {
    ASSERT_EQ(Start(reinterpret_cast<HWND>(0x1234)), 0);
    ASSERT_EQ(GetChannel(nullptr), 0);
    ASSERT_EQ(Start(reinterpret_cast<HWND>(0x5678)), 0);
    // Leaves only the calls of the next read in the count. Without a channel the frame would not
    // ask the library at all, so a count above 0 shows the channel survived the second start.
    m_sim.ResetCounts();
    EXPECT_EQ(GetStatus().nReal, 1);
    EXPECT_GT(m_sim.CallCount(sim::Entry::GetStatus), 0u);  // still the open channel
    EXPECT_EQ(End(), 0);
    // The buffer went with the first end; the second start's pin is still held.
    EXPECT_EQ(GetChannel(nullptr), 1);
    EXPECT_EQ(End(), 0);
}

TEST_F(FrameTest, ASecondGetChannelClosesTheChannelTheFirstOpened) {
    ASSERT_EQ(Start(), 0);
    m_sim.ResetCounts();
    for (int nCall = 1; nCall <= 3; ++nCall) {
        SCOPED_TRACE(nCall);
        unsigned long dwChannel = 0;
        ASSERT_EQ(GetChannel(&dwChannel), 0);
        EXPECT_EQ(dwChannel, kStatusChannel);
        EXPECT_EQ(m_sim.OpenChannelCount(), 1u);
        // The first call has nothing to close, and each later one closes its predecessor: after
        // the third call the count is 2, with one channel still open.
        EXPECT_EQ(m_sim.CallCount(sim::Entry::CloseChannel), static_cast<uint32_t>(nCall - 1));
        EXPECT_EQ(GetStatus().nReal, 1);  // on the channel just opened
    }
    // A call that fails leaves the open channel as it is.
    m_sim.SetFault(sim::Entry::OpenChannel, sim::Answer(-5));
    EXPECT_EQ(GetChannel(nullptr), 1);
    m_sim.ClearFaults();
    // The old channel may be given up only once the new one is open. Closing it first would leave
    // 0 here and a monitor without status.
    EXPECT_EQ(m_sim.OpenChannelCount(), 1u);
    EXPECT_EQ(GetStatus().nReal, 1);
    EXPECT_EQ(End(), 0);
    EXPECT_EQ(m_sim.OpenChannelCount(), 0u);
}

// Shows what each export does with its outputs when there is no monitor buffer. GetChannel still
// sets the channel to 0, while GetTimerValue and GetStatus write nothing. GetStatus nevertheless
// returns 1, so its result alone does not prove that a status was read.
TEST_F(FrameTest, CallsWithoutAStartFail) {
    unsigned long dwChannel = 99;
    EXPECT_EQ(GetChannel(&dwChannel), 1);
    EXPECT_EQ(dwChannel, 0u);
    EXPECT_EQ(CheckModel(), 0);
    int nNetwork = -7;
    EXPECT_EQ(GetTimerValue(kStatusChannel, &nNetwork), -1);
    EXPECT_EQ(nNetwork, -7);
    const StatusCall call = GetStatus();
    EXPECT_EQ(call.nResult, 1);
    EXPECT_EQ(call.bPopup, StatusCall::kUntouched);  // nothing was touched
    EXPECT_EQ(call.nSimple, StatusCall::kUntouched);
}

// The null printer name is the second argument. The failing GetChannel shows that no monitor
// buffer was left behind by the failed start.
TEST_F(FrameTest, AStartWithoutAPrinterNameFailsAndPinsNothing) {
    EXPECT_EQ(Start(nullptr, nullptr), 1);
    EXPECT_EQ(GetChannel(nullptr), 1);
}

// A fault that escapes the library fails PrGetChannel with 1, but one the library handles itself
// must go unnoticed and the channel opens as usual.
TEST_F(FrameTest, LibraryFaultsWhileOpeningTheChannelFailTheCall) {
    const struct {
        const char* pszName;
        sim::Entry entry;
        sim::Fault fault;
        int nExpected;
    } cases[] = {
        {"escaping from BXOpenChannel", sim::Entry::OpenChannel, Crash(), 1},
        {"escaping from BXGetAvailableChannel", sim::Entry::GetAvailableChannel, Crash(), 1},
        {"handled inside BXOpenChannel", sim::Entry::OpenChannel, HandledInside(), 0},
        {"handled inside BXGetAvailableChannel", sim::Entry::GetAvailableChannel, HandledInside(), 0},
        // A list that cannot be had for the first identifier is asked again for the next one.
        {"no channel list at first", sim::Entry::GetAvailableChannel, sim::Answer(-3, sim::Phase::First, 1), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_EQ(Start(), 0);
        m_sim.SetFault(c.entry, c.fault);
        unsigned long dwChannel = 99;
        EXPECT_EQ(GetChannel(&dwChannel), c.nExpected);
        // A failed call must put 0 over the 99, so the caller cannot take a stale number for a
        // channel.
        EXPECT_EQ(dwChannel, c.nExpected == 0 ? kStatusChannel : 0u);
        // The host still gets a status to show.
        EXPECT_EQ(GetStatus().nResult, 1);
        m_sim.ClearFaults();
        EXPECT_EQ(End(), 0);
    }
}

// The first read without a fault is the yardstick. A fault handled within the library, in the size
// query or in the data read, must give the same numbers, no exception line in the trace and
// ComStatus 1, not the 4 of a failed read.
TEST_F(FrameTest, AFaultTheLibraryHandlesItselfLeavesTheStatusReadIntact) {
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(GetChannel(nullptr), 0);
    const StatusCall clean = GetStatus();
    ASSERT_EQ(clean.nResult, 1);
    for (sim::Phase phase : {sim::Phase::First, sim::Phase::Second}) {
        SCOPED_TRACE(static_cast<int>(phase));
        m_sim.SetFault(sim::Entry::GetStatus, HandledInside(phase));
        pmtest::DeleteTraceFile();
        const StatusCall call = GetStatus();
        EXPECT_EQ(call.nResult, 1);
        EXPECT_EQ(call.nReal, clean.nReal);
        EXPECT_EQ(call.nSimple, clean.nSimple);
        EXPECT_EQ(Trace().find(L"Exception Error"), std::wstring::npos);
        EXPECT_EQ(EntryDword(nullptr, L"ComStatus", 99), 1u);
        m_sim.ClearFaults();
    }
    EXPECT_EQ(End(), 0);
}

// Port type 7 with a job identifier makes the start return 1 without a monitor buffer, and the
// trace shows the job number. Port type 3 in the same block gives a normal start, so the port type
// decides and not the job entry.
TEST_F(FrameTest, AJobPrintedToAFilePortIsHandedToTheProgressMeter) {
    // Header, one job-identifier entry, its text "42", port-type area {7}.
    std::vector<uint8_t> block(64, 0);
    // Copies the value bytewise into the buffer, in the machine's own byte order.
    auto put = [&](size_t nOffset, uint32_t dwValue) { std::memcpy(block.data() + nOffset, &dwValue, 4); };
    put(0, 64);   // total size
    put(4, 24);   // entry table offset
    put(8, 16);   // entry table size
    put(16, 1);   // entries
    put(20, 1);   // port-type bytes
    put(24, 48);  // entry: data offset
    put(28, 4);   //        data size
    put(32, 10);  //        type: job identifier
    // The port-type area follows the entry table directly: offset 24 plus size 16 is 40.
    block[40] = 7;
    // The text is UTF-16, two bytes a character. The zeros at 49 and 51 come from the cleared
    // buffer, and the 4 bytes declared in the entry cover "42" without a terminator.
    block[48] = '4';
    block[50] = '2';
    EXPECT_EQ(Start(nullptr, kPrinter, nullptr, block.data()), 1);
    EXPECT_NE(Trace().find(L"JobId : 42"), std::wstring::npos);
    EXPECT_EQ(GetChannel(nullptr), 1);  // no monitor buffer was made

    block[40] = 3;  // another port type: the frame starts as usual
    EXPECT_EQ(Start(nullptr, kPrinter, nullptr, block.data()), 0);
    EXPECT_EQ(GetChannel(nullptr), 0);
}

}  // namespace
}  // namespace frametest
