#include "core/binding/bx_api.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/binding/bx_call.h"
#include "shared/fault_guard.h"
#include "core/frame/module_state.h"
#include "shared/install_info.h"
#include "shared/model_profile.h"
#include "shared/outside_library.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace pm {

namespace {

constexpr wchar_t kDefaultLibrary[] = L"BXAPI.DLL";

// Reads the identity record at the moment of the call, so the record must be filled in before the
// first handle makes Initialize load the library.
BxPrinter ModuleStatePrinter() {
    const CBaseInfo& info = GetModuleState().baseInfo;
    return BxPrinter{info.PrinterName(), info.DriverName()};
}

PFN_BxPrinterSource g_pfnPrinterSource = nullptr;

CBxApiBase*& BaseSlot() {
    static CBxApiBase* s_pBase = new CBxApiBase;
    return s_pBase;
}

// Holds a CBxLock for a scope.
class CBxLockHold {
public:
    // The destructor leaves the lock on every path out of the scope, which the size-pair methods
    // with their many early returns rely on. The lock is held by reference and must outlive this
    // object.
    explicit CBxLockHold(CBxLock& lock) : m_lock(lock) { m_lock.Enter(); }
    ~CBxLockHold() { m_lock.Leave(); }
    CBxLockHold(const CBxLockHold&) = delete;
    CBxLockHold& operator=(const CBxLockHold&) = delete;

private:
    CBxLock& m_lock;
};

// On false the callers return before they touch the library. The error code is read directly after
// the failed conversion, before another call can replace it.
bool ConvertName(CTraceScope& trace, const wchar_t* pszName, std::string& strAnsi) {
    if (WideToAnsi(pszName, strAnsi)) return true;
    trace.Write(L"PrinterName Convert Error : %d\n", static_cast<int>(::GetLastError()));
    return false;
}

// A zero-filled buffer of nSize + 1 bytes for the second call of a size pair; null (with a trace
// line) when the size is beyond belief or the allocation fails.
std::unique_ptr<BYTE[]> AllocPairBuffer(CTraceScope& trace, unsigned long dwSize) {
    // The size is the library's answer, so it is bounded before it decides an allocation.
    if (dwSize > kMaxBxBufferSize) {
        trace.Write(L"Error : Size too large : %lu\n", dwSize);
        return nullptr;
    }
    // The trailing () zero-fills the block. The library is told only dwSize, so the extra byte
    // stays 0 and ends a text: for a size of 10, 11 bytes are allocated and index 10 is the
    // terminator.
    std::unique_ptr<BYTE[]> pBuffer(new (std::nothrow) BYTE[static_cast<size_t>(dwSize) + 1]());
    if (!pBuffer) trace.Write(L"Error : Memory Alloc\n");
    return pBuffer;
}

// A guarded library call that writes its fault to the trace only when a scope is given.
template <class Fn>
int CallLibrary(CTraceScope* pTrace, const wchar_t* pszOperation, Fn&& fn) {
    // The null scope comes from the base's destructor. On that path nResult starts as BX_FAULT and
    // is replaced only when fn returns.
    if (pTrace != nullptr) return GuardedBxCall(*pTrace, pszOperation, fn);
    int nResult = BX_FAULT;
    return Guarded([&] { nResult = fn(); }) ? nResult : BX_FAULT;
}

}  // namespace

// Takes effect at the next load: Initialize asks for the printer only while no library is loaded.
PFN_BxPrinterSource SetBxPrinterSource(PFN_BxPrinterSource pfnSource) {
    PFN_BxPrinterSource pfnBefore = g_pfnPrinterSource;
    g_pfnPrinterSource = pfnSource;
    return pfnBefore;
}

BxPrinter CurrentBxPrinter() { return g_pfnPrinterSource ? g_pfnPrinterSource() : ModuleStatePrinter(); }

// ---------------------------------------------------------------------------------------------
// CBxLock

CBxLock::CBxLock() { m_bReady = ::InitializeCriticalSectionAndSpinCount(&m_cs, 0); }

