/*
 * Turns an existing dialog button into an owner-drawn one with its own fill colour, font and
 * optional blinking icon. Attach subclasses the control and switches its style; from then on the
 * dialog must pass its WM_DRAWITEM data to Draw. SubclassProc flips the icon on the blink timer,
 * repaints on focus changes and notices the window's end. A null m_hWnd means not attached, and
 * the other methods test it before touching the window.
 */
#include "window/colour_button.h"

#include <commctrl.h>

#include "core/decoding/printer_status.h"
#include "shared/trace_log.h"

namespace pm {

namespace {
// Procedure and id together identify a subclass, so removal must pass the same pair as Attach.
constexpr UINT_PTR kSubclassId = 0x434F4C42;  // 'COLB'
}

CColourButton::~CColourButton() { Detach(); }

bool CColourButton::Attach(HWND hDlg, int idCtl, HINSTANCE hResource, int idCaption, COLORREF crFill, int nWeight) {
    Detach();
    HWND hWnd = ::GetDlgItem(hDlg, idCtl);
    if (hWnd == nullptr) {
        CTraceScope trace(L"CColourButton::Attach");
        trace.Write(L"control missing : %d\n", idCtl);
        return false;
    }
    // The window keeps this object's address, so the object must not move while attached. The
    // fields are set only after this succeeds; a failure leaves the button detached.
    if (!::SetWindowSubclass(hWnd, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) return false;
    m_hWnd = hWnd;
    m_idCtl = idCtl;
    m_crFill = crFill;
    m_strCaption = LoadResourceText(hResource, static_cast<UINT>(idCaption));
    // Without a string in the resources, the text from the dialog template is kept, up to 255
    // characters.
    if (m_strCaption.empty()) {
        wchar_t sz[256] = {};
        ::GetWindowTextW(hWnd, sz, 256);
        m_strCaption = sz;
    }
    ::SetWindowTextW(hWnd, m_strCaption.c_str());

    LOGFONTW lf = {};
    HDC hScreen = ::GetDC(nullptr);
    // Converts 9 points to pixels: 9 * 96 / 72 gives 12 at 96 dpi, and 18 at 144 dpi. The minus
    // sign asks for character height rather than cell height.
    lf.lfHeight = -::MulDiv(9, hScreen ? ::GetDeviceCaps(hScreen, LOGPIXELSY) : 96, 72);
    if (hScreen) ::ReleaseDC(nullptr, hScreen);
    lf.lfWeight = nWeight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(lf.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
    m_hFont.Reset(::CreateFontIndirectW(&lf));
    // WM_SETFONT does not hand over ownership: m_hFont must keep the font alive as long as the
    // control uses it.
    if (m_hFont.IsValid()) ::SendMessageW(hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont.Get()), FALSE);

    // The button type is a number in the low bits, not a set of flags, so the old one is cleared
    // first: type 4 combined with BS_OWNERDRAW, 0xB, would give 0xF.
    const LONG_PTR nStyle = ::GetWindowLongPtrW(hWnd, GWL_STYLE);
    ::SetWindowLongPtrW(hWnd, GWL_STYLE, (nStyle & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
    ::InvalidateRect(hWnd, nullptr, TRUE);
    return true;
}

// Takes the font away from the control while it still exists, since the destructor frees m_hFont
// only after this has run. Does nothing after the window's own destruction, which clears m_hWnd.
void CColourButton::Detach() {
    if (m_hWnd == nullptr) return;
    ::KillTimer(m_hWnd, kColourButtonBlinkTimerId);
    ::RemoveWindowSubclass(m_hWnd, SubclassProc, kSubclassId);
    ::SendMessageW(m_hWnd, WM_SETFONT, 0, FALSE);
    m_hWnd = nullptr;
}

void CColourButton::SetFillColour(COLORREF crFill) {
    m_crFill = crFill;
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// The icons are used in place and not destroyed here, so they must outlive their use. Blinking
// needs an attached window, both icons and a nonzero interval; otherwise the first icon stays, or
// none when it is null.
void CColourButton::SetIcons(HICON hIcon1, HICON hIcon2, UINT nBlinkMs) {
    m_ahIcons[0] = hIcon1;
    m_ahIcons[1] = hIcon2;
    m_nIcon = 0;
    if (m_hWnd == nullptr) return;
    ::KillTimer(m_hWnd, kColourButtonBlinkTimerId);
    if (hIcon1 != nullptr && hIcon2 != nullptr && nBlinkMs > 0) {
        ::SetTimer(m_hWnd, kColourButtonBlinkTimerId, nBlinkMs, nullptr);
    }
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

bool CColourButton::Draw(const DRAWITEMSTRUCT* pDraw) const {
    if (pDraw == nullptr || m_hWnd == nullptr || pDraw->hwndItem != m_hWnd) return false;
    HDC hdc = pDraw->hDC;
    RECT rc = pDraw->rcItem;
    const bool bPressed = (pDraw->itemState & ODS_SELECTED) != 0;
    const bool bDisabled = (pDraw->itemState & ODS_DISABLED) != 0;

    RECT rcFace = rc;
    ::InflateRect(&rcFace, -1, -1);
    // CLR_INVALID stands for the system's button face colour, looked up at each drawing so that a
    // changed colour scheme is followed.
    CScopedBrush hFill(::CreateSolidBrush(m_crFill == CLR_INVALID ? ::GetSysColor(COLOR_BTNFACE) : m_crFill));
    ::FillRect(hdc, &rcFace, hFill.Get());
    if (bPressed) {
        ::FrameRect(hdc, &rc, ::GetSysColorBrush(COLOR_3DDKSHADOW));
        RECT rcInner = rc;
        ::InflateRect(&rcInner, -1, -1);
        ::FrameRect(hdc, &rcInner, ::GetSysColorBrush(COLOR_3DSHADOW));
    } else {
        RECT rcEdge = rc;
        ::DrawEdge(hdc, &rcEdge, EDGE_RAISED, BF_RECT);
    }

    RECT rcText = rc;
    ::InflateRect(&rcText, -3, -3);
    HICON hIcon = m_ahIcons[m_nIcon];
    if (hIcon != nullptr) {
        const int nIcon = ::GetSystemMetrics(SM_CXSMICON);
        // Centres the icon in the inner area: in a button 26 high that area runs from 3 to 23, so
        // a 16 pixel icon starts at 5.
        const int y = rcText.top + (rcText.bottom - rcText.top - nIcon) / 2;
        ::DrawIconEx(hdc, rcText.left + 2, y, hIcon, nIcon, nIcon, 0, nullptr, DI_NORMAL);
        // The icon sits 2 pixels in and the text area begins 2 pixels after it, so the caption is
        // centred in what remains.
        rcText.left += nIcon + 4;
    }
    // Comes after the icon is drawn, so only the caption moves when the button is pressed.
    if (bPressed) ::OffsetRect(&rcText, 2, 2);
    HGDIOBJ hOldFont = m_hFont.IsValid() ? ::SelectObject(hdc, m_hFont.Get()) : nullptr;
    const int nOldMode = ::SetBkMode(hdc, TRANSPARENT);
    const COLORREF crOld = ::SetTextColor(hdc, ::GetSysColor(bDisabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    UINT uFormat = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
    // Keeps the mnemonic's underline hidden until the system asks for it to be shown.
    if (pDraw->itemState & ODS_NOACCEL) uFormat |= DT_HIDEPREFIX;
    ::DrawTextW(hdc, m_strCaption.c_str(), -1, &rcText, uFormat);
    ::SetTextColor(hdc, crOld);
    ::SetBkMode(hdc, nOldMode);
    // The device context is only lent for the drawing, so its font, colour and mode are put back.
    if (hOldFont) ::SelectObject(hdc, hOldFont);

    // DrawFocusRect inverts pixels, so it comes last, on a face freshly painted by this call.
    if ((pDraw->itemState & ODS_FOCUS) != 0) {
        RECT rcFocus = rc;
        ::InflateRect(&rcFocus, -4, -4);
        ::DrawFocusRect(hdc, &rcFocus);
    }
    return true;
}

LRESULT CALLBACK CColourButton::SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                             DWORD_PTR dwRef) {
    auto* pThis = reinterpret_cast<CColourButton*>(dwRef);
    switch (uMsg) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            ::InvalidateRect(hWnd, nullptr, FALSE);
            break;
        case WM_TIMER:
            if (wParam == kColourButtonBlinkTimerId) {
                // Switches between 0 and 1. The message is consumed here, while timers with other
                // ids go on to the button.
                pThis->m_nIcon ^= 1;
                ::InvalidateRect(hWnd, nullptr, FALSE);
                return 0;
            }
            break;
        case WM_NCDESTROY:
            ::KillTimer(hWnd, kColourButtonBlinkTimerId);
            ::RemoveWindowSubclass(hWnd, SubclassProc, kSubclassId);
            // This is the window's last message; clearing the handle keeps a later Detach or
            // SetIcons from using a dead window.
            pThis->m_hWnd = nullptr;
            break;
        default:
            break;
    }
    return ::DefSubclassProc(hWnd, uMsg, wParam, lParam);
}

}  // namespace pm
