/*
 * Reads a printer's status once, from loading the channel library to unloading it again. ProcMain
 * drives the sequence: load and initialize, compare the model, choose and open a channel, read the
 * reply, then close, release and unload. The steps share the module handle and its table of entry
 * points, which are usable only between a successful StartProc and EndProc. Data from the library
 * is fetched in pairs of calls, the first giving the size and the second filling a buffer. m_eStep
 * holds the step last begun, so a result can be matched to the place it came from.
 */
#include "core/oneshot/get_printer_status.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/binding/bx_call.h"
#include "core/binding/device_id.h"
#include "core/identity/driver_data.h"
#include "core/identity/os_check.h"
#include "shared/outside_library.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace pm {

namespace {

// A zero-filled heap buffer; empty when the allocation fails.
struct FreeDeleter {
    // The buffers come from calloc, so they must go back through free and not through delete[].
    void operator()(void* p) const { std::free(p); }
};
using CZeroBuffer = std::unique_ptr<char[], FreeDeleter>;

CZeroBuffer AllocZero(size_t nSize) { return CZeroBuffer(static_cast<char*>(std::calloc(nSize, 1))); }

// The library takes the printer name as an ANSI string, so each step that addresses the printer by
// name converts it first.
bool ConvertName(CTraceScope& trace, const std::wstring& strName, std::string& strAnsi) {
    if (WideToAnsi(strName, strAnsi)) return true;
    trace.Write(L"PrinterName Convert Error : %d\n", static_cast<int>(::GetLastError()));
    return false;
}

// False (and a trace line) when the size the first call of a size pair reported is not believable.
bool SizeIsSane(CTraceScope& trace, unsigned long dwSize) {
    // This check comes before the allocation, so an absurd size is reported as a memory failure
    // instead of being requested from the heap.
    if (dwSize <= kMaxBxBufferSize) return true;
    trace.Write(L"Error : Size too large : %lu\n", dwSize);
    return false;
}

}  // namespace

// Only the module is let go here; closing the channel and BXRelease belong to EndProc.
CGetPrinterStatus::~CGetPrinterStatus() { Unload(); }

void CGetPrinterStatus::Unload() {
    if (m_hBxapi != nullptr) {
        ::FreeLibrary(m_hBxapi);
        m_hBxapi = nullptr;
    }
    // The entry points lie inside the module just freed, so they are cleared with it. A second
    // call finds a null handle and does no harm.
    m_fn = Entries();
}

// Returns the reply length when positive; the caller then owns *ppStatus and frees it with
// GlobalFree. Once both arguments have passed their checks, any other result leaves *ppStatus
// null.
int CGetPrinterStatus::ProcMain(const wchar_t* pszPrinterName, BYTE** ppStatus) {
    CTraceScope trace(L"CGetPrinterStatus::ProcMain");
    m_eStep = OneShotStep::Arguments;
    if (pszPrinterName == nullptr || *pszPrinterName == L'\0') {
        trace.Write(L"Error : No Printer Name\n");
        return GPS_NO_PRINTER_NAME;
    }
    if (ppStatus == nullptr) {
        trace.Write(L"Error : No Status Buffer\n");
        return GPS_NO_BUFFER_POINTER;
    }
    *ppStatus = nullptr;
    const std::wstring strPrinterName(pszPrinterName);
    trace.Write(L"PrinterName : %s\n", pszPrinterName);

    // StartProc unloads the library itself when it fails, so this return needs no EndProc, unlike
    // the ones below.
    int nResult = StartProc(strPrinterName);
    if (nResult < 0) return nResult;

    m_eStep = OneShotStep::ModelCheck;
    nResult = CheckModelID(strPrinterName);
    if (nResult < 0) {
        // The library is initialized by now but no channel is open; 0 tells EndProc to skip the
        // close.
        EndProc(0);
        return nResult;
    }

    m_eStep = OneShotStep::ChannelList;
    int hChannel = SelectChannel(strPrinterName);
    if (hChannel <= 0) {
        EndProc(0);
        return hChannel;
    }

    m_eStep = OneShotStep::StatusRead;
    nResult = GetPrnStatus(hChannel, ppStatus);
    // The reply lies in global memory allocated here, not in the library, so it stays valid after
    // the unload and can be traced below.
    EndProc(hChannel);
    if (nResult > 0) {
        trace.Write(L"Status : %S\n", reinterpret_cast<const char*>(*ppStatus));
        trace.StatusDump(*ppStatus, static_cast<size_t>(nResult), 1);
    } else if (*ppStatus != nullptr) {
        // No reply was delivered: the caller gets no buffer to free.
        ::GlobalFree(*ppStatus);
        *ppStatus = nullptr;
    }
    trace.Write(L"Result : %d\n", nResult);
    return nResult;
}

