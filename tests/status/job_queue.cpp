/*
 * Keeps documents open as held jobs and redirects this program's EnumJobsW import to a function
 * that reports them. CQueuedJob adds its id to a shared list once the document has started and
 * takes it out in End; SeamEnumJobsW walks that list on a size query. CEnumJobsSeam finds the
 * import slot, saves the real function and swaps the pointer, and its destructor puts it back.
 */
#include "tests/status/job_queue.h"

#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace statustest {

namespace {

using PFN_EnumJobsW = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);

std::vector<DWORD> g_vecHeldJobs;     // jobs of open documents, oldest first
// Set only while a seam is installed, so it also serves to refuse a second one.
PFN_EnumJobsW g_pfnRealEnumJobs = nullptr;

BOOL WINAPI SeamEnumJobsW(HANDLE hPrinter, DWORD dwFirstJob, DWORD dwNoJobs, DWORD dwLevel, LPBYTE pJob, DWORD cbBuf,
                          LPDWORD pcbNeeded, LPDWORD pcReturned) {
    if (pJob != nullptr && cbBuf != 0) {
        return g_pfnRealEnumJobs(hPrinter, dwFirstJob, dwNoJobs, dwLevel, pJob, cbBuf, pcbNeeded, pcReturned);
    }
    DWORD dwNeeded = 0, dwIndex = 0;
    for (DWORD dwJobId : g_vecHeldJobs) {
        DWORD cbJob = 0;
        ::GetJobW(hPrinter, dwJobId, dwLevel, nullptr, 0, &cbJob);
        // GetJobW without a buffer fails but reports the size it needs; an id it can't find leaves
        // 0 here.
        if (cbJob == 0) continue;  // not (or no longer) in this printer's queue
        // Selects the positions asked for, counted over the jobs found. With sizes 200, 300 and
        // 400, first 1 and count 1, only 300 is added. Subtracting keeps a very large count from
        // overflowing.
        if (dwIndex >= dwFirstJob && dwIndex - dwFirstJob < dwNoJobs) dwNeeded += cbJob;
        ++dwIndex;
    }
    if (pcbNeeded != nullptr) *pcbNeeded = dwNeeded;
    if (pcReturned != nullptr) *pcReturned = 0;
    // The spooler's usual protocol: success with size 0 means no jobs, while a failure with the
    // size means call again with a buffer.
    if (dwNeeded == 0) return TRUE;
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
}

// The import table entry of pszName from pszDll in a module; null when the module does not
// import it by name.
void** FindImportSlot(HMODULE hModule, const char* pszDll, const char* pszName) {
    BYTE* pBase = reinterpret_cast<BYTE*>(hModule);
    const auto* pDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(pBase);
    const auto* pNt = reinterpret_cast<const IMAGE_NT_HEADERS*>(pBase + pDos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return nullptr;
    for (auto* pDesc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(pBase + dir.VirtualAddress); pDesc->Name != 0;
         ++pDesc) {
        if (::lstrcmpiA(reinterpret_cast<const char*>(pBase + pDesc->Name), pszDll) != 0) continue;
        if (pDesc->OriginalFirstThunk == 0) return nullptr;  // names not kept
        // Two parallel arrays: the loader overwrites the slots with addresses while the names stay
        // readable, so both pointers must advance together.
        auto* pNames = reinterpret_cast<IMAGE_THUNK_DATA*>(pBase + pDesc->OriginalFirstThunk);
        auto* pSlots = reinterpret_cast<IMAGE_THUNK_DATA*>(pBase + pDesc->FirstThunk);
        for (; pNames->u1.AddressOfData != 0; ++pNames, ++pSlots) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(pNames->u1.Ordinal)) continue;
            const auto* pByName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(pBase + pNames->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(pByName->Name), pszName) == 0) {
                return reinterpret_cast<void**>(&pSlots->u1.Function);
            }
        }
    }
    return nullptr;
}

// Import tables may be read-only, so the page is opened for the write and its protection restored.
// A failure is silent; the caller has to read the slot back.
void WriteSlot(void** pSlot, void* pValue) {
    DWORD dwOld = 0;
    if (!::VirtualProtect(pSlot, sizeof(*pSlot), PAGE_READWRITE, &dwOld)) return;
    *pSlot = pValue;
    ::VirtualProtect(pSlot, sizeof(*pSlot), dwOld, &dwOld);
}

}  // namespace

CQueuedJob::CQueuedJob(const std::wstring& strPrinterName) {
    std::wstring strName = strPrinterName;
    if (!::OpenPrinterW(strName.data(), &m_hPrinter, nullptr)) {
        m_hPrinter = nullptr;
        return;
    }
    // GetTempFileNameW with 0 creates the file to reserve the name, so there is one to delete even
    // when the document doesn't start.
    wchar_t szTemp[MAX_PATH] = {}, szFile[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, szTemp);
    ::GetTempFileNameW(szTemp, L"pmj", 0, szFile);
    m_strOutput = szFile;
    DOC_INFO_1W doc = {};
    doc.pDocName = const_cast<wchar_t*>(L"Status test job");
    doc.pOutputFile = m_strOutput.data();
    doc.pDatatype = const_cast<wchar_t*>(L"RAW");
    m_dwJobId = ::StartDocPrinterW(m_hPrinter, 1, reinterpret_cast<BYTE*>(&doc));
    if (m_dwJobId == 0) return;
    char szData[] = "status test page\r\n";
    DWORD dwWritten = 0;
    ::StartPagePrinter(m_hPrinter);
    ::WritePrinter(m_hPrinter, szData, sizeof(szData) - 1, &dwWritten);
    // Reached only with a valid id, so the list never holds 0.
    g_vecHeldJobs.push_back(m_dwJobId);
}

CQueuedJob::~CQueuedJob() {
    // The document must end while the handle is open, and the output file goes last, once the
    // spooler is done with it.
    End();
    if (m_hPrinter != nullptr) ::ClosePrinter(m_hPrinter);
    if (!m_strOutput.empty()) ::DeleteFileW(m_strOutput.c_str());
}

void CQueuedJob::End() {
    // Makes a second call harmless, as when the destructor follows an explicit End.
    if (m_dwJobId == 0) return;
    ::EndPagePrinter(m_hPrinter);
    ::EndDocPrinter(m_hPrinter);
    g_vecHeldJobs.erase(std::remove(g_vecHeldJobs.begin(), g_vecHeldJobs.end(), m_dwJobId), g_vecHeldJobs.end());
    m_dwJobId = 0;
}

CEnumJobsSeam::CEnumJobsSeam() {
    // A null module name means the program itself, so calls made from DLLs are not redirected.
    void** pSlot = FindImportSlot(::GetModuleHandleW(nullptr), "winspool.drv", "EnumJobsW");
    if (pSlot == nullptr || g_pfnRealEnumJobs != nullptr) return;
    m_pReal = *pSlot;
    // Set before the slot changes, because the replacement calls through it.
    g_pfnRealEnumJobs = reinterpret_cast<PFN_EnumJobsW>(m_pReal);
    WriteSlot(pSlot, reinterpret_cast<void*>(&SeamEnumJobsW));
    if (*pSlot == reinterpret_cast<void*>(&SeamEnumJobsW)) {
        m_pSlot = pSlot;
    } else {
        g_pfnRealEnumJobs = nullptr;
    }
}

CEnumJobsSeam::~CEnumJobsSeam() {
    if (m_pSlot == nullptr) return;
    // The slot is restored first, so that no redirected call meets a null pointer.
    WriteSlot(m_pSlot, m_pReal);
    g_pfnRealEnumJobs = nullptr;
}

}  // namespace statustest
