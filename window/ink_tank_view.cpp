/*
 * Turns printer status records into messages, labels and window texts for a row of ink meters.
 * Initialize reads the model's ink count and sends each meter its set-up; from then on
 * SetViewStatus checks a status, keeps it in m_raw, works out the levels in m_record and sends
 * them, followed by the warning and error symbols. Symbol messages start from a copy of m_record,
 * so the levels have to be worked out before the conditions are sent. Enable replays m_raw, which
 * is how a status that came while the panel was disabled gets drawn.
 */
#include "window/ink_tank_view.h"

#include <algorithm>
#include <cstring>

#include "consumables/cartridge.h"
#include "consumables/ink_tables.h"
#include "controls/control_classes.h"
#include "core/decoding/printer_status.h"
#include "shared/model_profile.h"
#include "shared/trace_log.h"

namespace pm {

// Warnings: a warning symbol for both bits. Errors: the error symbol for a cartridge to be
// replaced (254), not available (255) and out of ink (0); none for one not identified (253).
const InkConditionRow g_aInkWarningRows[2] = {
    {0x2, INKKIND_BAR_SYMBOL, 1, kInkSymbolWarning},
    {0x1, INKKIND_BAR_SYMBOL, 1, kInkSymbolWarning},
};
// ApplyConditions takes these rows in order and sends at once, so a slot with several bits set
// ends with the last matching row: with 0x1 and 0x8 both set, the message with symbol flag 0 comes
// last.
const InkConditionRow g_aInkErrorRows[4] = {
    {0x2, INKKIND_BAR_SYMBOL, 1, kInkSymbolError},
    {0x4, INKKIND_BAR_SYMBOL, 1, kInkSymbolError},
    {0x1, INKKIND_BAR_SYMBOL, 1, kInkSymbolError},
    {0x8, INKKIND_BAR_SYMBOL, 0, kInkSymbolError},
};

namespace {

constexpr uint8_t kLastLevelByte = 252;

// Empty when the slot has no name row, there is no profile or the lookup fails; callers take that
// as having no product number.
std::wstring LabelText(const std::wstring& strProfile, int nSlot, uint16_t wInkCode) {
    const SlotNameRow* pRow = FindSlotNameRow(SlotNameKind::Order, nSlot, wInkCode);
    if (pRow == nullptr || strProfile.empty()) return L"";
    std::wstring strNumber;
    if (!CPrnInkInfo().GetInkInfoEntry(strProfile, pRow->nCartridgeType, strNumber)) return L"";
    StackAlternatives(strNumber, kProductNumberChars - 1);
    return strNumber;
}

}  // namespace

CInkTankView::CInkTankView()
    : CViewPanel(IDC_MARK_INK_TOP, IDC_MARK_ACTION_TOP, {IDC_INK_CAPTION}) {
    for (int i = 0; i < kInkViewSlots; ++i) {
        AddControl(IDC_INK_METER_FIRST + i);
        AddControl(IDC_INK_LABEL_FIRST + i);
    }
    m_bRegistered = RegisterControlClasses();
    if (!m_bRegistered) {
        CTraceScope trace(L"CInkTankView::CInkTankView");
        trace.Write(L"the ink meter class is not registered\n");
    }
}

CInkTankView::~CInkTankView() { Stop(); }

// m_bRegistered limits the unregistering to one call, since the destructor runs Stop again after
// an explicit Stop; after a failed registration nothing is unregistered.
void CInkTankView::Stop() {
    if (!m_bRegistered) return;
    m_bRegistered = false;
    UnregisterControlClasses();
}

bool CInkTankView::Initialize(HWND hDlg, HINSTANCE hResource, const PanelInitInfo& info) {
    CTraceScope trace(L"CInkTankView::Initialize");
    if (!CViewPanel::Initialize(hDlg, hResource, info)) {
        trace.Write(L"the panel's markers are missing\n");
        return false;
    }
    // Has to be set before SetupInks, whose labels look up product numbers with it.
    m_strProfile = info.strProfileName;
    if (!m_strProfile.empty()) {
        m_nInks = CModelProfile(m_strProfile).ReadInt(info.strModelId, L"INKCOLORNUM", kDefaultInkColorNum);
    }
    // Keeps loops up to m_nInks inside the eight-entry arrays and the shifts in ApplyConditions
    // below 32 bits: a profile value of 12 becomes 8, a negative one 0.
    m_nInks = std::clamp(m_nInks, 0, kInkViewSlots);
    uint16_t awDefault[kInkViewSlots] = {};
    GetDefaultInkCodes(awDefault, sizeof(awDefault));
    SetupInks(awDefault);
    ClearLevels();
    SendAll(INKKIND_BAR_LEVEL);
    UpdateMeterTexts();
    ShowControls();
    return true;
}

// SendMessage returns only after the meter has handled the message, so callers may pass a record
// on their own stack; a posted message would find it gone.
void CInkTankView::Send(int nSlot, int nKind, const InkMeterRecord* pRecord) const {
    HWND hMeter = Meter(nSlot);
    if (hMeter == nullptr) return;
    ::SendMessageA(hMeter, INKMETER_UPDATE, static_cast<WPARAM>(nKind), reinterpret_cast<LPARAM>(pRecord));
}

void CInkTankView::SendAll(int nKind) {
    for (int i = 0; i < kInkViewSlots; ++i) Send(i, nKind, &m_record);
}

void CInkTankView::SetupInks(const uint16_t* pwInkCodes) {
    CTraceScope trace(L"CInkTankView::SetupInks");
    // The symbols come from the module the controls are built into, which carries them.
    const uint32_t dwModule = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ControlModule()));
    for (int i = 0; i < kInkViewSlots; ++i) {
        m_awInkCodes[i] = pwInkCodes[i];
        InkMeterRecord white = {};
        white.anEntry[0] = 0xFFFFFF;
        Send(i, INKKIND_OPAQUE, &white);
        // A copy, because set-up puts the colour number into INKENTRY_CODE, where m_record holds
        // the ink count for the level messages.
        InkMeterRecord setup = m_record;
        setup.anEntry[INKENTRY_CODE] = GetInkColorNumber(pwInkCodes[i]);
        setup.anEntry[INKENTRY_MODULE] = static_cast<int32_t>(dwModule);
        // Counted from 1, which is also the index of this slot's level in m_record.
        setup.anEntry[INKENTRY_SLOT] = i + 1;
        setup.anEntry[INKENTRY_PROPORTION] = 100;
        setup.anEntry[INKENTRY_FLAG] = 0;
        setup.anEntry[INKENTRY_EXTRA] = -1;
        Send(i, INKKIND_BAR_SETUP, &setup);
    }
    SetLabels();
}

