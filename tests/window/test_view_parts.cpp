// The panels' parts: tip rotation and the special tip, help contexts, the progress bar's
// arithmetic, shortened document names, the support target and its refusals, the support
// button, and the status picture's blinking overlay.
#include <gtest/gtest.h>

#include <climits>

#include "shared/reg_key.h"
#include "shared/win_util.h"
#include "tests/support/test_support.h"
#include "view_test_util.h"
#include "window/picture_control.h"
#include "window/progress_bar.h"
#include "window/progress_view.h"
#include "window/short_text.h"
#include "window/status_window_ids.h"
#include "window/support_view.h"
#include "window/tip_view.h"

namespace {

using namespace viewtest;

// Builds a raw record that is zero except for the status code and the two condition words, so a
// test varies nothing but the error and warning bits. Passed to MakeStatus, it gives a status that
// carries ink information even when both words are 0.
pm::RawStatusRecord InkRecord(uint64_t qwError, uint64_t qwWarning) {
    pm::RawStatusRecord raw = {};
    raw.bStatusCode = 3;
    raw.Condition.qwError = qwError;
    raw.Condition.qwWarning = qwWarning;
    return raw;
}

// Posts one tick of the tip rotation to the tip text, as the timer does.
void Tick(HWND hDlg) {
    ::PostMessageW(::GetDlgItem(hDlg, pm::IDC_TIPS_TEXT), WM_TIMER, pm::kTipTimerId, 0);
    // PostMessage only queues the tick, so the queue is pumped here; the caller can then check the
    // index or text straight after Tick returns.
    PumpMessages(0);
}

// ---------------------------------------------------------------------------------------------
// Tips

TEST(TipViewTest, TheListTakesOnlyTipsWithTextAndHelp) {
    // Starts out false, so the true expected below can only come from LoadTipList.
    bool bSpecial = false;
    const std::vector<pm::TipEntry> tips = pm::LoadTipList(TestModule(), bSpecial);
    EXPECT_TRUE(bSpecial);
    // "5" counts the special tip: four regular tips, of which 2302 has no help string.
    const std::vector<pm::TipEntry> expected = {{2300, 2400}, {2301, 2401}, {2303, 2403}};
    // Tip k pairs string 2300 + k with help string 2400 + k. A tip lacking either is left out and
    // the list closes up, so list index 2 is tip 2303.
    EXPECT_EQ(expected, tips);
}

TEST(TipViewTest, RotatesEveryFiveTicksAndWrapsAround) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    // Type 3 shows the tips panel, which starts the rotation at the first tip; the tests that
    // count ticks begin with this call.
    window.View().ChangeDialogType(3);
    pm::CTipView& tips = window.View().Tips();
    EXPECT_TRUE(tips.IsTimerRunning());
    ASSERT_EQ(0, tips.CurrentIndex());
    HWND hText = ::GetDlgItem(window.Hwnd(), pm::IDC_TIPS_TEXT);
    EXPECT_EQ(L"Tip A", TextOf(hText));
    // index after each tick: the tip changes on every fifth.
    const int expected[] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 0};
    // Three tips at five ticks each make a round of 15: ticks 5 and 10 move to index 1 and 2, and
    // tick 15 returns to 0.
    for (int nExpected : expected) {
        Tick(window.Hwnd());
        EXPECT_EQ(nExpected, tips.CurrentIndex());
    }
    EXPECT_EQ(L"Tip A", TextOf(hText));
}

TEST(TipViewTest, NoNewTipInTheLastSecondsOfAJob) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    window.View().ChangeDialogType(3);
    pm::PMJobRecord job = MakeJob(7, 1, 2);
    // The remaining time is given together with its valid flag, which marks the 14 as a real
    // figure.
    job.dwRemainTimeValid = 1;
    job.dwRemainTime = 14;
    pm::CProgressInfo progress;
    progress.SetProgressData(job);
    // Both condition words are 0, so no special tip joins the list and the remaining time alone
    // can hold back the rotation.
    const pm::RawStatusRecord raw = InkRecord(0, 0);
    const pm::CPrinterStatus status = MakeStatus(1600, 0, 0, &raw);
    window.View().SetViewStatus(&status, &progress);
    // Ten ticks would otherwise bring the rotation to index 2, as the rotation test shows.
    for (int i = 0; i < 10; ++i) Tick(window.Hwnd());
    EXPECT_EQ(0, window.View().Tips().CurrentIndex());
}

