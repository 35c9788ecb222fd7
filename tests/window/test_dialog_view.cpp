// CDialogView on the sample template: which panels each dialog type shows and enables, how
// they stack, the caption, the system menu, the buttons a status asks for, the tips toggle and
// the caption of a minimised progress meter.
#include <gtest/gtest.h>

#include "shared/reg_key.h"
#include "view_test_util.h"
#include "window/action_view.h"
#include "window/status_window_ids.h"
#include "window/tip_view.h"

namespace {

using namespace viewtest;

// One dialog type and what it must look like. Both arrays are indexed by ViewPanelIndex. Shown and
// enabled are kept apart because type 4 lays out the same panels as type 3 but has all of them
// disabled.
struct LayoutCase {
    const char* name;
    int nType;
    bool abShown[pm::VIEW_COUNT];
    bool abEnabled[pm::VIEW_COUNT];
    bool bCloseEnabled;
    bool bMinimize;  // SC_MINIMIZE enabled and the minimize box present
};

// Band heights of the template in dialog units: status, progress, support, ink, action, tips.
constexpr int kBandDlu[pm::VIEW_COUNT] = {102, 132, 22, 72, 24, 62};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, PanelsShownEnabledAndStackedWithoutGaps) {
    const LayoutCase& c = GetParam();
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    pm::CDialogView& view = window.View();
    // With the second flag false the support band would take no room, and the shown flags and
    // heights expected below would not hold.
    view.SetSupportState(true, true);
    // The result is the type held before the call: 0 for a fresh view here, 2 when type 2 is asked
    // for again in TheSameTypeChangesNothing.
    EXPECT_EQ(0, view.ChangeDialogType(c.nType));
    EXPECT_EQ(c.nType, view.GetDialogType());

    // y is the top the next shown panel must have; hidden panels add nothing. For Popup the bands
    // 102, 22, 72 and 24 give tops at 0, 102, 124 and 196 dialog units and a client height of 220;
    // for Progress the bands 132, 22, 72 and 62 add up to 288.
    int y = 0;
    for (size_t i = 0; i < pm::VIEW_COUNT; ++i) {
        const pm::CViewPanel& panel = view.Panel(static_cast<pm::ViewPanelIndex>(i));
        EXPECT_EQ(c.abShown[i], panel.IsShown()) << "panel " << i;
        EXPECT_EQ(c.abEnabled[i], panel.IsEnabled()) << "panel " << i;
        if (!panel.IsShown()) continue;
        EXPECT_EQ(y, panel.Top()) << "panel " << i;
        int cx = 0, cy = 0;
        panel.GetSize(cx, cy);
        // Converting dialog units to pixels rounds, hence the tolerance of one pixel. y adds the
        // measured height, not the expected one, so rounding does not pile up over the panels and
        // the tops can be compared exactly.
        EXPECT_NEAR(window.DluY(kBandDlu[i]), cy, 1) << "panel " << i;
        y += cy;
    }
    // The client area must end where the last shown panel ends.
    EXPECT_EQ(y, window.ClientHeight());

    HMENU hMenu = ::GetSystemMenu(window.Hwnd(), FALSE);
    const UINT uClose = ::GetMenuState(hMenu, SC_CLOSE, MF_BYCOMMAND);
    const UINT uMinimize = ::GetMenuState(hMenu, SC_MINIMIZE, MF_BYCOMMAND);
    // The menu item and the view's own answer must agree, since both are compared with the same
    // expected value.
    EXPECT_EQ(c.bCloseEnabled, (uClose & MF_GRAYED) == 0);
    EXPECT_EQ(c.bCloseEnabled, view.IsCloseAllowed());
    EXPECT_EQ(c.bMinimize, (uMinimize & MF_GRAYED) == 0);
    EXPECT_EQ(c.bMinimize, (::GetWindowLongPtrW(window.Hwnd(), GWL_STYLE) & WS_MINIMIZEBOX) != 0);

    // A control of each hidden panel is hidden, of each shown panel visible.
    EXPECT_EQ(c.abShown[pm::VIEW_STATUS], IsVisibleFlag(window.Hwnd(), pm::IDC_STATUS_MESSAGE));
    // Expected visible for type 4 too, although ShowRequestsFollowTheType finds that window
    // hidden: what counts is the control's own state, not whether it can be seen on the screen.
    EXPECT_EQ(c.abShown[pm::VIEW_PROGRESS], IsVisibleFlag(window.Hwnd(), pm::IDC_PROGRESS_BAR));
    EXPECT_EQ(c.abShown[pm::VIEW_TIPS], IsVisibleFlag(window.Hwnd(), pm::IDC_TIPS_TEXT));
    EXPECT_EQ(c.abShown[pm::VIEW_ACTION], IsVisibleFlag(window.Hwnd(), IDOK));
    // Hidden in all four types, including the two that show the progress panel.
    EXPECT_FALSE(IsVisibleFlag(window.Hwnd(), pm::IDC_PRNCANCEL_BTN));
}

