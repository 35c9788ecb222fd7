// Ink ordering: whether a decoded status asks for an automatic order request, the order request
// file and the start of the driver's ink order program ("DepExe"), the per-printer order state
// in the printer's per-user target key, the buy page, and the lookups in the driver's ordering
// key ("Software\VOREK\<driver> IO_URL", read directly and else through the driver helper).
//
// Registry failures read as the documented defaults and are never shown to the user. Every
// failure writes a trace line. The decision itself is consumables/ink_order_rules.h.
#pragma once
#include <windows.h>

#include <string>

#include "consumables/ink_order_rules.h"
#include "core/decoding/printer_status.h"

namespace pm {

// The printer an ink order is for: the library's current printer (CurrentInkOrderPrinter), or
// one that a caller names.
struct InkOrderPrinter {
    std::wstring strPrinterName;
    std::wstring strDriverName;
    std::wstring strPortName;
    std::wstring strModelId;
    std::wstring strProfileName;     // the model profile ("BuyInkMsgDlg"); may be empty
    std::wstring strCurrentUserKey;  // the printer's per-user target key ("IoEnablePopup")
    HINSTANCE hResource = nullptr;   // the resource library (strings 31080, 31085, 31090); may be null
};

// The process's printer identity record and resource module.
InkOrderPrinter CurrentInkOrderPrinter();

// Target kinds of GetNewInkOrderURL and GetInkTankType.
constexpr int INKORDER_TARGET_PRINTER = 1;  // a printer name: its driver comes from the spooler
constexpr int INKORDER_TARGET_DRIVER = 2;   // a driver name

// Resource strings of the buy page.
constexpr UINT IDS_BUYINK_MESSAGE = 31080;  // the question asked before the page opens
constexpr UINT IDS_BUYINK_PREFIX = 31085;   // put before the ordering address (a redirect)
constexpr UINT IDS_BUYINK_CAPTION = 31090;  // the question's caption
inline constexpr wchar_t kDefaultBuyInkCaption[] = L"Online Ink Purchase Utility";

// The per-printer order values of a slot (0..7): "InkOrderLast_1".."_8", "InkOrderLevel_1".."_8".
std::wstring InkOrderLastValueName(int nSlot);
std::wstring InkOrderLevelValueName(int nSlot);

// The mutex the ink order dialog holds while it is open for a printer: "/P " + the last component
// of the target key path + "/M " + the file name of the ink order program.
std::wstring InkOrderMutexName(const std::wstring& strTargetKey, const std::wstring& strProgramPath);

// One ink order check (or one button press). Ordering is enabled when the driver's install
// information names an ink tank type ("InkTankType" under "...\Driver\<driver>\InkOrder"); while
// it is not, every operation does nothing and answers 0, false or an empty text.
class CInkOrder {
public:
    // The library's current printer.
    CInkOrder();
    // Reads "DepExe" and "InkTankType" for the printer (by printer name, else by driver name) and
    // the thresholds ("BorderLine" of the ordering key; 20, 10, 5, 0 without one).
    explicit CInkOrder(InkOrderPrinter printer);

    bool IsEnabled() const { return m_bEnabled; }
    const std::wstring& InkTankType() const { return m_strInkTankType; }
    const std::wstring& ProgramPath() const { return m_strProgramPath; }
    const OrderThresholds& Thresholds() const { return m_thresholds; }
    const InkOrderPrinter& Printer() const { return m_printer; }

