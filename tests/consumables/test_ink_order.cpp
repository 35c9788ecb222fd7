// Ink ordering against the registry and the ink order program's stand-in: the driver's values,
// the per-printer order state, the whole check of a status as a table, the order request file
// byte for byte as the started program found it, the dialog's mutex, and the ordering key's
// lookups.
#include "consumables/ink_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "outside/standin_control.h"
#include "outside/standin_log.h"
#include "shared/driver_helper.h"
#include "shared/reg_key.h"
#include "shared/win_util.h"
#include "tests/consumables/ordering_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace ordertest;
using pm::CInkOrder;

// Runs ink ordering against registry values and a small recording program, then checks what was
// left behind: the numbered registry slots, the trace text and the lines that program logged. The
// Driver passed to OrderPrinter picks the situation: Programs starts VKINKORD.EXE, Quiet is
// enabled without a program, Broken names one that cannot start, and Off has no ink tank type.
// Slots and SlotValues convert between a vector of eight and the registry, with ABSENT standing
// for a missing value in both directions. Tests whose rows write registry state rebuild the
// fixture for each row, and trace captures are opened before the call they observe.
constexpr DWORD ABSENT = 0xFFFFFFFE;  // a value a row leaves unwritten

// The eight values "<prefix>1".."8" of a key; ABSENT where missing.
std::vector<DWORD> Slots(const std::wstring& strKey, const wchar_t* pszPrefix) {
    std::vector<DWORD> vecValues;
    for (int n = 1; n <= pm::kOrderSlots; ++n) {
        // Reset on every pass, because the result of UserDword is ignored: a missing value has to
        // show as ABSENT and not as the number read for the slot before it.
        DWORD dwValue = ABSENT;
        UserDword(strKey, (pszPrefix + std::to_wstring(n)).c_str(), dwValue);
        vecValues.push_back(dwValue);
    }
    return vecValues;
}

// The reverse of Slots: index 0 becomes "<prefix>1", and ABSENT entries are skipped, not written
// as a number. So {ABSENT, 5} writes only "<prefix>2", and eight ABSENT entries give an empty
// list.
Values SlotValues(const wchar_t* pszPrefix, const std::vector<DWORD>& vecValues) {
    Values values;
    for (size_t n = 0; n < vecValues.size(); ++n) {
        if (vecValues[n] != ABSENT) values.push_back({pszPrefix + std::to_wstring(n + 1), vecValues[n]});
    }
    return values;
}

// The parentheses matter: braces would choose the initializer-list constructor and give a vector
// of two elements, the slot count and dwValue.
std::vector<DWORD> Eight(DWORD dwValue) { return std::vector<DWORD>(pm::kOrderSlots, dwValue); }

class InkOrderTest : public OrderingTest {};

