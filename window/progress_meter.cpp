/*
 * Follows print jobs on a background thread and keeps a record of the current job that other
 * threads can read. AddPMJob lists a job and starts the thread when none is active; the thread
 * loads an interface, opens the meter, and follows each listed job the meter reports until the
 * list is empty. Results go out as copies of the shared record and as window messages, while
 * pause, resume and delete requests come in through a single pending slot that the thread empties
 * between reads. One lock guards this state and is not held during calls to the interface or
 * spooler. Initialize must come before the first job, and Destroy stops the thread and waits for
 * it only for a limited time.
 */
#include "window/progress_meter.h"

#include <process.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <vector>

#include "core/identity/driver_data.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"
#include "window/progress_interface.h"
#include "window/window_messages.h"

namespace pm {

namespace {

// Ends every meter loop of the process; cleared when a meter is constructed, set by Destroy.
std::atomic<bool> g_bShutdown{false};

// Section of the printer driver's data file in which Initialize looks up the name of the interface
// library.
constexpr wchar_t kDriverSection[] = L"User Mode Printer Driver Information";

// Copies a text item read into a zero-filled buffer of VKM_STRING_BUFFER_SIZE bytes to a
// destination of VKM_TEXT_CHARS characters. False when the text had to be cut.
bool CopyItemText(const BYTE* pBuffer, WCHAR (&szDest)[VKM_TEXT_CHARS]) {
    // The extra character stays zero, so a buffer that is full and has no terminator still ends as
    // a string. With 64 characters in the destination, a text of 100 is cut to 63 and gives false,
    // and one of 63 fits and gives true.
    WCHAR szText[VKM_STRING_BUFFER_SIZE / sizeof(WCHAR) + 1] = {};
    std::memcpy(szText, pBuffer, VKM_STRING_BUFFER_SIZE);
    const size_t nLength = wcsnlen(szText, VKM_STRING_BUFFER_SIZE / sizeof(WCHAR));
    const size_t nKept = std::min(nLength, VKM_TEXT_CHARS - 1);
    // The whole destination is cleared first, so nothing of a longer earlier text remains behind
    // the new one.
    std::memset(szDest, 0, sizeof(szDest));
    std::wmemcpy(szDest, szText, nKept);
    return nLength == nKept;
}

}  // namespace

// Reduces a set of wait flags to the one to report, by the priority of the table and not by bit
// value. For 0x42 the table reaches 0x40 before 0x2, so 0x40 is returned. Bits outside the table
// count only when no listed bit is set: 0x1800 gives 0x800.
DWORD SelectWaitReason(DWORD dwWaitFlags) {
    static constexpr DWORD s_adwOrder[] = {0x1, 0x4000, 0x8000, 0x40, 0x80,  0x100, 0x20,
                                           0x10, 0x200, 0x8,    0x400, 0x2, 0x4,   0x2000};
    for (DWORD dwBit : s_adwOrder) {
        if (dwWaitFlags & dwBit) return dwBit;
    }
    return dwWaitFlags & (~dwWaitFlags + 1);  // the lowest set bit, or 0
}

// The meter's state and its thread. Shared by the CProgressMeter that owns it and the meter
// thread, so that a thread left to finish a slow interface call still has it.
class CProgressMeterState : public std::enable_shared_from_this<CProgressMeterState> {
public:
    CProgressMeterState(std::shared_ptr<CJobSpooler> pSpooler, const ProgressMeterTimings& timings);
    ~CProgressMeterState();

    int Initialize(const std::wstring& strPrinterName, const std::wstring& strPortName);
    void SetNotification(int nKind, LONG_PTR lValue);
    HWND GetNotificationWindow() const;
    int AddPMJob(DWORD dwJobId, DWORD dwOption);
    int GetJobCount() const;
    DWORD GetJobIdByIndex(int nIndex) const;
    bool RemoveJobById(DWORD dwJobId);
    int DeleteOldestJob();
    int GetJobStatus(PMJobRecord& record) const;
    void CopyJobRecord(PMJobRecord& record) const;
    DWORD GetWaitingJobId() const;
    void SetPendingCommand(DWORD dwJobId, DWORD dwCommand, DWORD dwReason);
    int GetWaitReason(DWORD& dwWaitReason) const;
    void ClearWaitReason(DWORD dwBits);
    void CopyInkSetData(BYTE (&abData)[VKM_INKSET_SIZE]) const;
    void Destroy();
    std::wstring GetInterfaceName(DWORD* pdwLevel) const;
    std::wstring GetServiceName() const;
    bool IsSpoolerCheckOff() const;
    bool IsThreadRunning() const;

private:
    struct JobEntry {
        DWORD dwJobId;
        DWORD dwOption;
    };
    // There is one such slot per meter, so a new command replaces one that has not been sent yet.
    struct PendingCommand {
        DWORD dwTarget = 0;   // Windows job ID, 0 = the job being followed
        DWORD dwCommand = VKM_COMMAND_NONE;
        DWORD dwReason = 0;
    };
    // The critical section; every field below is guarded by it. A meter whose lock could not be
    // made reports it from Initialize and starts no thread, so that nothing else runs on it.
    class CLock {
    public:
        // Without a usable critical section the pointer stays null and the object locks nothing,
        // so getters on such a meter do not touch an uninitialized lock.
        explicit CLock(const CProgressMeterState& state) : m_pcs(state.m_bLockReady ? &state.m_cs : nullptr) {
            if (m_pcs != nullptr) ::EnterCriticalSection(m_pcs);
        }
        ~CLock() {
            if (m_pcs != nullptr) ::LeaveCriticalSection(m_pcs);
        }
        CLock(const CLock&) = delete;
        CLock& operator=(const CLock&) = delete;

    private:
        CRITICAL_SECTION* m_pcs;
    };

    // What a new meter thread receives: its share of the state and the module it keeps loaded.
    struct ThreadStart {
        // This share keeps the state alive after the owning CProgressMeter is gone, for as long as
        // the thread runs.
        std::shared_ptr<CProgressMeterState> pState;
        HMODULE hModule;
        DWORD dwGeneration;
    };
    static unsigned __stdcall ThreadEntry(void* pParam);
    // Methods with Locked in their name expect the caller to hold the lock already.
    bool StartThreadLocked(DWORD dwStartJobId);
    // Marks the thread of the generation as past its last look at the job array.
    void EndThreadLocked(DWORD dwGeneration);

    // The meter thread and its steps. rIf is the thread's own interface object.
    void ProgressMain(DWORD dwStartJobId, DWORD dwGeneration);
    bool IsJobRemaining(DWORD dwGeneration);
    void FollowJob(CProgressInterface& rIf, DWORD dwMeterJobId, DWORD dwJobId, DWORD dwOption);
    void ProgressMeterProc(CProgressInterface& rIf, DWORD dwMeterJobId, DWORD dwJobId);
    void ReceiveJobInfo(CProgressInterface& rIf, DWORD dwMeterJobId, DWORD dwJobId);
    bool GetJobInfoString(CProgressInterface& rIf, DWORD dwMeterJobId, DWORD dwItem, WCHAR (&szDest)[VKM_TEXT_CHARS]);
    void SetJobHostInfo(CProgressInterface& rIf, DWORD dwMeterJobId);
    bool ReceiveJobStatus(CProgressInterface& rIf, DWORD dwMeterJobId);
    bool CheckWaitReason(CProgressInterface& rIf, DWORD dwMeterJobId, DWORD dwJobId);
    DWORD SendJobCommand(CProgressInterface& rIf, DWORD dwMeterJobId, DWORD dwJobId);