// On success the library is loaded and initialized, and EndProc must follow. On failure nothing
// stays loaded.
int CGetPrinterStatus::StartProc(const std::wstring& strPrinterName) {
    CTraceScope trace(L"CGetPrinterStatus::StartProc");
    m_eStep = OneShotStep::Load;
    int nResult = LoadBxapi(strPrinterName);
    if (nResult < 0) return nResult;
    if (!SetBxapiFunc()) {
        trace.Write(L"Error : GetProcAddress\n");
        Unload();
        return GPS_ENTRY_MISSING;
    }
    m_eStep = OneShotStep::Initialize;
    nResult = GuardedBxCall(trace, L"BXInitialize", [&] { return m_fn.pInitialize(); });
    trace.Write(L"BXInitialize : %d\n", nResult);
    if (nResult < 0) Unload();
    return nResult;
}

// Finds the library file for the printer's driver and loads it, either by bare name or from the
// driver's install directory. A printer without a driver ends here, before any module is loaded.
int CGetPrinterStatus::LoadBxapi(const std::wstring& strPrinterName) {
    CTraceScope trace(L"CGetPrinterStatus::LoadBxapi");
    std::wstring strFile;
    if (GetHlxDrvRegData(strPrinterName, L"BXAPI32", strFile) != 1) {
        trace.Write(L"Error : Get Driver\n");
        return GPS_NO_DRIVER;
    }
    if (strFile.empty()) strFile = L"BXAPI.DLL";

    const int nSystem = CheckOSVersion();
    int32_t nGeneration = 0;
    // An absent number arrives as -1; it becomes 0, which below means that no version is recorded.
    if (GetHlxDrvRegNumber(strPrinterName, L"BXAPI_VERSION", nGeneration) != 1 || nGeneration < 0) nGeneration = 0;
    trace.Write(L"BXAPI_VERSION : %d\n", static_cast<int>(nGeneration));

    bool bFromInstallDir = false;
    // A recorded version decides alone, and the file name counts only without one. On system 6,
    // version 4 loads from the install directory, while version 3 uses the bare name even for
    // BXAPI4.DLL. With no version, BXAPI4.DLL comes from the install directory and BXAPI.DLL does
    // not.
    if (nGeneration > 0) {
        bFromInstallDir = nSystem == 6 && nGeneration >= 4;
    } else {
        bFromInstallDir = nSystem == 6 && EqualsNoCase(strFile, L"BXAPI4.DLL");
    }

    std::wstring strPath = strFile;
    if (bFromInstallDir) {
        std::wstring strInstallPath;
        // There is no fallback to the bare name: a library that belongs in the install directory
        // is not loaded from elsewhere.
        if (GetHlxDrvRegData(strPrinterName, L"InstallPath", strInstallPath) != 1 || strInstallPath.empty()) {
            trace.Write(L"Error : Get Driver Directory\n");
            return GPS_LOAD_FAILED;
        }
        strPath = strInstallPath + L"\\" + strFile;
    }
    trace.Write(L"BXAPI full path : %s\n", strPath.c_str());

    // Release hands the module over to this object, and Unload is what frees it later.
    m_hBxapi = LoadOutsideLibrary(strPath).Release();
    if (m_hBxapi == nullptr) {
        trace.Write(L"Error : LoadLibrary : %d\n", static_cast<int>(::GetLastError()));
        return GPS_LOAD_FAILED;
    }
    return 0;
}

bool CGetPrinterStatus::SetBxapiFunc() {
    // Deduces the pointer type from the table member it fills. The parameter is a reference, so
    // the reference has to be stripped before the type can serve in the cast.
    auto resolve = [this](auto& pfn, const char* pszName) {
        pfn = reinterpret_cast<std::remove_reference_t<decltype(pfn)>>(
            reinterpret_cast<void*>(::GetProcAddress(m_hBxapi, pszName)));
        return pfn != nullptr;
    };
    // The chain stops at the first missing name; StartProc then unloads, which also clears the
    // entries already resolved.
    return resolve(m_fn.pInitialize, "BXInitialize") && resolve(m_fn.pRelease, "BXRelease") &&
           resolve(m_fn.pGetAvailableChannel, "BXGetAvailableChannel") &&
           resolve(m_fn.pOpenChannel, "BXOpenChannel") && resolve(m_fn.pCloseChannel, "BXCloseChannel") &&
           resolve(m_fn.pGetStatus, "BXGetStatus") && resolve(m_fn.pGetDeviceID, "BXGetDeviceID");
}

