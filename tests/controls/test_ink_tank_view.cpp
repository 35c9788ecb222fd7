// The ink panel: what it sends its meters for each status (recorded through a subclass of each
// meter), its labels, caption and the meters' window texts; and the remaining-ink gauge.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "consumables/ink_tables.h"
#include "controls/control_classes.h"
#include "controls/ink_meter.h"
#include "controls_tests_res.h"
#include "core/decoding/printer_status.h"
#include "core/decoding/status_decoder.h"
#include "tests/controls/controls_test_util.h"
#include "tests/support/test_support.h"
#include "window/ink_tank_view.h"
#include "window/remain_ink_view.h"

namespace {

using namespace pm;

// What a meter is expected to receive.
struct Expected {
    // Counted from 0 as in the panel; the meter's own entry for it is one higher.
    int nSlot;
    int nKind;
    int nLevel;
    int nFlag;
    int nExtra;
};

// What one meter received.
struct Received {
    int nSlot;
    int nKind;
    // False for a null lParam, in which case the values below stay 0.
    bool bRecord;
    int nLevel;    // entry slot + 1 of the record
    int nFlag;     // entry 67
    int nExtra;    // entry 68
    int nCode;     // entry 0
    int nModule;   // entry 64
};

// Global because a window procedure gets no object to store into. Messages are kept in order of
// arrival, and a test clears the list just before the step it wants to look at.
std::vector<Received> g_vecReceived;
// The procedure each meter had before SetUp replaced it, by slot.
WNDPROC g_apfnOriginal[kInkViewSlots] = {};

// Notes each update and then lets the meter handle it, so tests can check both the message and the
// resulting state. The slot comes from the control id and indexes g_apfnOriginal for every
// message, so the meters' ids must run on without gaps from IDC_INK_METER_FIRST.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    const int nSlot = ::GetDlgCtrlID(hwnd) - IDC_INK_METER_FIRST;
    if (uMsg == INKMETER_UPDATE) {
        Received r = {nSlot, static_cast<int>(wParam), lParam != 0, 0, 0, 0, 0, 0};
        if (lParam != 0) {
            // The values are copied out here because the sender's record need not exist once the
            // message has returned.
            const auto* p = reinterpret_cast<const InkMeterRecord*>(lParam);
            r.nLevel = p->anEntry[nSlot + 1];
            r.nFlag = p->anEntry[INKENTRY_FLAG];
            r.nExtra = p->anEntry[INKENTRY_EXTRA];
            r.nCode = p->anEntry[INKENTRY_CODE];
            r.nModule = p->anEntry[INKENTRY_MODULE];
        }
        g_vecReceived.push_back(r);
    }
    // What SetWindowLongPtrA returned may be a handle instead of an address, so it has to go
    // through CallWindowProc, in the matching A form.
    return ::CallWindowProcA(g_apfnOriginal[nSlot], hwnd, uMsg, wParam, lParam);
}

// TRUE for WM_INITDIALOG lets the system set the focus; FALSE leaves all other messages to the
// dialog's default handling.
INT_PTR CALLBACK PanelProc(HWND, UINT uMsg, WPARAM, LPARAM) { return uMsg == WM_INITDIALOG ? TRUE : FALSE; }

// A model profile with INKCOLORNUM and the product numbers.
class CTestProfile {
public:
    // nInks changes only INKCOLORNUM. The product numbers are the same for four and eight inks,
    // which is why a model with four still has a label text for slot 4.
    explicit CTestProfile(int nInks) {
        wchar_t szDir[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, szDir);
        // The process id keeps test programs that run at the same time from sharing the file.
        m_strPath = std::wstring(szDir) + L"pm_ink_view_" + std::to_wstring(::GetCurrentProcessId()) + L".DAT";
        std::string strText = "[VK-T100]\r\nINKCOLORNUM=" + std::to_string(nInks) +
                              "\r\n[InkInfo]\r\nMK=VK711\r\nCY=VK712\r\nMA=VK713\r\nYE=VK714\r\n"
                              "PK=VK715/VK715XL\r\nLC=VK716\r\nLM=VK717\r\nLK=VK718\r\n";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a view reads it. Binary mode keeps each \r\n as written.
        std::ofstream(m_strPath.c_str(), std::ios::binary) << strText;
    }
    ~CTestProfile() { ::DeleteFileW(m_strPath.c_str()); }
    const std::wstring& Path() const { return m_strPath; }

private:
    std::wstring m_strPath;
};