//                                         status progress support ink  action tips
INSTANTIATE_TEST_SUITE_P(
    Types, LayoutTest,
    ::testing::Values(LayoutCase{"Popup", 1, {1, 0, 1, 1, 1, 0}, {1, 0, 1, 1, 1, 0}, true, false},
                      LayoutCase{"Detail", 2, {1, 0, 1, 1, 1, 0}, {1, 0, 1, 1, 1, 0}, true, false},
                      LayoutCase{"Progress", 3, {0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1}, false, true},
                      LayoutCase{"HiddenProgress", 4, {0, 1, 1, 1, 0, 1}, {0, 0, 0, 0, 0, 0}, false, true}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// Caption and size are changed by hand to values the view would not choose. Had the second
// ChangeDialogType(2) laid out the window again or renewed its caption, they would be lost.
TEST(DialogViewTest, TheSameTypeChangesNothing) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    window.View().ChangeDialogType(2);
    ::SetWindowTextW(window.Hwnd(), L"unchanged");
    RECT rcBefore = {};
    ::GetWindowRect(window.Hwnd(), &rcBefore);
    ::SetWindowPos(window.Hwnd(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(2, window.View().ChangeDialogType(2));
    RECT rcAfter = {};
    ::GetWindowRect(window.Hwnd(), &rcAfter);
    EXPECT_EQ(L"unchanged", TextOf(window.Hwnd()));
    // 300 and 200 are what SetWindowPos was given, the outer size, so the window rectangle is
    // compared and not the client area.
    EXPECT_EQ(300, rcAfter.right - rcAfter.left);
    EXPECT_EQ(200, rcAfter.bottom - rcAfter.top);
}

TEST(DialogViewTest, AWithoutSupportTargetTheSupportBandTakesNoRoom) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    window.View().SetSupportState(true, true);
    window.View().ChangeDialogType(1);
    const int nWith = window.ClientHeight();
    // The layout must follow at once, without another ChangeDialogType. Only the second flag
    // decides whether the band is there; the first one only decides whether the button can be
    // pressed.
    window.View().SetSupportState(true, false);
    EXPECT_NEAR(nWith - window.DluY(kBandDlu[pm::VIEW_SUPPORT]), window.ClientHeight(), 1);
    EXPECT_FALSE(IsVisibleFlag(window.Hwnd(), pm::IDC_SUPPORT_BTN));
    // Without HTML pages the button is shown but cannot be pressed.
    window.View().SetSupportState(false, true);
    EXPECT_TRUE(IsVisibleFlag(window.Hwnd(), pm::IDC_SUPPORT_BTN));
    EXPECT_FALSE(IsEnabledCtl(window.Hwnd(), pm::IDC_SUPPORT_BTN));
}

// A printer name, a dialog type and the caption they give. Types 1 and 2 put "Status : " before
// the printer name; type 3 joins name and port with a dash. With an empty name the port stands
// alone in its place, and type 3 then has no dash.
struct CaptionCase {
    const char* name;
    const wchar_t* pszPrinter;
    int nType;
    const wchar_t* pszCaption;
};

class CaptionTest : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionTest, NamesThePrinterOrItsPort) {
    const CaptionCase& c = GetParam();
    CViewWindow window(TestModule(), TestModule(), c.pszPrinter);
    ASSERT_TRUE(window.IsOpen());
    window.View().ChangeDialogType(c.nType);
    EXPECT_EQ(c.pszCaption, TextOf(window.Hwnd()));
}

INSTANTIATE_TEST_SUITE_P(
    Types, CaptionTest,
    ::testing::Values(CaptionCase{"Popup", kPrinter, 1, L"Status : PM View Printer"},
                      CaptionCase{"Detail", kPrinter, 2, L"Status : PM View Printer"},
                      CaptionCase{"Progress", kPrinter, 3, L"PM View Printer - LPT1:"},
                      CaptionCase{"DetailWithoutPrinterName", L"", 2, L"Status : LPT1:"},
                      CaptionCase{"ProgressWithoutPrinterName", L"", 3, L"LPT1:"}),
    [](const ::testing::TestParamInfo<CaptionCase>& info) { return info.param.name; });

// The buttons a status asks for and what the view makes of them. nButtonSet is the main type asked
// for, and nMainShown the one applied, which can differ in type 2: there 1601 and 1612 become
// 1600, and 1606 does so only when nKeep is 1.
struct ButtonCase {
    const char* name;
    int nType;
    int nButtonSet;
    int nSpecial;
    int nKeep;
    int nMainShown;          // the main type applied
    const wchar_t* pszMain;  // null: the main button is hidden and disabled
    const wchar_t* pszSub;   // null: the sub button is hidden and disabled
    bool bCloseEnabled;
};

class ButtonTest : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonTest, CaptionsFollowTheStatusAndATypeWithoutStringHidesItsButton) {
    const ButtonCase& c = GetParam();
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    // The type has to be known when the status is applied: the same 1601 stays 1601 in type 1 but
    // turns into 1600 in type 2.
    window.View().ChangeDialogType(c.nType);
    const pm::CPrinterStatus status = MakeStatus(c.nButtonSet, c.nSpecial, c.nKeep);
    window.View().SetViewStatus(&status, nullptr);
    EXPECT_EQ(c.nMainShown, window.View().MainButtonType());
    // The sub type is reported as it was asked for, even when it has no string: 1614 is still
    // returned while its button is hidden.
    EXPECT_EQ(c.nSpecial, window.View().SubButtonType());
    HWND hMain = ::GetDlgItem(window.Hwnd(), IDOK);
    HWND hSub = ::GetDlgItem(window.Hwnd(), pm::IDC_SUB_BTN);
    EXPECT_EQ(c.pszMain != nullptr, IsVisibleFlag(window.Hwnd(), IDOK));
    EXPECT_EQ(c.pszMain != nullptr, ::IsWindowEnabled(hMain) != FALSE);
    // A null pointer means that no button is expected, and it must not reach the string
    // comparison.
    if (c.pszMain) {
        EXPECT_EQ(c.pszMain, TextOf(hMain));
    }
    EXPECT_EQ(c.pszSub != nullptr, IsVisibleFlag(window.Hwnd(), pm::IDC_SUB_BTN));
    EXPECT_EQ(c.pszSub != nullptr, ::IsWindowEnabled(hSub) != FALSE);
    if (c.pszSub) {
        EXPECT_EQ(c.pszSub, TextOf(hSub));
    }
    // In the cases below closing is allowed exactly when the applied main type is 1600. 1607
    // forbids it although its button is hidden.
    EXPECT_EQ(c.bCloseEnabled, window.View().IsCloseAllowed());
}

