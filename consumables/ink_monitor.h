// The ink monitor pop-ups: the driver's ink monitor program (install information
// "INKMONITOR_NAME") shows a low-ink or ink-out pop-up for one ink, once per cartridge. The
// status window asks for them after each progress refresh (PopupInkMonitor); CInkMonitor decides
// whether one is due, starts the program with a request file and records that it was shown.
//
// State, all per user under the printer's target key: "<target>\IC_JP" ("Initialize", "Disable",
// "EnvCheck", and "InitializeDone", see below) and "<target>\IC_JP\PopupInk<nn>" per ink
// ("IsPopup", "Popup", "InkRemain", "Color"). The driver installer's machine-wide key
// "software\VOREK\<driver> IC_JP" ("Initialize", "Disable") is only ever read.
//
// A machine "Initialize" request (nonzero: forget every ink's pop-up state) is carried out once
// per user without writing the machine key: the user's key remembers, as "InitializeDone", the
// request it carried out (the machine's value and the machine key's last write time), and a
// request counts as new when either differs. An installer that writes the machine key again
// while its "Initialize" is set therefore asks again (under Wine only a changed value or a key
// made anew counts: Wine keeps a key's write time for a write of the value it already holds).
//
// Every failure writes a trace line; none is shown to the user.
#pragma once
#include <windows.h>

#include <string>

#include "consumables/ink_monitor_rules.h"
#include "core/decoding/printer_status.h"

namespace pm {

// The driver's machine-wide key "software\VOREK\<driver> IC_JP".
std::wstring InkMonitorMachineKeyPath(const std::wstring& strDriverName);
// The user's settings key of a printer, "<target>\IC_JP".
std::wstring InkMonitorUserKeyPath(const std::wstring& strTargetKey);
// The pop-up key of an ink, "<target>\IC_JP\PopupInk<nn>".
std::wstring PopupInkKeyPath(const std::wstring& strTargetKey, int nInk);

// The launcher, one per process (GetInkMonitor).
class CInkMonitor {
public:
    // Starts the ink monitor program for a pop-up of this kind ("L", "E") for an ink, unless its
    // pop-up is showing already (its mutex exists) or not due (IsPopupNeeded). Then stores
    // "Popup" (1 for "L", 2 otherwise). False when nothing was started: not due, a name missing
    // or not carried by the request (a quote, a control character, over 259 characters), no
    // program, the file or the start failed.
    bool InkMonitorExec(const std::wstring& strPrinterName, const std::wstring& strDriverName,
                        const std::wstring& strPortName, const std::wstring& strModelId, const std::wstring& strKind,
                        int nInk);
    // Whether a pop-up of this kind is due for the ink: the printer's target entry (found by
    // name) has the ink's pop-up key, its "IsPopup" is 0 and its "Popup" allows the kind
    // (ink_monitor_rules.h IsInkMonitorPopupDue). False for an empty printer name.
    bool IsPopupNeeded(const std::wstring& strPrinterName, const std::wstring& strKind, int nInk) const;
    // The base of the pop-up mutex names: the printer name with forward slashes for backslashes.
    static std::wstring GetMutexBaseName(const std::wstring& strPrinterName);

    // The ink of the last request; -1 before the first.
    int LastInk() const { return m_nLastInk; }

private:
    int m_nLastInk = -1;
};

CInkMonitor& GetInkMonitor();

// CheckIniFlagIC_JP results.
constexpr int ICJP_CREATED = 0;   // the user's settings key was made now from the machine's
constexpr int ICJP_EXISTED = 1;   // it existed already
constexpr int ICJP_FAILED = 255;  // no machine key, or the user's key cannot be made

// The user's ink monitor choice for the preferences: when the printer's "<target>\IC_JP" exists,
// its "EnvCheck" (default 1); otherwise the key is made from the machine's "Initialize" and
// "Disable" with "EnvCheck" 1 (a machine "Initialize" request counting as carried out), and
// dwEnvCheck is 1. The library's current printer's target key, or the one given.
int CheckIniFlagIC_JP(const std::wstring& strDriverName, DWORD& dwEnvCheck);
int CheckIniFlagIC_JP(const std::wstring& strDriverName, const std::wstring& strTargetKey, DWORD& dwEnvCheck);

// The printer a pop-up is for.
struct InkMonitorPrinter {
    std::wstring strPrinterName;
    std::wstring strDriverName;
    std::wstring strPortName;
    std::wstring strModelId;
};

// The status window's ink monitor pass after a progress refresh, for its printer's target key
// and the model's ink count (INKCOLORNUM): takes over the machine's "Disable" and a new
// "Initialize" request into the user's key; unless disabled, brings each ink's bookkeeping up to
// date (a colour code outside the pop-up colour table ends the pass at once, without pop-ups),
// then asks CInkMonitor for the pop-ups the status calls for (PlanInkMonitorLaunches). pRecord
// (may be null: no status) is the current record's raw status. Returns the number of pop-ups
// asked for, or -1 when the pass ended before.
int PopupInkMonitor(const RawStatusRecord* pRecord, const InkMonitorPrinter& printer, const std::wstring& strTargetKey,
                    int nInkColorNum);
int PopupInkMonitor(const CPrinterStatus* pStatus, const InkMonitorPrinter& printer, const std::wstring& strTargetKey,
                    int nInkColorNum);

}  // namespace pm