// A critical section that was never set up must not be deleted, entered or left, hence the same
// test in all three.
CBxLock::~CBxLock() {
    if (m_bReady) ::DeleteCriticalSection(&m_cs);
}

// Doing nothing here does not let the library run unlocked: Initialize refuses to enable the base
// unless both of its locks are ready.
void CBxLock::Enter() {
    if (m_bReady) ::EnterCriticalSection(&m_cs);
}

void CBxLock::Leave() {
    if (m_bReady) ::LeaveCriticalSection(&m_cs);
}

// ---------------------------------------------------------------------------------------------
// CBxApiBase

CBxApiBase& CBxApiBase::Instance() { return *BaseSlot(); }

void CBxApiBase::ReleaseInstance() {
    CBxApiBase*& pBase = BaseSlot();
    delete pBase;
    pBase = nullptr;
}

CBxApiBase::CBxApiBase() {
    // A constructor has no result to return, so a lock that is not ready is only traced here.
    // Initialize tests both again and returns 0, which leaves the handles disabled.
    if (!m_CsBXGetAvailableChannel.IsReady()) {
        CTraceScope trace(L"CBxApiBase::CBxApiBase");
        trace.Write(L"m_CsBXGetAvailableChannel failed\n");
    }
    if (!m_CsBXGetDeviceID.IsReady()) {
        CTraceScope trace(L"CBxApiBase::CBxApiBase");
        trace.Write(L"m_CsBXGetDeviceID failed\n");
    }
}

CBxApiBase::~CBxApiBase() {
    // Runs only at an unload by FreeLibrary, under the loader lock: no trace lines there.
    m_lUserCount = 0;
    // The count was cleared because DestroyNow returns at once while it is not 0. The list lock it
    // takes still exists, since members are destroyed only after this body.
    DestroyNow(false);
}

void CBxApiBase::AddUser() { ::InterlockedIncrement(&m_lUserCount); }

void CBxApiBase::RemoveUser() {
    // Never below 0, also when a reset cleared the count meanwhile.
    LONG lCount = ::InterlockedCompareExchange(&m_lUserCount, 0, 0);
    // Lowers the count only if no other thread changed it since it was read. With 2 read and 1
    // found at the exchange, the loop retries with 1 and stores 0. A plain decrement after a reset
    // would give -1, and DestroyNow, which wants exactly 0, would then keep the library loaded.
    while (lCount > 0) {
        const LONG lSeen = ::InterlockedCompareExchange(&m_lUserCount, lCount - 1, lCount);
        if (lSeen == lCount) break;
        lCount = lSeen;
    }
}

bool CBxApiBase::ResolveEntries() {
    auto resolve = [this](auto& pfn, const char* pszName) {
        // The field's own type decides the cast, so the compiler cannot notice a name paired with
        // the wrong field; each pair below must match by hand.
        pfn = reinterpret_cast<std::remove_reference_t<decltype(pfn)>>(
            reinterpret_cast<void*>(::GetProcAddress(m_hInst, pszName)));
        return pfn != nullptr;
    };
    // Every entry is looked up, so that the table is complete or says which ones are missing.
    bool bAll = resolve(m_fn.pBXInitialize, "BXInitialize");
    // resolve stands to the left of && on purpose: the other way round, the first missing entry
    // would stop the remaining lookups.
    bAll = resolve(m_fn.pBXRelease, "BXRelease") && bAll;
    bAll = resolve(m_fn.pBXGetDeviceID, "BXGetDeviceID") && bAll;
    bAll = resolve(m_fn.pBXGetAvailableChannel, "BXGetAvailableChannel") && bAll;
    bAll = resolve(m_fn.pBXOpenChannel, "BXOpenChannel") && bAll;
    bAll = resolve(m_fn.pBXCloseChannel, "BXCloseChannel") && bAll;
    bAll = resolve(m_fn.pBXSetOption, "BXSetOption") && bAll;
    bAll = resolve(m_fn.pBXGetOption, "BXGetOption") && bAll;
    bAll = resolve(m_fn.pBXReceiveCancel, "BXReceiveCancel") && bAll;
    bAll = resolve(m_fn.pBXGetStatus, "BXGetStatus") && bAll;
    bAll = resolve(m_fn.pBXReceive, "BXReceive") && bAll;
    bAll = resolve(m_fn.pBXSend, "BXSend") && bAll;
    return bAll;
}