TEST(TipViewTest, ANewJobShowsTheNextTipAtOnce) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    window.View().ChangeDialogType(3);
    const pm::RawStatusRecord raw = InkRecord(0, 0);
    const pm::CPrinterStatus status = MakeStatus(1600, 0, 0, &raw);
    pm::CProgressInfo progress;
    progress.SetProgressData(MakeJob(7, 1, 2));
    window.View().SetViewStatus(&status, &progress);
    // The same job reported a second time is not a new one, so the index must stay at 0. The first
    // report of job 7 does not move it either.
    window.View().SetViewStatus(&status, &progress);
    EXPECT_EQ(0, window.View().Tips().CurrentIndex());
    // Only the first argument differs from the job before. The index then moves from 0 to 1
    // without any tick being sent.
    progress.SetProgressData(MakeJob(8, 1, 2));
    window.View().SetViewStatus(&status, &progress);
    EXPECT_EQ(1, window.View().Tips().CurrentIndex());
}

TEST(TipViewTest, TheSpecialTipIsAddedOnceAndRemovedWithoutWarnings) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    window.View().ChangeDialogType(3);
    pm::CTipView& tips = window.View().Tips();
    pm::CProgressInfo progress;
    progress.SetProgressData(MakeJob(7, 1, 2));
    // The steps run on one window, so each count also depends on what the step before left behind.
    // The count is 3 for the regular tips, plus 1 while the special tip is in the list.
    struct Step {
        uint64_t qwError;
        uint64_t qwWarning;
        size_t nTips;
    };
    // A low ink warning in a slot (0x1 << 4i), the high word's bit 0x1, other warnings, none.
    const Step steps[] = {{0, 0x10, 4}, {0, 0x10, 4}, {0, 0x1'0000'0000ull, 4}, {0x4, 0, 4},
                          {0, 0, 3},    {0, 0x2, 3},  {0, 0x1, 4},             {0, 0, 3}};
    // The second step repeats the first to show that the special tip is not added twice. The
    // fourth has no warning at all, yet error bit 0x4 keeps the tip; the sixth has warning 0x2,
    // which does not bring it back.
    for (const Step& step : steps) {
        const pm::RawStatusRecord raw = InkRecord(step.qwError, step.qwWarning);
        const pm::CPrinterStatus status = MakeStatus(1600, 0, 0, &raw);
        window.View().SetViewStatus(&status, &progress);
        EXPECT_EQ(step.nTips, tips.Tips().size()) << std::hex << step.qwWarning;
    }
    // Removed while shown: the index moves back to a tip that exists.
    const pm::RawStatusRecord rawLow = InkRecord(0, 0x1);
    const pm::CPrinterStatus low = MakeStatus(1600, 0, 0, &rawLow);
    window.View().SetViewStatus(&low, &progress);
    // The special tip stands behind the three regular ones, at index 3, and 15 ticks at five per
    // tip lead there from index 0.
    for (int i = 0; i < 15; ++i) Tick(window.Hwnd());
    ASSERT_EQ(3, tips.CurrentIndex());
    EXPECT_EQ(48, tips.CurrentHelpContext());  // the special tip's "0x30"
    const pm::RawStatusRecord rawNone = InkRecord(0, 0);
    const pm::CPrinterStatus none = MakeStatus(1600, 0, 0, &rawNone);
    window.View().SetViewStatus(&none, &progress);
    // With index 3 gone, the last regular tip is shown. That is 2303, whose help string "12" gives
    // the context checked next.
    EXPECT_EQ(2, tips.CurrentIndex());
    EXPECT_EQ(12, tips.CurrentHelpContext());
}

// Each of the three calls lacks one thing: the ink record, the job data, or the progress object
// itself. The low ink warning 0x1 would bring the count to 4 if the last two calls were acted on.
TEST(TipViewTest, WithoutJobOrInkInformationTheStatusChangesNothing) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    window.View().ChangeDialogType(3);
    const pm::CPrinterStatus noRaw = MakeStatus(1600);
    pm::CProgressInfo progress;
    progress.SetProgressData(MakeJob(7, 1, 2));
    pm::CProgressInfo empty;
    const pm::RawStatusRecord raw = InkRecord(0, 0x1);
    const pm::CPrinterStatus withInk = MakeStatus(1600, 0, 0, &raw);
    window.View().SetViewStatus(&noRaw, &progress);
    window.View().SetViewStatus(&withInk, &empty);
    window.View().SetViewStatus(&withInk, nullptr);
    EXPECT_EQ(3u, window.View().Tips().Tips().size());
}

// The ticks are counted from the case before, not from the start of the test.
struct HelpCase {
    int nTicks;
    int nContext;
};

TEST(TipViewTest, HelpContextsOfTheTips) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    window.View().ChangeDialogType(3);
    // "0x1A" is 26; "0x1G" is not hexadecimal and gives 0; "12" is decimal.
    for (const HelpCase& c : {HelpCase{0, 26}, HelpCase{5, 0}, HelpCase{5, 12}}) {
        for (int i = 0; i < c.nTicks; ++i) Tick(window.Hwnd());
        EXPECT_EQ(c.nContext, window.View().Tips().CurrentHelpContext());
    }
}

