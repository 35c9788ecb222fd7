// CStatusInfo::CreateStatusObject from replies of the simulated printer to the CPrinterStatus
// every consumer reads: the rows chosen, the record kept, the offline and button rules.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "core/frame/module_state.h"
#include "core/decoding/status_tables.h"
#include "outside/sample/sample_install.h"
#include "outside/sample/sample_package.h"
#include "outside/simprinter/reply_builder.h"
#include "tests/status/job_queue.h"
#include "tests/status/status_fixture.h"
#include "tests/support/test_support.h"

namespace statustest {

namespace {

// The status code alone makes the difference here: this state ends at row 11 with printing state
// 2, the untouched ready state at row 1 with printing state 1.
sim::PrinterState PrintingState() {
    sim::PrinterState state = sim::ReadyState();
    state.statusCode = 0x03;
    return state;
}

sim::PrinterState ErrorState(int nError) {
    sim::PrinterState state = sim::ReadyState();
    state.statusCode = sim::kStatusError;
    state.errorCode = static_cast<int16_t>(nError);
    return state;
}

// Takes the state by value and changes just the format, so the binary and the ASCII reply describe
// the same printer and must lead to the same row and record.
sim::PrinterState AsciiState(sim::PrinterState state) {
    state.format = sim::ReplyFormat::Ascii;
    return state;
}

// Row and record are expected separately because they can come from different sources: a forced
// number chooses the row, while the record is still the one of the reply. Forced 72 on a ready
// reply gives row 72 with printing state 1.
struct StatusCase {
    const char* pszName;
    unsigned long dwChannel;
    sim::PrinterState state;
    bool bReply;            // false: no reply is passed (a substitute status)
    int nForced;
    // Expected row.
    int nReal, nSimple, nNotify, nMessageA, nMessageB, nDisplay, nButtons, nSound;
    const wchar_t* pszMessageA;
    // Expected record.
    bool bRaw;
    int nPrinting;
    // Four bits per ink slot, slot 0 lowest. An empty slot i sets bit 4i of the ink state (slot 1:
    // 0x10), an unrecognised one bit 4i+2 (slot 3: 1 << 14 = 0x4000). Warning 0x12 sets bit 4*2 of
    // the warnings, 0x100.
    uint64_t qwInkState, qwWarnings;
};

}  // namespace

using StatusObjectTest = StatusTest;

// The channel decides the kind of row and whether the reply is decoded: kinds 0 and 2 keep no
// record even when a reply is passed. A number the kind has no row for ends at that kind's default
// row with real status -1, as 999 does on the status channel and 2 on kChannelNone.
TEST_F(StatusObjectTest, RepliesAndSubstitutesChooseTheirRowsAndKeepTheirRecord) {
    const StatusCase cases[] = {
        {"ready", kChannelStatus, sim::ReadyState(), true, 0,
         1, 1, 1, 3504, 3004, 1, 1600, 0, L"Ready", true, 1, 0, 0},
        {"printing", kChannelStatus, PrintingState(), true, 0,
         11, 999, 999, 3502, 3002, 1, 1600, 0, L"Printing", true, 2, 0, 0},
        {"ink low in slot 2", kChannelStatus, WarningState({0x12}), true, 0,
         20, 9, 9, 3555, 3051, 5, 1601, 16007, L"Ink low", true, 1, 0, 0x100},
        {"ink out in slot 1", kChannelStatus, InkState(1, 0), true, 0,
         2, 10, 12, 3524, 3024, 2, 1612, 16008, L"Ink out", true, 1, 0x10, 0},
        {"ink out, ASCII reply", kChannelStatus, AsciiState(InkState(1, 0)), true, 0,
         2, 10, 12, 3524, 3024, 2, 1612, 16008, L"Ink out", true, 1, 0x10, 0},
        {"cartridge not recognised in slot 3", kChannelLocal, InkState(3, 'n'), true, 0,
         25, 10, 12, 3533, 3029, 2, 1601, 16008, L"Ink cartridge not recognised", true, 1, 0x4000, 0},
        {"paper out", kChannelStatus, ErrorState(0x06), true, 0,
         5, 3, 12, 3512, 3012, 3, 1601, 16001, L"Paper out", true, 1, 0, 0},
        // The sample printer has no job queued: the offline row loses its special action.
        {"offline, forced", kChannelStatus, sim::ReadyState(), true, 72,
         72, 12, 12, 3582, 3079, 7, 1600, 16010, L"Offline", true, 1, 0, 0},
        {"unknown number, forced: the default row of kind 1", kChannelStatus, sim::ReadyState(), true, 999,
         -1, 12, 12, 3529, 2101, 7, 1601, 16010, L"Status not available", true, 1, 0, 0},
        {"substitute without reply", kChannelStatus, sim::ReadyState(), false, 22,
         22, 14, 14, 3528, 2002, 6, 1601, 16009, L"Communication error", false, 0, 0, 0},
        {"kind 2: the reply is not decoded", kChannelKind2, InkState(1, 0), true, 22,
         22, 11, 11, 3529, 2101, 6, 1601, 16009, L"Status not available", false, 0, 0, 0},
        {"kind 2 without a number: its default row", kChannelKind2, InkState(1, 0), true, 0,
         -1, 11, 11, 3530, 2102, 6, 1601, 16009, L"Status not available", false, 0, 0, 0},
        {"kind 0, searching", kChannelNone, sim::ReadyState(), true, 1000,
         1000, 1, 1, 3527, 2001, 1, 1600, 0, L"Searching", false, 0, 0, 0},
        {"kind 0 with a number of kind 1: its default row", kChannelNone, sim::ReadyState(), false, 2,
         -1, 11, 11, 3528, 2002, 6, 1600, 16009, L"Communication error", false, 0, 0, 0},
    };
    // One decoder serves the whole table, so nothing of one reply may leak into the next status.
    // The kind-2 cases follow decoded replies and still have to report no record.
    pm::CStatusInfo decoder;
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        StatusPtr pStatus = c.bReply ? Create(decoder, c.dwChannel, c.state, c.nForced)
                                     : CreateWithoutReply(decoder, c.dwChannel, c.nForced);
        ASSERT_NE(pStatus, nullptr);
        const pm::StatusInfoRow& row = pStatus->Row();
        EXPECT_EQ(pStatus->GetRealStatusNo(), c.nReal);
        EXPECT_EQ(pStatus->GetSimpleStatusNo(), c.nSimple);
        EXPECT_EQ(pStatus->GetNotifyStatusNo(), c.nNotify);
        EXPECT_EQ(row.nMessageA, c.nMessageA);
        EXPECT_EQ(row.nMessageB, c.nMessageB);
        EXPECT_EQ(pStatus->GetButtonSet(), c.nButtons);
        EXPECT_EQ(pStatus->GetSpecialAction(), 0);
        EXPECT_EQ(pStatus->GetSoundId(), c.nSound);
        std::wstring strMessage;
        pStatus->GetStatusMessage(strMessage);
        EXPECT_EQ(strMessage, c.pszMessageA);

        // The display row of the row's key, handed on whole.
        pm::DisplayRow display = {};
        EXPECT_EQ(pStatus->GetDisplayInfo(display), 1);
        const pm::DisplayRow* pExpected = pm::FindDisplayRow(c.nDisplay);
        ASSERT_NE(pExpected, nullptr);
        // Compares the bytes of the whole row, so a field added to DisplayRow is covered without a
        // new line here. nDisplay is a key to look up, not a position in the table.
        EXPECT_EQ(std::memcmp(&display, pExpected, sizeof(display)), 0) << "display key " << display.nKey;

        EXPECT_EQ(pStatus->HasRawStatus(), c.bRaw);
        EXPECT_EQ(pStatus->GetPrintingState(), c.nPrinting);
        pm::RawStatusRecord record = {};
        // A marker set before the call; if it is still there afterwards, GetRawStatus has left the
        // caller's record alone.
        record.bStatusCode = 0x5A;
        EXPECT_EQ(pStatus->GetRawStatus(record), c.bRaw ? 1 : 0);
        if (c.bRaw) {
            EXPECT_EQ(record.bStatusCode, c.state.statusCode);
            EXPECT_EQ(record.Condition.qwError, c.qwInkState);
            EXPECT_EQ(record.Condition.qwWarning, c.qwWarnings);
        } else {
            EXPECT_EQ(record.bStatusCode, 0x5A) << "nothing copied without a record";
            // Without a record there is no paper field to read, so the answer is the same -1 as
            // for a reply that lacks the field.
            EXPECT_EQ(pStatus->GetPaperRemainNo(), -1);
        }
        // SetProfile was not called on this decoder. The argument may be null, since the type also
        // comes back as the return value.
        EXPECT_EQ(pStatus->GetTroubleInfo(nullptr), pm::TROUBLE_NONE) << "no profile, no trouble information";
    }
}