TEST_F(InkOrderTest, TheDriversValuesEnableOrderingAndSetTheThresholds) {
    // Nine characters plus 251 spaces make 260, one over the limit. The start is a valid list on
    // purpose: a reader that merely cut the text short would give 30,15,8,1 and fail the row,
    // which expects the defaults.
    const std::wstring strOverlong = L"30,15,8,1" + std::wstring(251, L' ');
    struct Case {
        const char* pszName;
        Driver driver;
        bool bOrderingKey;
        bool bBorderLine;
        std::wstring strBorderLine;
        bool bEnabled;
        const char* pszThresholds;
    } const cases[] = {
        {"no ordering key: the default thresholds", Driver::Programs, false, false, L"", true, "20,10,5,0"},
        {"no BorderLine", Driver::Programs, true, false, L"", true, "20,10,5,0"},
        {"four fields", Driver::Programs, true, true, L"30,15,8,1", true, "30,15,8,1"},
        {"two fields repeat the last", Driver::Quiet, true, true, L"30,15", true, "30,15,15,15"},
        {"an empty value keeps the defaults", Driver::Quiet, true, true, L"", true, "20,10,5,0"},
        {"a value over 259 characters reads as none", Driver::Quiet, true, true, strOverlong, true, "20,10,5,0"},
        {"no ink tank type: ordering disabled", Driver::Off, true, true, L"30,15,8,1", false, "30,15,8,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Running the fixture by hand gives each row clean state. The pair stays balanced: this
        // TearDown ends the SetUp made by the framework or the previous row, and the framework's
        // own TearDown ends the last SetUp.
        TearDown();
        SetUp();
        if (c.bOrderingKey) {
            Values values = {{L"EnablePopup", DWORD{1}}};
            // BorderLine lives in the ordering key, so bBorderLine has no effect in a row where
            // bOrderingKey is false.
            if (c.bBorderLine) values.push_back({L"BorderLine", c.strBorderLine});
            ASSERT_TRUE(SetOrderingKey(c.driver, values));
        }
        CInkOrder order(OrderPrinter(c.driver));
        EXPECT_EQ(order.IsEnabled(), c.bEnabled);
        EXPECT_EQ(order.InkTankType(), c.bEnabled ? kInkTankType : L"");
        // Quiet rows expect an empty path while IsEnabled is true: having a program is not a
        // condition for ordering to be enabled.
        EXPECT_EQ(order.ProgramPath(), c.driver == Driver::Programs ? DriverDir(Driver::Programs) + L"\\VKINKORD.EXE" : L"");
        // Binding to an array of exactly four makes a change in the number or type of the levels a
        // compile error here. The levels are joined into one text below so that a failure shows
        // all four together.
        const uint32_t(&t)[4] = order.Thresholds().adwLevel;
        EXPECT_EQ(std::to_string(t[0]) + "," + std::to_string(t[1]) + "," + std::to_string(t[2]) + "," +
                      std::to_string(t[3]),
                  c.pszThresholds);
    }
}

TEST_F(InkOrderTest, DisabledOrderingDoesNothingAndAnswersZero) {
    // The popup is switched on and a caption is stored, so the false and empty answers below come
    // from ordering being disabled and not from missing values.
    ASSERT_TRUE(SetOrderingKey(Driver::Off, {{L"EnablePopup", DWORD{1}}, {L"Custom_BtnWhereToBuy", L"Shop"}}));
    const std::wstring& strKey = TargetKey(Driver::Off);
    CInkOrder order(OrderPrinter(Driver::Off));
    ASSERT_FALSE(order.IsEnabled());
    EXPECT_FALSE(order.InitLevels(strKey));
    EXPECT_FALSE(order.SetDisableState(strKey, 1));
    EXPECT_FALSE(order.IsPopupEnabled());
    // An enabled object answers 100 for an absent last value, so the 0 here is the disabled answer
    // and not a reading.
    EXPECT_EQ(order.GetLastRemain(strKey, L"InkOrderLast_1"), 0u);
    EXPECT_FALSE(order.SetLastRemain(strKey, L"InkOrderLast_1", 5));
    EXPECT_EQ(order.GetOrderLevel(strKey), 0u);
    EXPECT_FALSE(order.ResetOrderLevels(strKey, 5));
    EXPECT_EQ(order.NextThreshold(15), 0u);
    EXPECT_FALSE(order.CheckPopupState(strKey));
    EXPECT_FALSE(order.CallInkOrder(Record({0, 0, 0, 0}, {0x0B, 3, 4, 5}), 0));
    EXPECT_FALSE(order.IsOrderKeyPresent(DriverName(Driver::Off)));
    EXPECT_EQ(order.GetWhereToBuyCaption(DriverName(Driver::Off)), L"");

    // The whole check writes nothing and starts nothing.
    const pm::InkOrderResult result = pm::PopupInkOrder(Record({0, 50, 50, 50}, {0x0B, 3, 4, 5}), strKey,
                                                        OrderPrinter(Driver::Off));
    // The same result is returned when ordering is enabled but the user has switched the popup
    // off, so callers cannot tell the two cases apart by it. An empty first slot would otherwise
    // be a due request.
    EXPECT_EQ(result.eCheck, pm::InkOrderCheck::PopupDisabled);
    EXPECT_EQ(Slots(strKey, L"InkOrderLast_"), Eight(ABSENT));
    EXPECT_EQ(Slots(strKey, L"InkOrderLevel_"), Eight(ABSENT));
    DWORD dwDisable = 0;
    EXPECT_FALSE(UserDword(strKey, L"InkOrderDisable", dwDisable));
}

// Only 1 switches the popup on; 2 counts as off in either value. IoEnablePopup decides when it is
// written, as in {0, 1} off and {1, 0} on, but 0xFFFFFFFF with a default of 1 still gives on.
TEST_F(InkOrderTest, TheUsersChoiceWinsOverTheDriversDefault) {
    struct Case {
        // ABSENT must stay different from 0xFFFFFFFF, because the last row really writes that
        // number; with the same value the row would skip the write and test nothing new.
        DWORD dwIoEnablePopup;  // ABSENT: not written
        DWORD dwEnablePopup;    // ABSENT: not written
        bool bEnabled;
    } const cases[] = {
        {ABSENT, ABSENT, false}, {ABSENT, 0, false}, {ABSENT, 1, true}, {ABSENT, 2, false}, {0, 1, false},
        {1, 0, true},            {1, ABSENT, true},  {2, 1, false},     {0xFFFFFFFF, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dwIoEnablePopup) + " / " + std::to_string(c.dwEnablePopup));
        TearDown();
        SetUp();
        ASSERT_TRUE(SetOrderingKey(Driver::Quiet, {}));
        if (c.dwEnablePopup != ABSENT) {
            ASSERT_TRUE(SetOrderingKey(Driver::Quiet, {{L"EnablePopup", c.dwEnablePopup}}));
        }
        if (c.dwIoEnablePopup != ABSENT) {
            ASSERT_TRUE(SetUserValues(TargetKey(Driver::Quiet), {{L"IoEnablePopup", c.dwIoEnablePopup}}));
        }
        EXPECT_EQ(CInkOrder(OrderPrinter(Driver::Quiet)).IsPopupEnabled(), c.bEnabled);
    }
}

