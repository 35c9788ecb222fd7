// The ink meter's state after each update kind, its clicks, and the checks that keep a sender
// from making it read or write outside the records.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "controls/control_classes.h"
#include "controls/ink_meter.h"
#include "tests/controls/controls_test_util.h"

namespace {

using namespace pm;
using Entries = std::vector<std::pair<int, int>>;

// One INKMETER_UPDATE message: nKind travels as wParam and entries holds pairs of record index and
// value. Send() starts from a zeroed record, so an index left out arrives as 0, and {31, {}} still
// passes a non-null record full of zeros.
struct Step {
    int nKind;
    Entries entries;
};

// The state fields a case checks; levels by their index 1..12.
enum class Field { Code, Kind, Enabled, Slot, Proportion, Percent, Notify, Placement, Symbol, SymbolKind, Opaque,
                   Background, LightBlack, Level };

// nLevel is read only when field is Level, so the other fields can be written with two values,
// such as {Field::Kind, 1}.
struct Check {
    Field field;
    int nValue;
    int nLevel = 0;
};

// The arguments come as index, then value, the reverse of their order in Check: Lv(2, 10) builds
// {Level, 10, 2} and expects entry 2 to hold 10.
Check Lv(int nLevel, int nValue) { return Check{Field::Level, nValue, nLevel}; }

// Brings each field down to an int, so that flags, numbers and the colour of a table row go
// through the same EXPECT_EQ.
int Read(const InkMeterState& st, const Check& c) {
    switch (c.field) {
        case Field::Code: return st.anEntry[INKENTRY_CODE];
        case Field::Kind: return st.anEntry[INKENTRY_KIND];
        case Field::Enabled: return st.anEntry[INKENTRY_ENABLED];
        case Field::Slot: return st.nSlot;
        case Field::Proportion: return st.nProportion;
        case Field::Percent: return st.bPercentText;
        case Field::Notify: return st.nNotifyId;
        case Field::Placement: return st.bSymbolInside;
        case Field::Symbol: return st.bSymbol;
        case Field::SymbolKind: return st.nSymbolKind;
        case Field::Opaque: return st.bOpaque;
        case Field::Background: return static_cast<int>(st.crBackground);
        case Field::LightBlack: return st.bLightBlack;
        // Levels sit in the array under their own numbers 1 to 12, with no offset.
        case Field::Level: return st.anEntry[c.nLevel];
    }
    // Each enumerator returns above, so only a value outside the enum gets here. No row expects
    // -999, so such a check fails instead of passing by chance.
    return -999;
}

const char* FieldName(Field f) {
    // Picked by the enumerator's number, so the order must match Field exactly. An enumerator
    // added there without a name here shifts the later names or reads past the array.
    static const char* const names[] = {"code", "kind", "enabled", "slot", "proportion", "percent", "notify",
                                        "placement", "symbol", "symbol kind", "opaque", "background",
                                        "light black", "level"};
    return names[static_cast<int>(f)];
}

// The steps go in order to a fresh meter; the checks then all read the one state taken after the
// last step.
struct UpdateCase {
    const char* pszName;
    std::vector<Step> steps;
    std::vector<Check> checks;
};

// Members are built in the order they are declared, so the classes are there before the parent
// window and outlive it on the way out. Send() and State() work on whatever m_hMeter names, which
// lets the table tests swap in a meter of their own.
class InkMeterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a missing
        // class or a null window.
        ASSERT_TRUE(m_classes.IsRegistered());
        m_hMeter = m_parent.CreateMeter(400, 10, 10, 40, 90);
        ASSERT_NE(m_hMeter, nullptr);
    }
    // The record can live on the stack because SendMessage returns only after the meter has
    // handled the message. The entry indexes are used unchecked and must lie inside anEntry.
    void Send(const Step& step) {
        InkMeterRecord record = {};
        for (const auto& [nEntry, nValue] : step.entries) record.anEntry[nEntry] = nValue;
        ::SendMessageA(m_hMeter, INKMETER_UPDATE, static_cast<WPARAM>(step.nKind), reinterpret_cast<LPARAM>(&record));
    }
    // Returned by value, so a state kept as "before" does not change with later updates.
    InkMeterState State() const { return ctltest::MeterState(m_hMeter); }

    ctltest::CBuiltInClasses m_classes;
    ctltest::CTestParent m_parent;
    HWND m_hMeter = nullptr;
};

