/*
 * Copies a rectangle of the screen into a memory bitmap, puts the BMP headers in front of its
 * pixels and hands the whole file to sample::WriteBytes in one piece. A failure on the way gives
 * false, and the GDI objects are released before the result is returned.
 */
#include "outside/demo/screen_shot.h"

#include "outside/sample/sample_install.h"

namespace demo {

bool SaveScreenBitmap(const RECT& rect, const std::wstring& strPath) {
    const int cx = rect.right - rect.left, cy = rect.bottom - rect.top;
    if (cx <= 0 || cy <= 0) return false;
    HDC hScreen = ::GetDC(nullptr);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = cx;
    // Positive, so the rows lie bottom-up as in the file and need no reordering.
    bmi.bmiHeader.biHeight = cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    HBITMAP hBitmap = ::CreateDIBSection(hScreen, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    bool bOk = false;
    if (hBitmap != nullptr) {
        HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
        bOk = ::BitBlt(hMem, 0, 0, cx, cy, hScreen, rect.left, rect.top, SRCCOPY) != FALSE;
        ::SelectObject(hMem, hOld);
        ::GdiFlush();
        if (bOk) {
            // Rounds each row up to four bytes: 5 pixels give 15 + 3 = 18, and clearing the low
            // two bits leaves 16.
            const DWORD dwStride = ((static_cast<DWORD>(cx) * 3 + 3) & ~3u);
            const DWORD dwImage = dwStride * static_cast<DWORD>(cy);
            BITMAPFILEHEADER file = {};
            file.bfType = 0x4D42;
            file.bfOffBits = sizeof(file) + sizeof(bmi.bmiHeader);
            file.bfSize = file.bfOffBits + dwImage;
            std::string strBytes(reinterpret_cast<const char*>(&file), sizeof(file));
            strBytes.append(reinterpret_cast<const char*>(&bmi.bmiHeader), sizeof(bmi.bmiHeader));
            strBytes.append(static_cast<const char*>(pBits), dwImage);
            bOk = sample::WriteBytes(strPath, strBytes);
        }
        ::DeleteObject(hBitmap);
    }
    ::DeleteDC(hMem);
    ::ReleaseDC(nullptr, hScreen);
    return bOk;
}

}  // namespace demo