TEST_F(InkOrderTest, TheOrderStateOfAPrinter) {
    // A first threshold of 30 differs from the default 20, so the 30s expected below prove that
    // the levels come from this BorderLine.
    ASSERT_TRUE(SetOrderingKey(Driver::Quiet, {{L"BorderLine", L"30,15,8,1"}}));
    const std::wstring& strKey = TargetKey(Driver::Quiet);
    CInkOrder order(OrderPrinter(Driver::Quiet));

    // Levels: only the absent ones get t0.
    ASSERT_TRUE(SetUserValues(strKey, {{L"InkOrderLevel_3", DWORD{8}}}));
    EXPECT_TRUE(order.InitLevels(strKey));
    EXPECT_EQ(Slots(strKey, L"InkOrderLevel_"), (std::vector<DWORD>{30, 30, 8, 30, 30, 30, 30, 30}));
    // The answer is the lowest of the eight stored levels: seven hold 30 and slot 3 holds 8.
    EXPECT_EQ(order.GetOrderLevel(strKey), 8u);
    // With 12 left, 15 has already been passed and 8 is the next one ahead, so all slots get 8.
    // NextThreshold looks the other way: for the same 12 it gives 15, the threshold that has been
    // reached.
    EXPECT_TRUE(order.ResetOrderLevels(strKey, 12));
    EXPECT_EQ(Slots(strKey, L"InkOrderLevel_"), Eight(8));
    EXPECT_EQ(order.NextThreshold(12), 15u);

    // Last seen: 100 when absent.
    EXPECT_EQ(order.GetLastRemain(strKey, L"InkOrderLast_2"), 100u);
    EXPECT_TRUE(order.SetLastRemain(strKey, L"InkOrderLast_2", 42));
    EXPECT_EQ(order.GetLastRemain(strKey, L"InkOrderLast_2"), 42u);

    // Disabled state.
    EXPECT_EQ(order.IsDisabled(strKey), 0u);
    EXPECT_TRUE(order.SetDisableState(strKey, 1));
    EXPECT_EQ(order.IsDisabled(strKey), 1u);
    EXPECT_TRUE(order.SetDisableState(strKey, 0));
    EXPECT_EQ(order.IsDisabled(strKey), 0u);

    // A target key that does not exist is read as absent and never created.
    const std::wstring strMissing = strKey + L"0";
    EXPECT_FALSE(order.InitLevels(strMissing));
    EXPECT_FALSE(order.SetDisableState(strMissing, 1));
    EXPECT_FALSE(order.SetLastRemain(strMissing, L"InkOrderLast_1", 5));
    EXPECT_FALSE(order.ResetOrderLevels(strMissing, 5));
    EXPECT_EQ(order.GetOrderLevel(strMissing), pm::ORDERLEVEL_NONE);
    EXPECT_EQ(order.GetLastRemain(strMissing, L"InkOrderLast_1"), 100u);
    // Has to come after all the calls above, since it shows that none of the setters created the
    // key on the way to failing.
    EXPECT_FALSE(UserKeyExists(strMissing));
}

// One check of a status over stored state (Quiet: a due request starts nothing and succeeds).
struct CheckCase {
    const char* pszName;
    const wchar_t* pszBorderLine;
    std::vector<DWORD> vecLast;    // eight values (ABSENT: not written)
    std::vector<DWORD> vecLevels;  // eight values
    DWORD dwDisable;               // ABSENT: not written
    // One entry per ink, so its length is also the number of inks in the status. The loop has six
    // ink codes to pair with these; a longer row would be filled up with code 0.
    std::vector<uint8_t> vecRemain;
    pm::InkOrderCheck eCheck;
    // Compared only for Requested and Suppressed; in the other rows the 0 is a filler.
    DWORD dwLevel;
    std::vector<DWORD> vecLevelsAfter;
    std::vector<DWORD> vecLastAfter;
};

