// The status decoder of a printer: turns replies into CPrinterStatus records with the status
// tables, and adds what needs the platform (the model profile, the spooler, the utility library).
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "core/decoding/printer_status.h"
#include "core/decoding/status_decoder.h"
#include "shared/win_util.h"

namespace pm {

class CStatusInfo {
public:
    CStatusInfo() = default;
    virtual ~CStatusInfo() = default;

    // Stores the model profile (empty for null) and whether an HTML viewer is registered.
    void SetProfile(const wchar_t* pszProfileName);
    // Off: records carry no trouble-shooting choice (for readers that only want the status
    // numbers: the choice reads the profile and may load the model's utility library). On by
    // default.
    void SetTroubleShooting(bool bOn) { m_bTroubleShooting = bOn; }
    const std::wstring& ProfileName() const { return m_strProfile; }
    bool HasHtmlViewer() const { return m_bHtmlViewer; }

    // 1 when the reply decoded into the record, else 0. The reply may be changed (an ink
    // remaining byte out of range is rewritten as 100).
    int ConvertStatusInfo(RawStatusRecord& record, BYTE* pReply, size_t nSize);
    int GetStatusNo(const RawStatusRecord& record);
    int SearchStatusInfo(int nKind, int nRealStatusNo);
    // 1 when the spooler marks the printer as working offline, else 0.
    int CheckPrinterOffline(const std::wstring& strPrinterName);
    // Chooses what the trouble-shooting button does for the row in info.
    void SetTroubleDialogInfo(StatusClassInfo& info);

    // Builds the status record of a reply (or of nForcedStatusNo alone when no reply is given
    // or the channel's replies are not decoded). Null when the reply does not decode or no row
    // fits. Release it with ReleaseStatusObject.
    CPrinterStatus* CreateStatusObject(unsigned long dwChannelId, BYTE* pReply, size_t nSize, int nForcedStatusNo,
                                       int bForceButtonChange, int nKeepButtons);
    static void ReleaseStatusObject(CPrinterStatus* pStatus) { delete pStatus; }

    // The ink colour count of the model ("INKCOLORNUM" of the profile, default 4), read once per
    // profile set.
    int InkColorNum() const;

private:
    // The model's utility library, loaded on the first status that asks it and kept for the
    // decoder's life (loading it for every status would run its start-up each time).
    HMODULE UtilityModule(const std::wstring& strPath) const;

    std::wstring m_strProfile;
    bool m_bHtmlViewer = false;
    bool m_bTroubleShooting = true;
    mutable std::optional<int> m_nInkColorNum;  // read on first use
    mutable CScopedModule m_utility;
    mutable std::wstring m_strUtilityPath;
    mutable bool m_bUtilityTried = false;
};

}  // namespace pm