TEST(TipViewTest, AnEmptyTipListNeverIndexesOutsideIt) {
    // Declared before the window, so it is destroyed after it and the window never outlives its
    // module object.
    pm::CScopedModule bare = pm::LoadResourceLibrary(pmtest::BinDir() + L"\\pm_view_bare.dll");
    ASSERT_TRUE(bare.IsValid());
    CViewWindow window(bare.Get());
    ASSERT_TRUE(window.IsOpen());
    window.View().ChangeDialogType(3);
    pm::CTipView& tips = window.View().Tips();
    EXPECT_TRUE(tips.Tips().empty());
    // -1 means that no tip is current. The ticks that follow must leave it so, since index 0 would
    // already lie outside an empty list.
    EXPECT_EQ(-1, tips.CurrentIndex());
    for (int i = 0; i < 12; ++i) Tick(window.Hwnd());
    EXPECT_EQ(-1, tips.CurrentIndex());
    EXPECT_EQ(-1, tips.CurrentHelpContext());
    EXPECT_EQ(L"", TextOf(::GetDlgItem(window.Hwnd(), pm::IDC_TIPS_TEXT)));
    // The recorder is not handed to any call: while it exists, what the panels ask of the shell
    // ends up in its vectors. It must therefore be created before the button handler runs.
    CRecordingShell shell;
    EXPECT_EQ(nullptr, tips.OnHelpButton(window.Hwnd()));
    EXPECT_TRUE(shell.vecHelp.empty());
    // A status with ink warnings adds no special tip that the library does not have.
    const pm::RawStatusRecord raw = InkRecord(0, 0x1);
    const pm::CPrinterStatus status = MakeStatus(1600, 0, 0, &raw);
    pm::CProgressInfo progress;
    progress.SetProgressData(MakeJob(7, 1, 2));
    window.View().SetViewStatus(&status, &progress);
    EXPECT_TRUE(tips.Tips().empty());
}

TEST(TipViewTest, HiddenTheRotationStopsAndStartsAgainWhenShown) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    window.View().ChangeDialogType(3);
    pm::CTipView& tips = window.View().Tips();
    // Type 1 hides the tips panel. The index falls back to -1 with it, so showing the panel again
    // starts from the first tip and not from where the rotation stopped.
    window.View().ChangeDialogType(1);
    EXPECT_FALSE(tips.IsTimerRunning());
    EXPECT_EQ(-1, tips.CurrentIndex());
    window.View().ChangeDialogType(3);
    EXPECT_TRUE(tips.IsTimerRunning());
    EXPECT_EQ(0, tips.CurrentIndex());
}

struct HelpFileCase {
    const char* name;
    const wchar_t* pszFile;    // the data file's value for the profile's key
    // The '|' marks where the bin folder goes, because that folder is known only when the test
    // runs.
    const wchar_t* pszCall;    // what the shell is asked, after the bin folder; null: nothing
};

class TipHelpTest : public ::testing::TestWithParam<HelpFileCase> {};

// The help file comes from the driver's data file (here the profile, the printer being unknown
// to the spooler), in the driver's folder; .chm opens HTML help, anything else the classic engine.
TEST_P(TipHelpTest, TheHelpButtonOpensTheTipsTopic) {
    // The lookup has three stages: ENU in the Language section names a section, its VifHelpFile
    // gives the key TIPSHELP, and that key in the driver information section holds the file name
    // under test.
    const HelpFileCase& c = GetParam();
    // A full path is needed, as the profile functions look for a bare file name in the Windows
    // folder. The file is deleted first so that entries of an interrupted run cannot answer for
    // this one.
    const std::wstring strProfile = pmtest::BinDir() + L"\\pm_view_help_test.ini";
    ::DeleteFileW(strProfile.c_str());
    ::WritePrivateProfileStringW(L"Language", L"ENU", L"09,01", strProfile.c_str());
    ::WritePrivateProfileStringW(L"ENU", L"ResDll", L"pm_view_bare.dll", strProfile.c_str());
    ::WritePrivateProfileStringW(L"ENU", L"VifHelpFile", L"TIPSHELP", strProfile.c_str());
    ::WritePrivateProfileStringW(L"User Mode Printer Driver Information", L"TIPSHELP", c.pszFile, strProfile.c_str());
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    pm::PanelInitInfo info;
    info.strProfileName = strProfile;
    info.strPrinterName = L"PM No Such Printer";
    pm::CTipView& tips = window.View().Tips();
    // Initialize comes after the profile is written and before the button is pressed. No dialog
    // type is chosen here, yet the expected context 26 is that of the first tip.
    ASSERT_TRUE(tips.Initialize(window.Hwnd(), TestModule(), info));
    CRecordingShell shell;
    tips.OnHelpButton(window.Hwnd());
    if (c.pszCall != nullptr) {
        ASSERT_EQ(1u, shell.vecHelp.size());
        std::wstring strExpected = c.pszCall;
        // Every call that is not null must contain a '|': without one, find returns npos and
        // replace throws. "html |VKTEST.CHM 26" becomes "html ", the bin folder with a backslash,
        // then "VKTEST.CHM 26".
        strExpected.replace(strExpected.find(L'|'), 1, pmtest::BinDir() + L"\\");
        EXPECT_EQ(strExpected, shell.vecHelp[0]);
    } else {
        // A value that contains a path, or an empty one, leads to no call at all, not to a call
        // with a default file.
        EXPECT_TRUE(shell.vecHelp.empty());
    }
    ::DeleteFileW(strProfile.c_str());
}

