#include "window/version_dlg.h"

#include <utility>

#include "shared/trace_log.h"

namespace pm {

CVersionDlg::CVersionDlg(HINSTANCE hResource, const CBaseInfo& info)
    : CVersionDlg(hResource, VersionSources::FromIdentity(info)) {}

CVersionDlg::CVersionDlg(HINSTANCE hResource, VersionSources sources)
    : CModelessDialogBase(hResource, IDD_VERSION), m_sources(std::move(sources)) {}

BOOL CVersionDlg::OnInitDialog() {
    CTraceScope trace(L"CVersionDlg::OnInitDialog");
    m_plan = PlanVersionRows(ReadVersionFacts(m_sources));

    SetVersionText(IDC_VERSION_DRIVER, m_plan.strDriverText);
    SetVersionText(IDC_VERSION_HOST, m_plan.strHostText);
    SetVersionText(IDC_VERSION_CORE, m_plan.strCoreText);
    if (m_plan.bShowLibraryRow) {
        SetVersionText(IDC_VERSION_LIBRARY, m_plan.strLibraryText);
    } else {
        HidePair(IDC_VERSION_LIBRARY, IDC_VERSION_LIBRARY_LABEL);
    }
    if (m_plan.bShowProgramRow) {
        SetVersionText(IDC_VERSION_PROGRAM, m_plan.strProgramText);
    } else {
        HidePair(IDC_VERSION_PROGRAM, IDC_VERSION_PROGRAM_LABEL);
    }
    const int nNotice = m_plan.bShowNotice ? SW_SHOW : SW_HIDE;
    for (int nId : {IDC_VERSION_NOTICE, IDC_VERSION_NOTICE_TEXT}) {
        if (HWND hControl = ::GetDlgItem(m_hWnd, nId)) ::ShowWindow(hControl, nNotice);
    }
    ::ShowWindow(m_hWnd, SW_SHOW);
    return TRUE;
}

void CVersionDlg::SetVersionText(int nId, const std::wstring& strText) const {
    if (strText.empty()) return;
    if (!::SetDlgItemTextW(m_hWnd, nId, strText.c_str())) {
        CTraceScope trace(L"CVersionDlg::SetVersionText");
        trace.Write(L"control %d : %lu\n", nId, ::GetLastError());
    }
}

void CVersionDlg::HidePair(int nId, int nCompanionId) const {
    for (int n : {nId, nCompanionId}) {
        if (HWND hControl = ::GetDlgItem(m_hWnd, n)) ::ShowWindow(hControl, SW_HIDE);
    }
}

}  // namespace pm