// Compares the model in the printer's device ID with the "ModelID" of its driver's install
// information. The comparison is exact, letter case included. Returns 1 on a match.
int CGetPrinterStatus::CheckModelID(const std::wstring& strPrinterName) {
    CTraceScope trace(L"CGetPrinterStatus::CheckModelID");
    std::string strName;
    if (!ConvertName(trace, strPrinterName, strName)) return GPS_NO_MEMORY;

    std::wstring strTarget;
    int nResult = GetHlxDrvRegData(strPrinterName, L"ModelID", strTarget);
    // An absent "ModelID" still gives 1 here, with an empty target. It ends as a mismatch below,
    // since an empty model is refused and any other differs from it.
    if (nResult != 1) return nResult;
    trace.Write(L"Target ModelID : %s\n", strTarget.c_str());

    unsigned long dwSize = 0;
    nResult = GuardedBxCall(trace, L"BXGetDeviceID(1st)",
                            [&] { return m_fn.pGetDeviceID(BX_ADDR_PRINTER, strName.c_str(), nullptr, &dwSize); });
    // With a null buffer the library only reports the size, and BX_SIZE_RETURNED is the answer
    // that says so.
    if (nResult != BX_SIZE_RETURNED) {
        trace.Write(L"BXGetDeviceID(1st) : %d\n", nResult);
        return nResult;
    }
    if (dwSize < 1) {
        trace.Write(L"Error : DeviceID size 0\n");
        // BX_SIZE_RETURNED is negative, so ProcMain stops here as it does for other errors.
        return BX_SIZE_RETURNED;
    }
    // One byte more than reported is allocated for the terminator: a size of 100 gives 101 bytes,
    // and index 100 is set to zero after the second call.
    CZeroBuffer buf = SizeIsSane(trace, dwSize) ? AllocZero(static_cast<size_t>(dwSize) + 1) : nullptr;
    if (!buf) {
        trace.Write(L"Error : Memory Alloc\n");
        return GPS_NO_MEMORY;
    }
    // Only what was allocated is read afterwards, whatever size the second call reports.
    const unsigned long dwCapacity = dwSize;
    nResult = GuardedBxCall(trace, L"BXGetDeviceID(2nd)",
                            [&] { return m_fn.pGetDeviceID(BX_ADDR_PRINTER, strName.c_str(), buf.get(), &dwSize); });
    if (nResult < 0) {
        trace.Write(L"BXGetDeviceID(2nd) : %d\n", nResult);
        return nResult;
    }
    buf[dwCapacity] = '\0';
    trace.Write(L"DeviceID : %S\n", buf.get());

    std::wstring strModel;
    AnsiToWide(ModelOfDeviceId(std::string_view(buf.get(), dwCapacity)).c_str(), strModel);
    trace.Write(L"Printer ModelID : %s\n", strModel.c_str());
    // A device ID without a model names no model, not even an empty "ModelID".
    if (strModel.empty() || strModel != strTarget) {
        trace.Write(L"Error : ModelID mismatch\n");
        return GPS_MODEL_MISMATCH;
    }
    return 1;
}

// Returns the handle of the opened channel, or a value of 0 or below that ProcMain passes on as
// its result.
int CGetPrinterStatus::SelectChannel(const std::wstring& strPrinterName) {
    CTraceScope trace(L"CGetPrinterStatus::SelectChannel");
    std::string strName;
    if (!ConvertName(trace, strPrinterName, strName)) return GPS_NO_MEMORY;

    unsigned long dwSize = 0;
    int nResult = GuardedBxCall(trace, L"BXGetAvailableChannel(1st)", [&] {
        return m_fn.pGetAvailableChannel(BX_ADDR_PRINTER, strName.c_str(), nullptr, &dwSize);
    });
    if (nResult != BX_SIZE_RETURNED) {
        trace.Write(L"BXGetAvailableChannel(1st) : %d\n", nResult);
        if (nResult <= 0) return nResult;
        // A first answer that is not -4 comes without a list: there is no channel to choose,
        // and the answer is no channel handle.
        trace.Write(L"Error : No Status Channel\n");
        return GPS_NO_STATUS_CHANNEL;
    }
    CZeroBuffer buf = SizeIsSane(trace, dwSize) ? AllocZero(static_cast<size_t>(dwSize) + 1) : nullptr;
    if (!buf) {
        trace.Write(L"Error : Memory Alloc\n");
        return GPS_NO_MEMORY;
    }
    const unsigned long dwCapacity = dwSize;
    int nCount = GuardedBxCall(trace, L"BXGetAvailableChannel(2nd)", [&] {
        return m_fn.pGetAvailableChannel(BX_ADDR_PRINTER, strName.c_str(), buf.get(), &dwSize);
    });
    trace.Write(L"Channel count : %d\n", nCount);
    // The second call answers with the number of entries, so 0 or less means there is no list to
    // search.
    if (nCount <= 0) return nCount;
    // Never read past the buffer, whatever count and size the second call answered.
    const size_t nEntries = std::min<size_t>(static_cast<size_t>(nCount), dwCapacity / sizeof(BxChannelEntry));

    // The order of kStatusChannels sets the preference, not the order of the library's list. If
    // the first candidate stands last in that list, it is still chosen before a second candidate
    // standing first.
    for (const StatusChannel& candidate : kStatusChannels) {
        for (size_t i = 0; i < nEntries; ++i) {
            BxChannelEntry entry;
            // Copying the bytes out avoids reading the character buffer through a pointer of
            // another type, which would also demand proper alignment.
            std::memcpy(&entry, buf.get() + i * sizeof(entry), sizeof(entry));
            if (entry.dwChannelId != candidate.dwChannelId || (entry.wMode & BX_MODE_STATUS) == 0) continue;
            trace.Write(L"Channel : %08X Mode : %04X\n", entry.dwChannelId, entry.wMode);
            // The step changes here so that a failed open can be told from a failed channel list.
            m_eStep = OneShotStep::ChannelOpen;
            int hChannel = GuardedBxCall(trace, L"BXOpenChannel", [&] {
                return m_fn.pOpenChannel(BX_ADDR_PRINTER, strName.c_str(), entry.dwChannelId);
            });
            trace.Write(L"BXOpenChannel : %d\n", hChannel);
            m_dwChannelId = entry.dwChannelId;
            // The first match is final: when it cannot be opened, its result is returned and no
            // further candidate is tried.
            return hChannel;
        }
    }
    trace.Write(L"Error : No Status Channel\n");
    return GPS_NO_STATUS_CHANNEL;
}