// A decoded status: levels per slot, warning codes, the default ink codes.
CPrinterStatus MakeStatus(std::vector<uint8_t> levels, std::vector<uint8_t> warnings = {}, int nInkColorNum = 4,
                          const std::vector<uint16_t>& codes = {}) {
    RawStatusRecord raw = {};
    // Comes first, as the lines after it overwrite some of the defaults.
    SetStatusDefaults(raw);
    raw.bStatusCode = 4;
    raw.bInkCount = static_cast<uint8_t>(levels.size());
    raw.bInkCodeCount = raw.bInkCount;
    for (size_t i = 0; i < levels.size(); ++i) {
        raw.abInkRemain[i] = levels[i];
        // A codes list shorter than the levels, or none, is filled up with the default code of the
        // slot.
        raw.awInkCode[i] = i < codes.size() ? codes[i] : DefaultInkCode(static_cast<int>(i));
    }
    raw.bWarningCount = static_cast<uint8_t>(warnings.size());
    for (size_t i = 0; i < warnings.size(); ++i) raw.abWarning[i] = warnings[i];
    // Works on the finished record, so it must follow the levels, codes and warnings.
    SetConditionFlags(raw, nInkColorNum);
    StatusClassInfo info;
    info.pStatusBuff = &raw;
    return CPrinterStatus(info);
}

class InkTankViewTest : public ::testing::Test {
protected:
    // Read by SetUp, which runs after construction, so an override in a derived fixture takes
    // effect.
    virtual int Inks() const { return 4; }
    void SetUp() override {
        m_pProfile = std::make_unique<CTestProfile>(Inks());
        // Built before the dialog: its template contains meters, creating them needs their window
        // class, and this fixture holds no CBuiltInClasses.
        m_pView = std::make_unique<CInkTankView>();
        m_hDlg = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_INK_PANEL), m_parent.Hwnd(),
                                      PanelProc, 0);
        ASSERT_NE(m_hDlg, nullptr) << ::GetLastError();
        for (int i = 0; i < kInkViewSlots; ++i) {
            HWND hMeter = ::GetDlgItem(m_hDlg, IDC_INK_METER_FIRST + i);
            ASSERT_NE(hMeter, nullptr);
            // The recorder goes in before Initialize, or the set-up messages that the first test
            // looks for would be missed.
            g_apfnOriginal[i] = reinterpret_cast<WNDPROC>(
                ::SetWindowLongPtrA(hMeter, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProc)));
        }
        // Forgets the previous test. What Initialize sends from here on stays in the list.
        g_vecReceived.clear();
        PanelInitInfo info;
        info.strProfileName = m_pProfile->Path();
        info.strModelId = L"VK-T100";
        ASSERT_TRUE(m_pView->Initialize(m_hDlg, ::GetModuleHandleW(nullptr), info));
        m_pView->Show(true);
        m_pView->Enable(true);
        ::ShowWindow(m_hDlg, SW_SHOW);
        ctltest::PumpMessages();
    }
    void TearDown() override {
        // The windows go before the view, because a window class cannot be unregistered while a
        // window of it exists. StopReleasesTheClasses sets the handle to null so that it is not
        // destroyed twice.
        if (m_hDlg != nullptr) ::DestroyWindow(m_hDlg);
        m_pView.reset();
    }
    HWND Meter(int nSlot) const { return ::GetDlgItem(m_hDlg, IDC_INK_METER_FIRST + nSlot); }
    std::wstring Text(int nId) const {
        wchar_t sz[256] = {};
        ::GetDlgItemTextW(m_hDlg, nId, sz, 256);
        return sz;
    }
    // What arrived after the level updates (kind 29) of the last status.
    std::vector<Received> Received32() const {
        std::vector<Received> vec;
        for (const Received& r : g_vecReceived) {
            // Drops only kind 29. Any other kind is kept, not just 32, so an unexpected set-up
            // makes the count in the status table wrong.
            if (r.nKind != INKKIND_BAR_LEVEL) vec.push_back(r);
        }
        return vec;
    }

    ctltest::CTestParent m_parent;
    std::unique_ptr<CTestProfile> m_pProfile;
    std::unique_ptr<CInkTankView> m_pView;
    HWND m_hDlg = nullptr;
};