int CBxApiBase::Initialize() {
    CTraceScope trace(L"CBxApiBase::Initialize");
    if (!m_CsBXGetAvailableChannel.IsReady() || !m_CsBXGetDeviceID.IsReady()) {
        trace.Write(L"Error : Critical Section\n");
        return 0;
    }
    if (m_hInst == nullptr) {
        const BxPrinter printer = CurrentBxPrinter();
        const std::wstring strFile =
            GetInstallInfoString(printer.strPrinterName, HlxDriverKey(printer.strDriverName), L"BXAPI32");
        if (!strFile.empty()) {
            std::wstring strInstallPath;
            LocateInstallPath(printer.strDriverName, printer.strPrinterName, strInstallPath);
            const std::wstring strPath = strInstallPath + strFile;
            trace.Write(L"Before:LoadLibrary(%s)\n", strPath.c_str());
            m_hInst = LoadOutsideLibrary(strPath).Release();
            if (m_hInst == nullptr) trace.Write(L"Error : LoadLibrary : %d\n", static_cast<int>(::GetLastError()));
        }
        if (m_hInst == nullptr) {
            trace.Write(L"Before:[2nd]LoadLibrary(BXAPI.DLL)\n");
            m_hInst = LoadOutsideLibrary(kDefaultLibrary).Release();
            if (m_hInst == nullptr) trace.Write(L"Error : LoadLibrary : %d\n", static_cast<int>(::GetLastError()));
        }
    }
    if (m_hBxApi >= 0) return m_bEnable;
    if (m_hInst == nullptr) return m_bEnable;
    if (!ResolveEntries()) {
        trace.Write(L"Error : GetProcAddress\n");
        return m_bEnable;
    }
    m_hBxApi = GuardedBxCall(trace, L"BXInitialize", [&] { return m_fn.pBXInitialize(); });
    m_bEnable = m_hBxApi == 0 ? 1 : 0;
    trace.Write(L"BXInitialize : %d, m_bEnable : %d\n", m_hBxApi, m_bEnable);
    return m_bEnable;
}

// The caller must hold m_CsBXGetAvailableChannel. List and count are dropped together, because a
// cache hit needs both.
void CBxApiBase::FreeChannelList() {
    m_pChannelList.reset();
    m_nChannelCount = -1;
}