// The case name becomes part of the test name, so it may hold only letters, digits and
// underscores, and no two may be equal.
INSTANTIATE_TEST_SUITE_P(
    Files, TipHelpTest,
    ::testing::Values(HelpFileCase{"Chm", L"VKTEST.CHM", L"html |VKTEST.CHM 26"},
                      HelpFileCase{"ClassicHelp", L"vktest.hlp", L"winhelp |vktest.hlp 26"},
                      HelpFileCase{"PathRefused", L"..\\..\\evil.chm", nullptr},
                      HelpFileCase{"NoFile", L"", nullptr}),
    [](const ::testing::TestParamInfo<HelpFileCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Progress bar and progress panel

struct FillCase {
    // The limits are 64 bits wide and signed, while the length and the fill are pixel counts in an
    // int.
    int64_t nMin, nMax, nPos;
    int nLength;
    int nFill;
};

TEST(ProgressBarTest, FillForEdgeCasesAndHugeValues) {
    // Between the limits the rows fit 1 + (pos - min) * (length - 1) / (max - min), rounded down:
    // 1 + 50 * 100 / 100 = 51, and 1 + 1 * 199 / 100 = 2. So the first step above the minimum
    // already shows a pixel, and the full length appears only at the maximum. From INT64_MIN to
    // INT64_MAX the difference no longer fits a signed 64-bit value, and multiplying it by the
    // length exceeds 64 bits altogether.
    const FillCase cases[] = {
        {0, 100, 50, 101, 51},
        {0, 100, 100, 200, 200},
        {0, 100, 1, 200, 2},
        {0, 100, 0, 200, 0},          // at the minimum: background only
        {10, 100, 5, 200, 0},         // below the minimum
        {0, 100, 150, 200, 200},      // limited to the maximum
        {5, 5, 5, 200, 0},            // maximum equal to the minimum
        {5, 5, 9, 200, 0},
        {9, 5, 7, 200, 0},            // maximum below the minimum
        {0, 100, 50, 0, 0},           // no room
        {0, 0xFFFFFFFFll, 0x80000000ll, 201, 101},
        {INT64_MIN, INT64_MAX, INT64_MAX, 1000, 1000},
        {INT64_MIN, INT64_MAX, 0, 1001, 501},
        {INT64_MIN, INT64_MAX, INT64_MIN + 1, 1000, 1},
        {0, INT64_MAX, INT64_MAX - 1, INT_MAX, INT_MAX - 1},
    };
    for (const FillCase& c : cases) {
        EXPECT_EQ(c.nFill, pm::ProgressBarFill(c.nMin, c.nMax, c.nPos, c.nLength))
            << c.nMin << ".." << c.nMax << " at " << c.nPos << " over " << c.nLength;
    }
}

TEST(ProgressBarTest, TheProgressPanelShowsTheJobAndRefusesAFormatOfTheWrongKind) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    window.View().ChangeDialogType(3);
    // The reference stays with the panel's own bar, so the checks in the loop see each update
    // without fetching it again.
    const pm::CProgressBar& bar = window.View().Progress().Bar();
    EXPECT_EQ(0, bar.Minimum());
    EXPECT_EQ(100, bar.Maximum());
    EXPECT_EQ(0, bar.FilledPixels());

    struct Case {
        DWORD dwPos, dwTotal;
        DWORD dwRemainValid, dwRemain;
        int64_t nMax, nPos;
        const wchar_t* pszRemain;
    };
    // 1702 of the test library is "About %s minutes": not a format for a number, so no text.
    const Case cases[] = {
        {30, 60, 1, 30, 60, 30, L"About 30 seconds"},
        {0x80000000u, 0xFFFFFFFFu, 1, 600, 0xFFFFFFFFll, 0x80000000ll, L""},
        {5, 0, 0, 0, 100, 0, L""},
    };
    // The cases share one window, so each must replace what the one before left. In the last, a
    // total of 0 brings back the range 0 to 100 at position 0, and the cleared valid flag empties
    // the remaining time.
    for (const Case& c : cases) {
        pm::PMJobRecord job = MakeJob(9, 2, 3);
        job.adwProgress[0] = c.dwPos;
        job.adwProgress[1] = c.dwTotal;
        job.dwRemainTimeValid = c.dwRemainValid;
        job.dwRemainTime = c.dwRemain;
        pm::CProgressInfo progress;
        progress.SetProgressData(job);
        // The status may be null: the progress panel takes all it shows here from the job.
        window.View().SetViewStatus(nullptr, &progress);
        EXPECT_EQ(c.nMax, bar.Maximum());
        // 0x80000000 must arrive as a positive number; passing through a signed 32-bit value would
        // turn it negative and below the minimum.
        EXPECT_EQ(c.nPos, bar.Position());
        EXPECT_EQ(c.pszRemain, TextOf(::GetDlgItem(window.Hwnd(), pm::IDC_PROGRESS_REMAIN)));
        EXPECT_EQ(L"Sheet 2 of 3", TextOf(::GetDlgItem(window.Hwnd(), pm::IDC_PROGRESS_PAGES)));
    }
}

TEST(ProgressBarTest, ThePauseButtonFollowsThePausedState) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    window.View().ChangeDialogType(3);
    HWND hPause = ::GetDlgItem(window.Hwnd(), pm::IDC_PRNPAUSE_BTN);
    pm::PMJobRecord job = MakeJob(9, 1, 3);
    pm::CProgressInfo progress;
    progress.SetProgressData(job);
    window.View().SetViewStatus(nullptr, &progress);
    EXPECT_EQ(L"&Pause", TextOf(hPause));
    // The pause command was sent (button disabled); the job reports paused: offered again.
    ::EnableWindow(hPause, FALSE);
    // Only the job status changes; the id and the sheets stay, so the new caption cannot come from
    // a change of job.
    job.dwJobStatus = pm::VKM_JOBSTATUS_PAUSED;
    progress.SetProgressData(job);
    window.View().SetViewStatus(nullptr, &progress);
    EXPECT_EQ(L"&Resume", TextOf(hPause));
    // It is the reported state that enables the button again, as nothing in the test presses it.
    EXPECT_TRUE(::IsWindowEnabled(hPause));
}