TEST_F(InkMeterTest, StartsEmptyEnabledWithoutNotificationOnTheTransparencyKey) {
    const InkMeterState st = State();
    EXPECT_EQ(st.anEntry[INKENTRY_CODE], 0);
    for (int i = INKENTRY_FIRST_LEVEL; i <= INKENTRY_LAST_LEVEL; ++i) EXPECT_EQ(st.anEntry[i], 0) << i;
    EXPECT_EQ(st.anEntry[INKENTRY_KIND], 0);
    EXPECT_EQ(st.anEntry[INKENTRY_ENABLED], 1);
    EXPECT_EQ(st.bPercentText, 1);
    // -1 stands for no notification id. 0 would not do as the starting value, since it could be
    // read as an id.
    EXPECT_EQ(st.nNotifyId, -1);
    EXPECT_EQ(st.crBackground, kInkMeterKey);
    EXPECT_EQ(st.bOpaque, 0);
    EXPECT_NE(st.hPalette, nullptr);
    EXPECT_EQ(st.hModule, ControlModule());
    EXPECT_EQ(st.rcClient.right, 40);
    EXPECT_EQ(st.rcClient.bottom, 90);
    // The record lives in locked movable memory.
    EXPECT_EQ(::GlobalHandle(pm::GetInkMeterState(m_hMeter)), st.hMemory);
    // GMEM_LOCKCOUNT masks out the lock count, so 1 means the block is held by exactly one lock.
    EXPECT_EQ(::GlobalFlags(st.hMemory) & GMEM_LOCKCOUNT, 1u);
}