void CInkTankView::SetLabels() {
    for (int i = 0; i < kInkViewSlots; ++i) {
        HWND hLabel = ::GetDlgItem(m_hDlg, IDC_INK_LABEL_FIRST + i);
        if (hLabel == nullptr) continue;
        ::SetWindowTextW(hLabel, L"");
        ::SetWindowTextW(hLabel, LabelText(m_strProfile, i, m_awInkCodes[i]).c_str());
    }
}

// Resets the members only; the meters change when the caller sends m_record afterwards.
void CInkTankView::ClearLevels() {
    m_record = InkMeterRecord{};
    m_record.anEntry[INKENTRY_CODE] = m_nInks;
    m_record.anEntry[INKENTRY_FLAG] = 0;
    std::fill(std::begin(m_abLevelValid), std::end(m_abLevelValid), false);
}

// Level bytes 45, 180 and 254 give entries of 45, 100 and 100. The first two count as valid; the
// last is drawn full, but its text shows no percentage.
void CInkTankView::ApplyLevels(const RawStatusRecord& raw) {
    for (int i = 0; i < kInkViewSlots; ++i) {
        if (i >= m_nInks) {
            m_record.anEntry[1 + i] = 0;
            m_abLevelValid[i] = false;
            continue;
        }
        const uint8_t bLevel = raw.abInkRemain[i];
        m_abLevelValid[i] = bLevel <= kLastLevelByte;
        m_record.anEntry[1 + i] = m_abLevelValid[i] ? std::min<int>(bLevel, 100) : 100;
    }
}

// Each slot owns four bits of dwWord, slot 0 the lowest: row bit 0x2 for slot 3 is tested as 0x2
// << 12, or 0x2000.
void CInkTankView::ApplyConditions(const char* pszWord, uint32_t dwWord, const InkConditionRow* pRows, int nRows) {
    CTraceScope trace(nullptr);
    trace.Write(L"Condition.%S : %lx\n", pszWord, static_cast<unsigned long>(dwWord));
    for (int r = 0; r < nRows; ++r) {
        for (int i = 0; i < m_nInks; ++i) {
            if ((dwWord & (pRows[r].dwBit << (4 * i))) == 0) continue;
            // The symbol entries go into a copy so that they don't leak into m_record, which also
            // serves the other slots and later level messages.
            InkMeterRecord record = m_record;
            record.anEntry[INKENTRY_FLAG] = pRows[r].nSymbolFlag;
            record.anEntry[INKENTRY_EXTRA] = pRows[r].nSymbolKind;
            trace.Write(L"Send to ctrl message : %d\n", pRows[r].nKind);
            Send(i, pRows[r].nKind, &record);
        }
    }
}

