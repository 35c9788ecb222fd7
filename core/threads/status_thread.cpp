#include "core/threads/status_thread.h"

#include <algorithm>
#include <new>

#include "core/binding/device_id.h"
#include "settings/com_status.h"
#include "settings/target_entry.h"
#include "shared/reg_key.h"
#include "shared/trace_log.h"
#include "window/window_messages.h"

namespace pm {

namespace {

// Bit in the selected channel's mode that makes GetPeriod choose the network period.
constexpr unsigned short kModeNetwork = 0x8000;

}  // namespace

// ---------------------------------------------------------------------------------------------
// CBxStatChannel

CBxStatChannel::CBxStatChannel(int nKind, const wchar_t* pszName, const StatusThreadTimings& timings)
    : CBxApiChannel(nKind, pszName), m_timings(timings) {}

CBxStatChannel::~CBxStatChannel() {
    EndStatusThread(1);
    // The thread is gone: the channel it opened goes with the object.
    CloseChannel();
}

// Returns 1 when a thread was started, 0 when one is still running or the start fails.
int CBxStatChannel::StartStatusThread(HWND hTarget, PFN_STATUS_RESULT pfnCallback, void* pUserData) {
    CTraceScope trace(L"CBxStatChannel::StartStatusThread");
    if (IsRunning()) {
        trace.Write(L"Thread is running\n");
        return 0;
    }
    // A thread that ended by itself is joined first, so the receiver fields below are not changed
    // while an old thread could still read them.
    EndStatusThread(1);
    m_hTarget = hTarget;
    m_pfnCallback = pfnCallback;
    m_pUserData = pUserData;
    return m_worker.Start(&CBxStatChannel::ThreadMain, this) ? 1 : 0;
}

// Any bWait other than 1 only requests the stop; the thread may then still be running on return.
void CBxStatChannel::EndStatusThread(int bWait) {
    m_worker.RequestStop();
    if (bWait == 1) m_worker.Join();
}

// pParam is the this pointer that StartStatusThread passed to the worker.
DWORD CBxStatChannel::ThreadMain(void* pParam) { return static_cast<CBxStatChannel*>(pParam)->BxStatusThreadMain(); }

// False tells the thread functions to leave at once.
bool CBxStatChannel::Pause(DWORD dwMs) { return m_worker.Pause(dwMs); }

void CBxStatChannel::Deliver(UINT uMsg, int nResult) {
    // A negative result keeps its sign: -1 sets all bits of the WPARAM, and a cast back to int
    // gives -1 again.
    const WPARAM wResult = static_cast<WPARAM>(static_cast<INT_PTR>(nResult));
    m_worker.DeliverWhileRunning([&] {
        // A window takes precedence; the callback is used only when no window was given.
        if (m_hTarget != nullptr) {
            ::PostMessageW(m_hTarget, uMsg, wResult, 0);
        } else if (m_pfnCallback != nullptr) {
            m_pfnCallback(m_pUserData, uMsg, wResult, 0);
        }
    });
}

unsigned long CBxStatChannel::EnumChannel(int nIndex) {
    static const unsigned long kChannels[] = {0x00000004, 0x10000005, 0x10010003};
    // The 0 past the end, here from index 3 on, is the end mark that OpenStatusChannel loops for.
    return (nIndex >= 0 && nIndex < 3) ? kChannels[nIndex] : 0;
}

// Returns 1 when a channel is open, 0 when one was selected but could not be opened, and -1 when
// none could be selected.
int CBxStatChannel::OpenStatusChannel() {
    CTraceScope trace(L"CBxStatChannel::OpenStatusChannel");
    unsigned long dwChannel = 0;
    for (int i = 0;; ++i) {
        const unsigned long dwCandidate = EnumChannel(i);
        if (dwCandidate == 0) break;
        const int nSelected = SelectChannel(dwCandidate, BX_MODE_STATUS);
        if (nSelected == 1) {
            dwChannel = dwCandidate;
            break;
        }
        // A result of 0 moves on to the next candidate, while a negative one ends the search.
        if (nSelected < 0) break;
    }
    trace.Write(L"SelChannelNo. = %#x\n", static_cast<unsigned>(dwChannel));
    if (dwChannel == 0) return -1;
    const int hChannel = OpenChannel();
    if (hChannel > 0) return 1;
    trace.Write(L"Error : OpenChannel : %d\n", hChannel);
    return 0;
}

int CBxStatChannel::ReadStatusReply(std::vector<BYTE>& vecReply, ReplyStop* peStop) {
    CTraceScope trace(L"CBxStatChannel::ReadStatusReply");
    ReplyStop eIgnored = ReplyStop::None;
    ReplyStop& eStop = peStop != nullptr ? *peStop : eIgnored;
    eStop = ReplyStop::None;
    unsigned long dwSize = 0;
    int nResult = GetStatus(nullptr, &dwSize);
    if (nResult == 0 || (nResult < 0 && nResult != BX_SIZE_RETURNED)) {
        trace.Write(L"BXGetStatus(1st) : %d\n", nResult);
        eStop = ReplyStop::SizeQuery;
        return nResult;
    }
    if (dwSize > kMaxBxBufferSize) {
        trace.Write(L"Error : Size too large : %lu\n", dwSize);
        eStop = ReplyStop::Memory;
        return -2;
    }
    try {
        vecReply.assign(static_cast<size_t>(dwSize) + 1, 0);
    } catch (const std::bad_alloc&) {
        trace.Write(L"Error : Memory Alloc\n");
        eStop = ReplyStop::Memory;
        return -2;
    }
    unsigned long dwRead = dwSize;
    nResult = GetStatus(vecReply.data(), &dwRead);
    if (nResult <= 0) {
        trace.Write(L"BXGetStatus(2nd) : %d\n", nResult);
        eStop = ReplyStop::Read;
        return nResult;
    }
    vecReply.resize(std::min<size_t>(static_cast<size_t>(nResult), dwSize));
    return static_cast<int>(vecReply.size());
}

void CBxStatChannel::StoreReply(std::vector<BYTE> vecReply) {
    std::lock_guard<std::mutex> hold(m_replyLock);
    // Moving instead of copying keeps the time under the lock short.
    m_vecReply = std::move(vecReply);
}

std::vector<BYTE> CBxStatChannel::GetStatusReply() const {
    std::lock_guard<std::mutex> hold(m_replyLock);
    // The copy is made while the lock is held, so the caller's vector is unaffected by later
    // replies.
    return m_vecReply;
}

// Returns 1, not the size, on success. After a failure the previous reply stays available.
int CBxStatChannel::GetPrinterStatus() {
    if (!IsOpenChannel()) return -1;
    std::vector<BYTE> vecReply;
    const int nResult = ReadStatusReply(vecReply);
    if (nResult <= 0) return nResult;
    StoreReply(std::move(vecReply));
    return 1;
}

// Single run: delay, open if needed, read, deliver. The stop flag is tested again after the slow
// steps, so a result that arrives after a stop request is dropped.
DWORD CBxStatChannel::BxStatusThreadMain() {
    CTraceScope trace(L"CBxStatChannel::BxStatusThreadMain");
    if (!Pause(m_timings.dwStartDelayMs)) return 0;
    if (!IsOpenChannel()) {
        const int nOpen = OpenStatusChannel();
        if (nOpen <= 0) {
            Deliver(WM_RESULT_BXSTCHANNEL, nOpen);
            return 0;
        }
    }
    if (!IsRunning()) return 0;
    const int nResult = GetPrinterStatus();
    if (!IsRunning()) return 0;
    Deliver(WM_RESULT_BXSTATUS, nResult);
    trace.Write(L"CBxStatChannel::Status loop end\n");
    return 0;
}

// ---------------------------------------------------------------------------------------------
// CDetailBxStatus

CDetailBxStatus::CDetailBxStatus(int nKind, const wchar_t* pszName, const StatusThreadTimings& timings)
    : CBxStatChannel(nKind, pszName, timings) {}

// The worker uses this class's names and periods, so it must be stopped here; by the time the base
// destructor runs, they are already destroyed.
CDetailBxStatus::~CDetailBxStatus() { EndStatusThread(1); }

int CDetailBxStatus::Initialize(const wchar_t* pszPrinterName, const wchar_t* pszPortName, const wchar_t* pszModelId,
                                const wchar_t* pszMapSuffix) {
    CTraceScope trace(L"CDetailBxStatus::Initialize");
    // Refused while the thread runs, because it reads these strings without a lock.
    if (IsRunning()) {
        trace.Write(L"Thread is running\n");
        return 0;
    }
    // A null argument keeps the value from an earlier call.
    if (pszPrinterName) m_strPrinterName = pszPrinterName;
    if (pszPortName) m_strPortName = pszPortName;
    if (pszModelId) m_strModelId = pszModelId;
    if (pszMapSuffix) {
        std::wstring strSuffix = pszMapSuffix;
        for (wchar_t& c : strSuffix) {
            // A backslash separates namespaces in kernel object names, so it cannot stay in the
            // name: "\\srv\prn" becomes "Q_HLXS_//srv/prn".
            if (c == L'\\') c = L'/';
        }
        m_strMapName = L"Q_HLXS_" + strSuffix;
    }
    trace.Write(L"MonitorMapFile = %s\n", m_strMapName.c_str());
    return 1;
}

void CDetailBxStatus::SetPeriods(int nLocal, int nNetwork) {
    // Zero leaves the current period unchanged.
    if (nLocal != 0) m_nLocalPeriod = nLocal;
    if (nNetwork != 0) m_nNetworkPeriod = nNetwork;
}

int CDetailBxStatus::IsPrinting() const {
    if (m_strMapName.empty()) return 0;
    // The mapping's mere existence signals a running job; no view of it is mapped. An open that
    // fails for any reason counts as not printing.
    CScopedKernelHandle map(::OpenFileMappingW(FILE_MAP_READ, FALSE, m_strMapName.c_str()));
    return map.IsValid() ? 1 : 0;
}

// Relies on m_bPrinting as the loop last set it and does not look for the mapping again.
int CDetailBxStatus::GetCurrentResult() const {
    if (!m_bPrinting.load()) return 0;
    return ComStatusResult(ReadComStatus(m_strPrinterName, m_strPortName));
}

// The period counts passes of dwPassMs each, so with 1000 ms and a period of 5 the loop works
// about every 5 seconds. While printing it works on each pass.
int CDetailBxStatus::GetPeriod() const {
    if (m_bPrinting.load()) return 1;
    if (IsOpenChannel() && (GetSelectMode() & kModeNetwork) != 0) return m_nNetworkPeriod;
    return m_nLocalPeriod;
}

// Replaces the base class's three channels with the list shared through CBxApiChannel.
unsigned long CDetailBxStatus::EnumChannel(int nIndex) { return CBxApiChannel::EnumStatusChannel(nIndex); }

int CDetailBxStatus::GetPrinterStatus() {
    CTraceScope trace(L"CDetailBxStatus::GetPrinterStatus");
    if (m_bPrinting.load()) {
        trace.Write(L"from Registry\n");
        std::wstring strKey;
        RegKey entry;
        if (!FindPrinterEntry(m_strPrinterName, m_strPortName, strKey) ||
            !entry.Open(HKEY_CURRENT_USER, strKey, false, KEY_READ)) {
            trace.Write(L"Error : no settings key\n");
            return -1;
        }
        if (entry.ValueSize(L"Status") == 0 || entry.ReadBinary(L"Status").empty()) {
            trace.Write(L"Error : no stored status\n");
            return -1;
        }
        return 1;
    }

    trace.Write(L"from BXGetStatus\n");
    if (!IsOpenChannel()) return -1;
    std::vector<BYTE> vecReply;
    ReplyStop eStop = ReplyStop::None;
    const int nRead = ReadStatusReply(vecReply, &eStop);
    if (nRead == 0) return 0;
    // No memory, or "not now" from the size query: -2. Any other failure, and any failure of
    // the read itself (also "not now"): -1.
    if (eStop == ReplyStop::Memory || (eStop == ReplyStop::SizeQuery && nRead == BX_STATUS_NOT_READY)) return -2;
    if (nRead < 0) return -1;

    std::wstring strKey;
    int nNetwork = 0;
    if (GetCurrentUserKey(m_strPrinterName, m_strPortName, m_strModelId, &nNetwork, strKey, nullptr) != 0) {
        trace.Write(L"Error : no settings key\n");
        return 0;
    }
    RegKey entry;
    if (!entry.Open(HKEY_CURRENT_USER, strKey, false, KEY_READ | KEY_WRITE) ||
        !entry.WriteBinary(L"Status", vecReply.data(), static_cast<DWORD>(vecReply.size())) ||
        !entry.WriteDword(L"Channel", GetSelectChannel())) {
        trace.Write(L"Error : cannot store the status under %s\n", strKey.c_str());
        return 0;
    }
    StoreReply(std::move(vecReply));
    return 1;
}

// Returns 1 on a match, -1 when the device ID has no model, and -2 when the model differs. The
// printer is addressed by name, or by port when no printer name is set.
int CDetailBxStatus::CheckModel() {
    CTraceScope trace(L"CDetailBxStatus::CheckModel");
    const bool bByPort = m_strPrinterName.empty();
    const std::string strDeviceId =
        GetDeviceID(bByPort ? BX_ADDR_PORT : BX_ADDR_PRINTER, bByPort ? m_strPortName.c_str() : m_strPrinterName.c_str());
    bool bFound = false;
    const std::string strModel = DeviceIdValue(strDeviceId, "MDL:", &bFound);
    if (!bFound || strModel.empty()) {
        trace.Write(L"Error : no model in the device ID\n");
        return -1;
    }
    std::string strOurModel;
    WideToAnsi(m_strModelId, strOurModel);
    if (!DeviceIdModelIs(strDeviceId, strOurModel)) {
        trace.Write(L"Error : model %S is not %s\n", strModel.c_str(), m_strModelId.c_str());
        return -2;
    }
    return 1;
}

// Each cycle finds out whether a job prints, settles the model question, opens a channel if
// needed, then reads and reports. Errors are delivered, but they do not end the loop; only a stop
// request does.
DWORD CDetailBxStatus::BxStatusThreadMain() {
    CTraceScope trace(L"CDetailBxStatus::BxStatusThreadMain");
    if (!Pause(m_timings.dwStartDelayMs)) {
        trace.Write(L"Exit CDetailBxStatus::BxStatusThreadMain\n");
        return 0;
    }
    trace.Write(L"Status loop start\n");
    int nPass = 0, nPeriod = 0;
    bool bModelChecked = false;
    while (IsRunning()) {
        // Both counters start at 0, so the first cycle runs at once. With a period of 5, nPass
        // climbs from 0 to 5 over five pauses before the next cycle.
        if (nPass >= nPeriod) {
            nPass = 0;
            trace.Write(L"Status loop head\n");
            // Sampled once per cycle, so that the result, the status source and the period all
            // follow the same answer.
            m_bPrinting = IsPrinting();
            trace.Write(L"Printing = %s\n", m_bPrinting.load() ? L"TRUE" : L"FALSE");
            // Starts at 1 so that a model already checked leads straight to the status read.
            int nResult = 1;
            if (m_bPrinting.load()) {
                nResult = GetCurrentResult();
                if (nResult == 1) {
                    // A good status from a running job also settles the model, so no device ID
                    // check follows when the job ends.
                    bModelChecked = true;
                    WriteComStatus(m_strPrinterName, m_strPortName, COMSTATUS_TAKEN);
                }
            } else if (!bModelChecked) {
                nResult = CheckModel();
                // Only success is remembered; after a failure the check is repeated in the next
                // cycle.
                if (nResult == 1) bModelChecked = true;
            }
            if (!IsRunning()) break;
            // With a wrong or unknown model, no channel is opened and no status is read in this
            // cycle.
            if (nResult < 0) {
                trace.Write(L"Error deviceID process\n");
                Deliver(WM_RESULT_BXDEVICEID, nResult);
                nPeriod = GetPeriod();
            } else {
                int nOpen = 1;
                if (!IsOpenChannel()) nOpen = OpenStatusChannel();
                if (IsOpenChannel()) {
                    if (!IsRunning()) break;
                    trace.Write(L"Before PostMessage(WM_RESULT_BXSTATUS), iResult = %d\n", nResult);
                    // With any other result the channel stays open, but nothing is read or
                    // delivered.
                    if (nResult == 1) {
                        nResult = GetPrinterStatus();
                        if (!IsRunning()) break;
                        Deliver(WM_RESULT_BXSTATUS, nResult);
                    }
                    trace.Write(L"After PostMessage(WM_RESULT_BXSTATUS), iResult = %d\n", nResult);
                } else {
                    if (nOpen < 0) {
                        nResult = -1;
                        trace.Write(L"Error:GetChannel(), Result : %d\n", nOpen);
                    }
                    trace.Write(L"Error status channel process\n");
                    Deliver(WM_RESULT_BXSTCHANNEL, nResult);
                }
                // Worked out after the open, because the network bit counts only while a channel
                // is open.
                nPeriod = GetPeriod();
            }
        }
        ++nPass;
        // Waiting one short pass at a time lets a stop request take effect without sitting out the
        // whole period.
        if (!Pause(m_timings.dwPassMs)) break;
    }
    trace.Write(L"Exit CDetailBxStatus::BxStatusThreadMain\n");
    return 0;
}

}  // namespace pm