    // Reads an item of a meter job; once the meter is to stop, no more reads are made.
    bool GetItem(CProgressInterface& rIf, DWORD dwMeterJobId, DWORD dwItem, void* pBuffer, DWORD dwSize) const;
    // Also needs the lock held by the caller, although its name does not say so.
    bool FindJob(DWORD dwJobId, DWORD* pdwOption) const;
    // Reads two atomics and needs no lock, so it can be called anywhere. The process-wide flag
    // stops all meters, and m_bStop keeps this one stopped even after a new meter has cleared that
    // flag.
    bool ShouldStop() const { return g_bShutdown.load() || m_bStop.load(); }
    // Sleeps, waking at once when the meter is destroyed; true when it should stop.
    bool Pause(DWORD dwMs) const;
    void PostNotice(UINT uMessage, DWORD dwJobId) const;
    void SendJobInitNotice() const;
    void SetWaitReasonLocked(DWORD dwFlags);

    // Mutable because the const getters lock it too.
    mutable CRITICAL_SECTION m_cs;
    bool m_bLockReady = false;
    // These two are fixed at construction, so the thread reads them without the lock.
    const std::shared_ptr<CJobSpooler> m_pSpooler;
    const ProgressMeterTimings m_timings;
    // Manual-reset and never reset, so once Destroy has set it every later Pause returns at once.
    CScopedKernelHandle m_hStopEvent;
    std::atomic<bool> m_bStop{false};

    bool m_bInitialized = false;
    std::wstring m_strPrinterName;
    std::wstring m_strPortName;
    std::wstring m_strInterfaceName = kDefaultProgressInterface;
    DWORD m_dwInterfaceLevel = VKMA_LEVEL_DEFAULT;
    std::wstring m_strServiceName;
    bool m_bSpoolerCheckOff = false;

    std::vector<JobEntry> m_vecJobs;
    // Hands the first job to a new thread: StartThreadLocked writes it and ThreadEntry reads it
    // under the lock.
    DWORD m_dwStartJobId = 0;
    CScopedKernelHandle m_hThread;
    std::vector<CScopedKernelHandle> m_vecEndingThreads;  // threads past their last round
    bool m_bThreadActive = false;                          // a thread will still look at the job array
    DWORD m_dwThreadGeneration = 0;                        // counts the threads started
    bool m_bJobRemaining = false;
    DWORD m_dwMeterJobId = 0;

    PMJobRecord m_record = {};
    // True only between a complete status read and the end of that job. The record can hold data
    // while this is false, for example the job ID and host information before the first status
    // read.
    bool m_bRecordValid = false;
    BYTE m_abInkSet[VKM_INKSET_SIZE] = {};
    PendingCommand m_pending;
    // Written by the thread when the job waits and reduced by ClearWaitReason from other threads.
    // CheckWaitReason notices the difference and passes it on to the interface.
    DWORD m_dwWaitReason = 0;
    // Wait reasons that CheckWaitReason clears on the interface at once, without telling the
    // window.
    DWORD m_dwAutoClearMask = 0;
    HWND m_hNoticeWnd = nullptr;
};

// A null spooler is replaced by a default one, so m_pSpooler can be used without a test.
// Constructing a meter also clears the process-wide shutdown flag, but a meter destroyed earlier
// stays stopped through its own m_bStop.
CProgressMeterState::CProgressMeterState(std::shared_ptr<CJobSpooler> pSpooler, const ProgressMeterTimings& timings)
    : m_pSpooler(pSpooler ? std::move(pSpooler) : std::make_shared<CJobSpooler>()), m_timings(timings) {
    m_bLockReady = ::InitializeCriticalSectionAndSpinCount(&m_cs, 0) != FALSE;
    m_hStopEvent.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_bShutdown = false;
}

// May run on the meter thread, when that thread drops the last share. Nobody can hold the lock
// then, since every user of the state works through a share.
CProgressMeterState::~CProgressMeterState() {
    if (m_bLockReady) ::DeleteCriticalSection(&m_cs);
}

// Returns 1 when the settings were stored, 0 when the meter already had them, and -1 when the lock
// or the stop event is missing. The interface name comes from the driver key, else from the
// driver's data file, else the default stays. A name from one of the first two gets the configured
// level, which later allows ProgressMain to fall back to the default library.
int CProgressMeterState::Initialize(const std::wstring& strPrinterName, const std::wstring& strPortName) {
    CTraceScope trace(L"CProgressMeter::Initialize");
    trace.Write(L"printer = %s, port = %s\n", strPrinterName.c_str(), strPortName.c_str());
    if (!m_bLockReady || !m_hStopEvent.IsValid()) {
        trace.Write(L"*** Error *** : the meter's lock could not be created\n");
        return -1;
    }
    {
        CLock lock(*this);
        if (m_bInitialized) return 0;
    }
    // The configuration is read without the lock: it asks the spooler and reads files.
    std::wstring strInterfaceName = kDefaultProgressInterface;
    DWORD dwLevel = VKMA_LEVEL_DEFAULT;
    std::wstring strValue;
    if (GetHlxDrvRegData(strPrinterName, L"ProgressDllName", strValue) == 1 && !strValue.empty()) {
        strInterfaceName = strValue;
        dwLevel = VKMA_LEVEL_CONFIGURED;
        trace.Write(L"ProgressDllName(from driver key) = %s\n", strInterfaceName.c_str());
    } else {
        std::wstring strDataFile;
        CScopedPrinter printer = OpenPrinterForUse(strPrinterName);
        if (printer.IsValid()) {
            const std::string info = GetPrinterDriverInfo(printer.Get(), 2);
            if (!info.empty()) {
                // The strings of the structure lie in the same buffer as the structure, so the
                // file name is copied out while info still exists.
                const auto* pInfo = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
                if (pInfo->pDataFile != nullptr) strDataFile = pInfo->pDataFile;
            }
        } else {
            trace.Write(L"OpenPrinter failed: %u\n", ::GetLastError());
        }
        wchar_t szName[MAX_PATH] = {};
        if (!strDataFile.empty()) {
            ::GetPrivateProfileStringW(kDriverSection, L"ProgressMeterI", L"", szName, MAX_PATH, strDataFile.c_str());
        }
        if (szName[0] != L'\0') {
            strInterfaceName = szName;
            dwLevel = VKMA_LEVEL_CONFIGURED;
            trace.Write(L"ProgressDllName(from vif) = %s\n", strInterfaceName.c_str());
        } else {
            trace.Write(L"I/F name not found\n");
        }
    }
    std::wstring strService;
    // An empty service name is a valid outcome here: the remote binding then uses the default
    // service.
    if (GetHlxDrvRegData(strPrinterName, L"HLXSRV_INTERNALNAME", strService) != 1) strService.clear();
    trace.Write(L"HLXSRV_INTERNALNAME = %s\n", strService.c_str());

    // Stays 0, which leaves the spooler check on, unless the value exists as a nonzero REG_DWORD.
    // The type is tested because a short value of another type could also have filled these four
    // bytes.
    DWORD dwEnable = 0;
    CScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Vorek\\HLX3\\Debug", 0, KEY_QUERY_VALUE, key.Receive()) ==
        ERROR_SUCCESS) {
        DWORD dwType = 0, cbData = sizeof(dwEnable);
        if (::RegQueryValueExW(key.Get(), L"EnableProgress", nullptr, &dwType, reinterpret_cast<BYTE*>(&dwEnable),
                               &cbData) != ERROR_SUCCESS ||
            dwType != REG_DWORD) {
            dwEnable = 0;
        }
    }

    CLock lock(*this);
    // Tested again because two callers can both pass the first test while the lock is released.
    // The first to arrive here wins, and the other leaves its settings unchanged.
    if (m_bInitialized) return 0;
    m_strPrinterName = strPrinterName;
    m_strPortName = strPortName;
    m_strInterfaceName = strInterfaceName;
    m_dwInterfaceLevel = dwLevel;
    m_strServiceName = strService;
    m_bSpoolerCheckOff = dwEnable != 0;
    m_bInitialized = true;
    return 1;
}

