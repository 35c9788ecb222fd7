// CColourButton: a push button drawn by the program in a fill colour, with a caption from the
// resource module in a font of its own ("MS Sans Serif", 9 points, the weight given). The
// button is made owner-drawn and subclassed; its owner passes WM_DRAWITEM on to Draw. Gaining
// or losing the focus repaints it. An optional pair of icons, drawn left of the caption,
// alternates on a blink timer.
#pragma once
#include <windows.h>

#include <string>

#include "shared/win_util.h"

namespace pm {

constexpr UINT_PTR kColourButtonBlinkTimerId = 1;

class CColourButton {
public:
    CColourButton() = default;
    ~CColourButton();
    CColourButton(const CColourButton&) = delete;
    CColourButton& operator=(const CColourButton&) = delete;

    // Takes over button idCtl of hDlg: caption string idCaption of hResource (the template's
    // caption when the string is missing), fill colour, font weight. False when the button does
    // not exist.
    bool Attach(HWND hDlg, int idCtl, HINSTANCE hResource, int idCaption, COLORREF crFill, int nWeight);
    void Detach();
    // CLR_INVALID: the system button-face colour.
    void SetFillColour(COLORREF crFill);
    // Icons drawn left of the caption, alternating every nBlinkMs (both owned by the caller,
    // null for none).
    void SetIcons(HICON hIcon1, HICON hIcon2, UINT nBlinkMs);
    // Draws the button for its owner's WM_DRAWITEM; false when pDraw is for another control.
    bool Draw(const DRAWITEMSTRUCT* pDraw) const;

    HWND Handle() const { return m_hWnd; }
    int ControlId() const { return m_idCtl; }
    COLORREF FillColour() const { return m_crFill; }
    const std::wstring& Caption() const { return m_strCaption; }

private:
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT_PTR uId,
                                         DWORD_PTR dwRef);

    HWND m_hWnd = nullptr;
    int m_idCtl = 0;
    COLORREF m_crFill = CLR_INVALID;
    std::wstring m_strCaption;
    CScopedFont m_hFont;
    HICON m_ahIcons[2] = {nullptr, nullptr};
    int m_nIcon = 0;
};

}  // namespace pm
