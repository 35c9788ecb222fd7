// The ink monitor pop-ups against the registry and the ink monitor program's stand-in: when a
// pop-up is due, the program started with its parameter file and its mutex, the per-ink
// bookkeeping of a status as a table (a colour outside the table stops everything), the
// pop-ups a status asks for, and the machine's reset request carried out once per user without
// writing the machine key.
#include "consumables/ink_monitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/standin_control.h"
#include "outside/standin_log.h"
#include "shared/reg_key.h"
#include "shared/win_util.h"
#include "tests/consumables/ordering_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace ordertest;
using pm::CInkMonitor;

// In a table it marks a value that is not written, and in a result a value that was not found. It
// must differ from each number the tests store.
constexpr DWORD ABSENT = 0xFFFFFFFE;

class InkMonitorTest : public OrderingTest {
protected:
    // The paths come from the same functions the pop-up code offers, so these tests check
    // behaviour and do not pin the key layout.
    std::wstring PopupKey(Driver driver, int nInk) const { return pm::PopupInkKeyPath(TargetKey(driver), nInk); }
    std::wstring UserKey(Driver driver) const { return pm::InkMonitorUserKeyPath(TargetKey(driver)); }
    // The result of UserDword is dropped, so this relies on a missing value leaving dwValue at
    // ABSENT.
    DWORD PopupValue(Driver driver, int nInk, const wchar_t* pszName) const {
        DWORD dwValue = ABSENT;
        UserDword(PopupKey(driver, nInk), pszName, dwValue);
        return dwValue;
    }
};

// Popup holds the strongest pop-up shown so far, 1 for low ink and 2 for ink out, and a new one is
// due only if it is stronger. With 1 stored, E is due and L is not; with 2 stored, neither is. An
// IsPopup of 1 holds back both, and a missing value counts as 0.
TEST_F(InkMonitorTest, APopupIsDueOncePerCartridge) {
    struct Case {
        const char* pszName;
        bool bKey;
        DWORD dwIsPopup;  // ABSENT: not written
        DWORD dwPopup;    // ABSENT: not written
        const wchar_t* pszKind;
        bool bDue;
    } const cases[] = {
        {"low ink, nothing shown", true, ABSENT, ABSENT, L"L", true},
        {"low ink after low ink", true, 0, 1, L"L", false},
        {"low ink after ink out", true, 0, 2, L"L", false},
        {"ink out after low ink", true, 0, 1, L"E", true},
        {"ink out after ink out", true, 0, 2, L"E", false},
        {"ink out, nothing shown", true, 0, 0, L"E", true},
        {"IsPopup suppresses low ink", true, 1, 0, L"L", false},
        {"IsPopup suppresses ink out", true, 1, 0, L"E", false},
        {"no kind", true, 0, 2, L"", true},
        {"no pop-up key", false, ABSENT, ABSENT, L"L", false},
    };
    // One object serves all rows while the target entries change beneath it, so IsPopupNeeded has
    // to read the registry on each call.
    CInkMonitor monitor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        TearDown();
        SetUp();
        // An existing key without values and no key at all are different cases: the first makes
        // low ink due, the second never does.
        if (c.bKey) {
            Values values;
            if (c.dwIsPopup != ABSENT) values.push_back({L"IsPopup", c.dwIsPopup});
            if (c.dwPopup != ABSENT) values.push_back({L"Popup", c.dwPopup});
            ASSERT_TRUE(SetUserValues(PopupKey(Driver::Programs, 2), values));
        }
        // Only the printer's name is passed, so the monitor has to find the target entry from it.
        EXPECT_EQ(monitor.IsPopupNeeded(PrinterName(Driver::Programs), c.pszKind, 2), c.bDue);
    }
    // Another ink's key, an empty name or a printer without a target entry: never due.
    ASSERT_TRUE(SetUserValues(PopupKey(Driver::Programs, 2), {}));
    EXPECT_FALSE(monitor.IsPopupNeeded(PrinterName(Driver::Programs), L"L", 3));
    EXPECT_FALSE(monitor.IsPopupNeeded(L"", L"L", 2));
    EXPECT_FALSE(monitor.IsPopupNeeded(L"PM No Such Printer", L"L", 2));
    // Windows reserves the backslash in the names of kernel objects for the namespace prefix, so a
    // network printer's name could not serve as a mutex name as it stands.
    EXPECT_EQ(CInkMonitor::GetMutexBaseName(L"\\\\server\\queue"), L"//server/queue");
}

