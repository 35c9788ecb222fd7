// CSupportView: the support panel of the status window, one button that opens the printer's
// support resource: a problem-solver document of the driver package (kind 1) or a support
// address (kind 2), found in the registry under the driver's name. Only a document inside the
// driver's install folder or an http(s) address is ever taken; anything else the registry
// holds is refused (traced) and the button stays hidden.
#pragma once
#include <string>

#include "window/view_panel.h"

namespace pm {

constexpr int SUPPORT_KIND_NONE = 0;
constexpr int SUPPORT_KIND_PROBLEM_SOLVER = 1;
constexpr int SUPPORT_KIND_ADDRESS = 2;

struct SupportTarget {
    std::wstring strTarget;  // a document path or an address; empty when none was found
    int nKind = SUPPORT_KIND_NONE;
};

// Looks the target up under HKEY_LOCAL_MACHINE: "software\VOREK\<driver> PSolver" (value
// "KeyFile" of subkey "E", else of each subkey in order) gives kind 1; otherwise
// "software\VOREK\<driver> TS_URL" ("TSupportURL", the same way) gives kind 2. A value that is
// neither a document under strInstallFolder nor an http(s) address is passed over.
SupportTarget FindSupportTarget(const std::wstring& strDriverName, const std::wstring& strInstallFolder);
// True when the ".HTM" class key exists: HTML pages can be opened.
bool IsHtmlAvailable();
// The target as it may be opened (a document resolved to its full path), or empty.
std::wstring CheckSupportTarget(const std::wstring& strTarget, const std::wstring& strInstallFolder);

class CSupportView : public CViewPanel {
public:
    CSupportView();

    bool Initialize(HWND hDlg, HINSTANCE hResource, const PanelInitInfo& info) override;
    bool Enable(bool bEnable) override;
    bool Show(bool bShow) override;
    // Without a target the panel takes no room.
    void GetSize(int& nWidth, int& nHeight) const override;

    void SetSupportState(bool bHtmlAvailable, bool bTargetPresent);
    bool IsHtmlAvailableFlag() const { return m_bHtml; }
    bool IsTargetPresent() const { return m_bTarget; }

    // The support button: asks first when the profile's "SupportDialog" is 1 and the target is
    // an address, opens the target with the shell, and tells of a failure. hOwner owns the
    // boxes and the shell's window.
    void OnSupportButton(HWND hOwner, const SupportTarget& target) const;

private:
    void ApplyControls() const;

    std::wstring m_strProfileName;
    std::wstring m_strModelId;
    std::wstring m_strInstallFolder;
    bool m_bHtml = false;
    bool m_bTarget = false;
};

}  // namespace pm
