// CTipView: the tips panel of the status window: printing tips from the resource module shown
// while a job prints, one every 15 seconds (timer 1 of the tip text, 3000 ms, five ticks per
// tip), a special tip added while the printer warns of ink, and a help button that opens the
// help topic of the tip shown. The tips button shows or hides the tip area ("DisplayTips").
#pragma once
#include <string>
#include <vector>

#include "shared/win_util.h"
#include "window/view_panel.h"

namespace pm {

constexpr UINT_PTR kTipTimerId = 1;
constexpr UINT kTipTimerMs = 3000;
constexpr int kTipTicks = 5;

struct TipEntry {
    int idText;
    int idHelp;
    bool operator==(const TipEntry&) const = default;
};

// The tips of a resource module: string 2203 holds their number; 2201 and 2202 (text, help)
// form the special tip, which then counts as one of them; regular tip k has strings 2300 + k
// and 2400 + k and is taken only when both exist.
std::vector<TipEntry> LoadTipList(HINSTANCE hResource, bool& bHasSpecialTip);

class CTipView : public CViewPanel {
public:
    CTipView();
    ~CTipView() override;

    bool Initialize(HWND hDlg, HINSTANCE hResource, const PanelInitInfo& info) override;
    void Stop() override;
    bool Enable(bool bEnable) override;
    bool Show(bool bShow) override;
    void GetSize(int& nWidth, int& nHeight) const override;
    void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) override;

    // The tip area shown or hidden (the user's "DisplayTips").
    void SetDisplayTips(bool bDisplay);
    bool IsDisplayTips() const { return m_bDisplay; }

    // The help context of the tip shown; -1 when no tip is shown.
    int CurrentHelpContext() const;
    // The help button: opens the current tip's topic. Returns the HTML help window (null for
    // the classic engine, or when nothing was opened).
    HWND OnHelpButton(HWND hOwner) const;
    // The help file: the profile's "VifHelpFile" names a key of the driver's data file whose
    // value is a file name in the install folder; else the driver's help file. Empty if none.
    std::wstring HelpFile() const;

    // One tick of the rotation (what timer 1 does).
    void OnTimerTick();

    const std::vector<TipEntry>& Tips() const { return m_vecTips; }
    int CurrentIndex() const { return m_nIndex; }
    bool HasSpecialTipShown() const { return m_bSpecialInList; }
    bool IsTimerRunning() const { return m_bTimer; }

private:
    static LRESULT CALLBACK TextSubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT_PTR uId,
                                             DWORD_PTR dwRef);
    void NextTip();
    void ApplyControls() const;
    void StartTimer();
    void StopTimer();

    std::vector<TipEntry> m_vecTips;
    TipEntry m_special = {0, 0};
    bool m_bHasSpecial = false;
    bool m_bSpecialInList = false;
    int m_nIndex = -1;
    int m_nCountdown = kTipTicks;
    bool m_bDisplay = true;
    bool m_bTimer = false;
    bool m_bSeenStatus = false;
    DWORD m_dwJobId = 0;
    DWORD m_dwRemainValid = 0;
    DWORD m_dwRemainTime = 0;
    int m_nCollapsedHeight = 0;
    HWND m_hText = nullptr;
    CScopedIcon m_hIcon;
    PanelInitInfo m_info;
};

}  // namespace pm
