// The rules of the ink monitor pop-ups: the colour table of the per-ink bookkeeping, which
// pop-ups a status asks for, whether one is due for an ink, the mutex its program holds while it
// shows, and the parameter text the program reads. Pure logic without platform headers;
// consumables/ink_monitor.h keeps the state in the registry and starts the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/decoding/status_decoder.h"

namespace pm {

// Pop-up kinds.
inline constexpr wchar_t INKMONITOR_LOW[] = L"L";  // ink low
inline constexpr wchar_t INKMONITOR_END[] = L"E";  // ink out

// Values of a pop-up key's "Popup".
constexpr uint32_t INKPOPUP_NONE = 0;  // nothing shown for the present cartridge
constexpr uint32_t INKPOPUP_LOW = 1;   // the low-ink pop-up was shown
constexpr uint32_t INKPOPUP_END = 2;   // the ink-out pop-up was shown

// Level bytes that carry no level (not available, to be replaced, not identified).
inline bool IsInkLevelKnown(uint8_t bLevel) { return bLevel < INKREMAIN_CI; }

// The colour text of an ink code in the pop-up bookkeeping: 5 "Y", 1 "BK", 6 "LC", 7 "LM", 4 "M",
// 3 "C"; null for any other code (the bookkeeping ends there).
const wchar_t* InkMonitorColourText(uint16_t wInkCode);

// The stored bookkeeping of one ink (its pop-up key).
struct PopupInkState {
    std::wstring strColor;
    uint32_t dwPopup = INKPOPUP_NONE;
    uint32_t dwInkRemain = 0;
    uint32_t dwIsPopup = 0;
};

// What a status changes in an ink's bookkeeping.
struct PopupInkUpdate {
    bool bColourChanged = false;  // Popup 0, InkRemain 100, IsPopup 0 and the new Color are written
    bool bLevelRose = false;      // Popup 0 is written (the cartridge was refilled or replaced)
    bool bLevelStored = false;    // InkRemain is written
};

// Applies an ink's colour text and level byte to its stored state: a new colour restarts the
// bookkeeping (Popup 0, InkRemain 100, IsPopup 0); then a known level above the stored one
// clears Popup, and a known level is stored.
PopupInkUpdate UpdatePopupInk(PopupInkState& state, std::wstring_view strColour, uint8_t bLevel);

// One pop-up a status asks for.
struct InkMonitorLaunch {
    const wchar_t* pszKind;
    int nInk;
    bool operator==(const InkMonitorLaunch& other) const {
        return std::wstring_view(pszKind) == other.pszKind && nInk == other.nInk;
    }
};

// The inks a status names, below the model's ink count (at most the record's 10 slots).
int InkMonitorInkCount(int nInkColorNum);

// The pop-ups a status asks for, in order: with the ink-out error (error code 5) "E" for every
// ink at level 0; then, for each warning code in order and each ink i, "L" for i when the code
// is the ink-low warning 16 + i.
std::vector<InkMonitorLaunch> PlanInkMonitorLaunches(const RawStatusRecord& record, int nInkColorNum);

// Whether a pop-up of this kind is due for an ink whose stored "Popup" is dwPopup (an ink with
// "IsPopup" set is never asked): an empty or unknown kind always; "L" only while nothing was
// shown; "E" unless the ink-out pop-up was shown.
bool IsInkMonitorPopupDue(std::wstring_view strKind, uint32_t dwPopup);
// The "Popup" stored once a pop-up of this kind was started: 1 for "L", 2 for any other kind.
uint32_t PopupAfterLaunch(std::wstring_view strKind);

// The base of the pop-up mutex names of a printer: its name with every backslash turned into a
// forward slash (kernel object names take no backslash).
std::wstring InkMonitorMutexBase(std::wstring_view strPrinterName);
// The mutex the ink monitor program holds while it shows the pop-up of an ink: the base and
// the ink index in two digits.
std::wstring InkMonitorMutexName(std::wstring_view strPrinterName, int nInk);

// The ink monitor's request.
struct InkMonitorRequest {
    std::wstring_view strPrinterName;
    std::wstring_view strDriverName;
    std::wstring_view strPortName;
    std::wstring_view strModelId;
    std::wstring_view strKind;
    int nInk = 0;
};

// Why FormatInkMonitorRequest gave no text.
enum class InkMonitorRefusal {
    None,
    NoPrinterName,
    NoDriverName,
    NoPortName,
    NoModelId,
    NoKind,
    NotARequestValue,  // a text with a quote, a control character or over 259 characters
};

// The parameter text of the ink monitor program:
//   /PPOP
//    /p"<printer>"
//    /d"<driver>"
//    /o"<port>"
//    /m"<model ID>"
//    /PS "<kind>"
//    /X "<ink index, two digits>"
// each line ending in a line feed. Empty texts and texts that are not request values
// (IsRequestValue) are refused; strText is then empty.
InkMonitorRefusal FormatInkMonitorRequest(const InkMonitorRequest& request, std::wstring& strText);

}  // namespace pm