// A request is due when the lowest remaining level is under the stored one, or when an ink is at
// 0. With 10 stored, a lowest of 12 asks nothing. A level that rises, or 255, counts as a replaced
// cartridge: slot 2 going from 9 to 100 leaves 50 as the lowest, so the levels go from 5 to 20. A
// request itself leaves the stored levels as they were.
TEST_F(InkOrderTest, TheCheckOfAStatusTable) {
    using C = pm::InkOrderCheck;
    const std::vector<DWORD> none = Eight(ABSENT);
    const std::vector<CheckCase> cases = {
        {"the lowest slot falls below the stored level: AUTO20", L"20,10,5,0", none, Eight(20), ABSENT,
         {50, 15, 60, 70}, C::Requested, 20, Eight(20), {50, 15, 60, 70, ABSENT, ABSENT, ABSENT, ABSENT}},
        {"after remind-me-later nothing until the next threshold", L"20,10,5,0", {50, 15, 60, 70, 100, 100, 100, 100},
         Eight(10), ABSENT, {50, 12, 60, 70}, C::NoRequest, 0, Eight(10), {50, 12, 60, 70, 100, 100, 100, 100}},
        {"a new cartridge resets the levels from the new lowest", L"20,10,5,0", {50, 9, 60, 70, 100, 100, 100, 100},
         Eight(5), ABSENT, {50, 100, 60, 70}, C::NoRequest, 0, Eight(20), {50, 100, 60, 70, 100, 100, 100, 100}},
        {"no cartridge (255) counts as replaced", L"20,10,5,0", none, Eight(5), ABSENT, {255, 40, 60, 70},
         C::NoRequest, 0, Eight(20), {255, 40, 60, 70, ABSENT, ABSENT, ABSENT, ABSENT}},
        {"no ink left asks with AUTO00 even at level 0", L"20,10,5,0", {0, 40, 60, 70, 100, 100, 100, 100}, Eight(0),
         ABSENT, {0, 40, 60, 70}, C::Requested, 0, Eight(0), {0, 40, 60, 70, 100, 100, 100, 100}},
        {"no stored levels: level 0", L"20,10,5,0", none, none, ABSENT, {25, 40, 60, 70}, C::Requested, 0, none,
         {25, 40, 60, 70, ABSENT, ABSENT, ABSENT, ABSENT}},
        {"custom thresholds: 12 asks at 15", L"30,15,8,1", none, Eight(30), ABSENT, {12, 40, 60, 70}, C::Requested,
         15, Eight(30), {12, 40, 60, 70, ABSENT, ABSENT, ABSENT, ABSENT}},
        {"custom thresholds: 1 asks at 1", L"30,15,8,1", none, Eight(8), ABSENT, {1, 40, 60, 70}, C::Requested, 1,
         Eight(8), {1, 40, 60, 70, ABSENT, ABSENT, ABSENT, ABSENT}},
        {"disabled requests are suppressed; the levels seen are stored", L"20,10,5,0", none, Eight(20), 1,
         {50, 15, 60, 70}, C::Suppressed, 20, Eight(20), {50, 15, 60, 70, ABSENT, ABSENT, ABSENT, ABSENT}},
        {"a disabled state other than 1 does not suppress", L"20,10,5,0", none, Eight(20), 2, {50, 15, 60, 70},
         C::Requested, 20, Eight(20), {50, 15, 60, 70, ABSENT, ABSENT, ABSENT, ABSENT}},
        {"six inks store six", L"20,10,5,0", none, Eight(20), ABSENT, {50, 60, 70, 80, 90, 30}, C::NoRequest, 0,
         Eight(20), {50, 60, 70, 80, 90, 30, ABSENT, ABSENT}},
        {"a status without inks decides and stores nothing", L"20,10,5,0", none, Eight(20), ABSENT, {}, C::NoInk, 0,
         Eight(20), none},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        TearDown();
        SetUp();
        const std::wstring& strKey = TargetKey(Driver::Quiet);
        ASSERT_TRUE(SetOrderingKey(Driver::Quiet, {{L"EnablePopup", DWORD{1}}, {L"BorderLine", c.pszBorderLine}}));
        // For a row of only ABSENT the list is empty, and SetUserValues is expected to report
        // success for that too.
        ASSERT_TRUE(SetUserValues(strKey, SlotValues(L"InkOrderLast_", c.vecLast)));
        ASSERT_TRUE(SetUserValues(strKey, SlotValues(L"InkOrderLevel_", c.vecLevels)));
        if (c.dwDisable != ABSENT) {
            ASSERT_TRUE(SetUserValues(strKey, {{L"InkOrderDisable", c.dwDisable}}));
        }
        std::vector<uint16_t> vecCodes = {0x0B, 0x03, 0x04, 0x05, 0x01, 0x06};
        // Cuts the codes to the number of inks in the row, so both vectors given to Record have
        // the same length, down to none for the row without inks.
        vecCodes.resize(c.vecRemain.size());

        const pm::InkOrderResult result = pm::PopupInkOrder(Record(c.vecRemain, vecCodes), strKey, OrderPrinter(Driver::Quiet));
        // The casts make a failure print the two results as plain numbers.
        EXPECT_EQ(static_cast<int>(result.eCheck), static_cast<int>(c.eCheck));
        if (c.eCheck == C::Requested || c.eCheck == C::Suppressed) {
            EXPECT_EQ(result.dwLevel, c.dwLevel);
        }
        // Checked in suppressed rows as well: there the last seen values are still stored although
        // nobody is asked. Levels that were absent stay absent, so the check does not fill them in
        // as InitLevels does.
        EXPECT_EQ(Slots(strKey, L"InkOrderLevel_"), c.vecLevelsAfter);
        EXPECT_EQ(Slots(strKey, L"InkOrderLast_"), c.vecLastAfter);
    }

    // The user's choice not to be asked ends the check before anything is stored.
    TearDown();
    SetUp();
    ASSERT_TRUE(SetOrderingKey(Driver::Quiet, {{L"EnablePopup", DWORD{1}}}));
    // EnablePopup stays 1, so only the user's own value can end this check. The empty first ink
    // would otherwise make a request due.
    ASSERT_TRUE(SetUserValues(TargetKey(Driver::Quiet), {{L"IoEnablePopup", DWORD{0}}}));
    pmtest::CTraceCapture trace;
    EXPECT_EQ(pm::PopupInkOrder(Record({0, 50, 50, 50}, {0x0B, 3, 4, 5}), TargetKey(Driver::Quiet),
                                OrderPrinter(Driver::Quiet))
                  .eCheck,
              C::PopupDisabled);
    EXPECT_TRUE(trace.Has(L"EnablePopup is 0\n"));
    EXPECT_EQ(Slots(TargetKey(Driver::Quiet), L"InkOrderLast_"), Eight(ABSENT));
    // A status object without a decoded reply is not checked.
    EXPECT_EQ(pm::PopupInkOrder(pm::CPrinterStatus(), TargetKey(Driver::Quiet)).eCheck, C::NoStatus);
}