int CBxApiBase::BXGetAvailableChannel(int nKind, const wchar_t* pszName) {
    CTraceScope trace(L"CBxApiBase::BXGetAvailableChannel");
    // Held for the whole size pair, so that a thread never sees half a list.
    CBxLockHold hold(m_CsBXGetAvailableChannel);
    if (!m_bEnable || pszName == nullptr) {
        trace.Write(L"Error : Disable or No Name\n");
        return -1;
    }
    // A cached list is returned whatever nKind and pszName are; only FreeChannelList makes the
    // library be asked again.
    if (m_nChannelCount > 0 && m_pChannelList) return m_nChannelCount;

    std::string strName;
    if (!ConvertName(trace, pszName, strName)) return -1;
    FreeChannelList();

    unsigned long dwSize = 0;
    int nResult = GuardedBxCall(trace, L"BXGetAvailableChannel(1st)", [&] {
        return m_fn.pBXGetAvailableChannel(nKind, strName.c_str(), nullptr, &dwSize);
    });
    // Anything but a size answer with a size above 0 ends here, and the library's answer goes back
    // with no list cached.
    if (nResult != BX_SIZE_RETURNED || dwSize == 0) {
        trace.Write(L"BXGetAvailableChannel(1st) : %d\n", nResult);
        return nResult;
    }
    std::unique_ptr<BYTE[]> pList = AllocPairBuffer(trace, dwSize);
    if (!pList) return -1;
    // The second call gets &dwSize again and may change it, so the size really allocated is kept
    // apart for the limit below.
    const unsigned long dwCapacity = dwSize;
    nResult = GuardedBxCall(trace, L"BXGetAvailableChannel(2nd)", [&] {
        return m_fn.pBXGetAvailableChannel(nKind, strName.c_str(), pList.get(), &dwSize);
    });
    trace.Write(L"BXGetAvailableChannel(2nd) : %d\n", nResult);
    if (nResult < 1) return nResult;
    // Never more entries than the buffer holds, whatever count the library answered.
    const int nCount = static_cast<int>(std::min<unsigned long>(static_cast<unsigned long>(nResult),
                                                                dwCapacity / sizeof(BxChannelEntry)));
    // A buffer with room for 3 entries and an answer of 5 give 3. A buffer smaller than one entry
    // gives 0, which is refused here.
    if (nCount < 1) {
        trace.Write(L"Error : Channel list of %lu bytes\n", dwCapacity);
        return -1;
    }
    // Stored only after both calls succeeded, so a failure leaves the cache empty and the next
    // request starts afresh.
    m_pChannelList = std::move(pList);
    m_nChannelCount = nCount;
    return m_nChannelCount;
}

std::string CBxApiBase::BXGetDeviceID(int nKind, const wchar_t* pszName) {
    CTraceScope trace(L"CBxApiBase::BXGetDeviceID");
    // Held for the whole size pair.
    CBxLockHold hold(m_CsBXGetDeviceID);
    // Reset first, so that an answer from the cache reports success even when the call before it
    // failed.
    m_nDeviceIDResult = 0;
    if (!m_bEnable || pszName == nullptr) {
        trace.Write(L"Error : Disable or No Name\n");
        m_nDeviceIDResult = -1;
        return {};
    }
    // Tested after the enabled flag: a cached ID is not handed out while the base is disabled. The
    // text outlives the library, as DestroyNow does not clear it.
    if (!m_strDeviceID.empty()) return m_strDeviceID;

    std::string strName;
    if (!ConvertName(trace, pszName, strName)) {
        m_nDeviceIDResult = -1;
        return {};
    }
    unsigned long dwSize = 0;
    m_nDeviceIDResult = GuardedBxCall(trace, L"BXGetDeviceID(1st)", [&] {
        return m_fn.pBXGetDeviceID(nKind, strName.c_str(), nullptr, &dwSize);
    });
    if (m_nDeviceIDResult != BX_SIZE_RETURNED || dwSize == 0) {
        trace.Write(L"BXGetDeviceID(1st) : %d\n", m_nDeviceIDResult);
        return {};
    }
    std::unique_ptr<BYTE[]> pBuffer = AllocPairBuffer(trace, dwSize);
    if (!pBuffer) {
        m_nDeviceIDResult = -1;
        return {};
    }
    m_nDeviceIDResult = GuardedBxCall(trace, L"BXGetDeviceID(2nd)", [&] {
        return m_fn.pBXGetDeviceID(nKind, strName.c_str(), reinterpret_cast<char*>(pBuffer.get()), &dwSize);
    });
    trace.Write(L"BXGetDeviceID(2nd) : %d\n", m_nDeviceIDResult);
    // The text is kept only when the library delivered it; after a failure the cache stays empty
    // and the next request asks again. The buffer's last byte is never written: the text ends.
    m_strDeviceID = m_nDeviceIDResult >= 0 ? std::string(reinterpret_cast<const char*>(pBuffer.get())) : std::string();
    // In a wide format string of the Microsoft runtime, %S takes a narrow string.
    trace.Write(L"DeviceID : %S\n", m_strDeviceID.c_str());
    return m_strDeviceID;
}