// The one value carries either a window handle or a bit mask, depending on the kind. Other kinds
// are ignored. Both settings are read when they are needed, so a change also takes effect for a
// job already being followed.
void CProgressMeterState::SetNotification(int nKind, LONG_PTR lValue) {
    CLock lock(*this);
    if (nKind == PM_NOTIFY_WINDOW) {
        m_hNoticeWnd = reinterpret_cast<HWND>(lValue);
    } else if (nKind == PM_NOTIFY_AUTOCLEAR_MASK) {
        m_dwAutoClearMask = static_cast<DWORD>(lValue);
    }
}

HWND CProgressMeterState::GetNotificationWindow() const {
    CLock lock(*this);
    return m_hNoticeWnd;
}

// Returns 1 once the job is listed and 0 for a job that is already there, so adding job 7 twice
// gives 1 and then 0. The result 1 does not promise a running thread: after a failed start the job
// stays listed, and the next AddPMJob tries to start one again.
int CProgressMeterState::AddPMJob(DWORD dwJobId, DWORD dwOption) {
    CTraceScope trace(L"CProgressMeter::AddPMJob");
    trace.Write(L"dwJobId = %u, dwParam = %u\n", dwJobId, dwOption);
    if (!m_bLockReady) return 0;
    CLock lock(*this);
    // The search, the insertion and the decision about the thread share one lock. Otherwise a
    // thread could end between them and leave the new job without anyone to follow it.
    if (FindJob(dwJobId, nullptr)) return 0;
    m_vecJobs.push_back({dwJobId, dwOption});
    // A thread that has not yet decided to end will pick the job up in its next round.
    if (m_bThreadActive || ShouldStop()) return 1;
    if (!StartThreadLocked(dwJobId)) trace.Write(L"*** Error *** : the meter thread could not be started\n");
    return 1;
}

// Called with the lock held. The new thread first needs the same lock in ThreadEntry, so it cannot
// run ahead of the fields set here, including its own handle.
bool CProgressMeterState::StartThreadLocked(DWORD dwStartJobId) {
    // A previous thread is past its last look at the jobs; it only frees its interface now and
    // is waited for by Destroy.
    m_vecEndingThreads.erase(std::remove_if(m_vecEndingThreads.begin(), m_vecEndingThreads.end(),
                                            [](const CScopedKernelHandle& h) {
                                                // A wait of zero only asks whether the thread has
                                                // ended. Handles of ended threads are closed here,
                                                // so the list does not grow with every start.
                                                return ::WaitForSingleObject(h.Get(), 0) == WAIT_OBJECT_0;
                                            }),
                             m_vecEndingThreads.end());
    // The previous handle is kept, not closed, because IsThreadRunning and Destroy must still see
    // a thread that is busy freeing its interface.
    if (m_hThread.IsValid()) m_vecEndingThreads.push_back(std::move(m_hThread));

    // The thread keeps this module loaded until it has ended, so that a thread left to finish a
    // slow call never runs in an unloaded module.
    HMODULE hModule = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                              reinterpret_cast<LPCWSTR>(&CProgressMeterState::ThreadEntry), &hModule)) {
        hModule = nullptr;
    }
    if (hModule != nullptr && hModule == ::GetModuleHandleW(nullptr)) {
        ::FreeLibrary(hModule);  // the program itself is never unloaded
        hModule = nullptr;
    }
    // From here the start block belongs to the new thread, which deletes it in ThreadEntry. The
    // generation lets EndThreadLocked tell this thread from its predecessors.
    auto* pStart = new ThreadStart{shared_from_this(), hModule, ++m_dwThreadGeneration};
    m_dwStartJobId = dwStartJobId;
    m_bThreadActive = true;
    const uintptr_t hThread = _beginthreadex(nullptr, 0, &CProgressMeterState::ThreadEntry, pStart, 0, nullptr);
    // No thread took over the block, so the module reference and the share of the state are given
    // back here. Clearing the active flag lets the next AddPMJob try again.
    if (hThread == 0) {
        m_bThreadActive = false;
        if (pStart->hModule != nullptr) ::FreeLibrary(pStart->hModule);
        delete pStart;
        return false;
    }
    m_hThread.Reset(reinterpret_cast<HANDLE>(hThread));
    return true;
}

unsigned __stdcall CProgressMeterState::ThreadEntry(void* pParam) {
    auto* pStart = static_cast<ThreadStart*>(pParam);
    // Copied out because the start block is deleted before the module reference is released.
    HMODULE hModule = pStart->hModule;
    DWORD dwStartJobId = 0;
    {
        CLock lock(*pStart->pState);
        dwStartJobId = pStart->pState->m_dwStartJobId;
    }
    pStart->pState->ProgressMain(dwStartJobId, pStart->dwGeneration);
    delete pStart;  // may be the last owner of the state
    // The state must be released first, since its destructor is code of this module. The release
    // and the exit happen in one system call because the module may be unloaded by it, and a
    // return into this function would then run code that is gone.
    if (hModule != nullptr) ::FreeLibraryAndExitThread(hModule, 0);
    return 0;
}

// A thread can get here twice, first from IsJobRemaining and again at the end of ProgressMain. If
// AddPMJob started generation 2 in between, the second call of thread 1 must not clear the flag
// that now belongs to thread 2.
void CProgressMeterState::EndThreadLocked(DWORD dwGeneration) {
    // A newer thread may have started since this one decided to end.
    if (dwGeneration == m_dwThreadGeneration) m_bThreadActive = false;
}

int CProgressMeterState::GetJobCount() const {
    CLock lock(*this);
    return static_cast<int>(m_vecJobs.size());
}

// An index outside the list gives 0. Positions shift when a job is removed, also by the meter
// thread, so an index from an earlier count may name another job or none.
DWORD CProgressMeterState::GetJobIdByIndex(int nIndex) const {
    CLock lock(*this);
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecJobs.size()) return 0;
    return m_vecJobs[static_cast<size_t>(nIndex)].dwJobId;
}

// Only the list entry goes. A job that is being followed right now is followed to its end, and
// FollowJob copes with the missing entry.
bool CProgressMeterState::RemoveJobById(DWORD dwJobId) {
    CLock lock(*this);
    auto it = std::find_if(m_vecJobs.begin(), m_vecJobs.end(), [&](const JobEntry& e) { return e.dwJobId == dwJobId; });
    if (it == m_vecJobs.end()) return false;
    m_vecJobs.erase(it);
    return true;
}

// New jobs are added at the back, so the front entry is the one that has been listed longest.
int CProgressMeterState::DeleteOldestJob() {
    CTraceScope trace(L"CProgressMeter::DeleteOldestJob");
    CLock lock(*this);
    if (m_vecJobs.empty()) return 0;
    trace.Write(L"dwJobId = %u\n", m_vecJobs.front().dwJobId);
    m_vecJobs.erase(m_vecJobs.begin());
    return 1;
}

bool CProgressMeterState::FindJob(DWORD dwJobId, DWORD* pdwOption) const {
    for (const JobEntry& entry : m_vecJobs) {
        if (entry.dwJobId == dwJobId) {
            if (pdwOption != nullptr) *pdwOption = entry.dwOption;
            return true;
        }
    }
    return false;
}

// The record is copied in either case, and only the result tells whether it holds a complete
// status.
int CProgressMeterState::GetJobStatus(PMJobRecord& record) const {
    CLock lock(*this);
    record = m_record;
    return m_bRecordValid ? 1 : 0;
}

void CProgressMeterState::CopyJobRecord(PMJobRecord& record) const {
    CLock lock(*this);
    record = m_record;
}

// FollowJob stores this ID when it begins with a job, so it is set whether or not the job is
// waiting. It returns to 0 when ProgressMain clears the record.
DWORD CProgressMeterState::GetWaitingJobId() const {
    CLock lock(*this);
    return m_record.dwJobId;
}

// Only leaves the command for the meter thread, which picks it up in SendJobCommand after a status
// read or during a wait. A second command before that replaces the first. The target 0 means
// whichever job is being followed at that moment.
void CProgressMeterState::SetPendingCommand(DWORD dwJobId, DWORD dwCommand, DWORD dwReason) {
    CTraceScope trace(L"CProgressMeter::SetPendingCommand");
    trace.Write(L"dwJobId = %u, command = %u, reason = 0x%08x\n", dwJobId, dwCommand, dwReason);
    CLock lock(*this);
    m_pending.dwTarget = dwJobId;
    m_pending.dwCommand = dwCommand;
    m_pending.dwReason = dwReason;
}