// A reply passed on this channel has to decode before a row is chosen. Failure shows as a null
// pointer and not as the default row, so callers must check the result.
TEST_F(StatusObjectTest, RepliesThatDoNotDecodeGiveNoObject) {
    using sim::Malformation;
    pm::CStatusInfo decoder;
    for (Malformation variant :
         {Malformation::StatusLength2, Malformation::AreaTooLong, Malformation::NoStatusField, Malformation::EmptyArea,
          Malformation::BadHeader, Malformation::TooManyInks, Malformation::AsciiNoEnd, Malformation::AsciiTooManyIq}) {
        SCOPED_TRACE(static_cast<int>(variant));
        std::vector<uint8_t> reply = sim::BuildMalformedReply(sim::ReadyState(), variant);
        // Not even a forced number saves a reply that must be decoded.
        for (int nForced : {0, 22}) {
            // Number 22 gives a complete object when no reply is passed, but null together with a
            // broken one. A caller who wants a substitute status has to leave the reply out.
            EXPECT_EQ(decoder.CreateStatusObject(kChannelStatus, reply.data(), reply.size(), nForced, 0, 0), nullptr);
        }
    }
    std::vector<uint8_t> reply = Reply(sim::ReadyState());
    // The buffer is intact and only the length passed is short, so the decoder has to respect the
    // 11 bytes it is given.
    EXPECT_EQ(decoder.CreateStatusObject(kChannelStatus, reply.data(), 11, 0, 0, 0), nullptr) << "cut reply";
}

