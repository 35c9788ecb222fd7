/*
 * Fills the version dialog from a row plan, hides the rows the plan leaves out and closes the gaps
 * they leave. OnInitDialog drives it all: it sets or hides each row, collects the hidden
 * identifiers and hands them to CloseUpHiddenBands. That function goes by the controls' visible
 * style, so hiding has to come first. Centring follows because closing up changes the height, and
 * the dialog is shown last.
 */
#include "window/version_dlg.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "shared/trace_log.h"

namespace pm {

namespace {

// Reads the style bit because IsWindowVisible also requires visible parents: while the dialog
// itself is still hidden, it would report every control as hidden.
bool HasVisibleStyle(HWND hWnd) { return (::GetWindowLongW(hWnd, GWL_STYLE) & WS_VISIBLE) != 0; }

// Converts to the dialog's client coordinates, which SetWindowPos expects for a child.
RECT ClientRectOf(HWND hDlg, HWND hChild) {
    RECT rc = {};
    ::GetWindowRect(hChild, &rc);
    ::MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

std::vector<HWND> Children(HWND hDlg) {
    std::vector<HWND> vecChildren;
    for (HWND h = ::GetWindow(hDlg, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) vecChildren.push_back(h);
    return vecChildren;
}

}  // namespace

void CloseUpHiddenBands(HWND hDlg, const std::vector<int>& vecHiddenIds) {
    // The vertical bands the hidden controls cover, lowest first, so that moving the controls
    // below one band never shifts a band still to be closed.
    std::vector<RECT> vecBands;
    for (int nId : vecHiddenIds) {
        HWND hControl = ::GetDlgItem(hDlg, nId);
        // A listed control that is missing or still visible gives no band, so its space is kept.
        if (hControl != nullptr && !HasVisibleStyle(hControl)) vecBands.push_back(ClientRectOf(hDlg, hControl));
    }
    std::sort(vecBands.begin(), vecBands.end(), [](const RECT& a, const RECT& b) { return a.top > b.top; });
    for (const RECT& band : vecBands) {
        LONG nNextTop = LONG_MAX;
        bool bBeside = false;
        const std::vector<HWND> vecChildren = Children(hDlg);
        for (HWND hChild : vecChildren) {
            if (!HasVisibleStyle(hChild)) continue;
            const RECT rc = ClientRectOf(hDlg, hChild);
            // Edges that merely touch do not count as overlap. This also handles a hidden label
            // and value sharing one band: the first pass pulls the next control into it, so the
            // second finds it occupied and does not shift again.
            if (rc.top < band.bottom && rc.bottom > band.top) bBeside = true;
            if (rc.top >= band.bottom) nNextTop = std::min(nNextTop, rc.top);
        }
        // A band with a visible control beside it must stay, and one with nothing visible below
        // has nothing to pull up, so the dialog keeps its height.
        if (bBeside || nNextTop == LONG_MAX) continue;
        // Measured to the next visible control rather than to the band's bottom, so the spacing
        // goes too: band 40 to 52 with the next control at 60 shifts by 20, putting that control
        // at 40.
        const LONG nShift = nNextTop - band.top;
        for (HWND hChild : vecChildren) {
            const RECT rc = ClientRectOf(hDlg, hChild);
            // Hidden controls below the band move as well, keeping their place relative to the
            // visible ones.
            if (rc.top < band.bottom) continue;
            ::SetWindowPos(hChild, nullptr, rc.left, rc.top - nShift, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        RECT rcDlg = {};
        ::GetWindowRect(hDlg, &rcDlg);
        ::SetWindowPos(hDlg, nullptr, 0, 0, rcDlg.right - rcDlg.left, rcDlg.bottom - rcDlg.top - nShift,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

CVersionDlg::CVersionDlg(HINSTANCE hResource, const CBaseInfo& info)
    : CVersionDlg(hResource, VersionSources::FromIdentity(info)) {}

CVersionDlg::CVersionDlg(HINSTANCE hResource, VersionSources sources)
    : CModelessDialogBase(hResource, IDD_VERSION), m_sources(std::move(sources)) {}

BOOL CVersionDlg::OnInitDialog() {
    CTraceScope trace(L"CVersionDlg::OnInitDialog");
    const VersionRowPlan plan = PlanVersionRows(ReadVersionFacts(m_sources));

    SetVersionText(IDC_VERSION_DRIVER, plan.strDriverText);
    SetVersionText(IDC_VERSION_HOST, plan.strHostText);
    SetVersionText(IDC_VERSION_CORE, plan.strCoreText);
    std::vector<int> vecHidden;
    if (plan.bShowLibraryRow) {
        SetVersionText(IDC_VERSION_LIBRARY, plan.strLibraryText);
    } else {
        HidePair(IDC_VERSION_LIBRARY, IDC_VERSION_LIBRARY_LABEL);
        // Both identifiers are listed, and both controls hidden, because a label left visible
        // would count as beside the band and keep the gap open.
        vecHidden.insert(vecHidden.end(), {IDC_VERSION_LIBRARY, IDC_VERSION_LIBRARY_LABEL});
    }
    if (plan.bShowProgramRow) {
        SetVersionText(IDC_VERSION_PROGRAM, plan.strProgramText);
    } else {
        HidePair(IDC_VERSION_PROGRAM, IDC_VERSION_PROGRAM_LABEL);
        vecHidden.insert(vecHidden.end(), {IDC_VERSION_PROGRAM, IDC_VERSION_PROGRAM_LABEL});
    }
    if (plan.bShowNotice) {
        // Shown explicitly, so the result does not depend on the template's initial visibility,
        // and before closing up, which counts only visible controls as occupying space.
        for (int nId : {IDC_VERSION_NOTICE, IDC_VERSION_NOTICE_TEXT}) {
            if (HWND hControl = ::GetDlgItem(m_hWnd, nId)) ::ShowWindow(hControl, SW_SHOW);
        }
    } else {
        HidePair(IDC_VERSION_NOTICE, IDC_VERSION_NOTICE_TEXT);
        vecHidden.insert(vecHidden.end(), {IDC_VERSION_NOTICE, IDC_VERSION_NOTICE_TEXT});
    }
    CloseUpHiddenBands(m_hWnd, vecHidden);
    // Closing up keeps the top left corner and takes height off the bottom, so centring any
    // earlier would leave the dialog too high.
    if (::GetWindowLongW(m_hWnd, GWL_STYLE) & DS_CENTER) CenterOnScreen(m_hWnd);
    ::ShowWindow(m_hWnd, SW_SHOW);
    return TRUE;
}

void CVersionDlg::SetVersionText(int nId, const std::wstring& strText) const {
    // An empty text leaves whatever the template put in the control.
    if (strText.empty()) return;
    if (!::SetDlgItemTextW(m_hWnd, nId, strText.c_str())) {
        CTraceScope trace(L"CVersionDlg::SetVersionText");
        trace.Write(L"control %d : %lu\n", nId, ::GetLastError());
    }
}

// SW_HIDE clears the style bit that CloseUpHiddenBands tests; a control absent from the template
// is skipped.
void CVersionDlg::HidePair(int nId, int nCompanionId) const {
    for (int n : {nId, nCompanionId}) {
        if (HWND hControl = ::GetDlgItem(m_hWnd, n)) ::ShowWindow(hControl, SW_HIDE);
    }
}

}  // namespace pm
