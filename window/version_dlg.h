// The version information dialog (template 104): the versions of the pieces that make up the
// monitoring system for one printer. It runs on the caller's thread through the modeless base
// with its owner disabled, only reads files, the registry and the model profile, and ends with
// IDOK (the OK button, or Enter) or IDCANCEL (closed, or Escape). Rows it hides leave no gap:
// the rows below move up and the dialog shrinks.
//
//     CVersionDlg dlg(hResource, baseInfo);
//     dlg.DoModal(hStatusWindow);
#pragma once
#include <windows.h>

#include <vector>

#include "window/dialog_base.h"
#include "window/version_facts.h"
#include "window/version_rules.h"

namespace pm {

class CVersionDlg : public CModelessDialogBase {
public:
    // hResource: the resource library with template 104.
    CVersionDlg(HINSTANCE hResource, const CBaseInfo& info);
    CVersionDlg(HINSTANCE hResource, VersionSources sources);

protected:
    BOOL OnInitDialog() override;

private:
    // A non-empty text goes to the control; an empty one leaves the template's text.
    void SetVersionText(int nId, const std::wstring& strText) const;
    // Hides the control and its companion, each when the template has it.
    void HidePair(int nId, int nCompanionId) const;

    VersionSources m_sources;
};

// Closes up the gaps hidden controls leave: for each band of them that no visible control lies
// beside, the controls below move up to where the band begins and the dialog shrinks by as much.
void CloseUpHiddenBands(HWND hDlg, const std::vector<int>& vecHiddenIds);

}  // namespace pm