// The number is 82 plus the first byte for 0 to 2, and -1 for the larger values tried. A missing
// field must be told apart from a first byte of 0: {true, 0} gives 82, {false, 0} gives -1.
TEST_F(StatusObjectTest, PaperRemainingNumbersFollowTheFieldsFirstByte) {
    struct Case {
        bool bField;
        uint8_t bFirst;
        int nExpected;
    } const cases[] = {{true, 0, 82}, {true, 1, 83}, {true, 2, 84}, {true, 3, -1}, {true, 0xFF, -1}, {false, 0, -1}};
    pm::CStatusInfo decoder;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bField) + " " + std::to_string(c.bFirst));
        sim::PrinterState state = sim::ReadyState();
        state.hasPaperRemaining = c.bField;
        state.paperRemaining[0] = c.bFirst;
        // The second byte is fixed at 1 and must not influence the number: the bytes 0 and 1 still
        // give 82, not 83.
        state.paperRemaining[1] = 0x01;
        StatusPtr pStatus = Create(decoder, kChannelStatus, state);
        ASSERT_NE(pStatus, nullptr);
        EXPECT_EQ(pStatus->GetPaperRemainNo(), c.nExpected);
    }
}

// The replacement turns button sets such as 1612 or 1606 into 1601. The channel or the force flag
// makes it due, and nKeep then decides whether it takes place, so force together with keep still
// leaves 1612.
TEST_F(StatusObjectTest, ButtonsChangeOnLocalStatusChannelsOrWhenForced) {
    struct Case {
        unsigned long dwChannel;
        int nStatus;
        int bForce;
        int nKeep;
        int nButtons;
    } const cases[] = {
        // Ink out (buttons 1612) and paper jam (1606) on every kind-1 channel but the sample's.
        {kChannelLocal, 2, 0, 0, 1601},
        {0x10010003, 2, 0, 0, 1601},
        {0x00000004, 2, 0, 0, 1601},
        {kChannelLocal, 6, 0, 0, 1601},
        // Keeping the buttons keeps them (only 1605 would be replaced, and no row has it).
        {kChannelLocal, 2, 0, 1, 1612},
        {kChannelLocal, 6, 0, 1, 1606},
        // The force flag does the same on the sample's channel.
        {kChannelStatus, 2, 1, 0, 1601},
        {kChannelStatus, 2, 1, 1, 1612},
        // Without either the rows stay as they are.
        {kChannelStatus, 2, 0, 0, 1612},
        {kChannelStatus, 6, 0, 0, 1606},
        // Rows without buttons (1600) and without special action keep having none.
        {kChannelLocal, 1, 0, 0, 1600},
        {kChannelLocal, 11, 0, 0, 1600},
        {kChannelStatus, 1, 1, 0, 1600},
        {kChannelNone, 1000, 1, 0, 1600},
    };
    pm::CStatusInfo decoder;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dwChannel) + " status " + std::to_string(c.nStatus) + " force " +
                     std::to_string(c.bForce) + " keep " + std::to_string(c.nKeep));
        // The number is forced onto a ready reply, so the rows for ink out and paper jam are
        // reached without any ink or error state, and only the channel and the two flags can
        // change a row's buttons.
        StatusPtr pStatus = Create(decoder, c.dwChannel, sim::ReadyState(), c.nStatus, c.bForce, c.nKeep);
        ASSERT_NE(pStatus, nullptr);
        EXPECT_EQ(pStatus->GetRealStatusNo(), c.nStatus);
        EXPECT_EQ(pStatus->GetButtonSet(), c.nButtons);
        EXPECT_EQ(pStatus->GetSpecialAction(), 0);
        EXPECT_EQ(pStatus->KeepButtons(), c.nKeep);
    }
}

