// The decoded status of one printer at one moment, as every consumer sees it.
#pragma once
#include <windows.h>

#include <string>

#include "core/decoding/status_decoder.h"
#include "core/decoding/status_tables.h"

namespace pm {

// What the status window's trouble-shooting button does.
enum TroubleType : int {
    TROUBLE_NONE = 0,
    TROUBLE_TEXT = 1,               // open a text (never produced by the decoder)
    TROUBLE_GUIDE = 2,              // the built-in guide resource
    TROUBLE_INK_UTILITY = 3,        // the ink replacement utility
    TROUBLE_INK_WINDOW = 4,         // the ink replacement window
    TROUBLE_SETUP_UTILITY = 5,
    TROUBLE_PAPER_JAM_WINDOW = 6,
    TROUBLE_MAINTENANCE_TANK = 7,
};

struct TroubleInfo {
    int dwType = TROUBLE_NONE;
    std::wstring strText;
    HRSRC hGuide = nullptr;  // guide resource in the current resource module
    int nParam = 0;
};

// What the factory hands to the record's constructor.
struct StatusClassInfo {
    const RawStatusRecord* pStatusBuff = nullptr;  // null when no reply was decoded
    StatusInfoRow* pStatusInfo = nullptr;          // a private copy, possibly changed by the button rule
    const DisplayRow* pDisplayInfo = nullptr;      // null when the key is not in the display table
    TroubleInfo tsInfo;
    int nKeepButtons = 0;
};

class CPrinterStatus {
public:
    CPrinterStatus();
    explicit CPrinterStatus(const StatusClassInfo& info);
    CPrinterStatus(const CPrinterStatus&) = default;
    CPrinterStatus& operator=(const CPrinterStatus&) = default;
    virtual ~CPrinterStatus() = default;

    // Copies the raw record and returns 1; 0 (nothing copied) when no reply was decoded.
    int GetRawStatus(RawStatusRecord& record) const;
    // 0 without a raw record, 2 when the printer is printing (status code 3), else 1.
    int GetPrintingState() const;
    int GetDisplayInfo(DisplayRow& row) const;
    // Copies the trouble information when pInfo is given; returns the trouble type.
    int GetTroubleInfo(TroubleInfo* pInfo) const;
    // Message A from the current resource module.
    void GetStatusMessage(std::wstring& strMessage) const;
    // Message B, with the cartridges or paper amount filled in; returns its length.
    int GetSubMessage(std::wstring& strMessage) const;
    // 82, 83 or 84 by the paper-remaining field's first byte (0, 1, 2); -1 otherwise.
    int GetPaperRemainNo() const;

    int GetRealStatusNo() const { return m_row.nRealStatusNo; }
    int GetSimpleStatusNo() const { return m_row.nSimpleStatusNo; }
    int GetNotifyStatusNo() const { return m_row.nNotifyStatusNo; }
    int GetButtonSet() const { return m_row.nButtonSet; }
    int GetSpecialAction() const { return m_row.nSpecialAction; }
    int GetSoundId() const { return m_row.nSoundId; }
    const StatusInfoRow& Row() const { return m_row; }
    bool HasRawStatus() const { return m_bRawPresent != 0; }
    int KeepButtons() const { return m_nKeepButtons; }

private:
    int m_bRawPresent = 0;
    RawStatusRecord m_raw = {};
    StatusInfoRow m_row = {};
    DisplayRow m_display = {};
    TroubleInfo m_tsInfo;
    int m_nKeepButtons = 0;
};

// Loads a string of a resource module; empty when it is missing.
std::wstring LoadResourceText(HINSTANCE hModule, UINT uId);

// Fills the first "%s" of a message template with strValue; any other conversion in the
// template stays as text, so a template can never read arguments that were not given.
std::wstring FormatTemplateText(const std::wstring& strTemplate, const std::wstring& strValue);
// Fills the first numeric conversion (d, i, u, f, e, g and their flags, width and precision).
std::wstring FormatTemplateNumber(const std::wstring& strTemplate, double dValue);

}  // namespace pm