// Fetches the reply into a buffer that is handed out through ppStatus before the second call. When
// that call fails the buffer is still set, and ProcMain frees it.
int CGetPrinterStatus::GetPrnStatus(int hChannel, BYTE** ppStatus) {
    CTraceScope trace(L"CGetPrinterStatus::GetPrnStatus");
    unsigned long dwSize = 0;
    int nResult = GuardedBxCall(trace, L"BXGetStatus(1st)", [&] { return m_fn.pGetStatus(hChannel, nullptr, &dwSize); });
    // A positive first answer also comes with the size: the reply is fetched the same way.
    if (nResult != BX_SIZE_RETURNED && nResult <= 0) {
        trace.Write(L"BXGetStatus(1st) : %d\n", nResult);
        return nResult;
    }
    // This buffer goes to the caller, so it is global memory rather than a CZeroBuffer. GPTR gives
    // fixed, zero-filled memory whose pointer GlobalFree accepts directly.
    BYTE* pBuffer = SizeIsSane(trace, dwSize)
                        ? static_cast<BYTE*>(::GlobalAlloc(GPTR, static_cast<SIZE_T>(dwSize) + 1))
                        : nullptr;
    if (pBuffer == nullptr) {
        trace.Write(L"Error : Memory Alloc\n");
        return GPS_NO_MEMORY;
    }
    *ppStatus = pBuffer;
    const unsigned long dwCapacity = dwSize;
    nResult = GuardedBxCall(trace, L"BXGetStatus(2nd)", [&] { return m_fn.pGetStatus(hChannel, pBuffer, &dwSize); });
    pBuffer[dwCapacity] = 0;  // the reply is text to the trace: it ends inside the buffer
    trace.Write(L"iSize = %d\n", nResult);
    // The sign is tested first because a negative result would turn into a huge number in the
    // unsigned comparison. An answer of 80 for a 64-byte buffer is cut to 64; with a reported size
    // of 0 it is cut to 0, which ProcMain treats as no reply.
    if (nResult > 0 && static_cast<unsigned long>(nResult) > dwCapacity) {
        // The library cannot have stored more than the buffer holds.
        trace.Write(L"Error : Reply size %d beyond buffer %lu\n", nResult, dwCapacity);
        nResult = static_cast<int>(dwCapacity);
    }
    return nResult;
}

// Undoes the start in reverse: the channel is closed while the library is still initialized, and
// the module goes last because both calls run inside it. Their results are not checked, so a
// failed close does not keep the release and unload from happening.
void CGetPrinterStatus::EndProc(int hChannel) {
    CTraceScope trace(L"CGetPrinterStatus::EndProc");
    if (m_hBxapi == nullptr) return;
    if (hChannel != 0) GuardedBxCall(trace, L"BXCloseChannel", [&] { return m_fn.pCloseChannel(hChannel); });
    GuardedBxCall(trace, L"BXRelease", [&] { return m_fn.pRelease(); });
    Unload();
}

}  // namespace pm