TEST_F(InkTankViewTest, InitializeSetsUpEveryMeterWithTheSymbolModuleAndLabels) {
    // Initialize ran in SetUp: kinds 26, 28 per slot, then 29 for every meter.
    std::vector<int> kinds;
    for (const Received& r : g_vecReceived) {
        if (r.nSlot == 2) kinds.push_back(r.nKind);
    }
    const std::vector<int> expected = {INKKIND_OPAQUE, INKKIND_BAR_SETUP, INKKIND_BAR_LEVEL};
    EXPECT_EQ(kinds, expected);
    const InkMeterState st = ctltest::MeterState(Meter(2));
    EXPECT_EQ(st.anEntry[INKENTRY_CODE], GetInkColorNumber(DefaultInkCode(2)));
    // Panel slot 2 is the meter's slot 3, since its level entries start at 1.
    EXPECT_EQ(st.nSlot, 3);
    EXPECT_EQ(st.nProportion, 100);
    EXPECT_EQ(st.nNotifyId, -1);
    EXPECT_EQ(st.bOpaque, 1);
    EXPECT_EQ(st.crBackground, RGB(255, 255, 255));
    EXPECT_EQ(st.hModule, ControlModule()) << "the module with the symbol bitmaps travels whole";
    for (const Received& r : g_vecReceived) {
        if (r.nKind == INKKIND_BAR_SETUP) {
            // The record carries just the low 32 bits of the handle; the state above holds the
            // whole of it, found again by the meter.
            EXPECT_EQ(static_cast<uint32_t>(r.nModule), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ControlModule())));
        }
    }
    EXPECT_EQ(Text(IDC_INK_LABEL_FIRST + 0), L"VK711");
    // The slash in the profile's "VK715/VK715XL" becomes a line break in the label.
    EXPECT_EQ(Text(IDC_INK_LABEL_FIRST + 4), L"VK715\r\nVK715XL");
    // Slots beyond the model's four inks are hidden.
    EXPECT_TRUE(::IsWindowVisible(Meter(3)));
    EXPECT_FALSE(::IsWindowVisible(Meter(4)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(m_hDlg, IDC_INK_LABEL_FIRST + 4)));
}