int CBxApiBase::BXOpenChannel(int nKind, const wchar_t* pszName, unsigned long dwChannel) {
    CTraceScope trace(L"CBxApiBase::BXOpenChannel");
    // The flag also vouches for the entry point: Initialize sets it only after ResolveEntries
    // found them all, so pBXOpenChannel is not tested for null.
    if (!m_bEnable || pszName == nullptr) {
        trace.Write(L"Error : Disable or No Name\n");
        return -1;
    }
    std::string strName;
    if (!ConvertName(trace, pszName, strName)) return -1;
    const int hChannel = GuardedBxCall(trace, L"BXOpenChannel",
                                       [&] { return m_fn.pBXOpenChannel(nKind, strName.c_str(), dwChannel); });
    trace.Write(L"BXOpenChannel(%08lX) : %d\n", dwChannel, hChannel);
    return hChannel;
}

void CBxApiBase::Destroy() { DestroyNow(true); }

// The order matters: the list goes first, then BXRelease runs while its code is still loaded, then
// the module is freed and the table cleared. The device ID is left alone.
void CBxApiBase::DestroyNow(bool bTrace) {
    if (m_lUserCount != 0) return;
    std::unique_ptr<CTraceScope> pTrace;
    if (bTrace) pTrace = std::make_unique<CTraceScope>(L"CBxApiBase::Destroy");

    // The list belongs to this session of the library.
    {
        CBxLockHold hold(m_CsBXGetAvailableChannel);
        FreeChannelList();
    }
    // m_hBxApi is 0 or more only after BXInitialize answered so; a library that loaded but never
    // got a session is freed without BXRelease.
    if (m_hBxApi >= 0 && m_fn.pBXRelease != nullptr) {
        const int nResult = CallLibrary(pTrace.get(), L"BXRelease", [&] { return m_fn.pBXRelease(); });
        if (pTrace) pTrace->Write(L"BXRelease : %d\n", nResult);
        if (nResult >= 0) {
            m_hBxApi = -1;
            m_bEnable = 0;
        }
    }
    if (m_hInst != nullptr) {
        ::FreeLibrary(m_hInst);
        m_hInst = nullptr;
        // Nothing of the unloaded library may be called again, whatever BXRelease answered: the
        // next handle loads and initialises it anew.
        m_fn = Entries();
        m_hBxApi = -1;
        m_bEnable = 0;
    }
}

// No handle made before may call the library after this, since its copied entry points belong to
// the unloaded module. The count is cleared first because Destroy does nothing while it is not 0.
void CBxApiBase::ResetForTests() {
    m_lUserCount = 0;
    Destroy();
    CBxLockHold hold(m_CsBXGetDeviceID);
    m_strDeviceID.clear();
    m_nDeviceIDResult = 0;
}

// ---------------------------------------------------------------------------------------------
// CBxApi

CBxApi::CBxApi() : m_pBase(&CBxApiBase::Instance()) {
    CTraceScope trace(L"CBxApi::CBxApi");
    // Counted before Initialize, so that a Destroy by another handle's destructor finds a user and
    // returns at once.
    m_pBase->AddUser();
    if (!m_pBase->m_bEnable) m_pBase->Initialize();
    if (m_pBase->m_bEnable) {
        // The pointers are copied only here. A handle built while the base is disabled keeps null
        // pointers for its whole life, and its direct calls give BX_NOT_BOUND even if a later
        // handle enables the base.
        const CBxApiBase::Entries& fn = m_pBase->m_fn;
        m_pBXInitialize = fn.pBXInitialize;
        m_pBXRelease = fn.pBXRelease;
        m_pBXGetDeviceID = fn.pBXGetDeviceID;
        m_pBXOpenChannel = fn.pBXOpenChannel;
        m_pBXCloseChannel = fn.pBXCloseChannel;
        m_pBXSetOption = fn.pBXSetOption;
        m_pBXGetOption = fn.pBXGetOption;
        m_pBXReceiveCancel = fn.pBXReceiveCancel;
        m_pBXGetStatus = fn.pBXGetStatus;
        m_pBXReceive = fn.pBXReceive;
        m_pBXSend = fn.pBXSend;
        // pBXGetAvailableChannel is not among the copies, because the list is fetched through the
        // base, which caches it.
        const bool bAll = m_pBXInitialize && m_pBXRelease && m_pBXGetDeviceID && m_pBXOpenChannel &&
                          m_pBXCloseChannel && m_pBXSetOption && m_pBXGetOption && m_pBXReceiveCancel &&
                          m_pBXGetStatus && m_pBXReceive && m_pBXSend;
        // This flag belongs to the base, so the result counts for every handle.
        m_pBase->m_bEnable = bAll ? 1 : 0;
    }
    trace.Write(L"m_bEnable : %d\n", m_pBase->m_bEnable);
}