TEST_F(InkMeterTest, EachKindChangesWhatItsRowSays) {
    // As the row for kind 28 reads it: code 2, slot 3, proportion 80, symbol placement 1 and
    // notify id 1005, from entries 0 and 65 to 68. Rows for the bar kinds start with this step
    // because those kinds act on the slot it stores.
    const Step bar = {28, {{0, 2}, {65, 3}, {66, 80}, {67, 1}, {68, 1005}}};
    // The same layout for kind 13, with code 4, slot 2 and -1 for no notification.
    const Step sized = {13, {{0, 4}, {65, 2}, {66, 60}, {67, 0}, {68, -1}}};
    // Entry 67 changes meaning with the kind: symbol placement in the set-ups 13 and 28, percent
    // text in 15 and 30, symbol flag in 18 to 20, 32 and 33. Several rows send entries that must
    // be ignored: kind 6 with code 7 gets entries 2 to 8 but stores 2 to 7, so entry 8 stays 0
    // although 70 was sent. Kind 7 with code 4 ignores the 60 it gets and puts 5 into entries 2 to
    // 6.
    const UpdateCase cases[] = {
        {"0 single tank set-up", {{1, {{1, 70}}}, {0, {{0, 3}}}}, {{Field::Code, 3}, Lv(1, 0), {Field::Kind, 0}}},
        {"1 level", {{1, {{1, 55}}}}, {Lv(1, 55), {Field::Kind, 1}, {Field::Enabled, 1}}},
        {"1 level above 100", {{1, {{1, 150}}}}, {Lv(1, 100)}},
        {"1 level below 0", {{1, {{1, -5}}}}, {Lv(1, 0)}},
        {"2 warning", {{1, {{1, 80}}}, {2, {}}}, {Lv(1, 5), {Field::Kind, 2}}},
        {"3 error", {{1, {{1, 80}}}, {3, {}}}, {Lv(1, 0), {Field::Kind, 3}}},
        {"4 nothing", {{1, {{1, 80}}}, {4, {{1, 20}}}}, {Lv(1, 80), {Field::Kind, 4}}},
        {"5 multi set-up clears 2..7",
         {{5, {{0, 7}}}, {6, {{2, 10}, {3, 20}, {4, 30}, {5, 40}, {6, 50}, {7, 60}}}, {5, {{0, 7}}}},
         {{Field::Code, 7}, Lv(2, 0), Lv(7, 0)}},
        {"6 code 7 sets six levels",
         {{5, {{0, 7}}}, {6, {{2, 10}, {3, 20}, {4, 30}, {5, 40}, {6, 50}, {7, 60}, {8, 70}}}},
         {Lv(2, 10), Lv(7, 60), Lv(8, 0)}},
        {"6 code 4 sets five levels",
         {{5, {{0, 4}}}, {6, {{2, 10}, {3, 20}, {4, 30}, {5, 40}, {6, 50}, {7, 60}}}},
         {Lv(2, 10), Lv(6, 50), Lv(7, 0)}},
        {"7 two-tank cartridge takes the levels", {{5, {{0, 2}}}, {7, {{2, 12}, {5, 40}}}}, {Lv(2, 12), Lv(5, 40)}},
        {"7 other cartridges get 5", {{5, {{0, 4}}}, {7, {{2, 60}}}}, {Lv(2, 5), Lv(6, 5), Lv(7, 0)}},
        {"8 error clears", {{5, {{0, 6}}}, {6, {{2, 50}, {6, 50}}}, {8, {}}}, {Lv(2, 0), Lv(6, 0)}},
        {"9 indexed set-up", {{9, {{0, 4}}}}, {{Field::Code, 4}, Lv(4, 0)}},
        {"10 indexed level", {{9, {{0, 4}}}, {10, {{4, 66}, {1, 99}}}}, {Lv(4, 66), Lv(1, 0)}},
        {"11 indexed warning", {{9, {{0, 12}}}, {11, {{12, 9}}}}, {Lv(12, 9), {Field::Kind, 11}}},
        {"12 indexed error", {{9, {{0, 4}}}, {10, {{4, 66}}}, {12, {}}}, {Lv(4, 0)}},
        {"13 sized set-up", {sized},
         {{Field::Code, 4}, {Field::Slot, 2}, {Field::Proportion, 60}, {Field::Placement, 0}, {Field::Notify, -1}}},
        {"14 sized level", {sized, {14, {{2, 45}, {3, 77}}}}, {Lv(2, 45), Lv(3, 0)}},
        {"15 sized warning with text", {sized, {15, {{2, 8}, {67, 1}}}}, {Lv(2, 8), {Field::Percent, 1}}},
        {"15 sized warning without text", {sized, {15, {{2, 8}, {67, 0}}}}, {{Field::Percent, 0}}},
        {"16 sized error", {sized, {14, {{2, 45}}}, {16, {}}}, {Lv(2, 0)}},
        {"17 text off", {{17, {}}}, {{Field::Percent, 0}, {Field::Kind, 17}}},
        {"18 sized symbol", {sized, {18, {{2, 3}, {67, 1}, {68, 1}}}},
         {Lv(2, 3), {Field::Symbol, 1}, {Field::SymbolKind, 1}}},
        {"19 tank symbol", {{19, {{1, 4}, {67, 1}, {68, 0}}}}, {Lv(1, 4), {Field::Symbol, 1}, {Field::SymbolKind, 0}}},
        {"20 multi symbol", {{5, {{0, 4}}}, {20, {{2, 7}, {6, 9}, {67, 1}, {68, 1}}}},
         {Lv(2, 7), Lv(6, 9), {Field::Symbol, 1}}},
        {"26 opaque", {{26, {{0, 0xFFFFFF}}}}, {{Field::Opaque, 1}, {Field::Background, 0xFFFFFF}}},
        {"27 light black", {{27, {}}}, {{Field::LightBlack, 1}}},
        {"28 bar set-up", {bar},
         {{Field::Code, 2}, {Field::Slot, 3}, {Field::Proportion, 80}, {Field::Placement, 1}, {Field::Notify, 1005}}},
        {"29 bar level", {bar, {29, {{3, 61}}}}, {Lv(3, 61)}},
        {"30 bar warning", {bar, {30, {{3, 6}, {67, 1}}}}, {Lv(3, 6), {Field::Percent, 1}}},
        {"31 bar error reads no record", {bar, {29, {{3, 61}}}, {31, {}}}, {Lv(3, 0), {Field::Kind, 31}}},
        {"32 bar symbol", {bar, {32, {{3, 0}, {67, 1}, {68, 1}}}}, {{Field::Symbol, 1}, {Field::SymbolKind, 1}}},
        {"33 bar symbol without text", {bar, {33, {{3, 20}, {1, 30}, {67, 1}, {68, 0}}}},
         {Lv(3, 20), Lv(1, 30), {Field::Percent, 0}, {Field::Symbol, 1}, {Field::SymbolKind, 0}}},
        {"unknown kinds keep only the kind", {{1, {{1, 40}}}, {57, {{1, 90}}}}, {Lv(1, 40), {Field::Kind, 57}}},
    };
    // Each row gets a new meter, so no level, flag or set-up carries over from the row before.
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        HWND hMeter = m_parent.CreateMeter(401, 60, 10, 40, 90);
        // Puts the new meter where Send() and State() look; hMeter now keeps the fixture's own
        // until the end of the row.
        std::swap(hMeter, m_hMeter);
        for (const Step& step : c.steps) Send(step);
        const InkMeterState st = State();
        for (const Check& check : c.checks) {
            EXPECT_EQ(Read(st, check), check.nValue) << FieldName(check.field) << " " << check.nLevel;
        }
        // Holds for every row, including the errors and the unknown kind 57: an update never
        // leaves the meter marked disabled.
        EXPECT_EQ(st.anEntry[INKENTRY_ENABLED], 1);
        ::DestroyWindow(m_hMeter);
        // Without this m_hMeter would go on naming the window just destroyed.
        m_hMeter = hMeter;
    }
}