TEST_F(InkTankViewTest, StatusesBecomeUpdateKindsAsATable) {
    // The low digit of a warning code is the slot, so 0x11 marks slot 1. In the last row the
    // warnings are sent in slot order, 0 then 1, although 0x11 was given first. Then come the
    // errors, slot 3 with 0xFF before the empty slot 0. Slot 0 gets both symbols, and the error
    // stays because it arrives last.
    struct StatusCase {
        const char* pszName;
        std::vector<uint8_t> levels;
        std::vector<uint8_t> warnings;
        std::vector<int> levelsSent;          // entries 1..4 of the level updates
        std::vector<Expected> conditions;     // what follows them
    } const cases[] = {
        {"plain levels", {80, 60, 40, 20}, {}, {80, 60, 40, 20}, {}},
        {"a level of 150 is 100", {150, 60, 40, 20}, {}, {100, 60, 40, 20}, {}},
        {"low ink: the warning symbol", {80, 3, 40, 20}, {0x11}, {80, 3, 40, 20},
         {{1, 32, 3, 1, kInkSymbolWarning}}},
        {"ink out: the error symbol", {80, 60, 0, 20}, {}, {80, 60, 0, 20}, {{2, 32, 0, 1, kInkSymbolError}}},
        {"0xFF: full bar with the error symbol", {80, 60, 40, 0xFF}, {}, {80, 60, 40, 100},
         {{3, 32, 100, 1, kInkSymbolError}}},
        {"0xFE: full bar with the error symbol", {0xFE, 60, 40, 20}, {}, {100, 60, 40, 20},
         {{0, 32, 100, 1, kInkSymbolError}}},
        {"0xFD: full bar without a symbol", {80, 0xFD, 40, 20}, {}, {80, 100, 40, 20},
         {{1, 32, 100, 0, kInkSymbolError}}},
        {"warnings first, errors after them", {0, 2, 40, 0xFF}, {0x11, 0x10}, {0, 2, 40, 100},
         {{0, 32, 0, 1, kInkSymbolWarning},
          {1, 32, 2, 1, kInkSymbolWarning},
          {3, 32, 100, 1, kInkSymbolError},
          {0, 32, 0, 1, kInkSymbolError}}},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        g_vecReceived.clear();
        const CPrinterStatus status = MakeStatus(c.levels, c.warnings);
        // One view runs through all rows, so each status also has to replace what the row before
        // it left.
        m_pView->SetViewStatus(&status, nullptr);
        // Every meter first gets its level.
        ASSERT_GE(g_vecReceived.size(), static_cast<size_t>(kInkViewSlots));
        for (int i = 0; i < kInkViewSlots; ++i) {
            const Received& r = g_vecReceived[i];
            EXPECT_EQ(r.nSlot, i);
            EXPECT_EQ(r.nKind, INKKIND_BAR_LEVEL);
            // The slots above the four inks are hidden but still get a level, which is 0.
            EXPECT_EQ(r.nLevel, i < 4 ? c.levelsSent[i] : 0) << i;
        }
        const std::vector<Received> after = Received32();
        // Fatal, because the loop below indexes the expected conditions with the number of
        // messages received.
        ASSERT_EQ(after.size(), c.conditions.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].nSlot, c.conditions[i].nSlot) << i;
            EXPECT_EQ(after[i].nKind, c.conditions[i].nKind) << i;
            EXPECT_EQ(after[i].nLevel, c.conditions[i].nLevel) << i;
            EXPECT_EQ(after[i].nFlag, c.conditions[i].nFlag) << i;
            EXPECT_EQ(after[i].nExtra, c.conditions[i].nExtra) << i;
        }
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(m_hDlg, IDC_INK_CAPTION)));
        EXPECT_TRUE(m_pView->IsValid());
    }
}

TEST_F(InkTankViewTest, StatusesWithoutUsableInkInformationEmptyEveryMeter) {
    const CPrinterStatus good = MakeStatus({80, 60, 40, 20});
    // Three levels for a model with four inks: a count that does not match makes the whole status
    // unusable, not just the missing slot.
    const CPrinterStatus three = MakeStatus({80, 60, 40});
    const CPrinterStatus none;
    // The cast gives all three list items the same type, which the deduced list needs.
    for (const CPrinterStatus* pBad : {&three, &none, static_cast<const CPrinterStatus*>(nullptr)}) {
        // Fills the meters again before each bad status, so the zeros below are the result of
        // emptying.
        m_pView->SetViewStatus(&good, nullptr);
        g_vecReceived.clear();
        m_pView->SetViewStatus(pBad, nullptr);
        ASSERT_EQ(g_vecReceived.size(), static_cast<size_t>(kInkViewSlots));
        for (const Received& r : g_vecReceived) {
            // Emptying is done with kind 32, level 0 and symbol flag 0. No kind 29 is sent, so one
            // message per meter clears both level and symbol.
            EXPECT_EQ(r.nKind, INKKIND_BAR_SYMBOL);
            EXPECT_EQ(r.nLevel, 0);
            EXPECT_EQ(r.nFlag, 0);
            EXPECT_EQ(r.nCode, 4) << "entry 0: the number of inks";
        }
        EXPECT_EQ(ctltest::MeterState(Meter(0)).anEntry[1], 0);
        EXPECT_EQ(ctltest::MeterState(Meter(0)).bSymbol, 0);
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(m_hDlg, IDC_INK_CAPTION)));
        EXPECT_FALSE(m_pView->IsValid());
    }
}