int CProgressMeterState::GetWaitReason(DWORD& dwWaitReason) const {
    CTraceScope trace(L"CProgressMeter::GetWaitReason");
    DWORD dwFlags = 0;
    {
        CLock lock(*this);
        dwFlags = m_dwWaitReason;
    }
    // Works on the copy, after the lock is released. The result is 1 when any flag was set, even
    // though only one of them is handed out.
    dwWaitReason = SelectWaitReason(dwFlags);
    trace.Write(L"SelectReason : *lpdwWaitReason = 0x%08x\n", dwWaitReason);
    return dwFlags != 0 ? 1 : 0;
}

// Does not call the interface itself. The wait loop in CheckWaitReason sees the missing bits in
// its next round and reports them there, and the wait ends when none are left.
void CProgressMeterState::ClearWaitReason(DWORD dwBits) {
    CLock lock(*this);
    m_dwWaitReason &= ~dwBits;
}

void CProgressMeterState::SetWaitReasonLocked(DWORD dwFlags) { m_dwWaitReason = dwFlags; }

void CProgressMeterState::CopyInkSetData(BYTE (&abData)[VKM_INKSET_SIZE]) const {
    CLock lock(*this);
    std::memcpy(abData, m_abInkSet, VKM_INKSET_SIZE);
}

std::wstring CProgressMeterState::GetInterfaceName(DWORD* pdwLevel) const {
    CLock lock(*this);
    if (pdwLevel != nullptr) *pdwLevel = m_dwInterfaceLevel;
    return m_strInterfaceName;
}

std::wstring CProgressMeterState::GetServiceName() const {
    CLock lock(*this);
    return m_strServiceName;
}

bool CProgressMeterState::IsSpoolerCheckOff() const {
    CLock lock(*this);
    return m_bSpoolerCheckOff;
}

// Polls with zero waits, so it does not block. Threads that are only freeing their interface count
// as running too.
bool CProgressMeterState::IsThreadRunning() const {
    CLock lock(*this);
    if (m_hThread.IsValid() && ::WaitForSingleObject(m_hThread.Get(), 0) == WAIT_TIMEOUT) return true;
    for (const CScopedKernelHandle& h : m_vecEndingThreads) {
        if (::WaitForSingleObject(h.Get(), 0) == WAIT_TIMEOUT) return true;
    }
    return false;
}

