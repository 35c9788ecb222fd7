/*
 * Draws one meter into an off-screen picture and copies that to the target. PaintInkMeter makes a
 * painter for a single paint; its Draw resets the layout results, fills the background and takes
 * the tank or the bar path by display group. Both paths turn the shown value into a level row,
 * paint the empty part and the ink around that row, and place the symbol or the text last so that
 * it lies on top. The state record is input and output at once: client rectangle, kind, code and
 * flags must be set beforehand, and the layout found is stored back.
 */
#include "controls/ink_meter_paint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shared/trace_log.h"

namespace pm {

namespace {

constexpr int kTextStrip = 15;     // percentage text strip height at 96 dpi
constexpr int kTextPoints = 9;
constexpr char kTextFace[] = "Arial";
constexpr int kMargin = 2;

// The colours are COLORREF values, blue in the high byte and red in the low one, so 0xFFFF00 is
// cyan and 0x00FFFF is yellow. Just the first nCount entries of acr are drawn.
struct Segments {
    int nCount;
    int nWidthPercent;
    COLORREF acr[6];
};

// Multi-colour cartridge segments by code (index 2..8).
const Segments kSegments[9] = {
    {0, 0, {}},
    {0, 0, {}},
    {2, 50, {0xFFFF00, 0xFFFF80}},
    {2, 50, {0xFF00FF, 0xFF80FF}},
    {3, 34, {0xFFFF00, 0xFF00FF, 0x00FFFF}},
    {4, 25, {0xFFFF00, 0x00FFFF, 0x000000, 0xFF00FF}},
    {5, 20, {0xFFFF00, 0xFFFF80, 0xFF00FF, 0xFF80FF, 0x00FFFF}},
    {6, 17, {0xFFFF00, 0xFFFF80, 0xFF00FF, 0xFF80FF, 0x008080, 0x00FFFF}},
    {4, 25, {0x000000, 0xFF00FF, 0xFFFF00, 0x00FFFF}},
};

// Monochrome 8 x 8 patterns: a fine checker for the dithered fill, diagonals for the hatch.
constexpr WORD kDitherBits[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
// One WORD per row, because CreateBitmap expects each scan line padded to 16 bits; the eight
// pattern bits sit in the low byte.
constexpr WORD kHatchBits[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};

// A brush of a monochrome pattern: 0 bits in crZero, 1 bits in crOne (set on the DC when used).
class CPatternFill {
public:
    // The brush keeps its own copy of the pattern, so the bitmap may go at the end of the
    // constructor. If either creation fails, the brush stays invalid and Fill falls back to a
    // solid colour.
    explicit CPatternFill(const WORD* pBits) {
        CScopedBitmap hPattern(::CreateBitmap(8, 8, 1, 1, pBits));
        if (hPattern.IsValid()) m_hBrush.Reset(::CreatePatternBrush(hPattern.Get()));
    }
    void Fill(HDC hdc, const RECT& rc, COLORREF crZero, COLORREF crOne) const {
        if (!m_hBrush.IsValid()) {
            FillSolid(hdc, rc, crZero);
            return;
        }
        // GDI paints the 0 bits of a monochrome pattern brush in the text colour and the 1 bits in
        // the background colour, hence this assignment. Both are put back afterwards, since later
        // drawing uses the same device context.
        const COLORREF crText = ::SetTextColor(hdc, crZero);
        const COLORREF crBack = ::SetBkColor(hdc, crOne);
        ::FillRect(hdc, &rc, m_hBrush.Get());
        ::SetTextColor(hdc, crText);
        ::SetBkColor(hdc, crBack);
    }

private:
    CScopedBrush m_hBrush;
};

// A one pixel outline lying wholly inside rc. Right and bottom are exclusive, so the last column
// is right - 1 and the last row bottom - 1.
void Frame(HDC hdc, const RECT& rc, COLORREF cr) {
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    FillSolid(hdc, RECT{rc.left, rc.top, rc.right, rc.top + 1}, cr);
    FillSolid(hdc, RECT{rc.left, rc.bottom - 1, rc.right, rc.bottom}, cr);
    FillSolid(hdc, RECT{rc.left, rc.top, rc.left + 1, rc.bottom}, cr);
    FillSolid(hdc, RECT{rc.right - 1, rc.top, rc.right, rc.bottom}, cr);
}

// Does not check the size: a rectangle narrower than 2n comes back with right less than left, and
// likewise for the height. DrawBar limits its inner height to 0 for this case.
RECT Inset(const RECT& rc, int n) { return RECT{rc.left + n, rc.top + n, rc.right - n, rc.bottom - n}; }

// The weights add up to 100, so the result stays in 0..255. Magenta gives (7650 + 2805) / 100 =
// 104 and counts as dark in DrawText, cyan gives 178 and counts as light.
int Luminance(COLORREF cr) { return (GetRValue(cr) * 30 + GetGValue(cr) * 59 + GetBValue(cr) * 11) / 100; }

// The symbol bitmaps of one size, loaded for one paint.
struct SymbolBitmaps {
    // Image and mask are filled together by LoadSymbol or stay empty together; nSize is the width
    // of the image, which is drawn as a square.
    CScopedBitmap hImage;
    CScopedBitmap hMask;
    int nSize = 0;
    UINT uId = 0;
};

class CInkMeterPainter {
public:
    // Kind, code, value and enabled flag are copied once, so one paint works with one set of
    // values; layout results go through m_st straight into the window's record.
    CInkMeterPainter(InkMeterState& st, HDC hdc, int nDpi)
        : m_st(st), m_hdc(hdc), m_nDpi(nDpi),
          m_nWidth(st.rcClient.right - st.rcClient.left), m_nHeight(st.rcClient.bottom - st.rcClient.top),
          m_nKind(st.anEntry[INKENTRY_KIND]), m_nCode(st.anEntry[INKENTRY_CODE]),
          m_group(InkGroupOf(m_nKind, m_nCode)), m_nValue(InkShownValue(st)),
          m_bEnabled(st.anEntry[INKENTRY_ENABLED] != 0) {}

    void Draw() {
        // Cleared first, so that a paint without symbol or text does not report the layout of the
        // one before. -1 marks a row that was not drawn. nSymbolLeft is not reset and has a
        // meaning only while nSymbolSize is above 0.
        m_st.nLayoutCase = INKPLACE_NONE;
        m_st.nSymbolSize = 0;
        m_st.uSymbolId = 0;
        m_st.nTextTop = -1;
        m_st.nLevelY = -1;
        FillSolid(m_hdc, RECT{0, 0, m_nWidth, m_nHeight}, m_st.crBackground);
        switch (m_group) {
            case InkGroup::SingleTank:
            case InkGroup::IndexedTank:
            case InkGroup::SizedTank:
            case InkGroup::MultiColour:
            case InkGroup::TwoTank:
            case InkGroup::FourTank:
                DrawTank();
                break;
            case InkGroup::Bar:
                DrawBar();
                break;
            case InkGroup::None:
                break;
        }
        // Comes after the drawing so that nothing covers it; a meter of group None gets it too.
        if (m_st.bFocus) DrawFocusFrame(m_hdc, RECT{0, 0, m_nWidth, m_nHeight});
    }

private:
    bool IsSegmented() const {
        return m_group == InkGroup::MultiColour || m_group == InkGroup::TwoTank || m_group == InkGroup::FourTank;
    }
    bool ShowsSymbol() const {
        // The range test relies on kinds 18, 19 and 20 being consecutive. The kind alone is not
        // enough: the symbol flag must be set as well.
        const bool bKind = (m_nKind >= INKKIND_SIZED_SYMBOL && m_nKind <= INKKIND_MULTI_SYMBOL) ||
                           m_nKind == INKKIND_BAR_SYMBOL || m_nKind == INKKIND_BAR_SYMBOL_NOTEXT;
        return bKind && m_st.bSymbol != 0;
    }
    bool ShowsText() const {
        // The kinds accepted here and those of ShowsSymbol do not overlap, so one paint has a
        // symbol or a text, not both. The multi-colour warning kind gets its text only when the
        // cartridge code puts it in the two-tank group.
        if (!m_st.bPercentText) return false;
        return m_nKind == INKKIND_INDEXED_WARNING || m_nKind == INKKIND_SIZED_WARNING ||
               m_nKind == INKKIND_BAR_WARNING || (m_nKind == INKKIND_MULTI_WARNING && m_group == InkGroup::TwoTank);
    }
    COLORREF InkColour() const {
        if (!m_bEnabled) return ::GetSysColor(COLOR_BTNFACE);
        return InkColourOf(m_nCode, m_nKind, m_st.bLightBlack != 0);
    }
    // A disabled meter has the same button face colour for the empty part and the ink, so its
    // level cannot be seen unless the empty part is hatched.
    COLORREF EmptyColour() const { return m_bEnabled ? RGB(255, 255, 255) : ::GetSysColor(COLOR_BTNFACE); }
    COLORREF OutlineColour() const {
        if (m_nKind >= INKKIND_SIZED_SYMBOL && m_nKind <= INKKIND_MULTI_SYMBOL) {
            // A white outline would vanish on an opaque white background, so light gray is used
            // there, and on opaque black too; on other backgrounds the symbol kinds are outlined
            // in white.
            const bool bPlain = m_st.crBackground == RGB(255, 255, 255) || m_st.crBackground == RGB(0, 0, 0);
            return (m_st.bOpaque && bPlain) ? RGB(0xC0, 0xC0, 0xC0) : RGB(255, 255, 255);
        }
        return ::GetSysColor(COLOR_WINDOWTEXT);
    }

    // Tanks: a cap of 1.5 u over a body whose interior holds f rows; the level line at
    // (100 - value) x f / 100 below the interior's top.
    void DrawTank() {
        // The + 1 keeps u, and with it the cap, at one pixel or more in a tiny window. At 70 x 100
        // pixels u is min(11, 11) = 11, the cap takes 16 rows and nFull is 100 - 16 - 2 = 82, the
        // 2 being the body's frame rows.
        const int u = std::min(m_nHeight / 10 + 1, m_nWidth / 7 + 1);
        const int nCap = u * 3 / 2;
        int nLeft = 0;
        int nRight = m_nWidth;
        // The single tank uses about the middle half of the width. The free quarter on its right
        // is where PlaceTankSymbol can put a symbol beside the level; the other groups fill the
        // width and have no such room.
        if (m_group == InkGroup::SingleTank) {
            nLeft = m_nWidth / 4;
            nRight = m_nWidth - m_nWidth / 4;
        }
        const int nFull = std::max(0, m_nHeight - nCap - 2);
        int f = nFull;
        int nOffset = 0;
        // A sized tank is shortened to its proportion: 50 turns 82 rows into 41. With
        // bSymbolInside set, the 41 freed rows go above the tank, which moves down to the bottom
        // edge; otherwise the tank stays at the top.
        if (m_group == InkGroup::SizedTank) {
            f = nFull * m_st.nProportion / 100;
            if (m_st.bSymbolInside) nOffset = nFull - f;
        }
        m_st.nFreeHeight = nOffset;
        const COLORREF crOutline = OutlineColour();
        // Cap: half the tank's width, centred.
        const int nCapWidth = std::max(2, (nRight - nLeft) / 2);
        const int nCapLeft = nLeft + (nRight - nLeft - nCapWidth) / 2;
        // The cap reaches one row into the body, so its bottom edge and the body's top edge are
        // the same line.
        const RECT rcCap = {nCapLeft, nOffset, nCapLeft + nCapWidth, nOffset + nCap + 1};
        FillSolid(m_hdc, Inset(rcCap, 1), EmptyColour());
        Frame(m_hdc, rcCap, crOutline);

        const RECT rcBody = {nLeft, nOffset + nCap, nRight, nOffset + nCap + f + 2};
        const RECT rcInside = Inset(rcBody, 1);
        // Value 100 puts the line on the first inner row and value 0 on rcInside.bottom, so the
        // empty part and the ink share the interior without gap or overlap. With 82 rows and value
        // 25 the empty part gets 75 x 82 / 100 = 61 rows and the ink 21.
        const int nLine = rcInside.top + (100 - m_nValue) * f / 100;
        m_st.nLevelY = nLine;
        FillEmpty(RECT{rcInside.left, rcInside.top, rcInside.right, nLine});
        const RECT rcFill = {rcInside.left, nLine, rcInside.right, rcInside.bottom};
        if (IsSegmented()) {
            FillSegments(rcFill, rcInside, crOutline);
        } else {
            FillInk(rcFill);
        }
        // Drawn after the fills so that the outline stays whole.
        Frame(m_hdc, rcBody, crOutline);

        SymbolBitmaps symbol;
        if (ShowsSymbol()) PlaceTankSymbol(rcBody, nLine, nOffset, symbol);
        if (ShowsText()) DrawText(rcInside, nLine, InkColour());
    }

    void FillEmpty(const RECT& rc) {
        if (rc.bottom <= rc.top) return;
        // Hatching replaces the empty colour for these two kinds, whether the meter is enabled or
        // not.
        if (m_nKind == INKKIND_SIZED_SYMBOL || m_nKind == INKKIND_TANK_SYMBOL) {
            CPatternFill(kHatchBits).Fill(m_hdc, rc, RGB(255, 255, 255), RGB(0xC0, 0xC0, 0xC0));
            return;
        }
        FillSolid(m_hdc, rc, EmptyColour());
    }

    void FillInk(const RECT& rc) {
        if (rc.bottom <= rc.top) return;
        const COLORREF crInk = InkColour();
        // This test comes before the dither test, so code 11 is shaded even with the tank symbol
        // kind; with the sized symbol kind it is dithered like the other codes.
        if (m_bEnabled && m_nCode == 11 && m_nKind != INKKIND_SIZED_SYMBOL) {
            // A vertical shading in 64 gray steps of the meter's palette.
            const int n = rc.bottom - rc.top;
            for (int i = 0; i < n; ++i) {
                // Runs from light at the level line to darker at the bottom. The first row has
                // intensity 255, entry 63 and gray 251; with 64 rows the last has intensity 193,
                // entry 48 and gray 191. The early return above keeps n at 1 or more.
                const int nIntensity = 255 - i * 63 / n;
                const int nEntry = std::min(63, nIntensity * 64 / 255);
                const BYTE b = static_cast<BYTE>(::MulDiv(nEntry, 255, 64));
                FillSolid(m_hdc, RECT{rc.left, rc.top + i, rc.right, rc.top + i + 1}, RGB(b, b, b));
            }
            return;
        }
        if (m_bEnabled && (m_nKind == INKKIND_SIZED_SYMBOL || m_nKind == INKKIND_TANK_SYMBOL)) {
            // The checker sets every other pixel to white, so the ink looks half as strong.
            CPatternFill(kDitherBits).Fill(m_hdc, rc, crInk, RGB(255, 255, 255));
            return;
        }
        FillSolid(m_hdc, rc, crInk);
    }

    void FillSegments(const RECT& rcFill, const RECT& rcInside, COLORREF crOutline) {
        // A code outside 2..8 has no segments: the ink area and the dividing lines are then left
        // out.
        const Segments* pSegments = (m_nCode >= 2 && m_nCode <= 8) ? &kSegments[m_nCode] : nullptr;
        if (pSegments == nullptr || pSegments->nCount == 0) return;
        const int nWidth = rcInside.right - rcInside.left;
        for (int j = 0; j < pSegments->nCount; ++j) {
            const int x0 = rcInside.left + j * pSegments->nWidthPercent * nWidth / 100;
            // The last segment ends at the interior's edge instead of at its percentage, because
            // the widths need not add up to 100. Six segments of 17 per cent in 100 pixels start
            // at 0, 17, 34, 51, 68 and 85, and the last is cut to 15.
            const int x1 = j + 1 == pSegments->nCount
                               ? rcInside.right
                               : std::min<int>(rcInside.right, rcInside.left + (j + 1) * pSegments->nWidthPercent * nWidth / 100);
            const COLORREF cr = m_bEnabled ? pSegments->acr[j] : ::GetSysColor(COLOR_BTNFACE);
            if (rcFill.bottom > rcFill.top) FillSolid(m_hdc, RECT{x0, rcFill.top, x1, rcFill.bottom}, cr);
            // The dividing line runs the full inner height, so the segments can still be told
            // apart above the level.
            if (j > 0) FillSolid(m_hdc, RECT{x0, rcInside.top, x0 + 1, rcInside.bottom}, crOutline);
        }
    }

    // Bars: a framed bar filling from the bottom, with a rim of five shades of the ink colour.
    void DrawBar() {
        RECT rcBar = {0, 0, m_nWidth, m_nHeight};
        // Narrower windows keep their full width; at 8 pixels the margins of 3 and 4 still leave a
        // bar one pixel wide.
        if (m_nWidth > 7) {
            rcBar.left += 3;
            rcBar.right -= 4;
        }
        // A text too wide for the bar goes above it, in a strip of its own.
        const int nStrip = ::MulDiv(kTextStrip, m_nDpi, 96);
        // The 4 is the two-pixel inset on both sides, so this is the width DrawText tests later.
        // Both must keep the same width and height conditions: DrawText puts a text that does not
        // fit inside into the strip cleared here.
        if (ShowsText() && TextExtent().cx > rcBar.right - rcBar.left - 4 && m_nHeight >= 2 * nStrip) {
            rcBar.top += nStrip;
        }
        Frame(m_hdc, rcBar, ::GetSysColor(COLOR_BTNSHADOW));
        const RECT rcFace = Inset(rcBar, 1);
        Frame(m_hdc, rcFace, ::GetSysColor(COLOR_BTNFACE));
        const RECT rcInside = Inset(rcBar, 2);
        const int nInside = std::max(0, static_cast<int>(rcInside.bottom - rcInside.top));
        // Rounds the ink down, where DrawTank rounds the empty part down: at value 33 over 90 rows
        // the bar has 29 rows of ink and a tank 30.
        const int nFilled = nInside * m_nValue / 100;
        const int nLine = rcInside.bottom - nFilled;
        m_st.nLevelY = nLine;
        m_st.nFreeHeight = nLine - rcInside.top;
        const COLORREF crEmpty = m_nKind == INKKIND_BAR_SYMBOL_NOTEXT ? ::GetSysColor(COLOR_BTNFACE) : EmptyColour();
        if (nLine > rcInside.top) FillSolid(m_hdc, RECT{rcInside.left, rcInside.top, rcInside.right, nLine}, crEmpty);
        if (nFilled > 0) DrawBarFill(RECT{rcInside.left, nLine, rcInside.right, rcInside.bottom});

        SymbolBitmaps symbol;
        if (ShowsSymbol()) {
            const int nRoom = std::min(m_nWidth - 2 * kMargin, nInside - 2 * kMargin);
            if (LoadSymbol(nRoom, symbol)) {
                const int x = (m_nWidth - symbol.nSize) / 2;
                const int y = rcInside.top + kMargin;
                // The position is the same in both cases; the layout case just records whether the
                // symbol ends above the level line or reaches into the ink.
                m_st.nLayoutCase = y + symbol.nSize <= nLine ? INKPLACE_ABOVE : INKPLACE_INSIDE;
                DrawSymbol(symbol, x, y);
            }
        }
        if (ShowsText()) DrawText(rcInside, nLine, InkColour());
    }

    void DrawBarFill(const RECT& rc) {
        const COLORREF cr = InkColour();
        // The body goes first and the rim columns are painted over it. Below 6 pixels the four
        // columns would leave no more than one for the body, so the bar stays flat; a disabled bar
        // is refilled in its plain colour.
        FillSolid(m_hdc, rc, ShadeColour(cr, -18));
        const int w = rc.right - rc.left;
        if (w < 6 || !m_bEnabled) {
            if (!m_bEnabled) FillSolid(m_hdc, rc, cr);
            return;
        }
        auto column = [&](int x, int nDelta) {
            FillSolid(m_hdc, RECT{x, rc.top, x + 1, rc.bottom}, ShadeColour(cr, nDelta));
        };
        column(rc.left, 84);
        column(rc.left + 1, 123);
        column(rc.right - 2, -114);
        column(rc.right - 1, -158);
        FillSolid(m_hdc, RECT{rc.left + 1, rc.top, rc.right - 1, rc.top + 1}, ShadeColour(cr, 84));
    }

    // The symbol of a tank: beside the level line when the tank leaves room at its side, above
    // the tank when it was moved down for it, else inside the tank.
    void PlaceTankSymbol(const RECT& rcBody, int nLine, int nOffset, SymbolBitmaps& symbol) {
        // Each attempt falls through to the next when there is too little room or no bitmap fits.
        // A body as wide as the window gives -2 here and goes straight on.
        const int nSide = m_nWidth - static_cast<int>(rcBody.right) - kMargin;
        if (nSide >= 8 && LoadSymbol(std::min(nSide, m_nHeight), symbol)) {
            // Centred on the level line but kept within the window. The inner max keeps the upper
            // limit at 0 or more, since std::clamp needs its limits in order.
            const int y = std::clamp(nLine - symbol.nSize / 2, 0, std::max(0, m_nHeight - symbol.nSize));
            m_st.nLayoutCase = INKPLACE_BESIDE;
            DrawSymbol(symbol, static_cast<int>(rcBody.right) + kMargin, y);
            return;
        }
        const int nWidth = rcBody.right - rcBody.left - 2 * kMargin;
        // nOffset is above 0 only for a sized tank that was moved down; the symbol is centred in
        // the gap over it.
        if (nOffset >= 8 && LoadSymbol(std::min(nOffset - kMargin, nWidth), symbol)) {
            m_st.nLayoutCase = INKPLACE_ABOVE;
            DrawSymbol(symbol, rcBody.left + (rcBody.right - rcBody.left - symbol.nSize) / 2, (nOffset - symbol.nSize) / 2);
            return;
        }
        const int nInside = rcBody.bottom - rcBody.top - 2 * kMargin;
        if (LoadSymbol(std::min(nWidth, nInside), symbol)) {
            m_st.nLayoutCase = INKPLACE_INSIDE;
            DrawSymbol(symbol, rcBody.left + (rcBody.right - rcBody.left - symbol.nSize) / 2, rcBody.top + kMargin);
        }
    }

    // Loads the largest symbol of the state's kind that fits nRoom pixels square.
    bool LoadSymbol(int nRoom, SymbolBitmaps& symbol) {
        if (m_st.hModule == nullptr || nRoom <= 0) return false;
        const UINT uKind = m_st.nSymbolKind == kInkSymbolError ? 1 : 0;
        // Tries the identifiers in rising order and takes the first that fits, so the largest
        // bitmaps must have the lowest numbers. For an error symbol with k = 2 the image is 15000
        // + 1 + 8 = 15009 and its mask 15011.
        for (int k = 0; k < kInkSymbolSizes; ++k) {
            const UINT uId = IDB_INK_WARNING + uKind + 4 * k;
            CScopedBitmap hImage(::LoadBitmapW(m_st.hModule, MAKEINTRESOURCEW(uId)));
            if (!hImage.IsValid()) continue;
            const SIZE size = BitmapSize(hImage.Get());
            if (size.cx > nRoom || size.cy > nRoom) continue;
            CScopedBitmap hMask(::LoadBitmapW(m_st.hModule, MAKEINTRESOURCEW(uId + 2)));
            if (!hMask.IsValid()) continue;
            // Handed over only when both bitmaps are loaded, so a failed call leaves the caller's
            // symbol untouched and the next placement can try again.
            symbol.hImage = std::move(hImage);
            symbol.hMask = std::move(hMask);
            symbol.nSize = size.cx;
            symbol.uId = uId;
            return true;
        }
        return false;
    }

    void DrawSymbol(const SymbolBitmaps& symbol, int x, int y) {
        m_st.uSymbolId = symbol.uId;
        m_st.nSymbolSize = symbol.nSize;
        m_st.nSymbolLeft = x;
        DrawMaskedSymbol(m_hdc, x, y, symbol.nSize, symbol.hImage.Get(), symbol.hMask.Get());
    }

    HFONT CreateTextFont() const {
        LOGFONTA lf = {};
        // A negative height asks for the character height without internal leading: 9 points at 96
        // dpi give -12. The caller owns the returned font.
        lf.lfHeight = -::MulDiv(kTextPoints, m_nDpi, 72);
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfQuality = DEFAULT_QUALITY;
        std::strcpy(lf.lfFaceName, kTextFace);
        return ::CreateFontIndirectA(&lf);
    }

    // The size of the percentage text; 0 x 0 without a font.
    SIZE TextExtent() {
        SIZE extent = {0, 0};
        CScopedFont hFont(CreateTextFont());
        if (!hFont.IsValid()) return extent;
        // Must be declared after hFont: locals are destroyed in reverse order, so the selection
        // ends before the font does.
        CSelectObject selectFont(m_hdc, hFont.Get());
        char szText[16];
        std::snprintf(szText, sizeof(szText), "%d%%", m_nValue);
        ::GetTextExtentPoint32A(m_hdc, szText, static_cast<int>(std::strlen(szText)), &extent);
        return extent;
    }

    // "%d%%" in a strip just above the level line, else just below it on the ink, else across
    // the whole width at the top on the button face; dropped when none has room.
    void DrawText(const RECT& rcInside, int nLine, COLORREF crInk) {
        const int nStrip = ::MulDiv(kTextStrip, m_nDpi, 96);
        char szText[16];
        std::snprintf(szText, sizeof(szText), "%d%%", m_nValue);
        CScopedFont hFont(CreateTextFont());
        if (!hFont.IsValid()) return;
        CSelectObject selectFont(m_hdc, hFont.Get());
        SIZE extent = {};
        ::GetTextExtentPoint32A(m_hdc, szText, static_cast<int>(std::strlen(szText)), &extent);

        RECT rcStrip = {};
        COLORREF crText = ::GetSysColor(COLOR_WINDOWTEXT);
        bool bFace = false;
        const int nInsideWidth = rcInside.right - rcInside.left;
        // Needs the strip and a margin, 17 rows at 96 dpi, between the interior's top and the
        // line; the strip then ends one pixel above the line.
        if (extent.cx <= nInsideWidth && nLine - rcInside.top >= nStrip + kMargin) {
            rcStrip = RECT{rcInside.left, nLine - nStrip - 1, rcInside.right, nLine - 1};
        } else if (extent.cx <= nInsideWidth && rcInside.bottom - nLine >= nStrip + kMargin) {
            rcStrip = RECT{rcInside.left, nLine + 1, rcInside.right, nLine + 1 + nStrip};
            // On the ink the window text colour might not be readable, so black or white is chosen
            // by the ink's luminance.
            crText = Luminance(crInk) < 128 ? RGB(255, 255, 255) : RGB(0, 0, 0);
        } else if (extent.cx <= m_nWidth && m_nHeight >= 2 * nStrip) {
            rcStrip = RECT{0, 0, m_nWidth, nStrip};
            bFace = true;
        } else {
            return;
        }
        // This strip can lie over the cap of a tank, so it is filled before the text is drawn.
        if (bFace) FillSolid(m_hdc, rcStrip, ::GetSysColor(COLOR_BTNFACE));
        m_st.nTextTop = rcStrip.top;
        std::strcpy(m_st.szFontFace, kTextFace);
        m_st.nFontPoints = kTextPoints;
        // windows.h defines DrawText as a macro, which renames this member too; the :: on the call
        // below is what reaches the system function.
        const int nMode = ::SetBkMode(m_hdc, TRANSPARENT);
        const COLORREF crPrevious = ::SetTextColor(m_hdc, crText);
        ::DrawTextA(m_hdc, szText, -1, &rcStrip, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        ::SetTextColor(m_hdc, crPrevious);
        ::SetBkMode(m_hdc, nMode);
    }

    InkMeterState& m_st;
    HDC m_hdc;
    int m_nDpi;
    int m_nWidth;
    int m_nHeight;
    // Initialised in declaration order: kind and code must stay above m_group, which is computed
    // from them.
    int m_nKind;
    int m_nCode;
    InkGroup m_group;
    int m_nValue;
    bool m_bEnabled;
};

}  // namespace

COLORREF ShadeColour(COLORREF cr, int nDelta) {
    // Each channel stops at its limit by itself, so a full colour changes in its other channels:
    // cyan with +84 keeps green and blue at 255 and gets red 84, with -114 it becomes 0, 141, 141.
    auto channel = [nDelta](int c) { return static_cast<BYTE>(std::clamp(c + nDelta, 0, 255)); };
    return RGB(channel(GetRValue(cr)), channel(GetGValue(cr)), channel(GetBValue(cr)));
}

void PaintInkMeter(InkMeterState& st, HDC hdcTarget) {
    const int nWidth = st.rcClient.right - st.rcClient.left;
    const int nHeight = st.rcClient.bottom - st.rcClient.top;
    // An empty client area has nothing to draw; the layout results of the previous paint stay as
    // they are, as they do when the bitmap fails.
    if (nWidth <= 0 || nHeight <= 0) return;
    COffscreen picture(hdcTarget, nWidth, nHeight);
    if (!picture.IsValid()) {
        CTraceScope trace(L"PaintInkMeter");
        trace.Write(L"no off-screen bitmap (%d x %d) : %lu\n", nWidth, nHeight, ::GetLastError());
        return;
    }
    // The resolution is read from the target, for which the text size and the strips are meant.
    CInkMeterPainter(st, picture.Dc(), ::GetDeviceCaps(hdcTarget, LOGPIXELSY)).Draw();
    CSelectPalette palette(hdcTarget, st.hPalette);
    if (st.bOpaque) {
        ::BitBlt(hdcTarget, 0, 0, nWidth, nHeight, picture.Dc(), 0, 0, SRCCOPY);
    } else {
        // Pixels in the key colour let the parent show through, so no ink or outline may use
        // 0x808000. The segment colour 0x008080 has other channels set and is copied.
        CopyTransparent(hdcTarget, 0, 0, picture, kInkMeterKey);
    }
}

}  // namespace pm
