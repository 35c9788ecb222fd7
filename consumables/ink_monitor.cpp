/*
 * Decides when the ink monitor program is started for a printer's inks, and keeps the per-user
 * registry state that decision rests on. PopupInkMonitor copies the machine's settings into the
 * user's IC_JP key, stores the colour and level of each ink from the status record, then plans the
 * launches and hands each to CInkMonitor::InkMonitorExec. That method consults a mutex and the
 * stored state, starts the program with a request file and records the pop-up. The two sides share
 * the PopupInk subkeys, so the ink loop has to run before the launches. CheckIniFlagIC_JP sets up
 * the user's key when it does not exist yet.
 */
#include "consumables/ink_monitor.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "consumables/request_launch.h"
#include "core/frame/module_state.h"
#include "settings/target_entry.h"
#include "shared/install_info.h"
#include "shared/reg_key.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace pm {

namespace {

constexpr wchar_t kInitialize[] = L"Initialize";
constexpr wchar_t kDisable[] = L"Disable";
constexpr wchar_t kEnvCheck[] = L"EnvCheck";
constexpr wchar_t kInitializeDone[] = L"InitializeDone";

// The machine request a user's key remembers as carried out: the machine's "Initialize" and the
// machine key's last write time (zero when it cannot be had).
std::vector<BYTE> MachineRequestStamp(const RegKey& machine, DWORD dwInitialize) {
    FILETIME ftWritten = {};
    if (::RegQueryInfoKeyW(machine.Handle(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, &ftWritten) != ERROR_SUCCESS) {
        // With a zero time the stamp rests on the "Initialize" value alone, so the same value
        // counts as carried out until it changes.
        ftWritten = FILETIME{};
    }
    // Twelve bytes, the value first and the time after it. The time tells two requests with the
    // same value apart: "Initialize" 1 written again later gives a new stamp. Any other change to
    // the machine key's values moves the time as well.
    std::vector<BYTE> vecStamp(sizeof(DWORD) + sizeof(FILETIME));
    memcpy(vecStamp.data(), &dwInitialize, sizeof(DWORD));
    memcpy(vecStamp.data() + sizeof(DWORD), &ftWritten, sizeof(FILETIME));
    return vecStamp;
}

// Deletes every subkey of the user's settings key (the first one again and again, until none is
// left or one cannot be deleted).
void DeleteAllSubkeys(RegKey& user, CTraceScope& trace) {
    for (;;) {
        // Index 0 each time, because a deletion moves the remaining subkeys down; a rising index
        // would skip some of them.
        const std::wstring strSubkey = user.EnumSubkey(0);
        if (strSubkey.empty()) return;
        if (!user.DeleteSubtree(strSubkey)) {
            trace.Write(L"Error : cannot delete %s : %u\n", strSubkey.c_str(), static_cast<unsigned>(::GetLastError()));
            // Going on would meet the same subkey at index 0 again and never end.
            return;
        }
    }
}

// Takes the machine's "Initialize" over into the user's key: a request not carried out for this
// user yet deletes the user's pop-up state and is remembered; "Initialize" of the user's key is
// 0 afterwards in every case. True when a request was carried out now.
bool TakeOverInitialize(RegKey& user, const RegKey& machine, DWORD dwInitialize, CTraceScope& trace) {
    if (dwInitialize == 0) {
        user.WriteDword(kInitialize, 0);
        return false;
    }
    const std::vector<BYTE> vecStamp = MachineRequestStamp(machine, dwInitialize);
    // The stamp is a value of the user's key itself, not of a subkey, so it outlives
    // DeleteAllSubkeys and can be compared on the next call.
    if (user.ReadBinary(kInitializeDone) == vecStamp) {
        user.WriteDword(kInitialize, 0);
        return false;
    }
    trace.Write(L"Initialize = %d : the pop-up state is reset\n", static_cast<int>(dwInitialize));
    DeleteAllSubkeys(user, trace);
    user.WriteDword(kInitialize, 0);
    // If this write fails, the stamps still differ on the next call and the reset runs again.
    if (!user.WriteBinary(kInitializeDone, vecStamp.data(), static_cast<DWORD>(vecStamp.size()))) {
        trace.Write(L"Error : cannot write InitializeDone : %u\n", static_cast<unsigned>(::GetLastError()));
    }
    return true;
}

bool FindLocalTargetKey(const std::wstring& strPrinterName, std::wstring& strTargetKey) {
    return !strPrinterName.empty() && GetTargetPrnKey(strPrinterName, false, strTargetKey) == TARGETKEY_FOUND;
}

// The text is handed to the trace as its format string, so a new line here must not contain a
// percent sign. None gives an empty text.
const wchar_t* RefusalLine(InkMonitorRefusal refusal) {
    switch (refusal) {
    case InkMonitorRefusal::NoPrinterName: return L"Printer Name don't find\n";
    case InkMonitorRefusal::NoDriverName: return L"Driver Name don't find\n";
    case InkMonitorRefusal::NoPortName: return L"Port Name don't find\n";
    case InkMonitorRefusal::NoModelId: return L"ModelID Name don't find\n";
    case InkMonitorRefusal::NoKind: return L"Error : no pop-up kind\n";
    case InkMonitorRefusal::NotARequestValue: return L"Error : a name cannot be carried by the request file\n";
    case InkMonitorRefusal::None: break;
    }
    return L"";
}

}  // namespace

// A driver named "ABC" gives "software\VOREK\ABC IC_JP", to be opened below HKEY_LOCAL_MACHINE. An
// empty name is not caught here; the callers in this file reject it first.
std::wstring InkMonitorMachineKeyPath(const std::wstring& strDriverName) {
    return L"software\\VOREK\\" + strDriverName + L" IC_JP";
}

std::wstring InkMonitorUserKeyPath(const std::wstring& strTargetKey) { return strTargetKey + L"\\IC_JP"; }

std::wstring PopupInkKeyPath(const std::wstring& strTargetKey, int nInk) {
    wchar_t szName[32];
    // The precision pads to two digits: ink 3 gives "\PopupInk03", ink 12 "\PopupInk12". Even the
    // longest int fits the 32 characters.
    std::swprintf(szName, 32, L"\\PopupInk%.2d", nInk);
    return InkMonitorUserKeyPath(strTargetKey) + szName;
}

// Returns true once the program was launched, even if recording the pop-up fails afterwards. The
// ink number is remembered before the first check, so m_nLastInk also changes on a refused call.
bool CInkMonitor::InkMonitorExec(const std::wstring& strPrinterName, const std::wstring& strDriverName,
                                 const std::wstring& strPortName, const std::wstring& strModelId,
                                 const std::wstring& strKind, int nInk) {
    CTraceScope trace(L"CInkMonitor::InkMonitorExec");
    m_nLastInk = nInk;
    const std::wstring strMutex = InkMonitorMutexName(strPrinterName, nInk);
    {
        // The mutex's existence alone is the test; it is neither waited for nor owned. The inner
        // scope closes the handle at once, so that this check does not itself keep the mutex
        // alive.
        CScopedKernelHandle mutex(::OpenMutexW(MUTEX_ALL_ACCESS, FALSE, strMutex.c_str()));
        if (mutex.IsValid()) {
            trace.Write(L"Mutex Find\n");
            return false;
        }
    }
    if (!IsPopupNeeded(strPrinterName, strKind, nInk)) {
        trace.Write(L"PopupCheck FALSE\n");
        return false;
    }
    const std::wstring strProgram =
        GetInstallInfoString(strPrinterName, HlxDriverKey(strDriverName), L"INKMONITOR_NAME");
    trace.Write(L"cDatReader.GetPrivateRegString : csInstallPath : %s\n", strProgram.c_str());

    InkMonitorRequest request;
    request.strPrinterName = strPrinterName;
    request.strDriverName = strDriverName;
    request.strPortName = strPortName;
    request.strModelId = strModelId;
    request.strKind = strKind;
    request.nInk = nInk;
    std::wstring strText;
    // The request is checked before the program path, so when both are unusable the trace shows
    // the reason for the refused request.
    const InkMonitorRefusal refusal = FormatInkMonitorRequest(request, strText);
    if (refusal != InkMonitorRefusal::None) {
        trace.Write(RefusalLine(refusal));
        return false;
    }
    if (strProgram.empty()) {
        trace.Write(L"Error : no ink monitor program\n");
        return false;
    }
    // Leaving here keeps "Popup" as it was, so a failed launch does not count as a pop-up already
    // shown.
    if (!LaunchWithRequestFile(strProgram, strText, trace)) return false;

    std::wstring strTargetKey;
    RegKey popup;
    if (!FindLocalTargetKey(strPrinterName, strTargetKey) ||
        !popup.Open(HKEY_CURRENT_USER, PopupInkKeyPath(strTargetKey, nInk), false, KEY_ALL_ACCESS) ||
        !popup.WriteDword(L"Popup", PopupAfterLaunch(strKind))) {
        trace.Write(L"Error : the pop-up of ink %d was not recorded : %u\n", nInk, static_cast<unsigned>(::GetLastError()));
    }
    return true;
}

// Needs an existing PopupInk key and does not create one, so an ink that PopupInkMonitor has not
// stored yet is refused. A nonzero "IsPopup" suppresses the pop-up whatever "Popup" holds;
// otherwise the kind and the recorded "Popup" decide.
bool CInkMonitor::IsPopupNeeded(const std::wstring& strPrinterName, const std::wstring& strKind, int nInk) const {
    CTraceScope trace(L"CInkMonitor::IsPopupNeeded");
    std::wstring strTargetKey;
    if (!FindLocalTargetKey(strPrinterName, strTargetKey)) {
        trace.Write(L"Error : no target entry for %s\n", strPrinterName.c_str());
        return false;
    }
    RegKey popup;
    if (!popup.Open(HKEY_CURRENT_USER, PopupInkKeyPath(strTargetKey, nInk), false, KEY_READ)) {
        trace.Write(L"Error : no pop-up key for ink %d\n", nInk);
        return false;
    }
    const DWORD dwIsPopup = popup.ReadDword(L"IsPopup", 0);
    const DWORD dwPopup = popup.ReadDword(L"Popup", INKPOPUP_NONE);
    trace.Write(L"Kind = %s, Ink = %d, IsPopup = %u, Popup = %u\n", strKind.c_str(), nInk,
                static_cast<unsigned>(dwIsPopup), static_cast<unsigned>(dwPopup));
    return dwIsPopup == 0 && IsInkMonitorPopupDue(strKind, dwPopup);
}

std::wstring CInkMonitor::GetMutexBaseName(const std::wstring& strPrinterName) {
    return InkMonitorMutexBase(strPrinterName);
}

// One instance, built on the first call and shared by all callers, so its last ink number is that
// of the latest launch attempt for any printer.
CInkMonitor& GetInkMonitor() {
    static CInkMonitor s_monitor;
    return s_monitor;
}

int CheckIniFlagIC_JP(const std::wstring& strDriverName, DWORD& dwEnvCheck) {
    return CheckIniFlagIC_JP(strDriverName, GetModuleState().baseInfo.CurrentUserKey(), dwEnvCheck);
}

// An existing user key is only read: "EnvCheck" is handed out, 1 when missing, and the machine key
// is not consulted. On ICJP_FAILED dwEnvCheck keeps the caller's value.
int CheckIniFlagIC_JP(const std::wstring& strDriverName, const std::wstring& strTargetKey, DWORD& dwEnvCheck) {
    CTraceScope trace(L"CheckIniFlagIC_JP");
    if (strTargetKey.empty()) {
        trace.Write(L"Open error : HKCU IC_JP\n");
        return ICJP_FAILED;
    }
    const std::wstring strUserKey = InkMonitorUserKeyPath(strTargetKey);
    {
        RegKey existing;
        if (existing.Open(HKEY_CURRENT_USER, strUserKey, false, KEY_READ)) {
            trace.Write(L"HKCU IC_JP already exist\n");
            dwEnvCheck = existing.ReadDword(kEnvCheck, 1);
            return ICJP_EXISTED;
        }
    }
    RegKey machine;
    // The machine key is opened before the user's key is created. In the other order a missing
    // machine key would leave an empty user key behind, and the next call would answer
    // ICJP_EXISTED.
    if (strDriverName.empty() ||
        !machine.Open(HKEY_LOCAL_MACHINE, InkMonitorMachineKeyPath(strDriverName), false, KEY_READ)) {
        trace.Write(L"Open error : HKLM IC_JP\n");
        return ICJP_FAILED;
    }
    const DWORD dwInitialize = machine.ReadDword(kInitialize, 0);
    const DWORD dwDisable = machine.ReadDword(kDisable, 0);
    RegKey user;
    if (!user.Open(HKEY_CURRENT_USER, strUserKey, true, KEY_ALL_ACCESS)) {
        trace.Write(L"Open error : HKCU IC_JP\n");
        return ICJP_FAILED;
    }
    user.WriteDword(kInitialize, dwInitialize);
    user.WriteDword(kDisable, dwDisable);
    user.WriteDword(kEnvCheck, 1);
    dwEnvCheck = 1;
    // Also remembers the machine's request as carried out, so the next PopupInkMonitor does not
    // reset the pop-up state for the same stamp.
    TakeOverInitialize(user, machine, user.ReadDword(kInitialize, 0), trace);
    return ICJP_CREATED;
}

int PopupInkMonitor(const CPrinterStatus* pStatus, const InkMonitorPrinter& printer, const std::wstring& strTargetKey,
                    int nInkColorNum) {
    RawStatusRecord record = {};
    const bool bRecord = pStatus != nullptr && pStatus->GetRawStatus(record) != 0;
    // A missing status is passed on as a null record instead of returning here, so the machine's
    // settings are still taken over.
    return PopupInkMonitor(bRecord ? &record : nullptr, printer, strTargetKey, nInkColorNum);
}

// Returns -1 when the pop-ups are disabled, no status is there or a step fails; otherwise the
// number of launches planned. That number includes launches InkMonitorExec refuses: two planned
// and one refused still gives 2.
int PopupInkMonitor(const RawStatusRecord* pRecord, const InkMonitorPrinter& printer, const std::wstring& strTargetKey,
                    int nInkColorNum) {
    CTraceScope trace(L"PopupInkMonitor");
    if (printer.strDriverName.empty() || strTargetKey.empty()) {
        trace.Write(L"Error : no driver name or target key\n");
        return -1;
    }
    RegKey machine;
    if (!machine.Open(HKEY_LOCAL_MACHINE, InkMonitorMachineKeyPath(printer.strDriverName), false, KEY_READ)) {
        trace.Write(L"Error : cannot open the machine's IC_JP : %u\n", static_cast<unsigned>(::GetLastError()));
        return -1;
    }
    RegKey user;
    if (!user.Open(HKEY_CURRENT_USER, InkMonitorUserKeyPath(strTargetKey), true, KEY_ALL_ACCESS)) {
        trace.Write(L"Error : cannot open the user's IC_JP : %u\n", static_cast<unsigned>(::GetLastError()));
        return -1;
    }
    user.WriteDword(kDisable, machine.ReadDword(kDisable, 0));
    // Runs before the tests for "Disable" and for a missing record, so a reset request is carried
    // out in those cases too. The ink loop below creates the deleted subkeys again.
    TakeOverInitialize(user, machine, machine.ReadDword(kInitialize, 0), trace);

    const DWORD dwDisable = user.ReadDword(kDisable, 0);
    // Exactly 1 disables; any other value lets the pop-ups through.
    if (dwDisable == 1) {
        trace.Write(L"InkMonitorPopup Disable    = %d\n", static_cast<int>(dwDisable));
        return -1;
    }
    if (pRecord == nullptr) {
        trace.Write(L"Don't Get Status\n");
        return -1;
    }

    const int nInks = InkMonitorInkCount(nInkColorNum);
    for (int i = 0; i < nInks; ++i) {
        const wchar_t* pszColour = InkMonitorColourText(pRecord->awInkCode[i]);
        if (pszColour == nullptr) {
            trace.Write(L"Error : ink %d has the colour code %u, which has no colour text\n", i,
                        static_cast<unsigned>(pRecord->awInkCode[i]));
            // Inks before this one have already been stored, but nothing is launched for any ink.
            return -1;
        }
        RegKey ink;
        if (!ink.Open(HKEY_CURRENT_USER, PopupInkKeyPath(strTargetKey, i), true, KEY_ALL_ACCESS)) {
            trace.Write(L"Error : cannot open the pop-up key of ink %d : %u\n", i, static_cast<unsigned>(::GetLastError()));
            return -1;
        }
        PopupInkState state;
        state.strColor = ink.ReadString(L"Color");
        state.dwPopup = ink.ReadDword(L"Popup", INKPOPUP_NONE);
        state.dwInkRemain = ink.ReadDword(L"InkRemain", 0);
        state.dwIsPopup = ink.ReadDword(L"IsPopup", 0);
        const PopupInkUpdate update = UpdatePopupInk(state, pszColour, pRecord->abInkRemain[i]);
        if (update.bColourChanged) {
            ink.WriteDword(L"Popup", state.dwPopup);
            // The 100 has to be written before the bLevelStored step below, which replaces it with
            // the level held in the state when both flags are set.
            ink.WriteDword(L"InkRemain", 100);
            ink.WriteDword(L"IsPopup", state.dwIsPopup);
            ink.WriteString(L"Color", state.strColor);
        }
        // Clears what InkMonitorExec recorded after an earlier launch, so the ink is judged afresh
        // once its level has risen.
        if (update.bLevelRose) ink.WriteDword(L"Popup", INKPOPUP_NONE);
        if (update.bLevelStored) ink.WriteDword(L"InkRemain", state.dwInkRemain);
    }
    trace.Write(L"InkStatus Write Registry Complete\n");

    const std::vector<InkMonitorLaunch> vecLaunches = PlanInkMonitorLaunches(*pRecord, nInkColorNum);
    for (const InkMonitorLaunch& launch : vecLaunches) {
        GetInkMonitor().InkMonitorExec(printer.strPrinterName, printer.strDriverName, printer.strPortName,
                                       printer.strModelId, launch.pszKind, launch.nInk);
    }
    return static_cast<int>(vecLaunches.size());
}

}  // namespace pm
