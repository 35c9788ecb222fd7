// CViewPanel: one horizontal band of the status window (status, progress, support, ink, action,
// tips). The window's template lays the panels out one below the other; each panel knows its
// controls and the two marker controls (hidden statics) that bound its band in the template. The
// view (CDialogView) shows, enables and stacks whole panels and hands each new status to them.
//
// The operations are in the order the view uses them; the base implementation is what a panel
// without behaviour of its own needs (flags stored, size measured from the markers, controls
// moved together).
#pragma once
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace pm {

class CPrinterStatus;
class CProgressInfo;

// Marker controls of the status window template, one chain from top to bottom: each marker is
// the bottom of one panel and the top of the next, so every band is bounded by exactly two.
//   status    380 .. 376
//   progress  376 .. 387
//   support   387 .. 385
//   ink       385 .. 381
//   action    381 .. 379
//   tips      379 .. 382
// The markers are hidden statics of zero or small height; only their top edge counts.
constexpr int IDC_MARK_STATUS_TOP = 380;
constexpr int IDC_MARK_PROGRESS_TOP = 376;
constexpr int IDC_MARK_SUPPORT_TOP = 387;
constexpr int IDC_MARK_INK_TOP = 385;
constexpr int IDC_MARK_ACTION_TOP = 381;
constexpr int IDC_MARK_TIPS_TOP = 379;
constexpr int IDC_MARK_TIPS_BOTTOM = 382;

// What a panel needs to know of the printer besides the window and the resource module.
struct PanelInitInfo {
    std::wstring strProfileName;  // the model profile (the driver's data file)
    std::wstring strModelId;
};

class CViewPanel {
public:
    // idTop and idBottom: the markers that bound the panel's band in the template.
    CViewPanel(int idTop, int idBottom, std::initializer_list<int> controls);
    virtual ~CViewPanel() = default;
    CViewPanel(const CViewPanel&) = delete;
    CViewPanel& operator=(const CViewPanel&) = delete;

    // Measures the panel in the template (MeasureBand). False when a marker is missing.
    virtual bool Initialize(HWND hDlg, HINSTANCE hResource, const PanelInitInfo& info);
    // Ends the panel's timers; the window is about to close.
    virtual void Stop() {}
    virtual bool IsEnabled() const { return m_bEnabled; }
    // Returns the previous flag.
    virtual bool Enable(bool bEnable);
    virtual bool IsShown() const { return m_bShown; }
    // Returns the previous flag.
    virtual bool Show(bool bShow);
    // True when the panel took the focus.
    virtual bool SetFocus() { return false; }
    // Width of the dialog's client area; height of the band (or less, for a collapsed panel).
    virtual void GetSize(int& nWidth, int& nHeight) const;
    // Moves every control of the panel by the difference between (x, y) and the band's current
    // top-left corner, in the dialog's client coordinates.
    virtual void Move(int x, int y);
    // A new status and job progress; either may be null (no status yet, no job).
    virtual void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) {
        (void)pStatus;
        (void)pProgress;
    }
    // An owner-drawn control asks to be drawn; true when it was one of the panel's.
    virtual bool DrawItem(UINT idCtl, const DRAWITEMSTRUCT* pDraw) {
        (void)idCtl;
        (void)pDraw;
        return false;
    }
    // Moves one control by (dx, dy).
    virtual void MoveControl(int idCtl, int dx, int dy);

    bool OwnsControl(int idCtl) const;
    HWND Dialog() const { return m_hDlg; }
    HINSTANCE ResourceModule() const { return m_hResource; }
    int Top() const { return m_nTop; }
    int Left() const { return m_nLeft; }

protected:
    // The band between the two markers, in client coordinates of the dialog: left 0, width the
    // client width, top at the top marker, height to the bottom marker. False when a marker is
    // missing.
    bool MeasureBand(int idTop, int idBottom);
    // Adds a control created at run time (or found in the template) to the panel.
    void AddControl(int idCtl);
    // A control's rectangle in the dialog's client coordinates; empty when it does not exist.
    RECT ControlRect(int idCtl) const;
    // Shows or hides, enables or disables one control of the panel.
    void ShowControl(int idCtl, bool bShow) const;
    void EnableControl(int idCtl, bool bEnable) const;

    HWND m_hDlg = nullptr;
    HINSTANCE m_hResource = nullptr;
    int m_idTop;
    int m_idBottom;
    std::vector<int> m_vecControls;  // the markers included
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bEnabled = false;
    bool m_bShown = false;
};

}  // namespace pm
