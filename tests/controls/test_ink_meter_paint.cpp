// What an ink meter shows, sampled where the colour is the point: the transparency key never
// reaches the screen, an empty gauge is white inside, the ink fills it, the symbols are drawn.
#include <gtest/gtest.h>

#include <windows.h>

#include "controls/ink_meter.h"
#include "tests/controls/controls_test_util.h"

namespace {

using namespace pm;
using ctltest::CCapture;

// Fails both colour tests below: its red of 60 is neither above 150 nor below 60. Parent pixels
// showing through are thus never counted as ink or symbol.
constexpr COLORREF kParentGreen = RGB(60, 120, 60);

// Ranges instead of exact values, so shaded pixels of a symbol or of the ink count too.
bool IsReddish(COLORREF c) { return GetRValue(c) > 150 && GetGValue(c) < 90 && GetBValue(c) < 90; }
bool IsCyanish(COLORREF c) { return GetRValue(c) < 60 && GetGValue(c) > 180 && GetBValue(c) > 180; }

class InkMeterPaintTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_classes.IsRegistered()); }
    // A bar of 30 by 100 with code 2 in slot 1, full proportion and no notification. The set-up
    // must come first, as the level is stored for the slot it names. Tests with two bars pass
    // another x to keep them apart.
    HWND Bar(int nLevel, int x = 10) {
        HWND h = m_parent.CreateMeter(390, x, 10, 30, 100);
        ctltest::SendInkUpdate(h, INKKIND_BAR_SETUP, {{0, 2}, {65, 1}, {66, 100}, {68, -1}});
        ctltest::SendInkUpdate(h, INKKIND_BAR_LEVEL, {{1, nLevel}});
        // Lets the pending paint messages run before anything is sampled.
        ctltest::PumpMessages(50);
        return h;
    }

    ctltest::CBuiltInClasses m_classes;
    ctltest::CTestParent m_parent{kParentGreen};
};

TEST_F(InkMeterPaintTest, WithoutKindTwentySixTheParentShowsThroughAndTheKeyNever) {
    HWND hBar = Bar(50);
    HWND hTank = m_parent.CreateMeter(391, 60, 10, 40, 100);
    ctltest::SendInkUpdate(hTank, INKKIND_TANK_SETUP, {{0, 3}});
    ctltest::SendInkUpdate(hTank, INKKIND_TANK_LEVEL, {{1, 60}});
    HWND hEmpty = m_parent.CreateMeter(392, 120, 10, 40, 100);  // kind 0 of a fresh meter: draws nothing
    ctltest::PumpMessages(50);
    for (HWND h : {hBar, hTank, hEmpty}) {
        const CCapture shot(h);
        EXPECT_EQ(shot.CountColour(kInkMeterKey), 0);
        // Column 1 lies outside the gauge in all three meters, so the parent's colour must be seen
        // there.
        EXPECT_EQ(shot.At(1, 50), kParentGreen) << "the bar's left margin, the tank's side";
    }
    // A repaint after an update puts the parent's background back first.
    ctltest::SendInkUpdate(hTank, INKKIND_TANK_LEVEL, {{1, 10}});
    const CCapture shot(hTank);
    EXPECT_EQ(shot.CountColour(kInkMeterKey), 0);
    EXPECT_EQ(shot.At(1, 50), kParentGreen);
}

TEST_F(InkMeterPaintTest, KindTwentySixPaintsItsOwnBackground) {
    HWND hBar = Bar(50);
    ctltest::SendInkUpdate(hBar, INKKIND_OPAQUE, {{0, 0xFFFFFF}});
    ctltest::SendInkUpdate(hBar, INKKIND_BAR_LEVEL, {{1, 50}});
    const CCapture shot(hBar);
    // The same pixel that shows the parent's green when kind 26 was not sent.
    EXPECT_EQ(shot.At(1, 50), RGB(255, 255, 255));
}

TEST_F(InkMeterPaintTest, AnEmptyGaugeIsWhiteInsideAndAFullOneIsInk) {
    HWND hEmpty = Bar(0, 10);
    HWND hFull = Bar(100, 60);
    const CCapture empty(hEmpty);
    const CCapture full(hFull);
    // Near the top, in the middle and near the bottom of the 100 rows, at the centre of the 30
    // columns.
    for (int y : {10, 50, 90}) {
        EXPECT_EQ(empty.At(15, y), RGB(255, 255, 255)) << y;
        EXPECT_TRUE(IsCyanish(full.At(15, y))) << std::hex << full.At(15, y);
    }
    EXPECT_EQ(empty.Count(IsCyanish), 0);
}

TEST_F(InkMeterPaintTest, AHalfBarIsFilledFromTheBottom) {
    HWND hBar = Bar(50);
    const CCapture shot(hBar);
    // A level of 50 fills the lower half, so row 20 stays white and row 80 is ink.
    EXPECT_EQ(shot.At(15, 20), RGB(255, 255, 255));
    EXPECT_TRUE(IsCyanish(shot.At(15, 80)));
}

TEST_F(InkMeterPaintTest, SymbolsAreDrawnFromTheModuleThatHoldsThem) {
    HWND hError = Bar(0, 10);
    ctltest::SendInkUpdate(hError, INKKIND_BAR_SYMBOL, {{1, 0}, {67, 1}, {68, kInkSymbolError}});
    // Differs from the first bar only in entry 67, so the missing red is due to the flag.
    HWND hPlain = Bar(0, 60);
    ctltest::SendInkUpdate(hPlain, INKKIND_BAR_SYMBOL, {{1, 0}, {67, 0}, {68, kInkSymbolError}});
    HWND hWarning = m_parent.CreateMeter(393, 110, 10, 30, 100);
    // White fails the yellow test below because its blue is 255, so the background does not add to
    // the count.
    ctltest::SendInkUpdate(hWarning, INKKIND_OPAQUE, {{0, 0xFFFFFF}});
    ctltest::SendInkUpdate(hWarning, INKKIND_BAR_SETUP, {{0, 1}, {65, 1}, {66, 100}, {68, -1}});
    ctltest::SendInkUpdate(hWarning, INKKIND_BAR_SYMBOL, {{1, 5}, {67, 1}, {68, kInkSymbolWarning}});
    ctltest::PumpMessages(50);

    EXPECT_GT(CCapture(hError).Count(IsReddish), 20);
    EXPECT_EQ(CCapture(hPlain).Count(IsReddish), 0) << "symbol flag 0";
    const CCapture warning(hWarning);
    EXPECT_GT(warning.Count([](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) > 150 && GetBValue(c) < 80; }),
              20)
        << "yellow of the warning triangle";
    EXPECT_GT(ctltest::MeterState(hWarning).nSymbolSize, 0);
    EXPECT_EQ(ctltest::MeterState(hWarning).uSymbolId % 4, 0u) << "a warning image";
}

TEST_F(InkMeterPaintTest, DisabledMetersShowNoInk) {
    // A full bar would show cyan all the way up, so a count of 0 means that disabling removed the
    // ink.
    HWND hBar = Bar(100);
    ::EnableWindow(hBar, FALSE);
    ctltest::PumpMessages(50);
    EXPECT_EQ(CCapture(hBar).Count(IsCyanish), 0);
}

}  // namespace
