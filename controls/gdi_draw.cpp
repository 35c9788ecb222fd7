/*
 * Drawing primitives for the controls, which put selections and colours back after use. A picture
 * composed in a COffscreen reaches the target through CopyTransparent, which derives a monochrome
 * mask from the key colour; symbols come with a ready mask. Both masked copies depend on the order
 * of their raster operations.
 */
#include "controls/gdi_draw.h"

#include "shared/trace_log.h"

namespace pm {

namespace {

// Raster operation "destination AND NOT source".
constexpr DWORD ROP_DSNA = 0x00220326;

}  // namespace

// A null palette selects nothing; m_hPrevious then stays null and the destructor does nothing
// either.
CSelectPalette::CSelectPalette(HDC hdc, HPALETTE hPalette) : m_hdc(hdc) {
    if (hPalette == nullptr) return;
    m_hPrevious = ::SelectPalette(hdc, hPalette, FALSE);
    ::RealizePalette(hdc);
}

CSelectPalette::~CSelectPalette() {
    if (m_hPrevious != nullptr) ::SelectPalette(m_hdc, m_hPrevious, FALSE);
}

COffscreen::COffscreen(HDC hdcTarget, int nWidth, int nHeight)
    : m_hdc(::CreateCompatibleDC(hdcTarget)), m_nWidth(nWidth), m_nHeight(nHeight) {
    if (!m_hdc.IsValid() || nWidth <= 0 || nHeight <= 0) return;
    // Made from hdcTarget: a new memory context holds a monochrome bitmap, and a bitmap compatible
    // with that would have no colours.
    m_hBitmap.Reset(::CreateCompatibleBitmap(hdcTarget, nWidth, nHeight));
    if (m_hBitmap.IsValid()) m_hPrevious = ::SelectObject(m_hdc.Get(), m_hBitmap.Get());
}

// Deselects the bitmap before the members go, as GDI does not delete a bitmap that is still
// selected.
COffscreen::~COffscreen() {
    if (m_hPrevious != nullptr) ::SelectObject(m_hdc.Get(), m_hPrevious);
}

// For a key pixel the mask is 1, the picture turns black and the target, AND white and OR black,
// stays. For another pixel the mask is 0, the target is cleared by AND black and takes the
// picture's colour by OR.
bool CopyTransparent(HDC hdcTarget, int x, int y, COffscreen& picture, COLORREF crKey) {
    const int w = picture.Width();
    const int h = picture.Height();
    CScopedMemoryDc hdcMask(::CreateCompatibleDC(hdcTarget));
    CScopedBitmap hMask(::CreateBitmap(w, h, 1, 1, nullptr));
    if (!hdcMask.IsValid() || !hMask.IsValid()) {
        CTraceScope trace(L"CopyTransparent");
        trace.Write(L"no mask bitmap (%d x %d)\n", w, h);
        return false;
    }
    CSelectObject selectMask(hdcMask.Get(), hMask.Get());
    HDC hdcPicture = picture.Dc();
    // Mask: 1 where the picture has the key colour.
    const COLORREF crPictureBack = ::SetBkColor(hdcPicture, crKey);
    ::BitBlt(hdcMask.Get(), 0, 0, w, h, hdcPicture, 0, 0, SRCCOPY);
    // The picture's key pixels become black, so that OR-ing it leaves the target there.
    ::SetBkColor(hdcPicture, RGB(255, 255, 255));
    // Black and white expand the mask to all-zero and all-one pixels; other colours would tint the
    // result.
    const COLORREF crPictureText = ::SetTextColor(hdcPicture, RGB(0, 0, 0));
    ::BitBlt(hdcPicture, 0, 0, w, h, hdcMask.Get(), 0, 0, ROP_DSNA);
    ::SetBkColor(hdcPicture, crPictureBack);
    ::SetTextColor(hdcPicture, crPictureText);
    // The target is cleared where the picture is drawn and kept under the key.
    const COLORREF crTargetBack = ::SetBkColor(hdcTarget, RGB(255, 255, 255));
    const COLORREF crTargetText = ::SetTextColor(hdcTarget, RGB(0, 0, 0));
    ::BitBlt(hdcTarget, x, y, w, h, hdcMask.Get(), 0, 0, SRCAND);
    ::SetBkColor(hdcTarget, crTargetBack);
    ::SetTextColor(hdcTarget, crTargetText);
    ::BitBlt(hdcTarget, x, y, w, h, hdcPicture, 0, 0, SRCPAINT);
    return true;
}

// Under the symbol the target first turns white, and AND then leaves the image's colour. Around it
// the black mask and the white image both change nothing.
bool DrawMaskedSymbol(HDC hdc, int x, int y, int nSize, HBITMAP hImage, HBITMAP hMask) {
    CScopedMemoryDc hdcSymbol(::CreateCompatibleDC(hdc));
    if (!hdcSymbol.IsValid()) return false;
    {
        CSelectObject select(hdcSymbol.Get(), hMask);
        ::BitBlt(hdc, x, y, nSize, nSize, hdcSymbol.Get(), 0, 0, SRCPAINT);
    }
    CSelectObject select(hdcSymbol.Get(), hImage);
    ::BitBlt(hdc, x, y, nSize, nSize, hdcSymbol.Get(), 0, 0, SRCAND);
    return true;
}

// DrawFocusRect works by XOR, so a second call with the same rectangle removes the frame.
void DrawFocusFrame(HDC hdc, const RECT& rc) {
    const COLORREF crText = ::SetTextColor(hdc, RGB(0, 0, 0));
    const COLORREF crBack = ::SetBkColor(hdc, RGB(255, 255, 255));
    ::DrawFocusRect(hdc, &rc);
    ::SetTextColor(hdc, crText);
    ::SetBkColor(hdc, crBack);
}

void FillSolid(HDC hdc, const RECT& rc, COLORREF cr) {
    // ETO_OPAQUE fills with the background colour, so no brush has to be made and deleted.
    const COLORREF crPrevious = ::SetBkColor(hdc, cr);
    ::ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
    ::SetBkColor(hdc, crPrevious);
}

SIZE BitmapSize(HBITMAP hBitmap) {
    BITMAP bm = {};
    if (hBitmap == nullptr || ::GetObjectW(hBitmap, sizeof(bm), &bm) == 0) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

}  // namespace pm
