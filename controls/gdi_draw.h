// Drawing helpers of the custom controls: device contexts and selections that are given back
// on every path, an off-screen bitmap copied in one step, and the masked copies the controls
// use for their transparency key and their symbols.
#pragma once
#include <windows.h>

#include "shared/win_util.h"

namespace pm {

// Selects a GDI object into a device context and puts the previous one back when it goes.
class CSelectObject {
public:
    CSelectObject(HDC hdc, HGDIOBJ hObject) : m_hdc(hdc), m_hPrevious(::SelectObject(hdc, hObject)) {}
    ~CSelectObject() {
        if (m_hPrevious != nullptr && m_hPrevious != HGDI_ERROR) ::SelectObject(m_hdc, m_hPrevious);
    }
    CSelectObject(const CSelectObject&) = delete;
    CSelectObject& operator=(const CSelectObject&) = delete;

private:
    HDC m_hdc;
    HGDIOBJ m_hPrevious;
};

// Selects and realises a palette; the previous palette is selected again when it goes.
class CSelectPalette {
public:
    CSelectPalette(HDC hdc, HPALETTE hPalette);
    ~CSelectPalette();
    CSelectPalette(const CSelectPalette&) = delete;
    CSelectPalette& operator=(const CSelectPalette&) = delete;

private:
    HDC m_hdc;
    HPALETTE m_hPrevious = nullptr;
};

// BeginPaint and EndPaint.
class CPaintDc {
public:
    explicit CPaintDc(HWND hwnd) : m_hwnd(hwnd), m_hdc(::BeginPaint(hwnd, &m_ps)) {}
    ~CPaintDc() { ::EndPaint(m_hwnd, &m_ps); }
    CPaintDc(const CPaintDc&) = delete;
    CPaintDc& operator=(const CPaintDc&) = delete;
    HDC Get() const { return m_hdc; }

private:
    HWND m_hwnd;
    PAINTSTRUCT m_ps = {};
    HDC m_hdc;
};

// GetDC and ReleaseDC.
class CWindowDc {
public:
    explicit CWindowDc(HWND hwnd) : m_hwnd(hwnd), m_hdc(::GetDC(hwnd)) {}
    ~CWindowDc() {
        if (m_hdc != nullptr) ::ReleaseDC(m_hwnd, m_hdc);
    }
    CWindowDc(const CWindowDc&) = delete;
    CWindowDc& operator=(const CWindowDc&) = delete;
    HDC Get() const { return m_hdc; }

private:
    HWND m_hwnd;
    HDC m_hdc;
};

// A memory device context with a bitmap of the given size compatible with hdcTarget, selected
// for drawing. IsValid is false when either could not be made (nothing is drawn then).
class COffscreen {
public:
    COffscreen(HDC hdcTarget, int nWidth, int nHeight);
    ~COffscreen();
    COffscreen(const COffscreen&) = delete;
    COffscreen& operator=(const COffscreen&) = delete;

    bool IsValid() const { return m_hdc.IsValid() && m_hBitmap.IsValid(); }
    HDC Dc() const { return m_hdc.Get(); }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

private:
    CScopedMemoryDc m_hdc;
    CScopedBitmap m_hBitmap;
    HGDIOBJ m_hPrevious = nullptr;
    int m_nWidth;
    int m_nHeight;
};

// Copies the off-screen picture to (x, y) of hdcTarget, leaving every target pixel unchanged
// where the picture has the colour crKey. The picture's key pixels are turned black on the way
// (the off-screen bitmap is spent afterwards). False when the mask could not be made.
bool CopyTransparent(HDC hdcTarget, int x, int y, COffscreen& picture, COLORREF crKey);

// Draws a symbol bitmap over hdc at (x, y): the mask (white where the symbol is) is merged
// first (SRCPAINT), then the image (the symbol on white) combined with AND (SRCAND), so the
// target shows through around the symbol. False when a bitmap cannot be selected.
bool DrawMaskedSymbol(HDC hdc, int x, int y, int nSize, HBITMAP hImage, HBITMAP hMask);

// The dotted focus rectangle around rc, in black and white whatever the DC's colours.
void DrawFocusFrame(HDC hdc, const RECT& rc);

// A solid rectangle in one colour.
void FillSolid(HDC hdc, const RECT& rc, COLORREF cr);

// The width and height of a bitmap; 0 and 0 when it cannot be read.
SIZE BitmapSize(HBITMAP hBitmap);

}  // namespace pm