// The request the stand-in recorded: the file's facts and its text.
std::wstring RequestRecord(const std::wstring& strText) {
    // The size includes one terminating zero: a text of 10 characters gives bytes=22, as wchar_t
    // has two bytes on Windows.
    return L" bytes=" + std::to_wstring((strText.size() + 1) * sizeof(wchar_t)) + L" zero-end=1 one-zero=1 " +
           standin::Quoted(strText);
}

TEST_F(InkOrderTest, TheOrderRequestFileByteForByteAsTheProgramFoundIt) {
    ASSERT_TRUE(SetOrderingKey(Driver::Programs, {{L"EnablePopup", DWORD{1}}}));
    // AUTO10 comes from the level 10 passed to CallInkOrder below. These six lines start with a
    // space and the three list lines that follow do not; the comparison is exact, so both forms
    // have to be kept.
    const std::wstring strHead = L" /A\n /T \"AUTO10\"\n /P \"" + PrinterName(Driver::Programs) + L"\"\n /D \"" +
                                 DriverName(Driver::Programs) + L"\"\n /M \"VK-ORD\"\n /O \"FILE:\"\n";
    // The lists use different bases. /L holds remaining levels as two hex digits (100 is 64, 15 is
    // 0F, 253 is FD), while /IC holds ink codes as two decimal digits (0x0B is 11, 0x0A is 10). /N
    // holds colour numbers, where the first and fifth ink are both 01. Only eight inks fit, so the
    // two 9s of the last case do not appear.
    struct Case {
        const char* pszName;
        std::vector<uint8_t> vecRemain;
        std::vector<uint16_t> vecCodes;
        std::wstring strLists;
    } const cases[] = {
        {"four inks", {100, 9, 15, 5}, {0x0B, 0x03, 0x04, 0x05}, L"/L \"64090F05\"\n/N \"01020304\"\n/IC \"11030405\"\n"},
        {"six inks", {100, 9, 15, 5, 255, 253}, {0x0B, 0x03, 0x04, 0x05, 0x01, 0x06},
         L"/L \"64090F05FFFD\"\n/N \"010203040105\"\n/IC \"110304050106\"\n"},
        {"ten inks list eight", {50, 50, 50, 50, 50, 50, 50, 50, 9, 9}, {0x0B, 3, 4, 5, 1, 6, 7, 0x0A, 5, 5},
         L"/L \"3232323232323232\"\n/N \"0102030401050608\"\n/IC \"1103040501060710\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // The rows share one fixture here, so old records must go: otherwise the wait below could
        // end on an earlier row's record, and the count of one request would fail.
        pmtest::DeleteStandinRecords(kInkOrderLog);
        CInkOrder order(OrderPrinter(Driver::Programs));
        pmtest::CTraceCapture trace;
        ASSERT_TRUE(order.CallInkOrder(Record(c.vecRemain, c.vecCodes), 10));
        // The program runs on its own, so the test waits for its "order" record and only then
        // reads the "request" record, relying on that one being written first.
        ASSERT_TRUE(WaitForRecord(kInkOrderLog, L"VKINKORD.EXE order "));
        const std::vector<std::wstring> vecRequests = RecordsWith(kInkOrderLog, L"VKINKORD.EXE request ");
        ASSERT_EQ(vecRequests.size(), 1u);
        const std::wstring& strRequest = vecRequests.front();
        // Compared from " bytes=" on, since the text before it holds the file's path, which is
        // checked separately against the trace below.
        EXPECT_EQ(strRequest.substr(strRequest.find(L" bytes=")), RequestRecord(strHead + c.strLists));
        // Nine lines are the six of the head plus the three lists.
        EXPECT_EQ(RecordsWith(kInkOrderLog, L" lines=9 file-left=0").size(), 1u);
        // The program was started as the program to run, the file quoted after /FU; the
        // program found the file and deleted it.
        const std::wstring strTrace = trace.Text();
        const std::wstring strCmdLine = L"CmdLine = \"" + order.ProgramPath() + L"\" /FU \"";
        const size_t nFile = strTrace.find(strCmdLine);
        ASSERT_NE(nFile, std::wstring::npos) << pmtest::ToUtf8(strTrace);
        const size_t nPath = nFile + strCmdLine.size();
        // The path is known only from the trace: it runs from the end of the expected command line
        // start to the next quote.
        const std::wstring strPath = strTrace.substr(nPath, strTrace.find(L'"', nPath) - nPath);
        // Nothing may follow the closing quote, so the file is the last argument.
        EXPECT_EQ(strTrace.substr(nPath + strPath.size(), 2), L"\"\n");
        EXPECT_EQ(strRequest.find(L"VKINKORD.EXE request " + standin::Quoted(strPath) + L" bytes="), 0u);
        EXPECT_FALSE(pm::FileExists(strPath));
    }
}

// The request file puts each name between quotes on its own line. A quote in a name would end its
// field early, and a line break would begin a new line, such as a second /T, so CallInkOrder
// refuses the whole request.
TEST_F(InkOrderTest, NamesTheFileCannotCarryStartNothing) {
    struct Case {
        const char* pszName;
        std::wstring strModelId;
        std::wstring strPort;
        const wchar_t* pszRefused;
    } const cases[] = {
        {"a quote in the model ID", L"VK\" /FU \"C:\\x", kPort, L"model ID"},
        {"a line break in the model ID", L"VK\n/T \"AUTO00\"", kPort, L"model ID"},
        {"a port of 260 characters", kModelId, std::wstring(260, L'p'), L"port name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        pm::InkOrderPrinter printer = OrderPrinter(Driver::Programs);
        printer.strModelId = c.strModelId;
        printer.strPortName = c.strPort;
        CInkOrder order(printer);
        // Makes sure there is a program to start, so that the false below can only be due to the
        // refused name.
        ASSERT_FALSE(order.ProgramPath().empty());
        pmtest::CTraceCapture trace;
        EXPECT_FALSE(order.CallInkOrder(Record({5, 50, 50, 50}, {0x0B, 3, 4, 5}), 5));
        EXPECT_TRUE(trace.Has(L"Error : the " + std::wstring(c.pszRefused) + L" cannot be carried by the request file\n"));
        // No command line in the trace means the refusal came before any attempt to start the
        // program.
        EXPECT_FALSE(trace.Has(L"CmdLine = "));
    }
    // A 259-character port still goes.
    pm::InkOrderPrinter printer = OrderPrinter(Driver::Programs);
    // The longest port accepted, paired with the refused 260 above. The call also succeeds without
    // an ordering key, since this test writes none.
    printer.strPortName = std::wstring(259, L'p');
    EXPECT_TRUE(CInkOrder(printer).CallInkOrder(Record({5, 50, 50, 50}, {0x0B, 3, 4, 5}), 5));
    EXPECT_TRUE(WaitForRecord(kInkOrderLog, L"port=" + standin::Quoted(printer.strPortName)));
}

TEST_F(InkOrderTest, AProgramThatCannotBeStartedLeavesNoFile) {
    CInkOrder order(OrderPrinter(Driver::Broken));
    // The path is reported even though the program cannot be started; the failure first shows in
    // CallInkOrder.
    ASSERT_EQ(order.ProgramPath(), DriverDir(Driver::Broken) + L"\\PMNOSUCH.EXE");
    pmtest::CTraceCapture trace;
    EXPECT_FALSE(order.CallInkOrder(Record({5, 50, 50, 50}, {0x0B, 3, 4, 5}), 5));
    const std::wstring strText = trace.Text();
    EXPECT_NE(strText.find(L"Error : CreateProcess("), std::wstring::npos);
    const size_t nFile = strText.find(L"/FU \"");
    ASSERT_NE(nFile, std::wstring::npos);
    // The 5 is the length of the text /FU " that stands before the path.
    const std::wstring strPath = strText.substr(nFile + 5, strText.find(L'"', nFile + 5) - nFile - 5);
    // Confirms that the text cut out is the request file's name; with a wrong cut, the check that
    // no such file exists would pass without proving anything.
    EXPECT_NE(strPath.find(L"Q_S"), std::wstring::npos);
    EXPECT_FALSE(pm::FileExists(strPath));
}

TEST_F(InkOrderTest, NoRequestWhileTheOrderDialogHoldsItsMutex) {
    ASSERT_TRUE(SetOrderingKey(Driver::Programs, {{L"EnablePopup", DWORD{1}}}));
    const std::wstring& strKey = TargetKey(Driver::Programs);
    // With 20 stored, both statuses below (lowest 15, then 12) are due, so only the mutex can hold
    // back the second one.
    ASSERT_TRUE(SetUserValues(strKey, SlotValues(L"InkOrderLevel_", Eight(20))));
    CInkOrder order(OrderPrinter(Driver::Programs));
    // The name joins the last part of the target key with the program's file name, with no space
    // before /M, so it differs by printer and by program. The dialog's side has to build exactly
    // the same text.
    EXPECT_EQ(pm::InkOrderMutexName(strKey, order.ProgramPath()),
              L"/P " + strKey.substr(strKey.rfind(L'\\') + 1) + L"/M VKINKORD.EXE");
    EXPECT_FALSE(order.CheckPopupState(strKey));

    // The program holds the dialog's mutex as the dialog does.
    standin::CControlKey(kInkOrderControl).WriteDword(L"HoldMutexMs", 60000);
    EXPECT_EQ(pm::PopupInkOrder(Record({50, 15, 60, 70}, {0x0B, 3, 4, 5}), strKey, OrderPrinter(Driver::Programs)).eCheck,
              pm::InkOrderCheck::Requested);
    // Without this wait the next line could run before the started program has created the mutex.
    ASSERT_TRUE(WaitForRecord(kInkOrderLog, L"VKINKORD.EXE mutex-held "));
    EXPECT_TRUE(order.CheckPopupState(strKey));
    const pm::InkOrderResult held =
        pm::PopupInkOrder(Record({50, 12, 60, 70}, {0x0B, 3, 4, 5}), strKey, OrderPrinter(Driver::Programs));
    EXPECT_EQ(held.eCheck, pm::InkOrderCheck::Suppressed);
    // A suppressed check still reports the level that was due: 20 is the nearest default threshold
    // above 12.
    EXPECT_EQ(held.dwLevel, 20u);

    standin::CControlKey(kInkOrderControl).WriteDword(L"HoldMutexMs", 0);
    ASSERT_TRUE(WaitForRecord(kInkOrderLog, L"VKINKORD.EXE mutex-released "));
    // Polled, because the mutex may still exist for a moment after the release has been recorded.
    EXPECT_TRUE(pmtest::WaitUntil([&] { return !order.CheckPopupState(strKey); }));
    // Still one request after two checks, so the suppressed one started nothing.
    EXPECT_EQ(RecordsWith(kInkOrderLog, L"VKINKORD.EXE request ").size(), 1u);
}

TEST_F(InkOrderTest, TheOrderingKeysLookups) {
    const std::wstring& strDriver = DriverName(Driver::Quiet);
    const std::wstring strLong(260, L'u');
    CInkOrder order(OrderPrinter(Driver::Quiet));
    // Starts with old text to show that a failed lookup empties the output instead of leaving it
    // alone.
    std::wstring strUrl = L"stale";

    // Without the key.
    {
        pmtest::CTraceCapture trace;
        EXPECT_FALSE(pm::GetNewInkOrderURL(L"INK_OrderURL", strDriver, pm::INKORDER_TARGET_DRIVER, strUrl));
        EXPECT_EQ(strUrl, L"");
        // The message is matched letter for letter, so its spelling here has to stay the same as
        // in the traced text.
        EXPECT_TRUE(trace.Has(L"can't open resigtry. (" + pm::OrderingKeyPath(strDriver) + L")\n"));
    }
    EXPECT_FALSE(order.IsOrderKeyPresent(strDriver));

    ASSERT_TRUE(SetOrderingKey(Driver::Quiet, {{L"INK_OrderURL", L"https://shop.example/ink"},
                                              {L"INK_SmartURL", strLong},
                                              {L"Custom_BtnWhereToBuy", L"Where to Buy"}}));
    // The same object answered false before the key was written, so the key is looked up at each
    // call and not remembered from construction.
    EXPECT_TRUE(order.IsOrderKeyPresent(strDriver));
    EXPECT_EQ(order.GetWhereToBuyCaption(strDriver), L"Where to Buy");
    EXPECT_EQ(order.GetWhereToBuyCaption(DriverName(Driver::Programs)), L"");
    {
        pmtest::CTraceCapture trace;
        EXPECT_TRUE(pm::CheckInkOrderReg(strDriver));
        EXPECT_TRUE(trace.Has(L"Key is found.\n"));
        // A key that is already there is found on the first try, without any wait.
        EXPECT_FALSE(trace.Has(L"Wait 1000ms"));
    }
    struct Case {
        const wchar_t* pszValue;
        std::wstring strTarget;
        // Kind 0 with a printer name gives the same result as INKORDER_TARGET_PRINTER.
        int nKind;
        const wchar_t* pszExpected;
    } const cases[] = {
        {L"INK_OrderURL", strDriver, pm::INKORDER_TARGET_DRIVER, L"https://shop.example/ink"},
        {L"INK_OrderURL", PrinterName(Driver::Quiet), pm::INKORDER_TARGET_PRINTER, L"https://shop.example/ink"},
        {L"INK_OrderURL", PrinterName(Driver::Quiet), 0, L"https://shop.example/ink"},
        {L"INK_IntroURL", strDriver, pm::INKORDER_TARGET_DRIVER, L""},
        {L"INK_SmartURL", strDriver, pm::INKORDER_TARGET_DRIVER, L""},  // over 259 characters
        {L"INK_OrderURL", L"PM No Such Printer", pm::INKORDER_TARGET_PRINTER, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pmtest::ToUtf8(std::wstring(c.pszValue) + L" " + c.strTarget));
        // An empty expected text also stands for a false result. strUrl is shared by the rows, so
        // a failing row after a successful one shows again that the old URL is cleared.
        EXPECT_EQ(pm::GetNewInkOrderURL(c.pszValue, c.strTarget, c.nKind, strUrl), *c.pszExpected != L'\0');
        EXPECT_EQ(strUrl, c.pszExpected);
    }

    // The ink tank type, by driver and by printer.
    std::wstring strType;
    EXPECT_TRUE(pm::GetInkTankType(L"InkTankType", strDriver, pm::INKORDER_TARGET_DRIVER, strType));
    EXPECT_EQ(strType, kInkTankType);
    EXPECT_TRUE(pm::GetInkTankType(L"InkTankType", PrinterName(Driver::Quiet), pm::INKORDER_TARGET_PRINTER, strType));
    EXPECT_EQ(strType, kInkTankType);
    // strType still holds the type from the call before, so the empty text checked next shows that
    // it was cleared.
    EXPECT_FALSE(pm::GetInkTankType(L"InkTankType", PrinterName(Driver::Off), pm::INKORDER_TARGET_PRINTER, strType));
    EXPECT_EQ(strType, L"");
}

TEST_F(InkOrderTest, WaitingForTheOrderingKeyGivesUpAfterThreeTries) {
    pmtest::CTraceCapture trace;
    // No ordering key has been written in this test, so every try fails.
    EXPECT_FALSE(pm::CheckInkOrderReg(DriverName(Driver::Quiet)));
    EXPECT_TRUE(trace.Has(L"Wait 1000ms x 3.\n"));
    // Together with the line above this fixes the limit: a third wait takes place and a fourth
    // does not.
    EXPECT_FALSE(trace.Has(L"Wait 1000ms x 4.\n"));
    EXPECT_TRUE(trace.Has(L"Key is not found.\n"));
}

}  // namespace
