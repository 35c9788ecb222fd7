// CInkTankView: the ink panel of the status window. One ink meter ("VKInkMeterLIB", drawn as a
// bar) per ink with the cartridge's product number under it, warning and error symbols from
// the status record's condition words, and the ink caption.
//
// What the meters are sent:
//  - set-up (when the panel is initialised and when the cartridges change): kind 26 with white,
//    then kind 28 with the slot's meter colour (the colour number of its ink code), the slot,
//    proportion 100, no notification, and the module that holds the symbol bitmaps (the module
//    these controls are built into; entry 64 carries its low 32 bits, see controls/ink_meter.h);
//  - every status with ink information: kind 29 with the levels. A level byte 0..252 is the
//    level (limited to 100); a byte 253..255 (no level: not available, to be replaced, not
//    identified) shows a full bar. Every slot gets its level each time, so a symbol of an
//    earlier status never outlives its condition;
//  - then, for each condition bit of the warning word, kind 32 with the warning symbol, and for
//    each bit of the error word kind 32 with the error symbol (ink end, to be replaced, not
//    available) or without a symbol (not identified). Errors come last and win.
// A status without ink information, or with another ink count than the model's INKCOLORNUM,
// empties every meter (kind 32, no symbol) and disables the caption. Meters of slots beyond the
// model's ink count are hidden. Each meter's window text tells its cartridge and level
// ("Cyan (VK712): 45%", "--%" without a level), for screen readers and tests.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "controls/ink_meter.h"
#include "core/decoding/status_decoder.h"
#include "window/view_panel.h"

namespace pm {

constexpr int IDC_INK_METER_FIRST = 390;   // meters 390..397
constexpr int IDC_INK_LABEL_FIRST = 359;   // name labels 359..366
constexpr int IDC_INK_CAPTION = 311;
constexpr int kInkViewSlots = 8;

// One row of the condition tables: the bit of a slot's group and what the meter is sent.
struct InkConditionRow {
    uint32_t dwBit;        // for slot 0; slot i uses dwBit << 4i
    int nKind;
    int nSymbolFlag;       // entry 67
    int nSymbolKind;       // entry 68; -1: sent without a record
};

// The rows in search order, each applied to slots 0..7 in turn.
extern const InkConditionRow g_aInkWarningRows[2];
extern const InkConditionRow g_aInkErrorRows[4];

class CInkTankView : public CViewPanel {
public:
    // Registers the control classes (built in) for the panel's life.
    CInkTankView();
    ~CInkTankView() override;

    bool Initialize(HWND hDlg, HINSTANCE hResource, const PanelInitInfo& info) override;
    // Unregisters the control classes.
    void Stop() override;
    bool Enable(bool bEnable) override;
    bool Show(bool bShow) override;
    void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) override;

    // Per-ink set-up: meters and labels for these ink codes (slots 0..7).
    void SetupInks(const uint16_t* pwInkCodes);

    int InkCount() const { return m_nInks; }
    bool IsValid() const { return m_bValid; }

private:
    HWND Meter(int nSlot) const { return ::GetDlgItem(m_hDlg, IDC_INK_METER_FIRST + nSlot); }
    void Send(int nSlot, int nKind, const InkMeterRecord* pRecord) const;
    void SendAll(int nKind);
    void ClearLevels();
    void ApplyLevels(const RawStatusRecord& raw);
    void SendLevelsAndConditions();  // of m_raw, to the meters
    void ApplyConditions(const char* pszWord, uint32_t dwWord, const InkConditionRow* pRows, int nRows);
    void SetLabels();
    void UpdateMeterTexts();
    void ShowControls();
    void EnableControls(bool bEnable);

    bool m_bRegistered = false;
    std::wstring m_strProfile;
    int m_nInks = kDefaultInkColorNum;
    uint16_t m_awInkCodes[kInkViewSlots] = {};
    bool m_abLevelValid[kInkViewSlots] = {};
    bool m_bValid = false;
    InkMeterRecord m_record = {};
    RawStatusRecord m_raw = {};  // the last status with usable ink information
    bool m_bHaveRaw = false;
};

}  // namespace pm