CBxApi::~CBxApi() {
    if (m_pBase == nullptr) return;
    // The user must be taken off before Destroy looks at the count. With two handles, the first
    // destructor lowers 2 to 1 and Destroy returns; the second lowers it to 0 and the library is
    // released.
    m_pBase->RemoveUser();
    m_pBase->Destroy();
}

int CBxApi::IsEnable() const { return m_pBase ? m_pBase->m_bEnable : 0; }

int CBxApi::BXGetStatus(int hChannel, void* pBuffer, unsigned long* pdwSize) {
    CTraceScope trace(L"CBxApi::BXGetStatus");
    if (m_pBase == nullptr || m_pBXGetStatus == nullptr) {
        trace.Write(L"Error : Not bound\n");
        return BX_NOT_BOUND;
    }
    return GuardedBxCall(trace, L"BXGetStatus", [&] { return m_pBXGetStatus(hChannel, pBuffer, pdwSize); });
}

int CBxApi::BXCloseChannel(int hChannel) {
    CTraceScope trace(L"CBxApi::BXCloseChannel");
    if (m_pBase == nullptr || m_pBXCloseChannel == nullptr) {
        trace.Write(L"Error : Not bound\n");
        return BX_NOT_BOUND;
    }
    return GuardedBxCall(trace, L"BXCloseChannel", [&] { return m_pBXCloseChannel(hChannel); });
}

int CBxApi::BXSend(int hChannel, const void* pData, unsigned long dwLength) {
    CTraceScope trace(L"CBxApi::BXSend");
    if (m_pBase == nullptr || m_pBXSend == nullptr) {
        trace.Write(L"Error : Not bound\n");
        return BX_NOT_BOUND;
    }
    return GuardedBxCall(trace, L"BXSend", [&] { return m_pBXSend(hChannel, pData, dwLength); });
}

int CBxApi::BXReceive(int hChannel, void* pBuffer, unsigned long* pdwSize, unsigned long dwTimeoutMs) {
    CTraceScope trace(L"CBxApi::BXReceive");
    if (m_pBase == nullptr || m_pBXReceive == nullptr) {
        trace.Write(L"Error : Not bound\n");
        return BX_NOT_BOUND;
    }
    return GuardedBxCall(trace, L"BXReceive",
                         [&] { return m_pBXReceive(hChannel, pBuffer, pdwSize, dwTimeoutMs); });
}

int CBxApi::BXReceiveCancel(int hChannel) {
    CTraceScope trace(L"CBxApi::BXReceiveCancel");
    if (m_pBase == nullptr || m_pBXReceiveCancel == nullptr) {
        trace.Write(L"Error : Not bound\n");
        return BX_NOT_BOUND;
    }
    return GuardedBxCall(trace, L"BXReceiveCancel", [&] { return m_pBXReceiveCancel(hChannel); });
}

std::string CBxApi::GetDeviceID(int nKind, const wchar_t* pszName) {
    CTraceScope trace(L"CBxApi::GetDeviceID");
    // Cleared first, so a failed request does not leave the text of an earlier one behind.
    m_strDeviceID.clear();
    if (m_pBase == nullptr || pszName == nullptr) {
        trace.Write(L"Error : No Base or No Name\n");
        m_nLastError = -1;
        return m_strDeviceID;
    }
    m_strDeviceID = m_pBase->BXGetDeviceID(nKind, pszName);
    // Fetched straight after the request, because the base keeps only the result of its latest
    // one.
    m_nLastError = m_pBase->DeviceIDResult();
    return m_strDeviceID;
}

