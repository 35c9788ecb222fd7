/*
 * Paints the whole control into an off-screen bitmap and copies it to the target DC in one step.
 * The order of the layers matters: the background covers everything, then channel, ticks, thumb
 * and focus frame go on top of one another. Horizontal places come from the state's layout and
 * thumb centre, vertical ones from its metrics and channel height, and the state is only read.
 */
#include "controls/track_bar_paint.h"

#include <algorithm>

#include "controls/gdi_draw.h"
#include "shared/trace_log.h"

namespace pm {

namespace {

constexpr WORD kCheckerBits[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

class CTrackBarPainter {
public:
    CTrackBarPainter(HWND hwnd, const TrackBarState& st, HDC hdc, const RECT& rcClient)
        : m_hwnd(hwnd), m_st(st), m_hdc(hdc), m_rcClient(rcClient) {}

    void Draw() {
        DrawBackground();
        DrawChannel();
        DrawTicks();
        DrawThumb();
        if (m_st.bFocus) DrawFocusFrame(m_hdc, m_rcClient);
    }

private:
    int ThumbHalf() const { return m_st.metrics.nThumbWidth / 2; }
    int ThumbTop() const { return m_st.metrics.nThumbInset; }
    // The thumb reaches ThumbHalf() to both sides of its centre and narrows at 45 degrees. With
    // width 11 and inset 2 the half is 5, the body ends at row 12 and the tip is at row 17.
    int ThumbBodyBottom() const { return ThumbTop() + m_st.metrics.nThumbWidth - 1; }
    int ThumbTip() const { return ThumbBodyBottom() + ThumbHalf(); }

    // The parent's background, as it gives it to its static controls.
    void DrawBackground() {
        HWND hParent = ::GetParent(m_hwnd);
        HBRUSH hBrush = nullptr;
        if (hParent != nullptr) {
            // The parent may set colours on this DC while it handles the message. The brush it
            // returns is not ours to delete, nor is the system brush used in its place.
            hBrush = reinterpret_cast<HBRUSH>(::SendMessageA(hParent, WM_CTLCOLORSTATIC,
                                                             reinterpret_cast<WPARAM>(m_hdc),
                                                             reinterpret_cast<LPARAM>(m_hwnd)));
        }
        if (hBrush == nullptr) hBrush = ::GetSysColorBrush(COLOR_BTNFACE);
        ::FillRect(m_hdc, &m_rcClient, hBrush);
    }

    // A sunken line from the first to the last position: shadow above, the window-text centre
    // line, highlight below.
    void DrawChannel() {
        const int x0 = m_st.layout.PixelOf(0) - 2;
        // The right edge of a RECT is exclusive, so + 3 matches the - 2 on the left: with end
        // positions at pixels 10 and 110 the channel covers columns 8 to 112.
        const int x1 = m_st.layout.PixelOf(m_st.layout.nRange) + 3;
        const int y = m_st.nChannelY;
        FillSolid(m_hdc, RECT{x0, y - 1, x1, y}, ::GetSysColor(COLOR_BTNSHADOW));
        FillSolid(m_hdc, RECT{x0, y, x1, y + 1}, ::GetSysColor(COLOR_WINDOWTEXT));
        FillSolid(m_hdc, RECT{x0, y + 1, x1, y + 2}, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        FillSolid(m_hdc, RECT{x0, y - 1, x0 + 1, y + 1}, ::GetSysColor(COLOR_BTNSHADOW));
        FillSolid(m_hdc, RECT{x1 - 1, y - 1, x1, y + 2}, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    }

    void Tick(int x, int nLength) {
        const int y = ThumbTip() + 2;
        FillSolid(m_hdc, RECT{x, y, x + 1, y + nLength}, ::GetSysColor(COLOR_WINDOWTEXT));
    }

    void DrawTicks() {
        const bool bBig = m_st.metrics.nThumbWidth > 8;
        const int nShort = bBig ? 3 : 2;
        const int nLong = bBig ? 6 : 4;
        const TrackLayout& layout = m_st.layout;
        if (m_st.bTicks) {
            // At least 1, because it serves as divisor and as loop step.
            const int nFrequency = std::max(1, m_st.nTickFrequency);
            if (layout.nRange / nFrequency > layout.nTrackWidth) {
                // Denser than the pixels: a tick on every pixel of the track.
                for (int x = layout.PixelOf(0); x <= layout.PixelOf(layout.nRange); ++x) Tick(x, nShort);
            } else {
                // The two ends are left to the long ticks below: range 10 with frequency 3 gives
                // short ticks at 3, 6 and 9.
                for (int p = nFrequency; p < layout.nRange; p += nFrequency) Tick(layout.PixelOf(p), nShort);
            }
        }
        Tick(layout.PixelOf(0), nLong);
        Tick(layout.PixelOf(layout.nRange), nLong);
        if (m_st.nMark >= 0) Tick(layout.PixelOf(m_st.nMark), nLong);
    }

    // Polyline does not draw the last point of a path. The paths in DrawThumb are laid out for
    // this: each ends one pixel past its last visible one, or where another path paints.
    void Line(const POINT* pPoints, int nCount, COLORREF cr) {
        CScopedPen hPen(::CreatePen(PS_SOLID, 1, cr));
        if (!hPen.IsValid()) return;
        CSelectObject select(m_hdc, hPen.Get());
        ::Polyline(m_hdc, pPoints, nCount);
    }

    // A pointer: a square body over a point toward the ticks.
    void DrawThumb() {
        const int cx = m_st.nThumbX;
        const int x0 = cx - ThumbHalf();
        const int x1 = cx + ThumbHalf();
        const int nTop = ThumbTop();
        const int nBody = ThumbBodyBottom();
        const int nTip = ThumbTip();
        const POINT aShape[5] = {{x0, nTop}, {x1, nTop}, {x1, nBody}, {cx, nTip}, {x0, nBody}};
        const bool bHatched = m_st.bCapture || !m_st.bEnabled;
        {
            CScopedBrush hBrush;
            if (bHatched) {
                CScopedBitmap hPattern(::CreateBitmap(8, 8, 1, 1, kCheckerBits));
                if (hPattern.IsValid()) hBrush.Reset(::CreatePatternBrush(hPattern.Get()));
            }
            if (!hBrush.IsValid()) hBrush.Reset(::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE)));
            CSelectObject selectBrush(m_hdc, hBrush.Get());
            CSelectObject selectPen(m_hdc, ::GetStockObject(NULL_PEN));
            // A monochrome pattern brush takes its two colours from the text and background
            // colours of the DC, so they are set before the fill and put back after it. A solid
            // brush ignores them.
            const COLORREF crText = ::SetTextColor(m_hdc, ::GetSysColor(COLOR_BTNFACE));
            const COLORREF crBack = ::SetBkColor(m_hdc, ::GetSysColor(COLOR_BTNHIGHLIGHT));
            ::Polygon(m_hdc, aShape, 5);
            ::SetTextColor(m_hdc, crText);
            ::SetBkColor(m_hdc, crBack);
        }
        // Outer edge: shadow at the top and left, dark at the right and along the point; inner
        // edge: highlight at the top and left, shadow at the right.
        const POINT aOuterLight[3] = {{x0, nBody}, {x0, nTop}, {x1, nTop}};
        Line(aOuterLight, 3, ::GetSysColor(COLOR_BTNSHADOW));
        // The extra point at nBody - 1 makes the corner (x0, nBody) dark, over the pixel left
        // there by the light path.
        const POINT aOuterDark[5] = {{x1, nTop}, {x1, nBody}, {cx, nTip}, {x0, nBody}, {x0, nBody - 1}};
        Line(aOuterDark, 5, ::GetSysColor(COLOR_3DDKSHADOW));
        const POINT aInnerLight[4] = {{cx, nTip - 1}, {x0 + 1, nBody}, {x0 + 1, nTop + 1}, {x1, nTop + 1}};
        Line(aInnerLight, 4, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        const POINT aInnerShadow[3] = {{x1 - 1, nTop + 1}, {x1 - 1, nBody}, {cx, nTip - 1}};
        Line(aInnerShadow, 3, ::GetSysColor(COLOR_BTNSHADOW));
    }

    HWND m_hwnd;
    const TrackBarState& m_st;
    HDC m_hdc;
    RECT m_rcClient;
};

}  // namespace

void PaintTrackBar(HWND hwnd, const TrackBarState& st, HDC hdcTarget) {
    RECT rc = {};
    ::GetClientRect(hwnd, &rc);
    // Also ends the paint when GetClientRect fails, as rc then keeps its zeros.
    if (rc.right <= 0 || rc.bottom <= 0) return;
    COffscreen picture(hdcTarget, rc.right, rc.bottom);
    if (!picture.IsValid()) {
        CTraceScope trace(L"PaintTrackBar");
        trace.Write(L"no off-screen bitmap (%ld x %ld) : %lu\n", rc.right, rc.bottom, ::GetLastError());
        return;
    }
    CTrackBarPainter(hwnd, st, picture.Dc(), rc).Draw();
    ::BitBlt(hdcTarget, 0, 0, rc.right, rc.bottom, picture.Dc(), 0, 0, SRCCOPY);
}

}  // namespace pm