INSTANTIATE_TEST_SUITE_P(
    Types, ButtonTest,
    ::testing::Values(
        ButtonCase{"PopupClose", 1, 1600, 0, 0, 1600, L"&Close", nullptr, true},
        ButtonCase{"PopupStop", 1, 1601, 0, 0, 1601, L"&Cancel Printing", nullptr, false},
        ButtonCase{"DetailStopShowsClose", 2, 1601, 0, 0, 1600, L"&Close", nullptr, true},
        ButtonCase{"DetailStopResetShowsClose", 2, 1612, 0, 0, 1600, L"&Close", nullptr, true},
        ButtonCase{"DetailInkCancelKeptShowsClose", 2, 1606, 0, 1, 1600, L"&Close", nullptr, true},
        ButtonCase{"DetailInkCancelNotKept", 2, 1606, 0, 0, 1606, L"Reset and &Cancel", nullptr, false},
        ButtonCase{"PopupMainAndSub", 1, 1605, 1605, 0, 1605, L"&Eject Paper", L"&Eject Paper", false},
        ButtonCase{"TypeWithoutStringHidesMain", 1, 1607, 0, 0, 1607, nullptr, nullptr, false},
        ButtonCase{"SubTypeWithoutStringHidesSub", 2, 1600, 1614, 0, 1600, L"&Close", nullptr, true}),
    [](const ::testing::TestParamInfo<ButtonCase>& info) { return info.param.name; });