// INKCOLORNUM limits the slots that are examined for a cause. With 4 colours an empty slot 5 goes
// unseen, leaving ink state 0 and row 9; with 6 colours it sets bit 4*5, 0x100000, and gives row
// 2. Slot 8 uses bit 32, so the state needs 64 bits.
TEST_F(StatusObjectTest, TheInkStateCoversTheModelsInkColours) {
    // Ten inks, each at 50 percent; one of them runs out.
    sim::PrinterState full = sim::ReadyState();
    full.inkCount = 10;
    // ReadyState already fills slots 0 to 3, so the reply carries ten filled slots whatever the
    // model key says.
    for (int i = 4; i < 10; ++i) full.inks[i] = sim::InkSlot{0x06, 0x04, 50, 0};
    struct Case {
        const wchar_t* pszModelKeys;
        int nSlot;
        int nReal;          // 2: ink out; 9: an error without a known cause
        uint64_t qwInkState;
    } const cases[] = {
        {L"", 3, 2, 0x1000},                // INKCOLORNUM absent: 4 colours
        {L"", 5, 9, 0},
        {L"INKCOLORNUM=6\n", 5, 2, 0x100000},
        {L"INKCOLORNUM=2\n", 1, 2, 0x10},
        {L"INKCOLORNUM=2\n", 3, 9, 0},
        {L"INKCOLORNUM=12\n", 8, 2, uint64_t{1} << 32},
        {L"INKCOLORNUM=12\n", 9, 9, 0},     // slot 9 has no ink-state bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pmtest::ToUtf8(c.pszModelKeys) + " slot " + std::to_string(c.nSlot));
        pm::CStatusInfo decoder;
        decoder.SetProfile(UseTestIdentity(c.pszModelKeys, L"").c_str());
        sim::PrinterState state = full;
        state.statusCode = sim::kStatusError;
        state.errorCode = 0x05;
        // The state is a fresh copy of full, so this is the single empty slot; those emptied in
        // earlier cases are filled again.
        state.inks[c.nSlot].remaining = 0;
        StatusPtr pStatus = Create(decoder, kChannelStatus, state);
        ASSERT_NE(pStatus, nullptr);
        EXPECT_EQ(pStatus->GetRealStatusNo(), c.nReal);
        pm::RawStatusRecord record = {};
        ASSERT_EQ(pStatus->GetRawStatus(record), 1);
        EXPECT_EQ(record.Condition.qwError, c.qwInkState);
    }
}