// ---------------------------------------------------------------------------------------------
// Shortened names

TEST(ShortTextTest, LongNamesEndInDotsAndFit) {
    HDC hdc = ::GetDC(nullptr);
    // Text widths depend on the font selected in the device context, so one font serves both the
    // measuring here and ShortenText. The old object is put back before the context is released; a
    // stock font is not deleted.
    HGDIOBJ hOld = ::SelectObject(hdc, ::GetStockObject(DEFAULT_GUI_FONT));
    auto Width = [&](const std::wstring& s) {
        SIZE size = {};
        ::GetTextExtentPoint32W(hdc, s.c_str(), static_cast<int>(s.size()), &size);
        return static_cast<int>(size.cx);
    };
    const std::wstring strLong = L"A very long document name that cannot fit, 2026 edition.pdf";
    const int nFull = Width(strLong);
    // The text must be narrower than the width, not equal to it: at nFull + 1 it stays whole,
    // while at exactly nFull, the first width of the loop, it is already shortened.
    EXPECT_EQ(strLong, pm::ShortenText(hdc, strLong, nFull + 1));
    for (int nWidth : {nFull, nFull / 2, 40}) {
        const std::wstring strShort = pm::ShortenText(hdc, strLong, nWidth);
        ASSERT_GE(strShort.size(), 3u);
        EXPECT_EQ(L"...", strShort.substr(strShort.size() - 3));
        EXPECT_LT(Width(strShort), nWidth);
        // What stands before the dots is an unchanged beginning of the name, with nothing cut from
        // the middle.
        EXPECT_EQ(strLong.substr(0, strShort.size() - 3), strShort.substr(0, strShort.size() - 3));
    }
    // Even where the dots themselves do not fit they are returned, so the result can be wider than
    // asked. Empty text stays empty and gets no dots.
    EXPECT_EQ(L"...", pm::ShortenText(hdc, strLong, 1));
    EXPECT_EQ(L"", pm::ShortenText(hdc, L"", 10));
    ::SelectObject(hdc, hOld);
    ::ReleaseDC(nullptr, hdc);
}