TEST(DialogViewTest, ButtonEnablingGoesToTheirPanels) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    window.View().ChangeDialogType(1);
    // 1605 has a caption for both buttons, so both start out visible and enabled, and the disabled
    // state checked next comes from the call.
    const pm::CPrinterStatus status = MakeStatus(1605, 1605);
    window.View().SetViewStatus(&status, nullptr);
    window.View().EnableMainSubButtons(false);
    EXPECT_FALSE(IsEnabledCtl(window.Hwnd(), IDOK));
    EXPECT_FALSE(IsEnabledCtl(window.Hwnd(), pm::IDC_SUB_BTN));
    window.View().EnableMainSubButtons(true);
    EXPECT_TRUE(IsEnabledCtl(window.Hwnd(), IDOK));
    EXPECT_TRUE(IsEnabledCtl(window.Hwnd(), pm::IDC_SUB_BTN));
    window.View().EnableStopCancelButtons(false);
    EXPECT_FALSE(IsEnabledCtl(window.Hwnd(), pm::IDC_PRNSTOP_BTN));
    EXPECT_FALSE(IsEnabledCtl(window.Hwnd(), pm::IDC_PRNCANCEL_BTN));
    window.View().EnablePauseButton(false);
    EXPECT_FALSE(IsEnabledCtl(window.Hwnd(), pm::IDC_PRNPAUSE_BTN));
}

// Sheets done, sheets in total and the caption a minimised meter must show for them.
struct PrefixCase {
    const char* name;
    DWORD dwSheet;
    DWORD dwSheets;
    const wchar_t* pszCaption;
};

class MinimisedCaptionTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(MinimisedCaptionTest, ShowsTheJobsShareDoneAndARestoreTakesItAway) {
    const PrefixCase& c = GetParam();
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    window.View().ChangeDialogType(3);
    ::ShowWindow(window.Hwnd(), SW_SHOWMINNOACTIVE);
    // The share is expected only in the caption of a minimised window, so the rest means nothing
    // if minimising failed.
    ASSERT_TRUE(::IsIconic(window.Hwnd()));
    pm::CProgressInfo progress;
    progress.SetProgressData(MakeJob(5, c.dwSheet, c.dwSheets));
    window.View().SetViewStatus(nullptr, &progress);
    EXPECT_EQ(c.pszCaption, TextOf(window.Hwnd()));
    // OnSize is called directly and the window itself stays minimised, so the share must go
    // because of the argument and not because of the window's state.
    window.View().OnSize(SIZE_RESTORED);
    EXPECT_EQ(L"PM View Printer - LPT1:", TextOf(window.Hwnd()));
}

// 3 of 4 gives 75%. A total of 0 gives no share, so there must be no division by it. In
// HugeCounts, multiplying by 100 in 32 bits would wrap round and end at 0%; the true share is just
// below 100 and must be cut to 99, not rounded up. 9 of 4 would be 225% and is held at 100%.
INSTANTIATE_TEST_SUITE_P(
    Sheets, MinimisedCaptionTest,
    ::testing::Values(PrefixCase{"ThreeOfFour", 3, 4, L"(75%) PM View Printer - LPT1:"},
                      PrefixCase{"NoTotal", 3, 0, L"PM View Printer - LPT1:"},
                      PrefixCase{"HugeCounts", 0xFFFFFFFEu, 0xFFFFFFFFu, L"(99%) PM View Printer - LPT1:"},
                      PrefixCase{"MoreThanTheTotal", 9, 4, L"(100%) PM View Printer - LPT1:"}),
    [](const ::testing::TestParamInfo<PrefixCase>& info) { return info.param.name; });