// A model with eight inks, whose slots 4 to 7 take the photo inks or second basic cartridges.
class InkTankView8Test : public InkTankViewTest {
protected:
    int Inks() const override { return 8; }
};

TEST_F(InkTankView8Test, NewCartridgesAreSetUpBeforeTheirLevels) {
    EXPECT_EQ(Text(IDC_INK_LABEL_FIRST + 4), L"VK715\r\nVK715XL") << "photo black by default";
    EXPECT_TRUE(::IsWindowVisible(Meter(7)));
    // The four basic codes twice. Slots 0 to 3 keep their cartridges, while slots 4 to 7 change
    // from the photo inks set up by Initialize.
    const std::vector<uint16_t> second = {0x0B, 0x03, 0x04, 0x05, 0x0B, 0x03, 0x04, 0x05};
    const CPrinterStatus status = MakeStatus({80, 60, 40, 20, 70, 50, 30, 10}, {}, 8, second);
    g_vecReceived.clear();
    m_pView->SetViewStatus(&status, nullptr);
    std::vector<int> kinds;
    for (const Received& r : g_vecReceived) {
        if (r.nSlot == 4) kinds.push_back(r.nKind);
    }
    // The same order as at the start: background, set-up, level.
    const std::vector<int> expected = {INKKIND_OPAQUE, INKKIND_BAR_SETUP, INKKIND_BAR_LEVEL};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(ctltest::MeterState(Meter(5)).anEntry[INKENTRY_CODE], GetInkColorNumber(0x03));
    EXPECT_EQ(Text(IDC_INK_LABEL_FIRST + 4), L"VK711") << "slot 4 now holds a second matte black";
    // Slot 7 writes entry 8.
    EXPECT_EQ(ctltest::MeterState(Meter(7)).anEntry[8], 10);
    // The same cartridges again: no new set-up.
    g_vecReceived.clear();
    m_pView->SetViewStatus(&status, nullptr);
    // The codes are compared with those last shown, so an unchanged status costs one level update
    // per meter.
    for (const Received& r : g_vecReceived) EXPECT_EQ(r.nKind, INKKIND_BAR_LEVEL);
}

// The panel as a person sees it: eight cartridges, one low, one empty, one without a level.
TEST_F(InkTankView8Test, ThePanelAsSeen) {
    // Warning 0x12 belongs to slot 2 with its level of 4; slot 4 is empty and slot 6 reports 0xFF.
    const CPrinterStatus status = MakeStatus({85, 62, 4, 47, 0, 71, 0xFF, 33}, {0x12}, 8);
    m_pView->SetViewStatus(&status, nullptr);
    ctltest::PumpMessages(200);
    RECT rc = {};
    ::GetWindowRect(m_hDlg, &rc);
    // The picture is for looking at. The test itself checks only that it could be saved, and then
    // the states of three meters.
    EXPECT_TRUE(pmtest::SaveScreenBitmap(rc, ctltest::ScreenshotPath(L"ink_panel.bmp")));
    EXPECT_EQ(ctltest::MeterState(Meter(2)).nSymbolKind, kInkSymbolWarning);
    EXPECT_EQ(ctltest::MeterState(Meter(4)).nSymbolKind, kInkSymbolError);
    EXPECT_EQ(ctltest::MeterState(Meter(6)).anEntry[7], 100);
}