void CProgressMeterState::Destroy() {
    CTraceScope trace(L"CProgressMeter::Destroy");
    // The flags are set before the event, so a thread woken from Pause already finds that it
    // should stop. The first flag applies to every meter in the process.
    g_bShutdown = true;
    m_bStop = true;
    if (m_hStopEvent.IsValid()) ::SetEvent(m_hStopEvent.Get());

    // A thread never waits for itself: the last meter thread unloads the module on its way out
    // (FreeLibraryAndExitThread), so the module's unload may run on it.
    std::vector<HANDLE> vecThreads;
    auto addThread = [&vecThreads](HANDLE hThread) {
        if (::GetThreadId(hThread) != ::GetCurrentThreadId()) vecThreads.push_back(hThread);
    };
    {
        // The lock is held only to collect the handles. Waiting with it held would block the very
        // threads that need it to finish.
        CLock lock(*this);
        if (m_hThread.IsValid()) addThread(m_hThread.Get());
        for (const CScopedKernelHandle& h : m_vecEndingThreads) addThread(h.Get());
    }
    // The handles stay owned by the state (closed with it), so they remain valid while waited on.
    // Messages sent to this thread's windows (WM_NOTIFYJOBINIT) are handled while waiting, so that
    // a meter thread in the middle of sending one can finish; also one that was already waiting
    // when Destroy began (MWMO_INPUTAVAILABLE: not only what arrives from now on).
    trace.Write(L"enter : WaitForSingleObject[2]\n");
    // One deadline for all threads together: with 5000 ms allowed and 3000 ms spent on the first
    // thread, the second gets the remaining 2000 ms.
    const ULONGLONG qwEnd = ::GetTickCount64() + m_timings.dwDestroyWaitMs;
    while (!vecThreads.empty()) {
        const ULONGLONG qwNow = ::GetTickCount64();
        const DWORD dwLeft = qwNow >= qwEnd ? 0 : static_cast<DWORD>(qwEnd - qwNow);
        const DWORD dwCount = static_cast<DWORD>(vecThreads.size());
        const DWORD dwWait =
            ::MsgWaitForMultipleObjectsEx(dwCount, vecThreads.data(), dwLeft, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        // With two threads, the values WAIT_OBJECT_0 and WAIT_OBJECT_0 + 1 name the thread that
        // ended, and WAIT_OBJECT_0 + 2 means that a sent message is waiting. An ended thread
        // leaves the list so that the next wait does not return for it again.
        if (dwWait < WAIT_OBJECT_0 + dwCount) {
            vecThreads.erase(vecThreads.begin() + (dwWait - WAIT_OBJECT_0));
        } else if (dwWait == WAIT_OBJECT_0 + dwCount) {
            // Peeking is enough to have sent messages delivered to their window procedures. Posted
            // messages are not removed and stay for the normal message loop.
            MSG msg;
            ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        } else {
            break;  // time-out or failure
        }
    }
    trace.Write(L"exit : WaitForSingleObject[2]\n");
    if (!vecThreads.empty()) {
        trace.Write(L"the meter thread is still inside the interface; it ends on its own when the call returns\n");
    }
}

bool CProgressMeterState::GetItem(CProgressInterface& rIf, DWORD dwMeterJobId, DWORD dwItem, void* pBuffer,
                                  DWORD dwSize) const {
    // False can mean a stop as well as a failed read, so callers must not take it as a statement
    // about the job. The call below can be slow and is made without the lock.
    if (ShouldStop()) return false;
    DWORD dwReturned = 0;
    return rIf.GetJobInfo(dwMeterJobId, dwItem, pBuffer, dwSize, &dwReturned) != 0;
}

bool CProgressMeterState::Pause(DWORD dwMs) const {
    if (ShouldStop()) return true;
    ::WaitForSingleObject(m_hStopEvent.Get(), dwMs);
    return ShouldStop();
}

// The message is posted, so the meter thread does not wait for the window. The handle is copied
// under the lock and used after it is released. Without a window nothing happens.
void CProgressMeterState::PostNotice(UINT uMessage, DWORD dwJobId) const {
    HWND hWnd = nullptr;
    {
        CLock lock(*this);
        hWnd = m_hNoticeWnd;
    }
    if (hWnd != nullptr && !::PostMessageW(hWnd, uMessage, 0, static_cast<LPARAM>(dwJobId))) {
        CTraceScope trace(L"CProgressMeter::PostNotice");
        trace.Write(L"PostMessage(%u) failed: %u\n", uMessage, ::GetLastError());
    }
}

void CProgressMeterState::SendJobInitNotice() const {
    HWND hWnd = nullptr;
    {
        CLock lock(*this);
        hWnd = m_hNoticeWnd;
    }
    if (hWnd == nullptr) return;
    DWORD_PTR dwResult = 0;
    // Unlike PostNotice, this waits until the window has handled the message, though not past the
    // time limit. The lock is free by now, because the handler may call back into the meter's
    // getters and would otherwise wait for this thread.
    if (!::SendMessageTimeoutW(hWnd, WM_NOTIFYJOBINIT, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                               m_timings.dwNoticeTimeoutMs, &dwResult)) {
        CTraceScope trace(L"CProgressMeter::SendJobInitNotice");
        trace.Write(L"SendMessageTimeout(WM_NOTIFYJOBINIT) failed: %u\n", ::GetLastError());
    }
}

// ---- the meter thread ----

void CProgressMeterState::ProgressMain(DWORD dwStartJobId, DWORD dwGeneration) {
    CTraceScope trace(L"CProgressMeter::ProgressMain");
    // The settings are copied once, so the whole run uses the same names. That is why Initialize
    // has to come before the first AddPMJob.
    std::wstring strPrinterName, strPortName, strInterfaceName, strServiceName;
    DWORD dwLevel = VKMA_LEVEL_DEFAULT;
    {
        CLock lock(*this);
        strPrinterName = m_strPrinterName;
        strPortName = m_strPortName;
        strInterfaceName = m_strInterfaceName;
        dwLevel = m_dwInterfaceLevel;
        strServiceName = m_strServiceName;
    }

    // The mode: remote only for a job that a print server prints from EMF spooled on the client.
    const bool bNT = QueryOsVersion().bNT;
    std::wstring strServer, strPrinterPart, strDataType;
    // The spooler is asked only when the printer name has a server part. The mode follows from the
    // job that started the thread and stays for all other jobs this thread handles.
    if (bNT && SplitServerName(strPrinterName, strServer, strPrinterPart)) {
        strDataType = m_pSpooler->GetJobDataType(strPrinterName, dwStartJobId);
    }
    const ProgressMode mode = ChooseProgressMode(bNT, strPrinterName, strDataType);
    trace.Write(L"job %u, data type \"%s\": %s mode\n", dwStartJobId, strDataType.c_str(),
                mode == ProgressMode::Remote ? L"remote" : L"direct");
    std::unique_ptr<CProgressInterface> pIf = CProgressInterface::Create(mode, strServer, strServiceName);

    DWORD dwInstance = pIf->Load(strInterfaceName, strPrinterName);
    // Only a configured library has a fallback. The level changes together with the name, because
    // Open passes it to the interface.
    if (dwInstance == 0 && dwLevel == VKMA_LEVEL_CONFIGURED) {
        trace.Write(L"VKMA_Load(%s) failed; trying %s\n", strInterfaceName.c_str(), kDefaultProgressInterface);
        strInterfaceName = kDefaultProgressInterface;
        dwLevel = VKMA_LEVEL_DEFAULT;
        dwInstance = pIf->Load(strInterfaceName, strPrinterName);
    }
    if (dwInstance == 0) {
        trace.Write(L"*** Error *** : VKMA_Load : hVkmaInst == NULL\n");
        // Without an interface the front job cannot be followed and is given up. Other listed jobs
        // stay, and the next AddPMJob starts a new thread that tries to load again.
        DeleteOldestJob();
        CLock lock(*this);
        EndThreadLocked(dwGeneration);
        return;
    }

    while (!ShouldStop() && IsJobRemaining(dwGeneration)) {
        // A snapshot of the IDs, since Open can be slow and the list may change meanwhile.
        std::vector<DWORD> vecJobIds;
        {
            CLock lock(*this);
            for (const JobEntry& entry : m_vecJobs) vecJobIds.push_back(entry.dwJobId);
        }
        DWORD hMeter = 0;
        // The meter is opened with a job ID, so the jobs are tried in turn until one is accepted.
        // One open meter then serves every job it reports, not only that one.
        for (DWORD dwJobId : vecJobIds) {
            hMeter = pIf->Open(strPrinterName, strPortName, dwLevel, dwJobId);
            if (hMeter != 0 || ShouldStop()) break;
        }
        if (hMeter == 0) {
            trace.Write(L"*** Error *** : VKMA_Open : m_hProgMeterIF == NULL\n");
        } else {
            while (!ShouldStop() && pIf->Test()) {
                const DWORD dwMeterJobId = pIf->GetCurrentJob();
                DWORD dwJobId = 0;
                if (GetItem(*pIf, dwMeterJobId, VKM_JOBINFO_WINJOBID, &dwJobId, sizeof(dwJobId))) {
                    DWORD dwOption = 0;
                    bool bOurs = false;
                    {
                        CLock lock(*this);
                        // The meter can report jobs that were not added here. They are passed
                        // over, and the loop looks again after the pause.
                        bOurs = FindJob(dwJobId, &dwOption);
                    }
                    if (bOurs) FollowJob(*pIf, dwMeterJobId, dwJobId, dwOption);
                } else {
                    trace.Write(L"*** Error *** : VKMA_GetJobInfo\n");
                }
                // Leaves only the inner loop, so the record is still cleared and the meter still
                // closed on a stop.
                if (Pause(m_timings.dwRoundMs)) break;
            }
            {
                CLock lock(*this);
                // Cleared before the meter is closed, so readers no longer get the last job's data
                // once there is no meter behind it.
                m_record = PMJobRecord{};
                m_bRecordValid = false;
            }
            pIf->Close();
        }
        if (Pause(m_timings.dwRoundMs)) break;
    }
    {
        CLock lock(*this);
        // Covers the exit on a stop, where IsJobRemaining did not get to mark the thread as ended.
        EndThreadLocked(dwGeneration);
    }
    // Done without the lock, because unloading can take time. A newer thread may already be at
    // work by now, and it has an interface object of its own.
    pIf->Free();
    pIf.reset();
    trace.Write(L"the meter thread ends\n");
}

// Takes one job from its first notice to its removal from the list. On a stop it returns early,
// with no closing notice and with the job still listed.
void CProgressMeterState::FollowJob(CProgressInterface& rIf, DWORD dwMeterJobId, DWORD dwJobId, DWORD dwOption) {
    CTraceScope trace(L"CProgressMeter::FollowJob");
    trace.Write(L"meter job %u, dwJobId = %u\n", dwMeterJobId, dwJobId);
    {
        CLock lock(*this);
        m_record = PMJobRecord{};
        m_record.dwJobId = dwJobId;
        m_record.dwParam = dwOption;
        m_dwMeterJobId = dwMeterJobId;
    }
    SetJobHostInfo(rIf, dwMeterJobId);
    DWORD dwWait = 0;
    // The flags are read once ahead of CheckWaitReason, so that the window has handled the init
    // notice before a wait notice can be posted.
    if (GetItem(rIf, dwMeterJobId, VKM_JOBINFO_WAITREASON, &dwWait, sizeof(dwWait)) &&
        (dwWait & VKM_WAIT_REMAINPAPER)) {
        SendJobInitNotice();
    }
    // False means that the job ended while it waited or that the meter is stopping, so there is no
    // progress left to follow.
    if (CheckWaitReason(rIf, dwMeterJobId, dwJobId)) ProgressMeterProc(rIf, dwMeterJobId, dwJobId);
    if (ShouldStop()) return;
    // By now the record is marked as not valid, so a window that answers this notice with
    // GetJobStatus gets 0 and can tell that the job is over.
    PostNotice(WM_PROGRESSIF_STATUS, dwJobId);
    CLock lock(*this);
    // Searched by ID again, because the list may have changed while the job was followed and an
    // old position could name another job.
    auto it = std::find_if(m_vecJobs.begin(), m_vecJobs.end(), [&](const JobEntry& e) { return e.dwJobId == dwJobId; });
    if (it != m_vecJobs.end()) m_vecJobs.erase(it);
    m_dwMeterJobId = 0;
}

// Drops jobs the spooler no longer knows, then tells the thread whether to make another round.
// When the spooler check is switched off, the list is judged as it stands.
bool CProgressMeterState::IsJobRemaining(DWORD dwGeneration) {
    CTraceScope trace(L"CProgressMeter::IsJobRemaining", 2);
    std::vector<DWORD> vecJobIds;
    std::wstring strPrinterName;
    bool bCheck = false;
    {
        CLock lock(*this);
        for (const JobEntry& entry : m_vecJobs) vecJobIds.push_back(entry.dwJobId);
        strPrinterName = m_strPrinterName;
        bCheck = !m_bSpoolerCheckOff;
    }
    // The spooler is asked without the lock; jobs added meanwhile are kept.
    if (bCheck && !vecJobIds.empty()) {
        std::vector<CJobSpooler::JobState> vecStates;
        m_pSpooler->QueryJobs(strPrinterName, vecJobIds, vecStates);
        CLock lock(*this);
        // Both sizes are tested, so a job for which no state came back is kept. With jobs 5, 6 and
        // 7 and only 6 reported as Gone, the list becomes 5 and 7. Removal goes by ID, since
        // positions may have moved during the query.
        for (size_t i = 0; i < vecJobIds.size() && i < vecStates.size(); ++i) {
            if (vecStates[i] != CJobSpooler::JobState::Gone) continue;
            auto it = std::find_if(m_vecJobs.begin(), m_vecJobs.end(),
                                   [&](const JobEntry& e) { return e.dwJobId == vecJobIds[i]; });
            if (it != m_vecJobs.end()) {
                trace.Write(L"job %u is no longer in the spooler\n", vecJobIds[i]);
                m_vecJobs.erase(it);
            }
        }
    }
    CLock lock(*this);
    // Looks at the current list and not at the snapshot, so a job added during the query keeps the
    // thread alive.
    m_bJobRemaining = !m_vecJobs.empty();
    if (!m_bJobRemaining) {
        trace.Write(L"size of m_JobArray = 0\n");
        // Decided under the lock: a job added from now on starts a new thread.
        EndThreadLocked(dwGeneration);
    }
    return m_bJobRemaining;
}

// StartProgress and EndProgress form a pair around the loop, and EndProgress runs on a stop too.
// The loop ends when TestJob gives 0, which means that the job has left the meter.
void CProgressMeterState::ProgressMeterProc(CProgressInterface& rIf, DWORD dwMeterJobId, DWORD dwJobId) {
    CTraceScope trace(L"CProgressMeter::ProgressMeterProc");
    rIf.StartProgress(dwMeterJobId);
    ReceiveJobInfo(rIf, dwMeterJobId, dwJobId);
    while (!ShouldStop() && rIf.TestJob(dwMeterJobId)) {
        SetJobHostInfo(rIf, dwMeterJobId);
        // False does not end the loop by itself. The loop condition decides whether the job is
        // gone or the meter is stopping.
        if (!CheckWaitReason(rIf, dwMeterJobId, dwJobId)) {
            Pause(m_timings.dwStatusMs);
            continue;
        }
        if (ReceiveJobStatus(rIf, dwMeterJobId)) {
            PostNotice(WM_PROGRESSIF_STATUS, dwJobId);
            // The command goes out after a status read, so it acts on a job that has just
            // answered. The result is also nonzero when no command was pending, and the choice of
            // pause below relies on that.
            const DWORD dwHandled = SendJobCommand(rIf, dwMeterJobId, dwJobId);
            Pause(dwHandled != 0 ? m_timings.dwRoundMs : m_timings.dwStatusMs);
        } else {
            trace.Write(L"error ReceiveJobStatus\n");
            Pause(m_timings.dwStatusMs);
        }
    }
    rIf.EndProgress(dwMeterJobId);
    CLock lock(*this);
    // The data stays in the record, but GetJobStatus reports it as not valid from here on.
    m_bRecordValid = false;
}

void CProgressMeterState::ReceiveJobInfo(CProgressInterface& rIf, DWORD dwMeterJobId, DWORD dwJobId) {
    CTraceScope trace(L"CProgressMeter::ReceiveJobInfo");
    // Zero-filled, so a failed read gives an empty document name. ReceiveJobStatus takes an empty
    // name as the sign to read it again.
    BYTE abDocument[VKM_STRING_BUFFER_SIZE] = {};
    bool bDocument = GetItem(rIf, dwMeterJobId, VKM_JOBINFO_DOCUMENT, abDocument, sizeof(abDocument)) != 0;
    WORD awProperty[3] = {};
    const bool bProperty =
        GetItem(rIf, dwMeterJobId, VKM_JOBINFO_PROPERTY, awProperty, sizeof(awProperty)) != 0;

    WCHAR szDocument[VKM_TEXT_CHARS];
    if (!CopyItemText(abDocument, szDocument)) bDocument = false;  // cut to 63 characters
    trace.Write(L"szDocument = %s\n", szDocument);

    // The paper texts are read before the lock is taken; a text that cannot be read stays as it is.
    WCHAR szSource[VKM_TEXT_CHARS] = {}, szMedia[VKM_TEXT_CHARS] = {}, szSize[VKM_TEXT_CHARS] = {};
    if (bProperty) {
        {
            // Starts from the texts already in the record, because all three are written back
            // below and an unread one would otherwise be lost.
            CLock lock(*this);
            std::memcpy(szSource, m_record.szPaperSource, sizeof(szSource));
            std::memcpy(szMedia, m_record.szMediaType, sizeof(szMedia));
            std::memcpy(szSize, m_record.szPaperSize, sizeof(szSize));
        }
        GetJobInfoString(rIf, dwMeterJobId, VKM_JOBINFO_PAPERSOURCE, szSource);
        trace.Write(L"PaperSource = %s\n", szSource);
        GetJobInfoString(rIf, dwMeterJobId, VKM_JOBINFO_MEDIATYPE, szMedia);
        trace.Write(L"MediaType = %s\n", szMedia);
        GetJobInfoString(rIf, dwMeterJobId, VKM_JOBINFO_PAPERSIZE, szSize);
        trace.Write(L"PaperSize = %s\n", szSize);
    }
    {
        // All fields are stored under one lock, so a reader never gets the document of one read
        // with the paper data of another.
        CLock lock(*this);
        m_record.dwJobId = dwJobId;
        std::memcpy(m_record.szDocument, szDocument, sizeof(szDocument));
        std::memcpy(m_record.awPaperProperty, awProperty, sizeof(awProperty));  // zeros when not read
        std::memcpy(m_record.szPaperSource, szSource, sizeof(szSource));
        std::memcpy(m_record.szMediaType, szMedia, sizeof(szMedia));
        std::memcpy(m_record.szPaperSize, szSize, sizeof(szSize));
    }
    trace.Write(bDocument && bProperty ? L"success Doc and Property\n" : L"error Doc/Property\n");
}

// Leaves the destination unchanged when the item cannot be read. A text that had to be cut still
// counts as read.
bool CProgressMeterState::GetJobInfoString(CProgressInterface& rIf, DWORD dwMeterJobId, DWORD dwItem,
                                           WCHAR (&szDest)[VKM_TEXT_CHARS]) {
    CTraceScope trace(L"CProgressMeter::GetJobInfoString", 2);
    BYTE abBuffer[VKM_STRING_BUFFER_SIZE] = {};
    if (!GetItem(rIf, dwMeterJobId, dwItem, abBuffer, sizeof(abBuffer))) {
        trace.Write(L"Failed to get string from fennel\n");
        return false;
    }
    CopyItemText(abBuffer, szDest);
    trace.Write(L"Success to get string from fennel\n");
    return true;
}

void CProgressMeterState::SetJobHostInfo(CProgressInterface& rIf, DWORD dwMeterJobId) {
    CTraceScope trace(L"CProgressMeter::SetJobHostInfo", 2);
    BYTE abHostInfo[VKM_HOSTINFO_SIZE] = {};
    const bool bRead = GetItem(rIf, dwMeterJobId, VKM_JOBINFO_HOSTINFO, abHostInfo, sizeof(abHostInfo)) != 0;
    {
        CLock lock(*this);
        // One block from the interface is spread over two fields: the first takes as many bytes as
        // it holds, and the second takes what follows. A failed read stores zeros, and
        // dwHostInfoRead tells this apart from real zeros.
        std::memcpy(m_record.abHostInfo, abHostInfo, sizeof(m_record.abHostInfo));
        std::memset(m_record.abHostInfoRest, 0, sizeof(m_record.abHostInfoRest));
        std::memcpy(m_record.abHostInfoRest, abHostInfo + sizeof(m_record.abHostInfo),
                    VKM_HOSTINFO_SIZE - sizeof(m_record.abHostInfo));
        m_record.dwHostInfoRead = bRead ? 1 : 0;
    }
    trace.Write(L"Get HostInfo result = %d\n", bRead ? 1 : 0);
    trace.Write(L"Host infomation m1 = %#x\n", static_cast<unsigned>(abHostInfo[1]));
    trace.Write(L"Host infomation Length = %#x\n", static_cast<unsigned>(abHostInfo[0]));
    trace.Dump(abHostInfo + 2, VKM_HOSTINFO_SIZE - 2, 1, L"Binary_Data:");
}

// Makes all reads first and takes the lock only to store the results. Sheets, progress and job
// status are required: if one is missing, the record keeps its previous values and the result is
// false. Document, paper property and remaining time are optional.
bool CProgressMeterState::ReceiveJobStatus(CProgressInterface& rIf, DWORD dwMeterJobId) {
    CTraceScope trace(L"CProgressMeter::ReceiveJobStatus", 2);
    bool bNeedDocument = false;
    {
        CLock lock(*this);
        // The name is read again only while it is empty, which saves a call in every later round.
        bNeedDocument = m_record.szDocument[0] == L'\0';
    }
    WCHAR szDocument[VKM_TEXT_CHARS] = {};
    bool bDocument = false;
    if (bNeedDocument) {
        BYTE abDocument[VKM_STRING_BUFFER_SIZE] = {};
        bDocument = GetItem(rIf, dwMeterJobId, VKM_JOBINFO_DOCUMENT, abDocument, sizeof(abDocument)) &&
                    CopyItemText(abDocument, szDocument);
    }
    WORD awProperty[3] = {};
    const bool bProperty =
        GetItem(rIf, dwMeterJobId, VKM_JOBINFO_PROPERTY, awProperty, sizeof(awProperty)) != 0;
    DWORD adwSheets[2] = {}, adwProgress[2] = {}, dwRemain = 0, dwStatus = 0;
    const bool bSheets = GetItem(rIf, dwMeterJobId, VKM_JOBINFO_SHEETS, adwSheets, sizeof(adwSheets)) != 0;
    const bool bProgress =
        GetItem(rIf, dwMeterJobId, VKM_JOBINFO_PROGRESS, adwProgress, sizeof(adwProgress)) != 0;
    const bool bRemain = GetItem(rIf, dwMeterJobId, VKM_JOBINFO_REMAINTIME, &dwRemain, sizeof(dwRemain)) != 0;
    const bool bStatus = GetItem(rIf, dwMeterJobId, VKM_JOBINFO_JOBSTATUS, &dwStatus, sizeof(dwStatus)) != 0;
    if (!bSheets) trace.Write(L"error VKM_JOBINFO_SHEETS\n");
    if (!bProgress) trace.Write(L"error VKM_JOBINFO_PROGRESS\n");
    if (!bStatus) trace.Write(L"error VKM_JOBINFO_JOBSTATUS\n");
    if (!bSheets || !bProgress || !bStatus) return false;

    CLock lock(*this);
    if (bDocument) std::memcpy(m_record.szDocument, szDocument, sizeof(szDocument));
    if (bProperty) std::memcpy(m_record.awPaperProperty, awProperty, sizeof(awProperty));
    std::memcpy(m_record.adwSheets, adwSheets, sizeof(adwSheets));
    std::memcpy(m_record.adwProgress, adwProgress, sizeof(adwProgress));
    // A remaining time of 0 can be a real value, so the flag tells whether it was read.
    m_record.dwRemainTimeValid = bRemain ? 1 : 0;
    m_record.dwRemainTime = bRemain ? dwRemain : 0;
    m_record.dwJobStatus = dwStatus;
    m_bRecordValid = true;
    return true;
}

// Holds the meter thread for as long as the job waits for something. True means that the job can
// go on; false means that it ended or that the meter is stopping. An unreadable wait reason counts
// as no wait.
bool CProgressMeterState::CheckWaitReason(CProgressInterface& rIf, DWORD dwMeterJobId, DWORD dwJobId) {
    CTraceScope trace(L"CProgressMeter::CheckWaitReason", 2);
    if (ShouldStop()) return false;
    DWORD dwFlags = 0;
    if (!GetItem(rIf, dwMeterJobId, VKM_JOBINFO_WAITREASON, &dwFlags, sizeof(dwFlags))) {
        trace.Write(L"WaitReason Not Found\n");
        dwFlags = 0;
    }
    if (dwFlags != 0) {
        // This bit is answered at once and removed, so it does not reach the window and does not
        // hold the job by itself.
        if (dwFlags & VKM_WAIT_ACKNOWLEDGE) {
            dwFlags &= ~VKM_WAIT_ACKNOWLEDGE;
            DWORD dwAck = VKM_WAIT_ACKNOWLEDGE;
            rIf.SetJobInfo(dwMeterJobId, VKM_JOBINFO_WAITREASON, &dwAck);
            trace.Write(L"acknowledged, WaitReason = 0x%08x\n", dwFlags);
        }
        DWORD dwMask = 0;
        {
            CLock lock(*this);
            dwMask = m_dwAutoClearMask;
        }
        // With the flags 0x42 and the mask 0x40, the interface is told to clear 0x40 and the wait
        // goes on with 0x2.
        DWORD dwAutoClear = dwFlags & dwMask;
        if (dwAutoClear != 0) {
            rIf.SetJobInfo(dwMeterJobId, VKM_JOBINFO_WAITREASON, &dwAutoClear);
            dwFlags &= ~dwAutoClear;
            trace.Write(L"cleared at once: 0x%08x\n", dwAutoClear);
        }
        if (dwFlags & VKM_WAIT_INKSET) {
            // The data is fetched before the wait reason is published, so a window that gets the
            // notice can copy it at once. The old data is wiped first and does not survive a
            // failed read.
            BYTE abInkSet[VKM_INKSET_SIZE] = {};
            {
                CLock lock(*this);
                std::memset(m_abInkSet, 0, sizeof(m_abInkSet));
            }
            if (GetItem(rIf, dwMeterJobId, VKM_JOBINFO_INKSET, abInkSet, sizeof(abInkSet))) {
                CLock lock(*this);
                std::memcpy(m_abInkSet, abInkSet, sizeof(m_abInkSet));
            } else {
                // Without its data this wait could not be presented, so it is cleared on the
                // interface and does not hold the job.
                DWORD dwInkSet = VKM_WAIT_INKSET;
                rIf.SetJobInfo(dwMeterJobId, VKM_JOBINFO_WAITREASON, &dwInkSet);
                dwFlags &= ~VKM_WAIT_INKSET;
                trace.Write(L"ink-set data not readable; the ink-set wait is cleared\n");
            }
        }
    }
    if (dwFlags != 0) {
        {
            CLock lock(*this);
            // Set before the notice is posted, because the window answers the notice by asking for
            // the reason.
            SetWaitReasonLocked(dwFlags);
        }
        trace.Write(L"WaitReason = 0x%08x\n", dwFlags);
        PostNotice(WM_PROGRESSIF_WAIT, dwJobId);
        // Holds the reasons as last compared, while m_dwWaitReason is what other threads reduce.
        // The difference between the two is what has been cleared since the last round.
        DWORD dwLocal = dwFlags;
        while (dwLocal != 0) {
            // Tested in each round, because a job can disappear while it waits, for example when
            // it is deleted. Its reasons are then withdrawn.
            if (!rIf.TestJob(dwMeterJobId)) {
                CLock lock(*this);
                SetWaitReasonLocked(0);
                return false;
            }
            if (Pause(m_timings.dwRoundMs)) return false;
            bool bPending = false;
            {
                CLock lock(*this);
                // Only looks at the slot. SendJobCommand takes the command out, and the next round
                // starts with a new test of the job.
                bPending = m_pending.dwCommand != VKM_COMMAND_NONE;
            }
            if (bPending) {
                trace.Write(L"Fennel notify command flag on\n");
                SendJobCommand(rIf, dwMeterJobId, dwJobId);
                continue;
            }
            trace.Write(L"Fennel notify command flag off\n");
            DWORD dwCurrent = 0;
            {
                CLock lock(*this);
                dwCurrent = m_dwWaitReason;
            }
            if (dwCurrent != dwLocal) {
                DWORD dwCleared = dwLocal & ~dwCurrent;
                // If ClearWaitReason(0x10) turns 0x12 into 0x2, then 0x10 is sent and the wait
                // goes on with 0x2. When 0x20 is the only bit that changed, nothing is sent, but
                // the local copy still follows, so the wait can end.
                if ((dwLocal ^ dwCurrent) != 0x20 && dwCleared != 0) {
                    rIf.SetJobInfo(dwMeterJobId, VKM_JOBINFO_WAITREASON, &dwCleared);
                }
                dwLocal = dwCurrent;
                trace.Write(L"Remainder WaitReason : dwRemainsReason = 0x%08x\n", dwLocal);
            }
        }
    }
    trace.Write(L"Complete : CheckWaitReason\n");
    CLock lock(*this);
    SetWaitReasonLocked(0);
    return true;
}

// Sends the pending command, if there is one, to the job being followed. Nonzero means that
// nothing is left to do, which includes no command, a dropped one and a job already ending. 0
// means an unreadable status, a pause or resume without effect, or a refusal by the interface.
DWORD CProgressMeterState::SendJobCommand(CProgressInterface& rIf, DWORD dwMeterJobId, DWORD dwJobId) {
    PendingCommand pending;
    {
        CLock lock(*this);
        // Copied and emptied under one lock, so a command goes out at most once and one that
        // arrives during the sending is kept for the next round.
        pending = m_pending;
        m_pending = PendingCommand{};
    }
    if (pending.dwCommand == VKM_COMMAND_NONE) return 1;
    CTraceScope trace(L"CProgressMeter::SendJobCommand");
    trace.Write(L"dwJobId = %u, target = %u, command = %u\n", dwJobId, pending.dwTarget, pending.dwCommand);
    // A command for job 8 that is taken while job 7 is followed is lost, not kept for later. A
    // target of 0 fits any job.
    if (pending.dwTarget != 0 && pending.dwTarget != dwJobId) {
        trace.Write(L"the command is for job %u; dropped\n", pending.dwTarget);
        return 1;
    }
    DWORD dwStatus = 0;
    DWORD dwCommand = pending.dwCommand;
    switch (pending.dwCommand) {
        case VKM_COMMAND_PAUSE:
        case VKM_COMMAND_RESUME: {
            if (!GetItem(rIf, dwMeterJobId, VKM_JOBINFO_JOBSTATUS, &dwStatus, sizeof(dwStatus))) {
                trace.Write(L"error VKM_JOBINFO_JOBSTATUS\n");
                return 0;
            }
            if (dwStatus & VKM_JOBSTATUS_ENDING) return 1;
            const bool bPaused = (dwStatus & VKM_JOBSTATUS_PAUSED) != 0;
            // True when the job is already in the wanted state: a pause for a paused job or a
            // resume for a running one. In both cases nothing is sent.
            if ((pending.dwCommand == VKM_COMMAND_PAUSE) == bPaused) {
                trace.Write(L"job status 0x%08x: nothing to do\n", dwStatus);
                return 0;
            }
            return rIf.SetJobInfo(dwMeterJobId, VKM_JOBINFO_COMMAND, &dwCommand);
        }
        case VKM_COMMAND_DELETE: {
            DWORD dwReason = pending.dwReason;
            // The reason goes first, so the interface has it when the delete arrives. Its result
            // is not checked, so a refused reason does not hold back the delete itself.
            rIf.SetJobInfo(dwMeterJobId, VKM_JOBINFO_DELREASON, &dwReason);
            return rIf.SetJobInfo(dwMeterJobId, VKM_JOBINFO_COMMAND, &dwCommand);
        }
        case VKM_COMMAND_BKSAVE:
        case VKM_COMMAND_CONTIN_MSGON:
        case VKM_COMMAND_CONTIN_MSGOFF:
            return rIf.SetJobInfo(dwMeterJobId, VKM_JOBINFO_COMMAND, &dwCommand);
        default:
            trace.Write(L"unknown command %u dropped\n", pending.dwCommand);
            return 1;
    }
}

// ---- CProgressMeter ----

CProgressMeter::CProgressMeter(std::shared_ptr<CJobSpooler> pSpooler, const ProgressMeterTimings& timings)
    : m_pState(std::make_shared<CProgressMeterState>(std::move(pSpooler), timings)) {}

// Waits for the thread only up to the limit in the timings. A thread still inside a slow call
// keeps its own share of the state and finishes later.
CProgressMeter::~CProgressMeter() { Destroy(); }

// This method and the ones below pass straight on to the shared state, which exists from
// construction on. Locking is done there.
int CProgressMeter::Initialize(const std::wstring& strPrinterName, const std::wstring& strPortName) {
    return m_pState->Initialize(strPrinterName, strPortName);
}
void CProgressMeter::SetNotification(int nKind, LONG_PTR lValue) { m_pState->SetNotification(nKind, lValue); }
HWND CProgressMeter::GetNotificationWindow() const { return m_pState->GetNotificationWindow(); }
int CProgressMeter::AddPMJob(DWORD dwJobId, DWORD dwOption) { return m_pState->AddPMJob(dwJobId, dwOption); }
int CProgressMeter::GetJobCount() const { return m_pState->GetJobCount(); }
DWORD CProgressMeter::GetJobIdByIndex(int nIndex) const { return m_pState->GetJobIdByIndex(nIndex); }
bool CProgressMeter::RemoveJobById(DWORD dwJobId) { return m_pState->RemoveJobById(dwJobId); }
int CProgressMeter::DeleteOldestJob() { return m_pState->DeleteOldestJob(); }
int CProgressMeter::GetJobStatus(PMJobRecord& record) const { return m_pState->GetJobStatus(record); }
void CProgressMeter::CopyJobRecord(PMJobRecord& record) const { m_pState->CopyJobRecord(record); }
DWORD CProgressMeter::GetWaitingJobId() const { return m_pState->GetWaitingJobId(); }
// Returns before anything has happened to the job. Of the three requests, only this one carries a
// reason.
void CProgressMeter::CancelJob(DWORD dwJobId, DWORD dwReason) {
    m_pState->SetPendingCommand(dwJobId, VKM_COMMAND_DELETE, dwReason);
}
void CProgressMeter::PauseJob(DWORD dwJobId) { m_pState->SetPendingCommand(dwJobId, VKM_COMMAND_PAUSE, 0); }
void CProgressMeter::ResumeJob(DWORD dwJobId) { m_pState->SetPendingCommand(dwJobId, VKM_COMMAND_RESUME, 0); }
int CProgressMeter::GetWaitReason(DWORD& dwWaitReason) const { return m_pState->GetWaitReason(dwWaitReason); }
void CProgressMeter::ClearWaitReason(DWORD dwBits) { m_pState->ClearWaitReason(dwBits); }
void CProgressMeter::CopyInkSetData(BYTE (&abData)[VKM_INKSET_SIZE]) const { m_pState->CopyInkSetData(abData); }
// Can be called more than once: the destructor calls it again and finds nothing to wait for when
// the thread has already ended.
void CProgressMeter::Destroy() { m_pState->Destroy(); }
std::wstring CProgressMeter::GetInterfaceName(DWORD* pdwLevel) const { return m_pState->GetInterfaceName(pdwLevel); }
std::wstring CProgressMeter::GetServiceName() const { return m_pState->GetServiceName(); }
bool CProgressMeter::IsSpoolerCheckOff() const { return m_pState->IsSpoolerCheckOff(); }
bool CProgressMeter::IsThreadRunning() const { return m_pState->IsThreadRunning(); }
// True after any meter in the process has been destroyed, until the next one is constructed.
bool CProgressMeter::IsShuttingDown() { return g_bShutdown.load(); }

}  // namespace pm
