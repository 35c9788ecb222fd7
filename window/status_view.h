// CStatusView: the status panel of the status window: header picture, the status picture with
// its blinking overlay, the headline (the status's message, 12 points), the detail text, the
// trouble-shooting icon and button, and the name of the document being printed (pop-up only).
#pragma once
#include "core/decoding/status_tables.h"
#include "shared/win_util.h"
#include "window/picture_control.h"
#include "window/view_panel.h"

namespace pm {

constexpr int STATUSVIEW_MODE_POPUP = 1;
constexpr int STATUSVIEW_MODE_DETAIL = 2;

class CStatusView : public CViewPanel {
public:
    CStatusView();

    bool Initialize(HWND hDlg, HINSTANCE hResource, const PanelInitInfo& info) override;
    void Stop() override;
    bool Enable(bool bEnable) override;
    bool Show(bool bShow) override;
    void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) override;

    // Values 1 to 5; returns the previous mode (others are refused and change nothing).
    int SetMode(int nMode);
    int Mode() const { return m_nMode; }
    bool HasTroubleInfo() const { return m_bTrouble; }
    const CPictureCtrl& Picture() const { return m_picture; }

private:
    void ApplyControls() const;
    void PlaceTitle() const;

    CPictureCtrl m_header;
    CPictureCtrl m_picture;
    CScopedFont m_hMessageFont;
    CScopedIcon m_hTroubleIcon;
    RECT m_rcTitle = {};        // the title's template rectangle, relative to the panel's top
    RECT m_rcTitleDetail = {};  // the same, its top at the picture's top (detail mode)
    int m_nMode = STATUSVIEW_MODE_POPUP;
    bool m_bTrouble = false;
    bool m_bHaveDetail = false;
    std::wstring m_strDetail;
    DisplayRow m_display = {};
};

}  // namespace pm
