/*
 * Cuts a text from its end until it fits a pixel width as measured in a device context.
 * SetShortenedText supplies the control's own font and client width to ShortenText and sets the
 * result.
 */
#include "window/short_text.h"

namespace pm {

namespace {

int TextWidth(HDC hdc, const std::wstring& strText) {
    SIZE size = {};
    ::GetTextExtentPoint32W(hdc, strText.c_str(), static_cast<int>(strText.size()), &size);
    return size.cx;
}

// The length of the text without its last character, keeping a surrogate pair whole.
size_t WithoutLastCharacter(const std::wstring& strText, size_t nLength) {
    if (nLength == 0) return 0;
    --nLength;
    // An emoji after one letter makes three units; removing it leaves 1, not half a pair at 2.
    if (nLength > 0 && strText[nLength] >= 0xDC00 && strText[nLength] <= 0xDFFF && strText[nLength - 1] >= 0xD800 &&
        strText[nLength - 1] <= 0xDBFF) {
        --nLength;
    }
    return nLength;
}

}  // namespace

std::wstring ShortenText(HDC hdc, const std::wstring& strText, int nWidth) {
    if (TextWidth(hdc, strText) < nWidth) return strText;
    size_t nKeep = strText.size();
    std::wstring strShort;
    // At least one character goes before the first measurement. Should even the bare "..." be too
    // wide, it is still returned, because nKeep has reached 0.
    do {
        nKeep = WithoutLastCharacter(strText, nKeep);
        strShort = strText.substr(0, nKeep) + L"...";
    } while (nKeep > 0 && TextWidth(hdc, strShort) >= nWidth);
    return strShort;
}

void SetShortenedText(HWND hCtl, const std::wstring& strText) {
    if (hCtl == nullptr) return;
    RECT rc = {};
    ::GetClientRect(hCtl, &rc);
    HDC hdc = ::GetDC(hCtl);
    if (hdc == nullptr) {
        ::SetWindowTextW(hCtl, strText.c_str());
        return;
    }
    HGDIOBJ hOld = nullptr;
    // A fresh device context holds the system font, which would give wrong widths.
    if (HFONT hFont = reinterpret_cast<HFONT>(::SendMessageW(hCtl, WM_GETFONT, 0, 0))) hOld = ::SelectObject(hdc, hFont);
    const std::wstring strShort = ShortenText(hdc, strText, rc.right - rc.left);
    if (hOld) ::SelectObject(hdc, hOld);
    ::ReleaseDC(hCtl, hdc);
    ::SetWindowTextW(hCtl, strShort.c_str());
}

}  // namespace pm