// The offline row (72: buttons 1600, special action 1614) asks the identity's printer for a job.
class OfflineRuleTest : public StatusTest {
protected:
    // A failed assertion in SetUp keeps GoogleTest from running the test body, so no test runs
    // without the seam. The identity is set last and is the one in force when the test starts.
    void SetUp() override {
        StatusTest::SetUp();
        ASSERT_TRUE(m_seam.IsInstalled());
        UseTestIdentity(L"", L"");
    }
    // Offline on a local status channel, the force flag given too: the button rule must not run.
    StatusPtr Offline() { return Create(m_decoder, kChannelLocal, sim::ReadyState(), 72, 1, 0); }

    // As a member the seam exists before SetUp runs and goes away only after TearDown, so it
    // covers each status a test creates.
    CEnumJobsSeam m_seam;
    pm::CStatusInfo m_decoder;
};

// The special action survives only while a job is queued for the printer of the current identity.
// Job and identity change one at a time, and a new status object is created after each change.
TEST_F(OfflineRuleTest, AQueuedJobKeepsTheSpecialActionAndTheButtons) {
    StatusPtr pStatus = Offline();
    ASSERT_NE(pStatus, nullptr);
    EXPECT_EQ(pStatus->GetSpecialAction(), 0) << "no job";
    EXPECT_EQ(pStatus->GetButtonSet(), 1600);

    CQueuedJob job(kPrinter);
    ASSERT_TRUE(job.IsQueued());
    pStatus = Offline();
    ASSERT_NE(pStatus, nullptr);
    EXPECT_EQ(pStatus->GetSpecialAction(), pm::STATUS_SPECIAL_OFFLINE);
    EXPECT_EQ(pStatus->GetButtonSet(), 1600);

    // The job is the test printer's: the sample printer's status knows nothing of it.
    UseSampleIdentity();
    pStatus = Offline();
    ASSERT_NE(pStatus, nullptr);
    EXPECT_EQ(pStatus->GetSpecialAction(), 0);

    // Once the spooler has sent the job on, the queue is empty again.
    UseTestIdentity(L"", L"");
    // The test identity is back before the job ends, so the 0 that follows comes from the empty
    // queue and not from the other printer.
    job.End();
    pStatus = Offline();
    ASSERT_NE(pStatus, nullptr);
    EXPECT_EQ(pStatus->GetSpecialAction(), 0);
    EXPECT_EQ(pStatus->GetButtonSet(), 1600);
}

// The job stays queued for kPrinter; what is lost is the identity that leads to it. The object is
// still created, with its action dropped as for an empty queue.
TEST_F(OfflineRuleTest, APrinterTheSpoolerDoesNotKnowHasNoJobs) {
    CQueuedJob job(kPrinter);
    ASSERT_TRUE(job.IsQueued());
    pm::GetModuleState().baseInfo = pm::CBaseInfo();  // no identity at all
    StatusPtr pStatus = Offline();
    ASSERT_NE(pStatus, nullptr);
    EXPECT_EQ(pStatus->GetSpecialAction(), 0);
}

// The result is 1 only for a known printer with the attribute set. An unknown or empty name gives
// 0 like an online printer, so 0 does not prove that the printer exists.
TEST_F(StatusObjectTest, CheckPrinterOfflineReadsTheSpoolersWorkOfflineAttribute) {
    pm::CStatusInfo decoder;
    ASSERT_TRUE(sample::SetPrinterOffline(kPrinter, true));
    EXPECT_EQ(decoder.CheckPrinterOffline(kPrinter), 1);
    EXPECT_EQ(decoder.CheckPrinterOffline(sample::kPrinterName), 0) << "other printers stay online";
    // The checks above are EXPECTs, so this line is reached even if one of them fails, and the
    // attribute does not stay set for later tests.
    ASSERT_TRUE(sample::SetPrinterOffline(kPrinter, false));
    EXPECT_EQ(decoder.CheckPrinterOffline(kPrinter), 0);
    EXPECT_EQ(decoder.CheckPrinterOffline(L"PM Status No Such Printer"), 0);
    EXPECT_EQ(decoder.CheckPrinterOffline(L""), 0);
}

}  // namespace statustest