TEST(ShortTextTest, TheDocumentNameIsShortenedToItsControl) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    HWND hName = ::GetDlgItem(window.Hwnd(), pm::IDC_PROGRESS_DOCUMENT);
    const std::wstring strLong(200, L'W');
    pm::SetShortenedText(hName, strLong);
    const std::wstring strShown = TextOf(hName);
    EXPECT_LT(strShown.size(), strLong.size());
    EXPECT_EQ(L"...", strShown.substr(strShown.size() - 3));
    // A second call starts from the new text alone, so nothing of the shortened name remains.
    pm::SetShortenedText(hName, L"Short.pdf");
    EXPECT_EQ(L"Short.pdf", TextOf(hName));
}

// ---------------------------------------------------------------------------------------------
// Support target

class SupportTargetTest : public ::testing::Test {
protected:
    // The name becomes part of registry keys under HKEY_LOCAL_MACHINE, such as "PM Support Test
    // Driver PSolver". Writing there normally takes administrator rights.
    static constexpr wchar_t kDriver[] = L"PM Support Test Driver";
    static constexpr wchar_t kFolder[] = L"C:\\Drivers\\PMTest";
    // The results are ignored because most cases create only one of the two keys, or none. The
    // test also calls this between its cases.
    void TearDown() override {
        for (const wchar_t* pszSuffix : {L" PSolver", L" TS_URL"}) {
            ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(L"software\\VOREK\\") + kDriver + pszSuffix).c_str());
            ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::wstring(L"software\\VOREK\\") + kDriver + pszSuffix).c_str());
        }
    }
    // A void function, as ASSERT_TRUE requires. When the key cannot be opened, the failure is
    // recorded and only Put is left; the case then goes on without its value.
    static void Put(const wchar_t* pszBase, const wchar_t* pszSubkey, const wchar_t* pszValue, const wchar_t* pszText) {
        pm::RegKey key;
        ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, std::wstring(L"software\\VOREK\\") + kDriver + pszBase + L"\\" + pszSubkey, true));
        key.WriteString(pszValue, pszText);
    }
};

struct TargetCase {
    const char* name;
    const wchar_t* pszSolverE;   // KeyFile of PSolver\E (null: no such value)
    const wchar_t* pszSolverX;   // KeyFile of PSolver\X
    const wchar_t* pszUrlE;      // TSupportURL of TS_URL\E
    const wchar_t* pszTarget;
    // 1 when the target comes from PSolver, 2 when it comes from TS_URL, and 0 together with an
    // empty target.
    int nKind;
};

TEST_F(SupportTargetTest, OnlyPackageDocumentsAndWebAddressesAreTaken) {
    // An empty or refused solver entry does not end the search: subkey X is tried after an empty
    // E, and TS_URL after a refused program. Forward slashes come back as backslashes. PMTest2
    // begins with the same letters as the package folder, so comparing the beginnings without the
    // separator would let it through.
    const TargetCase cases[] = {
        {"SolverDocument", L"C:\\Drivers\\PMTest\\solver\\index.htm", nullptr, nullptr,
         L"C:\\Drivers\\PMTest\\solver\\index.htm", 1},
        {"SolverInAnotherSubkey", L"", L"C:/Drivers/PMTest/ps.html", nullptr, L"C:\\Drivers\\PMTest\\ps.html", 1},
        {"SolverAddress", L"https://solver.example/vk", nullptr, nullptr, L"https://solver.example/vk", 1},
        {"SupportAddress", nullptr, nullptr, L"http://support.example/vk-s700?lang=en", L"http://support.example/vk-s700?lang=en", 2},
        {"ProgramRefusedAddressTaken", L"C:\\Windows\\system32\\calc.exe", nullptr, L"https://support.example/",
         L"https://support.example/", 2},
        {"ProgramInThePackageRefused", L"C:\\Drivers\\PMTest\\setup.exe", nullptr, nullptr, L"", 0},
        {"LeavingThePackageRefused", L"C:\\Drivers\\PMTest\\..\\evil.htm", nullptr, nullptr, L"", 0},
        {"AnotherFolderRefused", L"C:\\Drivers\\PMTest2\\index.htm", nullptr, nullptr, L"", 0},
        {"StreamRefused", L"C:\\Drivers\\PMTest\\index.htm:evil.exe", nullptr, nullptr, L"", 0},
        {"RelativeRefused", L"index.htm", nullptr, nullptr, L"", 0},
        {"FileAddressRefused", nullptr, nullptr, L"file:///C:/Windows/system32/calc.exe", L"", 0},
        {"ScriptRefused", nullptr, nullptr, L"javascript:alert(1)", L"", 0},
        {"CommandLineRefused", nullptr, nullptr, L"https://x.example/ \"C:\\evil.exe\"", L"", 0},
        {"NothingThere", nullptr, nullptr, nullptr, L"", 0},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework calls TearDown only after the whole test, so it is called here by hand;
        // otherwise the entry of one case would still answer in the next.
        TearDown();
        // Null writes nothing at all, while an empty string creates the subkey with an empty
        // value, which is a case of its own.
        if (c.pszSolverE) Put(L" PSolver", L"E", L"KeyFile", c.pszSolverE);
        if (c.pszSolverX) Put(L" PSolver", L"X", L"KeyFile", c.pszSolverX);
        if (c.pszUrlE) Put(L" TS_URL", L"E", L"TSupportURL", c.pszUrlE);
        const pm::SupportTarget target = pm::FindSupportTarget(kDriver, kFolder);
        EXPECT_EQ(c.pszTarget, target.strTarget);
        EXPECT_EQ(c.nKind, target.nKind);
    }
}

