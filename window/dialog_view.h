// CDialogView: the visible parts of the status window. The template (102 of the resource
// module) stacks six panels; the view shows and enables whole panels per dialog type, stacks
// the shown ones without gaps, sizes the window to fit, sets the caption, the system menu and
// the minimize box, and hands every new status and job progress to the panels.
//
// Controls of the template that no panel names (separators, labels) go with the panel whose
// band holds them: they move with it and are shown while it is shown.
#pragma once
#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "window/view_panel.h"

namespace pm {

class CStatusView;
class CProgressView;
class CSupportView;
class CActionView;
class CTipView;

// Dialog types of the status window.
constexpr int HLX_DLGTYPE_POPUP = 1;
constexpr int HLX_DLGTYPE_DETAIL = 2;
constexpr int HLX_DLGTYPE_PROGRESS = 3;
constexpr int HLX_DLGTYPE_HIDEPROGRESS = 4;

enum ViewPanelIndex : size_t {
    VIEW_STATUS = 0,
    VIEW_PROGRESS,
    VIEW_SUPPORT,
    VIEW_INK,
    VIEW_ACTION,
    VIEW_TIPS,
    VIEW_COUNT,
};

class CDialogView {
public:
    CDialogView();
    ~CDialogView();
    CDialogView(const CDialogView&) = delete;
    CDialogView& operator=(const CDialogView&) = delete;

    // The ink panel is the ink view (CInkTankView); a test may put another panel in its band.
    void SetInkPanel(std::unique_ptr<CViewPanel> pInkPanel);

    // Initialises the six panels (any failure fails the call) and reads "DisplayTips" (default
    // 1) from the printer's settings key for the tips panel.
    bool Initialize(HWND hWnd, HINSTANCE hResource, const PanelInitInfo& info);
    // Returns the previous type; the same type changes nothing.
    int ChangeDialogType(int nType);
    void ChangeDialogSize();
    void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress);

    // A show request: shows the window (hides it in type 4) or hides it.
    void ShowRequest(bool bShow);
    // Shows the window as its type wants, once a show request has allowed it. 0: the displayed type.
    void ShowByType(int nType = 0);
    int GetDialogType() const { return m_nDialogType; }
    bool IsShownFlag() const { return m_bShown; }

    void EnableMainSubButtons(bool bEnable);
    void EnablePauseButton(bool bEnable);
    void EnableStopCancelButtons(bool bEnable);

    // The tips toggle: a change resizes the window and is stored as "DisplayTips".
    void SetDisplayTips(bool bDisplay);
    bool IsDisplayTips() const;

    void SetSupportState(bool bHtmlAvailable, bool bTargetPresent);
    void SetInkOrderAvailable(bool bAvailable);

    // WM_SIZE of the window: a restore puts the plain caption back.
    void OnSize(UINT nSizeType);
    // True while the system menu's close item is enabled (closing is allowed).
    bool IsCloseAllowed() const;

    void StopAll();
    bool DrawItem(UINT idCtl, const DRAWITEMSTRUCT* pDraw);

    int MainButtonType() const { return m_nMainButtonType; }
    int SubButtonType() const { return m_nSubButtonType; }
    const std::wstring& PlainCaption() const { return m_strCaption; }

    CViewPanel& Panel(ViewPanelIndex nIndex) const { return *m_apPanels[nIndex]; }
    CStatusView& Status() const;
    CProgressView& Progress() const;
    CSupportView& Support() const;
    CActionView& Action() const;
    CTipView& Tips() const;

private:
    struct Decoration {
        HWND hWnd;
        RECT rcFromPanelTop;  // its rectangle relative to the panel's top
    };
    void CollectDecorations();
    void PlaceDecorations(size_t nPanel);
    void ApplyLayout(int nType);
    void ApplyButtons(int nMainType, int nSubType);
    void SetCaption(int nType);
    void SetSystemMenu(int nType);
    void EnableClose(bool bEnable) const;
    static int VisibleMainType(int nType, int nMainType, int nKeepButtons);

    std::array<std::unique_ptr<CViewPanel>, VIEW_COUNT> m_apPanels;
    std::array<std::vector<Decoration>, VIEW_COUNT> m_aDecorations;
    HWND m_hWnd = nullptr;
    HINSTANCE m_hResource = nullptr;
    PanelInitInfo m_info;
    std::wstring m_strCaption;
    bool m_bShown = false;
    int m_nDialogType = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nNonClientHeight = 0;
    int m_nMainButtonType = 1600;
    int m_nSubButtonType = 0;
};

}  // namespace pm