void CInkTankView::SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo*) {
    CTraceScope trace(L"CInkTankView::SetViewStatus");
    RawStatusRecord raw = {};
    const bool bRaw = pStatus != nullptr && pStatus->GetRawStatus(raw) != 0;
    if (!bRaw || raw.bInkCount == 0 || raw.bInkCount != m_nInks) {
        trace.Write(L"no usable ink information (ink count %d, model %d)\n", bRaw ? raw.bInkCount : -1, m_nInks);
        m_bValid = false;
        // Forgetting the stored status keeps Enable from refilling the meters with levels from
        // before this failure.
        m_bHaveRaw = false;
        ClearLevels();
        SendAll(INKKIND_BAR_SYMBOL);
        EnableControl(IDC_INK_CAPTION, false);
        UpdateMeterTexts();
        return;
    }
    // Slots beyond the ink count keep their default codes, as in Initialize, so the comparison of
    // all eight entries sees a change only when a cartridge in use differs.
    uint16_t awCodes[kInkViewSlots] = {};
    GetDefaultInkCodes(awCodes, sizeof(awCodes));
    for (int i = 0; i < m_nInks; ++i) awCodes[i] = raw.awInkCode[i];
    if (std::memcmp(awCodes, m_awInkCodes, sizeof(awCodes)) != 0) SetupInks(awCodes);
    m_bValid = true;
    m_raw = raw;
    m_bHaveRaw = true;
    ApplyLevels(raw);
    // While disabled, the status is only stored; Enable sends it later.
    if (m_bEnabled) {
        EnableControls(true);
        SendLevelsAndConditions();
    }
    UpdateMeterTexts();
}

// The cast to 32 bits loses no slot, as eight slots of four bits fill exactly the low half of each
// condition word.
void CInkTankView::SendLevelsAndConditions() {
    m_record.anEntry[INKENTRY_FLAG] = 0;
    for (int i = 0; i < kInkViewSlots; ++i) Send(i, INKKIND_BAR_LEVEL, &m_record);
    ApplyConditions("Warning", static_cast<uint32_t>(m_raw.Condition.qwWarning), g_aInkWarningRows,
                    static_cast<int>(std::size(g_aInkWarningRows)));
    ApplyConditions("Error", static_cast<uint32_t>(m_raw.Condition.qwError), g_aInkErrorRows,
                    static_cast<int>(std::size(g_aInkErrorRows)));
}

bool CInkTankView::Enable(bool bEnable) {
    const bool bPrevious = CViewPanel::Enable(bEnable);
    if (!bEnable) {
        m_record.anEntry[INKENTRY_FLAG] = 0;
        SendAll(INKKIND_BAR_SYMBOL);
        EnableControls(false);
    } else if (m_bValid) {
        EnableControls(true);
        // Disabling emptied the meters: the last status fills them again.
        if (m_bHaveRaw) {
            ApplyLevels(m_raw);
            SendLevelsAndConditions();
        }
    }
    UpdateMeterTexts();
    return bPrevious;
}

void CInkTankView::EnableControls(bool bEnable) {
    EnableControl(IDC_INK_CAPTION, bEnable);
    for (int i = 0; i < kInkViewSlots; ++i) {
        EnableControl(IDC_INK_LABEL_FIRST + i, bEnable);
        EnableControl(IDC_INK_METER_FIRST + i, bEnable);
    }
}

bool CInkTankView::Show(bool bShow) {
    const bool bPrevious = CViewPanel::Show(bShow);
    // This can make m_bValid true before a status has come, so Enable also tests m_bHaveRaw before
    // refilling, and UpdateMeterTexts tests each slot's m_abLevelValid.
    m_bValid = bShow;
    ShowControls();
    return bPrevious;
}

// Depends on m_bShown and m_nInks, so Show calls the base class first and Initialize comes here
// once the ink count is settled.
void CInkTankView::ShowControls() {
    ShowControl(IDC_INK_CAPTION, m_bShown);
    for (int i = 0; i < kInkViewSlots; ++i) {
        const bool bSlot = m_bShown && i < m_nInks;
        ShowControl(IDC_INK_METER_FIRST + i, bSlot);
        ShowControl(IDC_INK_LABEL_FIRST + i, bSlot);
    }
}

void CInkTankView::UpdateMeterTexts() {
    for (int i = 0; i < kInkViewSlots; ++i) {
        HWND hMeter = Meter(i);
        if (hMeter == nullptr) continue;
        std::wstring strName;
        if (const SlotNameRow* pRow = FindSlotNameRow(SlotNameKind::Order, i, m_awInkCodes[i])) {
            strName = LoadResourceText(m_hResource, pRow->uStringId);
        }
        std::wstring strNumber = LabelText(m_strProfile, i, m_awInkCodes[i]);
        // The meter text is a single line: a carriage return becomes a space and a line feed is
        // dropped.
        std::replace(strNumber.begin(), strNumber.end(), L'\r', L' ');
        strNumber.erase(std::remove(strNumber.begin(), strNumber.end(), L'\n'), strNumber.end());
        // Without a name row the slot number stands in: slot 2 with no product number and no level
        // reads "Ink 3: --%".
        std::wstring strText = strName.empty() ? L"Ink " + std::to_wstring(i + 1) : strName;
        if (!strNumber.empty()) strText += L" (" + strNumber + L")";
        if (m_bValid && m_bEnabled && m_abLevelValid[i]) {
            strText += L": " + std::to_wstring(m_record.anEntry[1 + i]) + L"%";
        } else {
            strText += L": --%";
        }
        ::SetWindowTextW(hMeter, strText.c_str());
    }
}

}  // namespace pm