TEST_F(InkTankViewTest, MetersTellTheirCartridgeAndLevel) {
    const CPrinterStatus status = MakeStatus({80, 0xFF, 40, 20});
    m_pView->SetViewStatus(&status, nullptr);
    wchar_t sz[128] = {};
    ::GetWindowTextW(Meter(0), sz, 128);
    EXPECT_STREQ(sz, L"Matte Black (VK711): 80%");
    ::GetWindowTextW(Meter(1), sz, 128);
    // The bar for 0xFF is drawn full, but the text must not claim 100%.
    EXPECT_STREQ(sz, L"Cyan (VK712): --%") << "no level";
    const CPrinterStatus none;
    m_pView->SetViewStatus(&none, nullptr);
    ::GetWindowTextW(Meter(0), sz, 128);
    // Without a status the cartridge's name stays and only the level is lost.
    EXPECT_STREQ(sz, L"Matte Black (VK711): --%");
}

TEST_F(InkTankViewTest, ADisabledPanelSendsNoLevelsAndGetsThemBackWhenEnabled) {
    const CPrinterStatus status = MakeStatus({80, 3, 40, 20}, {0x11});
    m_pView->SetViewStatus(&status, nullptr);
    g_vecReceived.clear();
    m_pView->Enable(false);
    // Disabling sends each meter one last update, with the symbol flag 0.
    ASSERT_EQ(g_vecReceived.size(), static_cast<size_t>(kInkViewSlots));
    for (const Received& r : g_vecReceived) EXPECT_EQ(r.nFlag, 0) << "no symbols";
    EXPECT_FALSE(::IsWindowEnabled(Meter(0)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(m_hDlg, IDC_INK_LABEL_FIRST)));
    g_vecReceived.clear();
    m_pView->SetViewStatus(&status, nullptr);
    // While the panel is disabled a new status sends nothing. The meters must catch up in
    // Enable(true), which restores both the level of slot 0 and the symbol of slot 1.
    EXPECT_TRUE(g_vecReceived.empty());
    m_pView->Enable(true);
    EXPECT_TRUE(::IsWindowEnabled(Meter(0)));
    EXPECT_EQ(ctltest::MeterState(Meter(0)).anEntry[1], 80);
    EXPECT_EQ(ctltest::MeterState(Meter(1)).bSymbol, 1);
}

TEST_F(InkTankViewTest, WarningAndErrorSymbolsAreDrawn) {
    // Slot 1 is low, slot 2 is empty, and slot 0 is the plain one that must show no red.
    const CPrinterStatus status = MakeStatus({80, 3, 0, 20}, {0x11});
    m_pView->SetViewStatus(&status, nullptr);
    ctltest::PumpMessages(50);
    auto yellow = [](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) > 150 && GetBValue(c) < 80; };
    // Green below 80 here and above 150 for yellow, so no pixel counts as both.
    auto red = [](COLORREF c) { return GetRValue(c) > 180 && GetGValue(c) < 80 && GetBValue(c) < 80; };
    EXPECT_GT(ctltest::CCapture(Meter(1)).Count(yellow), 10);
    EXPECT_GT(ctltest::CCapture(Meter(2)).Count(red), 10);
    EXPECT_EQ(ctltest::CCapture(Meter(0)).Count(red), 0);
}

TEST_F(InkTankViewTest, StopReleasesTheClasses) {
    WNDCLASSA wc = {};
    ::DestroyWindow(m_hDlg);
    m_hDlg = nullptr;
    // Still registered with the dialog gone, so it is Stop() that removes it.
    EXPECT_TRUE(::GetClassInfoA(ControlModule(), kInkMeterClassName, &wc));
    m_pView->Stop();
    EXPECT_FALSE(::GetClassInfoA(ControlModule(), kInkMeterClassName, &wc));
    EXPECT_FALSE(::GetClassInfoA(ControlModule(), kTrackBarClassName, &wc));
}