struct SupportButtonCase {
    const char* name;
    int nKind;
    int nSupportDialog;
    int nAnswer;
    // Follows the ShellExecute convention that a value above 32 means success: 42 has opened,
    // while 2 and 31 are errors.
    INT_PTR nOpenResult;
    size_t nQuestions;
    // True also when opening fails, since the attempt itself is recorded.
    bool bOpened;
    const wchar_t* pszFailure;  // the failure box, or null
};

class SupportButtonTest : public ::testing::TestWithParam<SupportButtonCase> {};

TEST_P(SupportButtonTest, AsksOpensAndTellsOfFailure) {
    const SupportButtonCase& c = GetParam();
    const std::wstring strProfile = pmtest::BinDir() + L"\\pm_view_support_test.ini";
    ::WritePrivateProfileStringW(L"PM-TEST", L"SupportDialog", std::to_wstring(c.nSupportDialog).c_str(), strProfile.c_str());
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    pm::CSupportView& support = window.View().Support();
    pm::PanelInitInfo info;
    info.strProfileName = strProfile;
    // Must equal the section name written to the profile above, because SupportDialog is looked up
    // under the model.
    info.strModelId = L"PM-TEST";
    ASSERT_TRUE(support.Initialize(window.Hwnd(), TestModule(), info));
    CRecordingShell shell;
    shell.nAnswer = c.nAnswer;
    shell.nOpenResult = c.nOpenResult;
    // The target is passed in directly, so the registry plays no part in this test.
    support.OnSupportButton(window.Hwnd(), {L"https://support.example/vk", c.nKind});
    size_t nQuestions = 0;
    std::wstring strFailure;
    for (const std::wstring& strBox : shell.vecBoxes) {
        // rfind with position 0 can match only at the very start, so this tests for a box with
        // that title. Questions are counted, and of the failures the last text is kept.
        if (strBox.rfind(L"Support question | ", 0) == 0) ++nQuestions;
        if (strBox.rfind(L"Support failed | ", 0) == 0) strFailure = strBox;
    }
    EXPECT_EQ(c.nQuestions, nQuestions);
    EXPECT_EQ(c.bOpened, !shell.vecOpened.empty());
    EXPECT_EQ(c.pszFailure ? c.pszFailure : L"", strFailure);
    ::DeleteFileW(strProfile.c_str());

    // A target that is not allowed is never handed to the shell.
    shell.vecOpened.clear();
    // Both kinds occur among the cases, so the refusal is checked for each of them.
    support.OnSupportButton(window.Hwnd(), {L"C:\\Windows\\system32\\calc.exe", c.nKind});
    EXPECT_TRUE(shell.vecOpened.empty());
}