TEST_F(InkMeterTest, DisablingClearsTheLevelsUntilTheNextUpdate) {
    Send({28, {{0, 1}, {65, 1}, {66, 100}, {68, -1}}});
    Send({29, {{1, 70}}});
    // Kinds 29 and 1 both write entry 1 here, so it holds 50 when the meter is disabled and the
    // zeros below come from the disabling.
    Send({1, {{1, 50}}});
    ::EnableWindow(m_hMeter, FALSE);
    InkMeterState st = State();
    EXPECT_EQ(st.anEntry[INKENTRY_ENABLED], 0);
    for (int i = INKENTRY_FIRST_LEVEL; i <= INKENTRY_LAST_LEVEL; ++i) EXPECT_EQ(st.anEntry[i], 0) << i;
    ::EnableWindow(m_hMeter, TRUE);
    EXPECT_EQ(State().anEntry[1], 0) << "enabling brings nothing back";
    ::EnableWindow(m_hMeter, FALSE);
    // The window is still disabled when this arrives. The update alone sets the enabled entry back
    // to 1 and stores 35.
    Send({29, {{1, 35}}});
    st = State();
    EXPECT_EQ(st.anEntry[INKENTRY_ENABLED], 1);
    EXPECT_EQ(st.anEntry[1], 35);
}

