// CActionView: the action panel of the status window: the main button (IDOK) and the sub
// button, whose captions and presence follow the status's button types, the buy button and
// the print-queue link.
#pragma once
#include "window/colour_button.h"
#include "window/view_panel.h"

namespace pm {

constexpr int ACTIONVIEW_MODE_POPUP = 1;
constexpr int ACTIONVIEW_MODE_DETAIL = 2;

class CActionView : public CViewPanel {
public:
    CActionView();

    bool Initialize(HWND hDlg, HINSTANCE hResource, const PanelInitInfo& info) override;
    bool Enable(bool bEnable) override;
    bool Show(bool bShow) override;
    bool SetFocus() override;
    bool DrawItem(UINT idCtl, const DRAWITEMSTRUCT* pDraw) override;

    // Each type is a string of the resource module: 0 or a type without a string hides and
    // disables its button, any other shows that caption and enables the button.
    void SetButtons(int nMainType, int nSubType);
    // Returns the previous mode.
    int SetMode(int nMode);
    int Mode() const { return m_nMode; }
    void SetInkOrderAvailable(bool bAvailable);
    // The main and sub buttons together, each only while it has a caption.
    void EnableMainSubButtons(bool bEnable) const;

    bool HasMainButton() const { return m_bMainCaption; }
    bool HasSubButton() const { return m_bSubCaption; }

private:
    void ApplyControls() const;
    // Widens the main and sub buttons to their captions (a long caption in another language),
    // growing to the left from the main button's right edge, never over the print-queue link.
    void FitButtons();
    int CaptionWidth(int idCtl) const;
    bool ButtonsInMode() const { return m_nMode == ACTIONVIEW_MODE_POPUP || m_nMode == ACTIONVIEW_MODE_DETAIL; }

    CColourButton m_buyButton;
    int m_nMode = 0;
    bool m_bMainCaption = false;
    bool m_bSubCaption = false;
    bool m_bInkOrder = false;
    int m_cxMainTemplate = 0;  // the widths and gap of the template, the least the buttons keep
    int m_cxSubTemplate = 0;
    int m_cxGap = 0;
};

}  // namespace pm
