#include "window/picture_control.h"

#include <commctrl.h>

#include "shared/trace_log.h"

namespace pm {

namespace {

constexpr UINT_PTR kSubclassId = 0x50494354;  // 'PICT'

// A bitmap resource as a packed DIB, checked against the resource's size.
struct PackedDib {
    const BITMAPINFO* pInfo = nullptr;
    const void* pBits = nullptr;
    int nColours = 0;
};

bool FindPackedDib(HINSTANCE hModule, int idBitmap, PackedDib& dib) {
    HRSRC hRes = ::FindResourceW(hModule, MAKEINTRESOURCEW(idBitmap), MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    if (hRes == nullptr) return false;
    const DWORD cbRes = ::SizeofResource(hModule, hRes);
    HGLOBAL hData = ::LoadResource(hModule, hRes);
    const auto* pHeader = hData ? static_cast<const BITMAPINFOHEADER*>(::LockResource(hData)) : nullptr;
    if (pHeader == nullptr || cbRes < sizeof(BITMAPINFOHEADER) || pHeader->biSize < sizeof(BITMAPINFOHEADER) ||
        pHeader->biSize > cbRes || pHeader->biWidth <= 0 || pHeader->biHeight == 0 || pHeader->biPlanes != 1) {
        return false;
    }
    const int nBits = pHeader->biBitCount;
    int nColours = 0;
    if (nBits <= 8) nColours = pHeader->biClrUsed ? static_cast<int>(pHeader->biClrUsed) : (1 << nBits);
    if (nColours > 256) return false;
    DWORD cbMasks = (pHeader->biCompression == BI_BITFIELDS && pHeader->biSize == sizeof(BITMAPINFOHEADER)) ? 12 : 0;
    const unsigned long long cbOffset = pHeader->biSize + cbMasks + static_cast<unsigned long long>(nColours) * 4;
    const long long llHeight = pHeader->biHeight < 0 ? -static_cast<long long>(pHeader->biHeight) : pHeader->biHeight;
    const unsigned long long cbStride = ((static_cast<unsigned long long>(pHeader->biWidth) * nBits + 31) / 32) * 4;
    if (pHeader->biCompression == BI_RGB || pHeader->biCompression == BI_BITFIELDS) {
        if (cbOffset + cbStride * static_cast<unsigned long long>(llHeight) > cbRes) return false;
    } else if (cbOffset >= cbRes) {
        return false;
    }
    dib.pInfo = reinterpret_cast<const BITMAPINFO*>(pHeader);
    dib.pBits = reinterpret_cast<const BYTE*>(pHeader) + cbOffset;
    dib.nColours = nColours;
    return true;
}

}  // namespace

int ScaleForScreen(int nPixels96) {
    HDC hScreen = ::GetDC(nullptr);
    const int nDpi = hScreen ? ::GetDeviceCaps(hScreen, LOGPIXELSY) : 96;
    if (hScreen) ::ReleaseDC(nullptr, hScreen);
    return ::MulDiv(nPixels96, nDpi > 0 ? nDpi : 96, 96);
}

CPictureCtrl::~CPictureCtrl() { Detach(); }

bool CPictureCtrl::Attach(HWND hDlg, int idCtl, HINSTANCE hModule) {
    Detach();
    HWND hWnd = ::GetDlgItem(hDlg, idCtl);
    if (hWnd == nullptr) {
        CTraceScope trace(L"CPictureCtrl::Attach");
        trace.Write(L"control missing : %d\n", idCtl);
        return false;
    }
    if (!::SetWindowSubclass(hWnd, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) return false;
    m_hWnd = hWnd;
    if (hModule != m_hModule) {
        // The icons kept belong to the module before.
        m_hBadge = m_hPointer = nullptr;
        m_idBadge = m_idPointer = 0;
        m_mapIcons.clear();
    }
    m_hModule = hModule;
    RECT rc = {};
    ::GetClientRect(hWnd, &rc);
    m_sizePixels = {rc.right, rc.bottom};
    return true;
}

void CPictureCtrl::Detach() {
    if (m_hWnd == nullptr) return;
    Stop();
    ::RemoveWindowSubclass(m_hWnd, SubclassProc, kSubclassId);
    m_hWnd = nullptr;
}

void CPictureCtrl::SetSize(int cx, int cy) {
    m_sizePixels = {ScaleForScreen(cx), ScaleForScreen(cy)};
    if (m_hWnd == nullptr) return;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_sizePixels.cx, m_sizePixels.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CPictureCtrl::SetBitmaps(const std::vector<int>& vecIds) {
    m_vecBitmaps = vecIds;
    m_nCurrent = 0;
    UpdateTimer();
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CPictureCtrl::SetOverlay(int idBadge, bool bBlink, int idPointer) {
    if (idBadge != m_idBadge) m_hBadge = idBadge ? OverlayIcon(idBadge) : nullptr;
    if (idPointer != m_idPointer) m_hPointer = idPointer ? OverlayIcon(idPointer) : nullptr;
    m_idBadge = idBadge;
    m_idPointer = idPointer;
    m_bBlink = bBlink;
    m_bBadgeOn = true;
    // A running timer starts its period again, so the badge is seen for a full half second.
    if (m_bTimer && m_hWnd) {
        ::KillTimer(m_hWnd, kPictureTimerId);
        m_bTimer = false;
    }
    UpdateTimer();
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CPictureCtrl::Stop() {
    if (m_bTimer && m_hWnd) ::KillTimer(m_hWnd, kPictureTimerId);
    m_bTimer = false;
}

int CPictureCtrl::CurrentBitmap() const { return m_vecBitmaps.empty() ? 0 : m_vecBitmaps[m_nCurrent]; }

HICON CPictureCtrl::OverlayIcon(int idIcon) {
    auto it = m_mapIcons.find(idIcon);
    if (it == m_mapIcons.end()) {
        const int nSize = ScaleForScreen(32);
        HICON hIcon = static_cast<HICON>(::LoadImageW(m_hModule, MAKEINTRESOURCEW(idIcon), IMAGE_ICON, nSize, nSize, 0));
        if (hIcon == nullptr) {
            CTraceScope trace(L"CPictureCtrl::LoadOverlayIcon");
            trace.Write(L"icon missing : %d\n", idIcon);
        }
        it = m_mapIcons.emplace(idIcon, CScopedIcon(hIcon)).first;
    }
    return it->second.Get();
}

void CPictureCtrl::UpdateTimer() {
    const bool bNeeded = m_vecBitmaps.size() > 1 || (m_idBadge != 0 && m_bBlink);
    if (m_hWnd == nullptr) return;
    if (bNeeded && !m_bTimer) {
        m_bTimer = ::SetTimer(m_hWnd, kPictureTimerId, kPictureTimerMs, nullptr) != 0;
    } else if (!bNeeded && m_bTimer) {
        Stop();
    }
}

void CPictureCtrl::OnTimer() {
    if (m_vecBitmaps.size() > 1) m_nCurrent = (m_nCurrent + 1) % m_vecBitmaps.size();
    m_bBadgeOn = m_bBlink ? !m_bBadgeOn : true;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CPictureCtrl::DrawBitmap(HDC hdc, int idBitmap) const {
    PackedDib dib;
    if (idBitmap == 0 || !FindPackedDib(m_hModule, idBitmap, dib)) return;
    CScopedPalette hPalette;
    HPALETTE hOldPalette = nullptr;
    if ((::GetDeviceCaps(hdc, RASTERCAPS) & RC_PALETTE) != 0 && dib.nColours > 0) {
        std::vector<BYTE> vecPal(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * dib.nColours);
        auto* pPal = reinterpret_cast<LOGPALETTE*>(vecPal.data());
        pPal->palVersion = 0x300;
        pPal->palNumEntries = static_cast<WORD>(dib.nColours);
        for (int i = 0; i < dib.nColours; ++i) {
            const RGBQUAD& q = dib.pInfo->bmiColors[i];
            pPal->palPalEntry[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
        }
        hPalette.Reset(::CreatePalette(pPal));
        if (hPalette.IsValid()) {
            hOldPalette = ::SelectPalette(hdc, hPalette.Get(), FALSE);
            ::RealizePalette(hdc);
        }
    }
    const LONG nHeight = dib.pInfo->bmiHeader.biHeight < 0 ? -dib.pInfo->bmiHeader.biHeight : dib.pInfo->bmiHeader.biHeight;
    const bool bScaled = dib.pInfo->bmiHeader.biWidth != m_sizePixels.cx || nHeight != m_sizePixels.cy;
    const int nOldMode = ::SetStretchBltMode(hdc, bScaled ? HALFTONE : COLORONCOLOR);
    ::SetBrushOrgEx(hdc, 0, 0, nullptr);
    ::StretchDIBits(hdc, 0, 0, m_sizePixels.cx, m_sizePixels.cy, 0, 0, dib.pInfo->bmiHeader.biWidth, nHeight,
                    dib.pBits, dib.pInfo, DIB_RGB_COLORS, SRCCOPY);
    ::SetStretchBltMode(hdc, nOldMode);
    if (hOldPalette != nullptr) ::SelectPalette(hdc, hOldPalette, FALSE);
}

void CPictureCtrl::Paint(HDC hdc) const {
    RECT rc = {};
    ::GetClientRect(m_hWnd, &rc);
    CScopedMemoryDc memory(::CreateCompatibleDC(hdc));
    CScopedBitmap hBitmap(::CreateCompatibleBitmap(hdc, rc.right, rc.bottom));
    if (!memory.IsValid() || !hBitmap.IsValid()) return;
    HDC hMem = memory.Get();
    HGDIOBJ hOld = ::SelectObject(hMem, hBitmap.Get());
    ::FillRect(hMem, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    DrawBitmap(hMem, CurrentBitmap());
    const int nIcon = ScaleForScreen(32);
    if (m_hBadge != nullptr && (m_bBadgeOn || !m_bBlink)) {
        ::DrawIconEx(hMem, rc.right - nIcon, rc.bottom - nIcon, m_hBadge, nIcon, nIcon, 0, nullptr, DI_NORMAL);
    }
    if (m_hPointer != nullptr) {
        ::DrawIconEx(hMem, rc.right - nIcon, 0, m_hPointer, nIcon, nIcon, 0, nullptr, DI_NORMAL);
    }
    ::BitBlt(hdc, 0, 0, rc.right, rc.bottom, hMem, 0, 0, SRCCOPY);
    ::SelectObject(hMem, hOld);
}

LRESULT CALLBACK CPictureCtrl::SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR dwRef) {
    auto* pThis = reinterpret_cast<CPictureCtrl*>(dwRef);
    switch (uMsg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = ::BeginPaint(hWnd, &ps);
            if (hdc) pThis->Paint(hdc);
            ::EndPaint(hWnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            pThis->Paint(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_TIMER:
            if (wParam == kPictureTimerId) {
                pThis->OnTimer();
                return 0;
            }
            break;
        case WM_NCDESTROY:
            pThis->Stop();
            ::RemoveWindowSubclass(hWnd, SubclassProc, kSubclassId);
            pThis->m_hWnd = nullptr;
            break;
        default:
            break;
    }
    return ::DefSubclassProc(hWnd, uMsg, wParam, lParam);
}

}  // namespace pm
