#include "window/progress_bar.h"

#include <commctrl.h>

#include "shared/win_util.h"

namespace pm {

namespace {
constexpr UINT_PTR kSubclassId = 0x50524F47;  // 'PROG'

// floor(a x b / c) for a < c and b < 2^31, exactly, for every a and c of the unsigned 64-bit
// range: b is taken bit by bit, the remainder kept below c, so nothing overflows.
uint64_t MulDivBelow(uint64_t a, uint64_t b, uint64_t c) {
    uint64_t q = 0;
    uint64_t r = 0;
    for (int bit = 31; bit >= 0; --bit) {
        if (r >= c - r) {
            r -= c - r;
            q = 2 * q + 1;
        } else {
            r *= 2;
            q *= 2;
        }
        if ((b >> bit) & 1) {
            if (r >= c - a) {
                r -= c - a;
                ++q;
            } else {
                r += a;
            }
        }
    }
    return q;
}
}  // namespace

int ProgressBarFill(int64_t nMin, int64_t nMax, int64_t nPos, int nLength) {
    if (nLength <= 0 || nMax <= nMin) return 0;
    if (nPos > nMax) nPos = nMax;
    if (nPos <= nMin) return 0;
    const uint64_t ullSpan = static_cast<uint64_t>(nMax) - static_cast<uint64_t>(nMin);
    const uint64_t ullDone = static_cast<uint64_t>(nPos) - static_cast<uint64_t>(nMin);
    const uint64_t ullLength = static_cast<uint64_t>(nLength - 1);
    if (ullDone >= ullSpan) return nLength;
    return 1 + static_cast<int>(MulDivBelow(ullDone, ullLength, ullSpan));
}

CProgressBar::~CProgressBar() { Detach(); }

bool CProgressBar::Attach(HWND hDlg, int idCtl) {
    Detach();
    HWND hWnd = ::GetDlgItem(hDlg, idCtl);
    if (hWnd == nullptr || !::SetWindowSubclass(hWnd, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
        return false;
    }
    m_hWnd = hWnd;
    RECT rc = {};
    ::GetClientRect(hWnd, &rc);
    m_sizeClient = {rc.right, rc.bottom};
    return true;
}

void CProgressBar::Detach() {
    if (m_hWnd == nullptr) return;
    ::RemoveWindowSubclass(m_hWnd, SubclassProc, kSubclassId);
    m_hWnd = nullptr;
}

void CProgressBar::SetRange(int64_t nMin, int64_t nMax, bool bRedraw) {
    m_nMin = nMin;
    m_nMax = nMax;
    Redraw(bRedraw);
}

void CProgressBar::SetPosition(int64_t nPos, bool bRedraw) {
    m_nPos = nPos > m_nMax ? m_nMax : nPos;
    Redraw(bRedraw);
}

void CProgressBar::SetDirection(int nDirection, bool bRedraw) {
    m_nDirection = (nDirection >= PROGRESS_LEFT_TO_RIGHT && nDirection <= PROGRESS_BOTTOM_TO_TOP) ? nDirection
                                                                                                 : PROGRESS_LEFT_TO_RIGHT;
    Redraw(bRedraw);
}

void CProgressBar::SetColours(COLORREF crBar, COLORREF crBackground, bool bRedraw) {
    m_crBar = crBar;
    m_crBackground = crBackground;
    Redraw(bRedraw);
}

int CProgressBar::FilledPixels() const {
    const bool bVertical = m_nDirection == PROGRESS_TOP_TO_BOTTOM || m_nDirection == PROGRESS_BOTTOM_TO_TOP;
    return ProgressBarFill(m_nMin, m_nMax, m_nPos, bVertical ? m_sizeClient.cy : m_sizeClient.cx);
}

void CProgressBar::Redraw(bool bRedraw) const {
    if (bRedraw && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CProgressBar::Paint(HDC hdc) const {
    RECT rcAll = {0, 0, m_sizeClient.cx, m_sizeClient.cy};
    RECT rcBar = rcAll;
    const int nFill = FilledPixels();
    switch (m_nDirection) {
        case PROGRESS_TOP_TO_BOTTOM: rcBar.bottom = rcBar.top + nFill; break;
        case PROGRESS_RIGHT_TO_LEFT: rcBar.left = rcBar.right - nFill; break;
        case PROGRESS_BOTTOM_TO_TOP: rcBar.top = rcBar.bottom - nFill; break;
        default: rcBar.right = rcBar.left + nFill; break;
    }
    CScopedBrush hBackground(::CreateSolidBrush(m_crBackground));
    CScopedBrush hBar(::CreateSolidBrush(m_crBar));
    ::FillRect(hdc, &rcAll, hBackground.Get());
    if (nFill > 0) ::FillRect(hdc, &rcBar, hBar.Get());
}

LRESULT CALLBACK CProgressBar::SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR dwRef) {
    auto* pThis = reinterpret_cast<CProgressBar*>(dwRef);
    switch (uMsg) {
        case WM_PAINT: {
            // The static paints its frame first; the bar goes over its client area.
            const LRESULT lResult = ::DefSubclassProc(hWnd, uMsg, wParam, lParam);
            HDC hdc = ::GetDC(hWnd);
            if (hdc) {
                pThis->Paint(hdc);
                ::ReleaseDC(hWnd, hdc);
            }
            return lResult;
        }
        case WM_SIZE:
            pThis->m_sizeClient = {LOWORD(lParam), HIWORD(lParam)};
            ::InvalidateRect(hWnd, nullptr, TRUE);
            break;
        case WM_NCDESTROY:
            ::RemoveWindowSubclass(hWnd, SubclassProc, kSubclassId);
            pThis->m_hWnd = nullptr;
            break;
        default:
            break;
    }
    return ::DefSubclassProc(hWnd, uMsg, wParam, lParam);
}

}  // namespace pm