// SupportDialog 1 asks before an address of kind 2 is opened, and 0 opens it at once.
// SolverNeverAsked combines setting 1 with the answer IDNO and still opens, because kind 1 gets no
// question.
INSTANTIATE_TEST_SUITE_P(
    Cases, SupportButtonTest,
    ::testing::Values(
        SupportButtonCase{"AddressAskedYes", 2, 1, IDYES, 42, 1, true, nullptr},
        SupportButtonCase{"AddressAskedNo", 2, 1, IDNO, 42, 1, false, nullptr},
        SupportButtonCase{"AddressNotAsked", 2, 0, IDNO, 42, 0, true, nullptr},
        SupportButtonCase{"SolverNeverAsked", 1, 1, IDNO, 42, 0, true, nullptr},
        SupportButtonCase{"SolverFails", 1, 0, IDYES, 2, 0, true, L"Support failed | Cannot open: 3"},
        SupportButtonCase{"AddressFails", 2, 1, IDYES, 31, 1, true, L"Support failed | Cannot open: 4"}),
    [](const ::testing::TestParamInfo<SupportButtonCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Picture control

// The colour the control paints at a point, through WM_PRINTCLIENT into a bitmap of its own.
COLORREF PaintedPixel(HWND hCtl, int x, int y) {
    // The client rectangle starts at 0,0, so right and bottom are also the width and height of the
    // bitmap.
    RECT rc = {};
    ::GetClientRect(hCtl, &rc);
    HDC hScreen = ::GetDC(nullptr);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    // Made to match the screen and not hMem: a new memory context holds a monochrome bitmap, and
    // one made to match it would lose the colours.
    HBITMAP hBitmap = ::CreateCompatibleBitmap(hScreen, rc.right, rc.bottom);
    HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
    ::SendMessageW(hCtl, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hMem), PRF_CLIENT);
    // The pixel is read while the bitmap is still selected; after the old one is put back, hMem no
    // longer shows what was painted.
    const COLORREF cr = ::GetPixel(hMem, x, y);
    ::SelectObject(hMem, hOld);
    ::DeleteObject(hBitmap);
    ::DeleteDC(hMem);
    ::ReleaseDC(nullptr, hScreen);
    return cr;
}

TEST(PictureControlTest, TheOverlayBlinksOnTimerTwentyAndAStaticOneStays) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    // Declared after the window, so it is destroyed while the dialog it is attached to still
    // exists.
    pm::CPictureCtrl picture;
    ASSERT_TRUE(picture.Attach(window.Hwnd(), pm::IDC_STATUS_PICTURE, TestModule()));
    picture.SetSize(111, 88);
    picture.SetBitmaps({7001});
    // There is only one bitmap to show, so it is the blinking badge that makes the timer
    // necessary.
    picture.SetOverlay(7002, true, 0);
    EXPECT_TRUE(picture.IsTimerRunning());
    const SIZE size = picture.PixelSize();
    EXPECT_EQ(pm::ScaleForScreen(111), size.cx);
    const int nIcon = pm::ScaleForScreen(32);
    // The centre of a badge in the bottom-right corner. Without screen scaling the picture is 111
    // by 88 and the icon 32, which gives the point 95, 72.
    const int xBadge = size.cx - nIcon / 2, yBadge = size.cy - nIcon / 2;
    const COLORREF crPicture = RGB(0x80, 0xD0, 0xF0);
    const COLORREF crBadge = RGB(0xFF, 0, 0);
    EXPECT_EQ(crPicture, PaintedPixel(picture.Handle(), 4, 4));
    // Badge on, off, on: one half second each.
    for (COLORREF crExpected : {crBadge, crPicture, crBadge, crPicture}) {
        EXPECT_EQ(crExpected, PaintedPixel(picture.Handle(), xBadge, yBadge));
        ::SendMessageW(picture.Handle(), WM_TIMER, pm::kPictureTimerId, 0);
    }
    // A badge that does not blink stays, and one bitmap needs no timer.
    picture.SetOverlay(7002, false, 0);
    EXPECT_FALSE(picture.IsTimerRunning());
    ::SendMessageW(picture.Handle(), WM_TIMER, pm::kPictureTimerId, 0);
    // The extra tick just sent would have hidden a blinking badge.
    EXPECT_EQ(crBadge, PaintedPixel(picture.Handle(), xBadge, yBadge));
    // The pointer icon sits at the top-right corner.
    picture.SetOverlay(0, false, 7002);
    // Overlay 0 takes the badge away, so its old place shows the picture again.
    EXPECT_EQ(crPicture, PaintedPixel(picture.Handle(), xBadge, yBadge));
    EXPECT_EQ(crBadge, PaintedPixel(picture.Handle(), xBadge, nIcon / 2));
}

TEST(PictureControlTest, SeveralBitmapsAreShownInTurn) {
    CViewWindow window(TestModule());
    ASSERT_TRUE(window.IsOpen());
    pm::CPictureCtrl picture;
    ASSERT_TRUE(picture.Attach(window.Hwnd(), pm::IDC_PROGRESS_ANIMATION, TestModule()));
    picture.SetBitmaps({7001, 9998, 9999});
    EXPECT_TRUE(picture.IsTimerRunning());
    // The first bitmap is already current before any tick, so the first tick moves to the second
    // and the third wraps around. The index moves on to ids that have no bitmap too.
    for (int nExpected : {9998, 9999, 7001}) {
        ::SendMessageW(picture.Handle(), WM_TIMER, pm::kPictureTimerId, 0);
        EXPECT_EQ(nExpected, picture.CurrentBitmap());
    }
    // A missing bitmap paints the background.
    ::SendMessageW(picture.Handle(), WM_TIMER, pm::kPictureTimerId, 0);
    // The tick after the wrap makes 9998 current again, and with no bitmap to draw, the white
    // background is left.
    EXPECT_EQ(RGB(255, 255, 255), PaintedPixel(picture.Handle(), 3, 3));
    picture.Stop();
    EXPECT_FALSE(picture.IsTimerRunning());
}

}  // namespace