int CBxApi::BXGetAvailableChannel(int nKind, const wchar_t* pszName, const BYTE** ppList) {
    CTraceScope trace(L"CBxApi::BXGetAvailableChannel");
    // Set to null before any test, so the caller holds no stale pointer on the failure paths.
    if (ppList != nullptr) *ppList = nullptr;
    if (pszName == nullptr) {
        trace.Write(L"Error : No Name\n");
        return BX_NOT_BOUND;
    }
    if (m_pBase == nullptr) return 0;
    const int nCount = m_pBase->BXGetAvailableChannel(nKind, pszName);
    // The list is never dropped while it is cached and a user lives.
    if (ppList != nullptr && nCount > 0) *ppList = m_pBase->ChannelList();
    return nCount;
}

int CBxApi::BXOpenChannel(int nKind, const wchar_t* pszName, unsigned long dwChannel) {
    if (pszName == nullptr) return -1;
    if (m_pBase == nullptr) return 0;
    return m_pBase->BXOpenChannel(nKind, pszName, dwChannel);
}

// ---------------------------------------------------------------------------------------------
// CBxApiChannel

CBxApiChannel::CBxApiChannel(int nKind, const wchar_t* pszName, unsigned long dwChannel, unsigned short wModeMask) {
    CTraceScope trace(L"CBxApiChannel::CBxApiChannel");
    // After this return m_bNamed is false and GetName() gives null, so SelectChannel gets no list
    // and OpenChannel finds nothing selected.
    if (!IsEnable() || (nKind != BX_ADDR_PORT && nKind != BX_ADDR_PRINTER) || pszName == nullptr) {
        trace.Write(L"Error : channel is disable (kind %d)\n", nKind);
        return;
    }
    m_nKind = nKind;
    m_strName = pszName;
    m_bNamed = true;
    trace.Write(L"Name : %s, Kind : %d\n", pszName, nKind);
    // The outcome is not reported here; GetSelectChannel() is 0 when the selection failed.
    if (dwChannel != 0) SelectChannel(dwChannel, wModeMask);
}

unsigned long CBxApiChannel::EnumStatusChannel(int nIndex) {
    constexpr int nCount = static_cast<int>(std::size(kStatusChannels));
    // The 0 past the end is what stops the loop in SelectStatusChannel, so the table must not hold
    // an identifier of 0 before its last entry.
    return nIndex >= 0 && nIndex < nCount ? kStatusChannels[nIndex].dwChannelId : 0;
}

