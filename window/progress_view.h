// CProgressView: the progress panel of the status window: the job being printed with its
// document, sheets, remaining time, paper, a printing animation and a progress bar, and the
// stop, pause and buy buttons and the print-queue link. The template's cancel button (310)
// does what the stop button does; the panel keeps it hidden so the job is offered one cancel.
#pragma once
#include <string>

#include "window/colour_button.h"
#include "window/picture_control.h"
#include "window/progress_bar.h"
#include "window/progress_defs.h"
#include "window/view_panel.h"

namespace pm {

class CProgressView : public CViewPanel {
public:
    CProgressView();

    bool Initialize(HWND hDlg, HINSTANCE hResource, const PanelInitInfo& info) override;
    void Stop() override;
    bool Enable(bool bEnable) override;
    bool Show(bool bShow) override;
    void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) override;
    bool DrawItem(UINT idCtl, const DRAWITEMSTRUCT* pDraw) override;

    void SetInkOrderAvailable(bool bAvailable);
    void EnablePauseButton(bool bEnable) const;
    void EnableStopButtons(bool bEnable) const;

    const CProgressBar& Bar() const { return m_bar; }
    const CPictureCtrl& Animation() const { return m_animation; }

private:
    void ApplyControls() const;
    void SetPauseCaption(bool bPaused);

    CPictureCtrl m_header;
    CPictureCtrl m_animation;
    CProgressBar m_bar;
    CColourButton m_buyButton;
    CScopedIcon m_hPauseIcon;
    bool m_bInkOrder = false;
    DWORD m_dwJobId = 0;
    bool m_bHaveProperty = false;
    WORD m_awProperty[3] = {};
    int m_nPauseCaption = 0;  // the string shown on the pause button, 0 before the first job
};

}  // namespace pm