TEST(DialogViewTest, TheTipsToggleResizesTheWindowAndStoresTheChoice) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    window.View().ChangeDialogType(3);
    // The height taken next is the expanded one only if the tips start switched on.
    ASSERT_TRUE(window.View().IsDisplayTips());
    const int nExpanded = window.ClientHeight();
    window.View().SetDisplayTips(false);
    // The tips band shrinks from 62 to 24 dialog units instead of vanishing, so the window loses
    // 38. What remains holds the button that brings the tips back.
    EXPECT_NEAR(nExpanded - window.DluY(62 - 24), window.ClientHeight(), 1);
    EXPECT_FALSE(IsVisibleFlag(window.Hwnd(), pm::IDC_TIPS_TEXT));
    EXPECT_TRUE(IsVisibleFlag(window.Hwnd(), pm::IDC_TIPS_BTN));
    pm::RegKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kTargetKey));
    // 7 is the fallback for a missing value. It is neither 0 nor 1, so a choice that was never
    // stored cannot pass for a stored one.
    EXPECT_EQ(0u, key.ReadDword(L"DisplayTips", 7));
    window.View().SetDisplayTips(true);
    // Exact, without a tolerance: unfolding must lead back to the very same layout.
    EXPECT_EQ(nExpanded, window.ClientHeight());
    EXPECT_EQ(1u, key.ReadDword(L"DisplayTips", 7));
}

TEST(DialogViewTest, TheStoredTipsChoiceIsReadAtStart) {
    {
        // Written before the window is made, because the view reads the choice when it starts. The
        // inner scope also ends the key's life before that.
        pm::RegKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kTargetKey, true));
        key.WriteDword(L"DisplayTips", 0);
    }
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    EXPECT_FALSE(window.View().IsDisplayTips());
}

TEST(DialogViewTest, ShowRequestsFollowTheType) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    window.View().ChangeDialogType(4);
    EXPECT_FALSE(::IsWindowVisible(window.Hwnd()));
    // The request has no visible effect in type 4 but is remembered: the change to type 3 below
    // shows the window without a new one.
    window.View().ShowRequest(true);
    EXPECT_FALSE(::IsWindowVisible(window.Hwnd()));  // the hidden progress meter stays hidden
    window.View().ChangeDialogType(3);
    EXPECT_TRUE(::IsWindowVisible(window.Hwnd()));
    window.View().ShowRequest(false);
    EXPECT_FALSE(::IsWindowVisible(window.Hwnd()));
    // After ShowRequest(false) a change of type alone must not bring the window back.
    window.View().ChangeDialogType(2);
    EXPECT_FALSE(::IsWindowVisible(window.Hwnd()));  // no show before a show request
}

// Every button a person can reach in a dialog type carries a mnemonic.
TEST(DialogViewTest, VisibleButtonsCarryMnemonics) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    // Support and ink order are switched on so that their buttons are not passed over as hidden
    // ones.
    window.View().SetSupportState(true, true);
    window.View().SetInkOrderAvailable(true);
    // Type 4 is left out because its window stays hidden.
    for (int nType : {1, 2, 3}) {
        window.View().ChangeDialogType(nType);
        // Applied anew after each change of type, with a button type that has a caption for both
        // the main and the sub button.
        const pm::CPrinterStatus status = MakeStatus(1605, 1605);
        window.View().SetViewStatus(&status, nullptr);
        // Walks the direct children of the window, so a button added to the template is covered
        // without being listed here.
        for (HWND h = ::GetWindow(window.Hwnd(), GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
            wchar_t szClass[32] = {};
            ::GetClassNameW(h, szClass, 32);
            // Tests the control's own style bit, because the window was never asked to show and
            // IsWindowVisible would then be false for each child.
            if (lstrcmpiW(szClass, L"Button") != 0 || (::GetWindowLongPtrW(h, GWL_STYLE) & WS_VISIBLE) == 0) continue;
            EXPECT_NE(std::wstring::npos, TextOf(h).find(L'&')) << "type " << nType << ", control " << ::GetDlgCtrlID(h);
        }
    }
}

}  // namespace