int CBxApiChannel::SelectChannel(unsigned long dwChannel, unsigned short wModeMask) {
    CTraceScope trace(L"CBxApiChannel::SelectChannel");
    trace.Write(L"Channel : %08lX, Mode mask : %04X\n", dwChannel, static_cast<unsigned>(wModeMask));
    // Selecting while open would leave m_dwSelChannel naming another channel than the one
    // m_hChannel belongs to.
    if (IsOpenChannel()) {
        trace.Write(L"Error : Channel is open\n");
        return -1;
    }
    // Fetched once per object and borrowed from the base, which keeps it as long as this object
    // counts as a user.
    if (m_pChannelList == nullptr) {
        const BYTE* pList = nullptr;
        const int nCount = BXGetAvailableChannel(m_nKind, GetName(), &pList);
        // The pointer is tested too, since the base can pass on a positive first answer without
        // having stored a list.
        if (nCount <= 0 || pList == nullptr) {
            trace.Write(L"failed BXGetAvailableChannel()\n");
            m_bSelected = FALSE;
            return -1;
        }
        m_pChannelList = pList;
        m_nChannelCount = nCount;
    }
    // The earlier selection is dropped before the search, so a channel that is not found leaves
    // nothing selected.
    m_dwSelChannel = 0;
    m_wSelMode = 0;
    for (int i = 0; i < m_nChannelCount; ++i) {
        BxChannelEntry entry;
        // Copied out of the byte buffer, so that no entry is read through a cast pointer.
        std::memcpy(&entry, m_pChannelList + static_cast<size_t>(i) * sizeof(entry), sizeof(entry));
        if (entry.dwChannelId != dwChannel) continue;
        // Every requested bit must be there: mask 0003 accepts mode 0007 but not 0001, and mask 0
        // accepts any mode.
        if ((entry.wMode & wModeMask) == wModeMask) {
            m_dwSelChannel = entry.dwChannelId;
            m_wSelMode = entry.wMode;
        }
        // Only the first entry with this identifier counts, also when its mode does not fit.
        break;
    }
    // Channel 0 names no channel: it is never selected.
    m_bSelected = (dwChannel != 0 && m_dwSelChannel == dwChannel) ? TRUE : FALSE;
    trace.Write(L"Selected : %d, Mode : %04X\n", m_bSelected, static_cast<unsigned>(m_wSelMode));
    return m_bSelected ? 1 : 0;
}

unsigned long CBxApiChannel::SelectStatusChannel() {
    CTraceScope trace(L"CBxApiChannel::SelectStatusChannel");
    for (int nIndex = 0;; ++nIndex) {
        const unsigned long dwChannel = EnumStatusChannel(nIndex);
        if (dwChannel == 0) break;
        const int nResult = SelectChannel(dwChannel, BX_MODE_STATUS);
        if (nResult == 1) {
            trace.Write(L"SelChannelNo. = %#lx\n", dwChannel);
            return dwChannel;
        }
        // 0 (not offered for status) and -1 (open, or no channel list this time) both go on
        // to the next identifier of the list.
    }
    trace.Write(L"Error : No status channel\n");
    return 0;
}

int CBxApiChannel::OpenChannel() {
    CTraceScope trace(L"CBxApiChannel::OpenChannel");
    if (!m_bSelected || m_dwSelChannel == 0) {
        trace.Write(L"Error : No channel selected\n");
        return 0;
    }
    if (IsOpenChannel()) {
        trace.Write(L"Already open : %d\n", m_hChannel);
        return m_hChannel;
    }
    const int hChannel = BXOpenChannel(m_nKind, GetName(), m_dwSelChannel);
    trace.Write(L"m_hChannel : %d\n", hChannel);
    // Only a handle above 0 is an open channel.
    m_hChannel = hChannel > 0 ? hChannel : -1;
    // The raw answer goes back to the caller, while the object stays closed for 0 or a negative
    // value.
    return hChannel;
}

void CBxApiChannel::CloseChannel() {
    CTraceScope trace(L"CBxApiChannel::CloseChannel");
    if (m_hChannel < 0) return;
    trace.Write(L"m_hChannel : %d\n", m_hChannel);
    // The result is not used: the handle is forgotten either way, and a second call does nothing.
    // The selection remains, so OpenChannel can open the same channel again.
    BXCloseChannel(m_hChannel);
    m_hChannel = -1;
}

// This and the three calls below pass m_hChannel as it stands, which is -1 while closed, so
// OpenChannel has to succeed first.
int CBxApiChannel::GetStatus(void* pBuffer, unsigned long* pdwSize) { return BXGetStatus(m_hChannel, pBuffer, pdwSize); }

int CBxApiChannel::Send(const void* pData, unsigned long dwLength) { return BXSend(m_hChannel, pData, dwLength); }

int CBxApiChannel::Receive(void* pBuffer, unsigned long* pdwSize, unsigned long dwTimeoutMs) {
    return BXReceive(m_hChannel, pBuffer, pdwSize, dwTimeoutMs);
}

int CBxApiChannel::ReceiveCancel() { return BXReceiveCancel(m_hChannel); }

}  // namespace pm