    // Writes t0 to every "InkOrderLevel_n" that the target key lacks. False when the key cannot
    // be opened (it is never created here).
    bool InitLevels(const std::wstring& strTargetKey);
    // Writes "InkOrderDisable" (1: no automatic requests until cleared). False when the key
    // cannot be opened or written.
    bool SetDisableState(const std::wstring& strTargetKey, DWORD dwValue);
    // The user's choice "IoEnablePopup" of the printer's per-user key, or when that is absent the
    // ordering key's "EnablePopup" (absent: 0); true when it is 1.
    bool IsPopupEnabled() const;
    // A slot's last-seen remaining ink ("InkOrderLast_n"); 100 when absent.
    DWORD GetLastRemain(const std::wstring& strTargetKey, const std::wstring& strValueName) const;
    bool SetLastRemain(const std::wstring& strTargetKey, const std::wstring& strValueName, DWORD dwLevel);
    // "InkOrderDisable"; 0 when absent.
    DWORD IsDisabled(const std::wstring& strTargetKey) const;
    // The least of "InkOrderLevel_1".."_8" (absent ones count as ORDERLEVEL_NONE);
    // ORDERLEVEL_NONE when the key cannot be opened.
    DWORD GetOrderLevel(const std::wstring& strTargetKey) const;
    // Reads "BorderLine" again and writes ResetLevel (ink_order_rules.h) for dwLowest to all
    // eight "InkOrderLevel_n". False when the key cannot be opened or a write fails.
    bool ResetOrderLevels(const std::wstring& strTargetKey, DWORD dwLowest);
    // ink_order_rules.h NextThreshold with this printer's thresholds.
    DWORD NextThreshold(DWORD dwLevel) const;
    // True while the ink order dialog of this printer is open (its mutex exists). False without
    // an ink order program.
    bool CheckPopupState(const std::wstring& strTargetKey) const;
    // Writes the order request file for the status at this urgency level and starts the ink
    // order program with it. True when the program was started, and also without a program
    // (nothing to do). False when a name cannot be carried by the file (a quote, a control
    // character, over 259 characters), or the file or the start fails (the file is deleted).
    bool CallInkOrder(const RawStatusRecord& record, DWORD dwLevel);
    // Whether the driver's ordering key exists (the status window shows its order buttons then).
    bool IsOrderKeyPresent(const std::wstring& strDriverName) const;
    // The ordering key's "Custom_BtnWhereToBuy" (the buy button's caption); empty when absent.
    std::wstring GetWhereToBuyCaption(const std::wstring& strDriverName) const;
    // The buy buttons: OpenBuyNowURL for this printer, no owner, no extra parameter. False when
    // ordering is not enabled or the page was not opened.
    bool OpenBuyPage() const;

private:
    void ReadBorderLine();

    InkOrderPrinter m_printer;
    std::wstring m_strInkTankType;
    std::wstring m_strProgramPath;
    bool m_bEnabled = false;
    OrderThresholds m_thresholds;
};

// How an ink order check ended.
enum class InkOrderCheck {
    PopupDisabled,  // ordering not enabled, or automatic requests not wanted
    NoStatus,       // no decoded reply
    NoInk,          // the status reports no inks: nothing decided, nothing stored
    NoRequest,      // no request due
    Suppressed,     // due, but requests are disabled for now or the dialog is open
    Requested,      // the ink order program was started (or there is none)
    RequestFailed,  // due, but the request could not be made
};
struct InkOrderResult {
    InkOrderCheck eCheck = InkOrderCheck::PopupDisabled;
    DWORD dwLevel = 0;  // the urgency level of a due request
};

// The ink order check the status window runs after each decoded status, with its printer's
// per-user target key: a replaced cartridge resets the order levels; a request is made when the
// lowest remaining ink falls below the stored level (or reaches 0); the remaining ink is stored
// as last seen. The library's current printer, or the one given.
InkOrderResult PopupInkOrder(const CPrinterStatus& status, const std::wstring& strTargetKey);
InkOrderResult PopupInkOrder(const RawStatusRecord& record, const std::wstring& strTargetKey,
                             const InkOrderPrinter& printer);

// Opens the ink shop page: the ordering key's "INK_OrderURL" (string 31085 put before it when
// that is not empty, the extra parameter appended), after the question box (strings 31080 and
// 31090; not asked when the model profile's "BuyInkMsgDlg" is not 1). Only an http or https
// address is opened (shared/web_address.h); anything else is refused with a trace line. Opens
// and asks through the shell seam (shared/view_shell.h). True when the page was opened. The
// library's current printer, or the one given.
bool OpenBuyNowURL(HWND hOwner, const std::wstring& strExtra);
bool OpenBuyNowURL(HWND hOwner, const std::wstring& strExtra, const InkOrderPrinter& printer);

// A string value of the ordering key (up to 259 characters) of a driver, or of a printer's
// driver. True when it is not empty.
bool GetNewInkOrderURL(const std::wstring& strValueName, const std::wstring& strTarget, int nTargetKind,
                       std::wstring& strOut);
// An install-information value under "Software\VOREK\HLX3\Driver\<driver>\InkOrder" of a driver,
// or of a printer. True when it is not empty.
bool GetInkTankType(const std::wstring& strValueName, const std::wstring& strTarget, int nTargetKind,
                    std::wstring& strOut);
// Waits for the driver's ordering key to appear (directly or through the driver helper): up to
// three more tries a second apart. True when it was found.
bool CheckInkOrderReg(const std::wstring& strDriverName);

}  // namespace pm