TEST_F(InkMeterTest, ClicksReachTheParentOnlyWithANotifyId) {
    ::SendMessageA(m_hMeter, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageA(m_hMeter, WM_KEYDOWN, VK_SPACE, 0);
    // A fresh meter has the notify id -1, so neither the mouse nor the space key may reach the
    // parent.
    EXPECT_TRUE(m_parent.NoticesOf(WM_COMMAND).empty());

    // Both set-up kinds take the notify id from entry 68.
    for (int nKind : {13, 28}) {
        SCOPED_TRACE(nKind);
        // Drops the notices of the previous kind, so the count of 2 below is one for the mouse and
        // one for the key of this round.
        m_parent.Notices().clear();
        Send({nKind, {{0, 1}, {65, 1}, {66, 100}, {68, 1005}}});
        ::SendMessageA(m_hMeter, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        ::SendMessageA(m_hMeter, WM_KEYDOWN, VK_SPACE, 0);  // the keyboard's click
        const auto notices = m_parent.NoticesOf(WM_COMMAND);
        ASSERT_EQ(notices.size(), 2u);
        for (const auto& n : notices) {
            // The command looks like a button's: the id in the low word, 0 in the high word, which
            // is BN_CLICKED, and the meter's handle in lParam.
            EXPECT_EQ(LOWORD(n.wParam), 1005);
            EXPECT_EQ(HIWORD(n.wParam), 0);
            EXPECT_EQ(n.lParam, reinterpret_cast<LPARAM>(m_hMeter));
        }
    }
}

// A record whose first nReadable entries are readable and the rest is an inaccessible page.
class CRecordAtPageEnd {
public:
    // Pushes the record against the end of the first page. With pages of 4096 bytes and nReadable
    // 8 the entries start at byte 4064, entry 7 ends at 4096 and entry 8 already faults. The
    // readable entries must fit into one page.
    explicit CRecordAtPageEnd(int nReadable) {
        SYSTEM_INFO si = {};
        ::GetSystemInfo(&si);
        m_cbPage = si.dwPageSize;
        // Both pages are reserved in one call and only the first is committed, so nothing else can
        // be mapped where the record runs out.
        m_pBase = static_cast<BYTE*>(::VirtualAlloc(nullptr, 2 * m_cbPage, MEM_RESERVE, PAGE_NOACCESS));
        ::VirtualAlloc(m_pBase, m_cbPage, MEM_COMMIT, PAGE_READWRITE);
        m_pEntries = reinterpret_cast<int32_t*>(m_pBase + m_cbPage - nReadable * sizeof(int32_t));
        for (int i = 0; i < nReadable; ++i) m_pEntries[i] = 0;
    }
    // MEM_RELEASE demands a size of 0 and the address the reservation returned; it frees both
    // pages at once.
    ~CRecordAtPageEnd() { ::VirtualFree(m_pBase, 0, MEM_RELEASE); }
    int32_t* Entries() const { return m_pEntries; }
    LPARAM Param() const { return reinterpret_cast<LPARAM>(m_pEntries); }
    // The start of the uncommitted page, where not even entry 0 can be read.
    LPARAM Inaccessible() const { return reinterpret_cast<LPARAM>(m_pBase + m_cbPage); }

private:
    DWORD m_cbPage = 0;
    BYTE* m_pBase = nullptr;
    int32_t* m_pEntries = nullptr;
};

// Compares what updates can change. The array holds the kind as well, so a dropped update must not
// even leave its kind behind. The memory handle, client rectangle, palette and symbol size are
// left out.
bool SameState(const InkMeterState& a, const InkMeterState& b) {
    return std::memcmp(a.anEntry, b.anEntry, sizeof(a.anEntry)) == 0 && a.hModule == b.hModule && a.nSlot == b.nSlot &&
           a.nProportion == b.nProportion && a.bPercentText == b.bPercentText && a.nNotifyId == b.nNotifyId &&
           a.bSymbolInside == b.bSymbolInside && a.nSymbolKind == b.nSymbolKind && a.bSymbol == b.bSymbol &&
           a.crBackground == b.crBackground && a.bOpaque == b.bOpaque && a.bLightBlack == b.bLightBlack;
}

TEST_F(InkMeterTest, UnreadableRecordsAreDroppedWhole) {
    Send({28, {{0, 2}, {65, 2}, {66, 100}, {68, -1}}});
    // Gives slot 2 a level of 40, so an update that wrongly cleared or overwrote it would show.
    Send({29, {{2, 40}}});
    const InkMeterState before = State();
    CRecordAtPageEnd shortRecord(8);  // entries 0..7 readable
    struct BadCase {
        const char* pszName;
        int nKind;
        LPARAM lParam;
    } const cases[] = {
        {"null record, level", 29, 0},
        {"null record, set-up", 28, 0},
        {"null record, opaque", 26, 0},
        {"inaccessible page", 29, shortRecord.Inaccessible()},
        {"kernel address", 32, static_cast<LPARAM>(-4096)},
        {"symbol kind reads past the readable end", 32, shortRecord.Param()},
        {"set-up reads past the readable end", 28, shortRecord.Param()},
        {"warning reads entry 67", 30, shortRecord.Param()},
    };
    // All rows hit the same meter, and each must leave it exactly as it was before the first.
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        ::SendMessageA(m_hMeter, INKMETER_UPDATE, static_cast<WPARAM>(c.nKind), c.lParam);
        EXPECT_TRUE(SameState(State(), before)) << "kind " << State().anEntry[INKENTRY_KIND];
    }
    // What the short record holds is enough for a level of slot 2 and for kinds without a record.
    shortRecord.Entries()[2] = 77;
    ::SendMessageA(m_hMeter, INKMETER_UPDATE, 29, shortRecord.Param());
    EXPECT_EQ(State().anEntry[2], 77);
    ::SendMessageA(m_hMeter, INKMETER_UPDATE, 31, 0);
    // Kind 31 takes its slot from the stored set-up, so a null record suits it, while the same
    // null was refused for kind 29.
    EXPECT_EQ(State().anEntry[2], 0);
    EXPECT_EQ(State().anEntry[INKENTRY_KIND], 31);
}

TEST_F(InkMeterTest, LevelIndexesOutsideOneToTwelveAreDropped) {
    // The fixture's own meter gets no update in this test. The check after the loop shows that
    // messages to the other meters leave it alone.
    const InkMeterState fresh = State();
    // Kinds 10 to 12 use the stored code as the index, and kind 0 may have left any number there,
    // such as 40. The range therefore has to be checked when the level arrives, not just at an
    // indexed set-up. Index 0 would land on the code itself.
    struct IndexCase {
        const char* pszName;
        std::vector<Step> setup;  // accepted
        Step bad;                 // dropped
    } const cases[] = {
        {"bar set-up with slot 0", {}, {28, {{0, 1}, {65, 0}}}},
        {"bar set-up with slot 13", {}, {28, {{0, 1}, {65, 13}}}},
        {"sized set-up with a negative slot", {}, {13, {{0, 1}, {65, -1}}}},
        {"bar set-up with a huge slot", {}, {28, {{0, 1}, {65, 0x7FFFFFFF}}}},
        {"level before any set-up (slot 0)", {}, {29, {{0, 55}}}},
        {"error before any set-up", {}, {31, {}}},
        {"symbol before any set-up", {}, {32, {{67, 1}}}},
        {"indexed set-up with index 0", {}, {9, {{0, 0}}}},
        {"indexed set-up with index 64", {}, {9, {{0, 64}}}},
        {"indexed level after a single tank's code", {{0, {{0, 0}}}}, {10, {{0, 55}}}},
        {"indexed warning after a tank code of 40", {{0, {{0, 40}}}}, {11, {}}},
        {"indexed error after a tank code of 13", {{0, {{0, 13}}}}, {12, {}}},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        HWND hMeter = m_parent.CreateMeter(402, 60, 10, 40, 90);
        std::swap(hMeter, m_hMeter);
        for (const Step& step : c.setup) Send(step);
        // Taken after the set-up steps, so only the bad one is measured.
        const InkMeterState before = State();
        Send(c.bad);
        EXPECT_TRUE(SameState(State(), before));
        ::DestroyWindow(m_hMeter);
        m_hMeter = hMeter;
    }
    EXPECT_TRUE(SameState(State(), fresh));
}

TEST_F(InkMeterTest, ModuleValuesNameALoadedModuleOrFallBackToTheMetersOwn) {
    const HMODULE hKernel = ::GetModuleHandleW(L"kernel32.dll");
    const HMODULE hOwn = ControlModule();
    // Record entries are 32 bits wide, so a 64-bit handle travels as its low half. The rows still
    // expect the whole handle back.
    auto low = [](HMODULE h) { return static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h))); };
    struct ModuleCase {
        const char* pszName;
        int nKind;
        // Where the kind looks for the module: entry 64 for kinds 13 and 28, entry 1 for 0, 5 and
        // 9.
        int nEntry;
        int nValue;
        HMODULE hExpected;
    } const cases[] = {
        {"bar set-up, kernel32's low bits", 28, 64, low(hKernel), hKernel},
        {"sized set-up, this program", 13, 64, low(::GetModuleHandleW(nullptr)), ::GetModuleHandleW(nullptr)},
        {"tank set-up, kernel32", 0, 1, low(hKernel), hKernel},
        {"multi set-up, nothing set", 5, 1, 0, hOwn},
        {"indexed set-up, not a module", 9, 1, 0x12345678, hOwn},
        {"bar set-up, a module's low bits plus one", 28, 64, low(hKernel) + 1, hOwn},
    };
    for (const ModuleCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Entry 65 gives kinds 13 and 28 a valid slot; with 0 there the whole set-up would be
        // dropped and the module with it.
        Entries entries = {{c.nEntry, c.nValue}, {65, 1}, {66, 100}};
        // Kind 9 needs an index from 1 to 12 in entry 0 for the same reason.
        if (c.nKind == 9) entries.push_back({0, 1});
        Send({c.nKind, entries});
        // One meter serves all rows. The row with nothing set follows one that stored kernel32, so
        // the meter's own module cannot be a leftover there.
        EXPECT_EQ(State().hModule, c.hExpected);
    }
}

}  // namespace