TEST_F(InkMonitorTest, TheProgramIsStartedWithItsParameterFileAndThePopupRecorded) {
    struct Case {
        const wchar_t* pszKind;
        DWORD dwPopupBefore;
        int nInk;
        DWORD dwPopupAfter;
    } const cases[] = {{L"L", 0, 3, 1}, {L"E", 1, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(pmtest::ToUtf8(c.pszKind));
        // The checks below count exactly one record of each sort, so the lines of the previous
        // pass have to go first.
        pmtest::DeleteStandinRecords(kInkMonitorLog);
        ASSERT_TRUE(SetUserValues(PopupKey(Driver::Programs, c.nInk), {{L"Popup", c.dwPopupBefore}}));
        CInkMonitor monitor;
        ASSERT_TRUE(monitor.InkMonitorExec(PrinterName(Driver::Programs), DriverName(Driver::Programs), kPort, kModelId,
                                           c.pszKind, c.nInk));
        EXPECT_EQ(monitor.LastInk(), c.nInk);
        EXPECT_EQ(PopupValue(Driver::Programs, c.nInk, L"Popup"), c.dwPopupAfter);
        // The program runs on its own after InkMonitorExec returns. The release of the mutex is
        // awaited before the other records are read, since they might not be written yet.
        ASSERT_TRUE(WaitForRecord(kInkMonitorLog, L"VKINKMON.EXE mutex-released "));
        // The ink number goes out as two digits, so ink 3 becomes 03. Putting a zero in front is
        // right only for inks 0 to 9.
        const std::wstring strInk = L"0" + std::to_wstring(c.nInk);
        const std::wstring strText = L"/PPOP\n /p\"" + PrinterName(Driver::Programs) + L"\"\n /d\"" +
                                     DriverName(Driver::Programs) + L"\"\n /o\"FILE:\"\n /m\"VK-ORD\"\n /PS \"" +
                                     c.pszKind + L"\"\n /X \"" + strInk + L"\"\n";
        const std::vector<std::wstring> vecRequests = RecordsWith(kInkMonitorLog, L"VKINKMON.EXE request ");
        ASSERT_EQ(vecRequests.size(), 1u);
        // The size counts two bytes for each UTF-16 character and one more character for the
        // closing zero: a text of 10 characters would give 22 bytes.
        EXPECT_NE(vecRequests.front().find(L" bytes=" + std::to_wstring((strText.size() + 1) * 2) +
                                           L" zero-end=1 one-zero=1 " + standin::Quoted(strText)),
                  std::wstring::npos)
            << pmtest::ToUtf8(vecRequests.front());
        EXPECT_EQ(RecordsWith(kInkMonitorLog, L"VKINKMON.EXE popup printer=" + standin::Quoted(PrinterName(Driver::Programs)) +
                                                  L" driver=" + standin::Quoted(DriverName(Driver::Programs)) +
                                                  L" port=\"FILE:\" model=\"VK-ORD\" kind=\"" + c.pszKind + L"\" ink=\"" +
                                                  strInk + L"\" lines=7 file-left=0")
                      .size(),
                  1u);
        // The mutex name is the printer's name followed by the two digits of the ink, so a pop-up
        // blocks only others for the same ink of the same printer. The name is expected unchanged,
        // which holds as long as it contains no backslash.
        EXPECT_EQ(RecordsWith(kInkMonitorLog, L"mutex-held " + standin::Quoted(PrinterName(Driver::Programs) + strInk)).size(),
                  1u);
    }
}

TEST_F(InkMonitorTest, NothingStartsWhenItIsNotDueOrCannotBeMade) {
    // With 2 stored, E is not due. The other rows for this driver use no kind or X, which the
    // stored value does not hold back, so the call gets as far as the refusal each row is about.
    ASSERT_TRUE(SetUserValues(PopupKey(Driver::Programs, 1), {{L"Popup", DWORD{2}}}));
    // An existing key without values makes low ink due, so the call for the missing program gets
    // as far as trying to start it.
    ASSERT_TRUE(SetUserValues(PopupKey(Driver::Broken, 1), {}));
    struct Case {
        const char* pszName;
        Driver driver;
        std::wstring strPort;
        // The names stand between quotes on lines of their own in the parameter file. A quote
        // inside one would end it early and let the rest pass as further options, and a line break
        // would begin a new option line such as a second /X.
        std::wstring strModel;
        const wchar_t* pszKind;
        // Each of these calls just returns false, so the trace line is what tells one reason from
        // another.
        const wchar_t* pszLine;
    } const cases[] = {
        {"not due", Driver::Programs, kPort, kModelId, L"E", L"PopupCheck FALSE\n"},
        {"no port", Driver::Programs, L"", kModelId, L"", L"Port Name don't find\n"},
        {"no model ID", Driver::Programs, kPort, L"", L"", L"ModelID Name don't find\n"},
        {"a model ID with a quote", Driver::Programs, kPort, L"VK\" /PS \"E", L"X", L"Error : a name cannot be carried"},
        {"a port with a line break", Driver::Programs, L"FILE:\n/X \"09\"", kModelId, L"X",
         L"Error : a name cannot be carried"},
        {"the program is not there", Driver::Broken, kPort, kModelId, L"L", L"Error : CreateProcess("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        pmtest::CTraceCapture trace;
        // A start that did not happen must leave Popup alone, or the pop-up would count as shown
        // although nobody saw it. For the Broken driver there is no value before, and there must
        // be none after.
        const DWORD dwBefore = PopupValue(c.driver, 1, L"Popup");
        EXPECT_FALSE(CInkMonitor().InkMonitorExec(PrinterName(c.driver), DriverName(c.driver), c.strPort, c.strModel,
                                                  c.pszKind, 1));
        EXPECT_TRUE(trace.Has(c.pszLine)) << pmtest::ToUtf8(trace.Text());
        EXPECT_EQ(PopupValue(c.driver, 1, L"Popup"), dwBefore);
    }
}

// Popup is set back to 0 by hand while the first pop-up still shows, so the registry no longer
// stands in the way and only the mutex can stop the second call.
TEST_F(InkMonitorTest, ASecondCallWhileThePopupShowsStartsNothing) {
    ASSERT_TRUE(SetUserValues(PopupKey(Driver::Programs, 3), {}));
    // Has to be written before the program starts, so that the pop-up is still up when the second
    // call is made.
    standin::CControlKey(kInkMonitorControl).WriteDword(L"ShowMs", 60000);
    CInkMonitor monitor;
    ASSERT_TRUE(monitor.InkMonitorExec(PrinterName(Driver::Programs), DriverName(Driver::Programs), kPort, kModelId,
                                       L"L", 3));
    // A successful start does not mean that the program has taken its mutex yet. Without this wait
    // the second call could find none and start another program.
    ASSERT_TRUE(WaitForRecord(kInkMonitorLog, L"VKINKMON.EXE mutex-held "));
    // Due again by the registry, but the pop-up of this ink still shows.
    ASSERT_TRUE(SetUserValues(PopupKey(Driver::Programs, 3), {{L"Popup", DWORD{0}}}));
    {
        pmtest::CTraceCapture trace;
        EXPECT_FALSE(monitor.InkMonitorExec(PrinterName(Driver::Programs), DriverName(Driver::Programs), kPort, kModelId,
                                            L"L", 3));
        EXPECT_TRUE(trace.Has(L"Mutex Find\n"));
    }
    // The first call had stored 1 before the test put 0 back, so a 0 here shows that the refused
    // call recorded nothing.
    EXPECT_EQ(PopupValue(Driver::Programs, 3, L"Popup"), 0u);
    // Lets the pop-up end, so that the mutex is released and the program does not outlive the
    // test.
    standin::CControlKey(kInkMonitorControl).WriteDword(L"ShowMs", 0);
    ASSERT_TRUE(WaitForRecord(kInkMonitorLog, L"VKINKMON.EXE mutex-released "));
    // Counted only after the first program has finished.
    EXPECT_EQ(RecordsWith(kInkMonitorLog, L"VKINKMON.EXE run ").size(), 1u);
}

// One ink's stored bookkeeping before and after a status.
struct InkState {
    // When this is null the numbers are not used: before the status no key is written, and after
    // it the key must not exist.
    const wchar_t* pszColor;  // null: no key
    DWORD dwPopup, dwInkRemain, dwIsPopup;
};

// Runs one status over four inks and compares each ink's key. The rows rest on three rules: a
// falling level changes only InkRemain, a rising one also sets Popup to 0 but keeps IsPopup, and a
// changed colour starts the ink afresh.
TEST_F(InkMonitorTest, TheBookkeepingOfAStatusTable) {
    const InkState none = {nullptr, ABSENT, ABSENT, ABSENT};
    struct Case {
        const char* pszName;
        // One code for each ink, in ink order. The rows show 1 stored as BK, 3 as C, 4 as M, 5 as
        // Y, 6 as LC and 7 as LM, while 0x0A and 0x0B have no colour.
        std::vector<uint16_t> vecCodes;
        // Values of 0xFD and above in these rows carry no level, so the stored one stays. A
        // restarted ink begins at 100: code 7 with 0xFF replaces Y at 6 by LM at 100, while code 6
        // with level 40 ends at 40.
        std::vector<uint8_t> vecRemain;
        // Both state lists need four entries, because the loops below index inks 0 to 3 without
        // checking the size.
        std::vector<InkState> vecBefore;
        // The number of pop-ups asked for, which is 0 here because no record has an error or a
        // warning, or -1 when the pass was broken off.
        int nResult;
        // Inks are handled in order and earlier ones are not undone: a bad code on ink 2 leaves BK
        // and C stored from this status and no keys for inks 2 and 3.
        std::vector<InkState> vecAfter;
    };
    const std::vector<Case> cases = {
        {"first sight of four inks", {1, 3, 4, 5}, {80, 60, 40, 20}, {none, none, none, none}, 0,
         {{L"BK", 0, 80, 0}, {L"C", 0, 60, 0}, {L"M", 0, 40, 0}, {L"Y", 0, 20, 0}}},
        {"falling levels keep the pop-up state", {1, 3, 4, 5}, {70, 50, 30, 10},
         {{L"BK", 1, 80, 0}, {L"C", 2, 60, 1}, {L"M", 0, 40, 0}, {L"Y", 1, 20, 0}}, 0,
         {{L"BK", 1, 70, 0}, {L"C", 2, 50, 1}, {L"M", 0, 30, 0}, {L"Y", 1, 10, 0}}},
        {"a rising level clears the pop-up", {1, 3, 4, 5}, {100, 50, 30, 10},
         {{L"BK", 2, 5, 1}, {L"C", 2, 60, 1}, {L"M", 0, 40, 0}, {L"Y", 1, 20, 0}}, 0,
         {{L"BK", 0, 100, 1}, {L"C", 2, 50, 1}, {L"M", 0, 30, 0}, {L"Y", 1, 10, 0}}},
        {"a new colour restarts the ink before its level is stored", {6, 3, 4, 5}, {40, 50, 30, 10},
         {{L"BK", 2, 5, 1}, {L"C", 2, 60, 1}, {L"M", 0, 40, 0}, {L"Y", 1, 20, 0}}, 0,
         {{L"LC", 0, 40, 0}, {L"C", 2, 50, 1}, {L"M", 0, 30, 0}, {L"Y", 1, 10, 0}}},
        {"no level keeps the stored one", {1, 3, 4, 7}, {0xFF, 0xFE, 0xFD, 0xFF},
         {{L"BK", 1, 8, 0}, {L"C", 1, 9, 0}, {L"M", 1, 7, 0}, {L"Y", 1, 6, 0}}, 0,
         {{L"BK", 1, 8, 0}, {L"C", 1, 9, 0}, {L"M", 1, 7, 0}, {L"LM", 0, 100, 0}}},
        {"a colour outside the table on ink 0 stops everything", {0x0B, 3, 4, 5}, {80, 60, 40, 20},
         {{L"BK", 1, 90, 0}, {L"C", 1, 90, 0}, none, none}, -1,
         {{L"BK", 1, 90, 0}, {L"C", 1, 90, 0}, none, none}},
        {"a colour outside the table on ink 2 stops there", {1, 3, 0x0A, 5}, {80, 60, 40, 20},
         {none, none, none, none}, -1, {{L"BK", 0, 80, 0}, {L"C", 0, 60, 0}, none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        TearDown();
        SetUp();
        // The key must exist even without values, since a missing one ends the pass with -1 before
        // any ink is looked at.
        ASSERT_TRUE(SetMachineInkMonitorKey(Driver::Programs, {}));
        for (int i = 0; i < 4; ++i) {
            const InkState& s = c.vecBefore[i];
            if (s.pszColor == nullptr) continue;
            ASSERT_TRUE(SetUserValues(PopupKey(Driver::Programs, i), {{L"Color", std::wstring(s.pszColor)},
                                                                      {L"Popup", s.dwPopup},
                                                                      {L"InkRemain", s.dwInkRemain},
                                                                      {L"IsPopup", s.dwIsPopup}}));
        }
        // The record keeps its default error code and has no warnings, so the bookkeeping is
        // tested without any pop-up being asked for.
        const pm::RawStatusRecord record = Record(c.vecRemain, c.vecCodes);
        pmtest::CTraceCapture trace;
        EXPECT_EQ(pm::PopupInkMonitor(&record, MonitorPrinter(Driver::Programs), TargetKey(Driver::Programs), 4),
                  c.nResult);
        // The completion line belongs to a pass that got through all inks, so it must be missing
        // when a colour stopped it.
        EXPECT_EQ(trace.Has(L"InkStatus Write Registry Complete\n"), c.nResult >= 0);
        EXPECT_FALSE(trace.Has(L"CInkMonitor::InkMonitorExec"));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const InkState& s = c.vecAfter[i];
            if (s.pszColor == nullptr) {
                EXPECT_FALSE(UserKeyExists(PopupKey(Driver::Programs, i)));
                continue;
            }
            std::wstring strColor;
            EXPECT_TRUE(UserString(PopupKey(Driver::Programs, i), L"Color", strColor));
            EXPECT_EQ(strColor, s.pszColor);
            EXPECT_EQ(PopupValue(Driver::Programs, i, L"Popup"), s.dwPopup);
            EXPECT_EQ(PopupValue(Driver::Programs, i, L"InkRemain"), s.dwInkRemain);
            EXPECT_EQ(PopupValue(Driver::Programs, i, L"IsPopup"), s.dwIsPopup);
        }
    }
}

// The bookkeeping has to come before the pop-ups: on first sight it creates each ink's key with
// Popup 0, and without a key no pop-up would be due. Ink 1 then moves to 2 and ink 2 to 1, while
// ink 0 keeps its 0.
TEST_F(InkMonitorTest, AStatusAsksForInkOutAndLowInkPopups) {
    ASSERT_TRUE(SetMachineInkMonitorKey(Driver::Programs, {}));
    // Ink 1 is out (ink-out error), ink 2 low (warning 0x12).
    const pm::RawStatusRecord record = Record({80, 0, 9, 60}, {1, 3, 4, 5}, 0x05, {0x12});
    EXPECT_EQ(pm::PopupInkMonitor(&record, MonitorPrinter(Driver::Programs), TargetKey(Driver::Programs), 4), 2);
    EXPECT_EQ(PopupValue(Driver::Programs, 1, L"Popup"), 2u);
    EXPECT_EQ(PopupValue(Driver::Programs, 2, L"Popup"), 1u);
    EXPECT_EQ(PopupValue(Driver::Programs, 0, L"Popup"), 0u);
    // Two programs run side by side and may write their lines in either order, so the test waits
    // for both to finish and then counts lines instead of comparing positions.
    ASSERT_TRUE(pmtest::WaitUntil([] { return RecordsWith(kInkMonitorLog, L"VKINKMON.EXE mutex-released ").size() == 2; }));
    EXPECT_EQ(RecordsWith(kInkMonitorLog, L"kind=\"E\" ink=\"01\"").size(), 1u);
    EXPECT_EQ(RecordsWith(kInkMonitorLog, L"kind=\"L\" ink=\"02\"").size(), 1u);

    // The same status again: both shown already, nothing starts.
    pmtest::CTraceCapture trace;
    // The result is 2 again although nothing starts, so it counts the pop-ups the status asks for,
    // not those shown. Both mutexes are free by now and the levels have not risen, so it is the
    // stored 2 and 1 that refuse.
    EXPECT_EQ(pm::PopupInkMonitor(&record, MonitorPrinter(Driver::Programs), TargetKey(Driver::Programs), 4), 2);
    EXPECT_EQ(trace.Count(L"PopupCheck FALSE\n"), 2u);
}

// The record would ask for two pop-ups, so a pass that failed to stop would show in the result and
// in the keys.
TEST_F(InkMonitorTest, TheMachinesSwitchAndMissingPiecesEndThePass) {
    const pm::RawStatusRecord record = Record({80, 0, 9, 60}, {1, 3, 4, 5}, 0x05, {0x12});
    struct Case {
        const char* pszName;
        bool bMachineKey;
        DWORD dwDisable;
        bool bRecord;
        const wchar_t* pszLine;
    } const cases[] = {
        {"no machine key", false, 0, true, L"Error : cannot open the machine's IC_JP"},
        {"pop-ups switched off", true, 1, true, L"InkMonitorPopup Disable    = 1\n"},
        {"no status", true, 0, false, L"Don't Get Status\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        TearDown();
        SetUp();
        if (c.bMachineKey) {
            ASSERT_TRUE(SetMachineInkMonitorKey(Driver::Programs, {{L"Disable", c.dwDisable}}));
        }
        pmtest::CTraceCapture trace;
        EXPECT_EQ(pm::PopupInkMonitor(c.bRecord ? &record : nullptr, MonitorPrinter(Driver::Programs),
                                      TargetKey(Driver::Programs), 4),
                  -1);
        EXPECT_TRUE(trace.Has(c.pszLine)) << pmtest::ToUtf8(trace.Text());
        // The pass must end before the bookkeeping, so not even the first ink gets a key.
        EXPECT_FALSE(UserKeyExists(PopupKey(Driver::Programs, 0)));
        // The machine's Disable is copied to the user's key even when the pass then ends early,
        // both for the switch itself and for a missing status.
        if (c.bMachineKey) {
            DWORD dwDisable = ABSENT;
            EXPECT_TRUE(UserDword(UserKey(Driver::Programs), L"Disable", dwDisable));
            EXPECT_EQ(dwDisable, c.dwDisable);
        }
    }
}

// A request is the machine's Initialize at 1. Since the pass may only read that key, what has been
// carried out is remembered on the user's side.
TEST_F(InkMonitorTest, TheMachinesResetRequestIsCarriedOutOncePerUser) {
    const std::wstring strMachineKey = pm::InkMonitorMachineKeyPath(DriverName(Driver::Quiet));
    const pm::RawStatusRecord record = Record({80, 60, 40, 20}, {1, 3, 4, 5});
    auto Pass = [&] {
        return pm::PopupInkMonitor(&record, MonitorPrinter(Driver::Quiet), TargetKey(Driver::Quiet), 4);
    };
    // Ink 5 lies outside the four inks of the status, so the bookkeeping never creates its key
    // again. Whether the key is still there after a pass tells whether a reset took place.
    auto MarkInk = [&](DWORD dwPopup) {
        return SetUserValues(PopupKey(Driver::Quiet, 5), {{L"Popup", dwPopup}});
    };
    ASSERT_TRUE(SetMachineInkMonitorKey(Driver::Quiet, {{L"Initialize", DWORD{1}}, {L"Disable", DWORD{0}}}));
    ASSERT_TRUE(MarkInk(2));

    // The request forgets every ink's state, once.
    EXPECT_EQ(Pass(), 0);
    EXPECT_FALSE(UserKeyExists(PopupKey(Driver::Quiet, 5)));
    // Ink 0 has a key again because the reset comes before the bookkeeping. The other way round,
    // the levels just stored would be lost.
    EXPECT_TRUE(UserKeyExists(PopupKey(Driver::Quiet, 0)));
    DWORD dwValue = ABSENT;
    EXPECT_TRUE(UserDword(UserKey(Driver::Quiet), L"Initialize", dwValue));
    EXPECT_EQ(dwValue, 0u);
    // The machine key is only read.
    EXPECT_TRUE(MachineDword(strMachineKey, L"Initialize", dwValue));
    EXPECT_EQ(dwValue, 1u);

    // The machine's value is still 1, yet the marker must survive, so the value alone cannot
    // decide whether a request is new.
    ASSERT_TRUE(MarkInk(2));
    EXPECT_EQ(Pass(), 0);
    EXPECT_TRUE(UserKeyExists(PopupKey(Driver::Quiet, 5)));

    // The installer asks again, writing its key anew: carried out again. (Windows counts a
    // write of the same value too; Wine leaves a key's write time alone for it.)
    ::Sleep(20);
    // The values written next are the same as before, so only the key's write time tells the new
    // request from the old one. The pause keeps the two times apart.
    ASSERT_EQ(::RegDeleteKeyW(HKEY_LOCAL_MACHINE, strMachineKey.c_str()), ERROR_SUCCESS);
    ASSERT_TRUE(SetMachineInkMonitorKey(Driver::Quiet, {{L"Initialize", DWORD{1}}, {L"Disable", DWORD{0}}}));
    EXPECT_EQ(Pass(), 0);
    EXPECT_FALSE(UserKeyExists(PopupKey(Driver::Quiet, 5)));
    // The repeated request is also good for just one reset, so a new marker outlives the next
    // pass.
    ASSERT_TRUE(MarkInk(1));
    EXPECT_EQ(Pass(), 0);
    EXPECT_TRUE(UserKeyExists(PopupKey(Driver::Quiet, 5)));

    // Each target entry keeps its own record of the requests carried out.
    const std::wstring strOther = TargetKey(Driver::Off);
    // The same printer and machine key are used with another target entry, which has not seen the
    // request yet. The reset is therefore carried out there although the first entry is done with
    // it.
    ASSERT_TRUE(SetUserValues(pm::PopupInkKeyPath(strOther, 5), {{L"Popup", DWORD{2}}}));
    EXPECT_EQ(pm::PopupInkMonitor(&record, MonitorPrinter(Driver::Quiet), strOther, 4), 0);
    EXPECT_FALSE(UserKeyExists(pm::PopupInkKeyPath(strOther, 5)));

    // No request: nothing is forgotten.
    ASSERT_TRUE(SetMachineInkMonitorKey(Driver::Quiet, {{L"Initialize", DWORD{0}}}));
    ASSERT_TRUE(MarkInk(2));
    EXPECT_EQ(Pass(), 0);
    EXPECT_TRUE(UserKeyExists(PopupKey(Driver::Quiet, 5)));
}

// Goes through the three results in turn: failed without a machine key, created on the first call
// with one, existed after that. Later steps build on the keys left by earlier ones, so their order
// matters.
TEST_F(InkMonitorTest, ThePreferencesChoiceMakesTheUsersKeyFromTheMachines) {
    DWORD dwEnvCheck = ABSENT;
    const std::wstring& strKey = TargetKey(Driver::Quiet);
    const std::wstring strUserKey = UserKey(Driver::Quiet);

    // Without the machine key the setting is unavailable.
    EXPECT_EQ(pm::CheckIniFlagIC_JP(DriverName(Driver::Quiet), strKey, dwEnvCheck), pm::ICJP_FAILED);
    // On failure the caller's variable keeps its old value, and no user key is left behind.
    EXPECT_EQ(dwEnvCheck, ABSENT);
    EXPECT_FALSE(UserKeyExists(strUserKey));

    // Made now from the machine's values; a reset request counts as carried out.
    ASSERT_TRUE(SetMachineInkMonitorKey(Driver::Quiet, {{L"Initialize", DWORD{1}}, {L"Disable", DWORD{1}}}));
    EXPECT_EQ(pm::CheckIniFlagIC_JP(DriverName(Driver::Quiet), strKey, dwEnvCheck), pm::ICJP_CREATED);
    EXPECT_EQ(dwEnvCheck, 1u);
    DWORD dwValue = ABSENT;
    EXPECT_TRUE(UserDword(strUserKey, L"Disable", dwValue));
    EXPECT_EQ(dwValue, 1u);
    // Initialize is not copied like Disable: the machine has 1 and the user's key gets 0.
    EXPECT_TRUE(UserDword(strUserKey, L"Initialize", dwValue));
    EXPECT_EQ(dwValue, 0u);
    EXPECT_TRUE(UserDword(strUserKey, L"EnvCheck", dwValue));
    EXPECT_EQ(dwValue, 1u);

    // It exists now: the user's choice is read.
    ASSERT_TRUE(SetUserValues(strUserKey, {{L"EnvCheck", DWORD{0}}}));
    EXPECT_EQ(pm::CheckIniFlagIC_JP(DriverName(Driver::Quiet), strKey, dwEnvCheck), pm::ICJP_EXISTED);
    EXPECT_EQ(dwEnvCheck, 0u);

    // The request it took over is not carried out again by the status window's pass.
    ASSERT_TRUE(SetMachineInkMonitorKey(Driver::Quiet, {{L"Disable", DWORD{0}}}));
    ::RegDeleteTreeW(HKEY_CURRENT_USER, strUserKey.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, strUserKey.c_str());
    // The machine key has just been written, which would count as a new request. The user's key
    // was deleted so that this call makes it again and takes over that request too.
    EXPECT_EQ(pm::CheckIniFlagIC_JP(DriverName(Driver::Quiet), strKey, dwEnvCheck), pm::ICJP_CREATED);
    // The marker is set after the take-over and has to survive the pass, whose result of 0 shows
    // that it ran to its end.
    ASSERT_TRUE(SetUserValues(PopupKey(Driver::Quiet, 5), {{L"Popup", DWORD{2}}}));
    const pm::RawStatusRecord record = Record({80, 60, 40, 20}, {1, 3, 4, 5});
    EXPECT_EQ(pm::PopupInkMonitor(&record, MonitorPrinter(Driver::Quiet), strKey, 4), 0);
    EXPECT_TRUE(UserKeyExists(PopupKey(Driver::Quiet, 5)));
}

}  // namespace