TEST(RemainInkGaugeTest, AnglesOfValues) {
    struct AngleCase {
        int nValue;
        double dAngle;
        bool bSector;
    } const cases[] = {{0, -180.0, false}, {1, -175.5, true}, {2, -172.8, true}, {50, 0.0, true}, {100, 180.0, true}};
    for (const AngleCase& c : cases) {
        EXPECT_DOUBLE_EQ(GaugeGeometry::AngleOf(c.nValue), c.dAngle) << c.nValue;
        EXPECT_EQ(GaugeGeometry::HasSector(c.nValue), c.bSector) << c.nValue;
    }
}

TEST(RemainInkGaugeTest, TakesThePlaceholdersPlaceWithAGreyFaceAndGoesWithItsClass) {
    ctltest::CTestParent parent;
    HWND hDlg = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_GAUGE), parent.Hwnd(), PanelProc, 0);
    ASSERT_NE(hDlg, nullptr);
    ::ShowWindow(hDlg, SW_SHOW);
    HWND hPlaceholder = ::GetDlgItem(hDlg, IDC_GAUGE_PLACEHOLDER);
    RECT rcPlace = {};
    ::GetWindowRect(hPlaceholder, &rcPlace);
    {
        // Lives in its own block, so its end unregisters the class before the last check while the
        // dialog still exists.
        CRemainInkView gauge;
        ASSERT_TRUE(gauge.Create(hDlg, IDC_GAUGE_PLACEHOLDER, ::GetModuleHandleW(nullptr)));
        EXPECT_FALSE(::IsWindowVisible(hPlaceholder));
        EXPECT_TRUE(::IsWindowVisible(gauge.Hwnd()));
        RECT rcGauge = {};
        ::GetWindowRect(gauge.Hwnd(), &rcGauge);
        // Both rectangles are in screen coordinates, so they can be compared directly.
        EXPECT_TRUE(::EqualRect(&rcGauge, &rcPlace));
        wchar_t sz[32] = {};
        ::GetWindowTextW(gauge.Hwnd(), sz, 32);
        EXPECT_STREQ(sz, L"CSectorGraph");
        gauge.SetValue(0, REMAIN_STATE_NONE, 0);
        ctltest::PumpMessages(50);
        const ctltest::CCapture shot(gauge.Hwnd());
        // Built from the captured size, so the sample points follow however large the dialog font
        // makes the gauge.
        const GaugeGeometry g = GaugeGeometry::ForClient(shot.Width(), shot.Height());
        EXPECT_EQ(shot.At(2, 2), RGB(255, 255, 255));
        const POINT ptFace = g.PointAt(30.0, 0.6);
        EXPECT_EQ(shot.At(ptFace.x, ptFace.y), RGB(0x99, 0x99, 0x99)) << "the grey face";
        EXPECT_EQ(shot.Count([](COLORREF c) { return c == RGB(0, 255, 0); }), 0) << "no filled sector at 0";
        // The needle for 0 is looked for at -90, although AngleOf(0) is -180. The two angles are
        // on different scales and must not be mixed.
        const POINT ptNeedle = g.PointAt(-90.0, 0.5);
        EXPECT_EQ(shot.At(ptNeedle.x, ptNeedle.y), RGB(0x33, 0x33, 0x33)) << "the needle at the left end";
        WNDCLASSW wc = {};
        EXPECT_TRUE(::GetClassInfoW(ControlModule(), kRemainInkClassName, &wc));
        gauge.SetValue(60, REMAIN_STATE_NONE, 20);
        ctltest::PumpMessages(50);
        // The same pure green that was counted as 0 pixels for the value 0.
        EXPECT_GT(ctltest::CCapture(gauge.Hwnd()).Count([](COLORREF c) { return c == RGB(0, 255, 0); }), 50);
    }
    WNDCLASSW wc = {};
    EXPECT_FALSE(::GetClassInfoW(ControlModule(), kRemainInkClassName, &wc));
    ::DestroyWindow(hDlg);
}

}  // namespace
