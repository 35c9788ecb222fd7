/*
 * Runs a utility function on a worker thread, with one count of a named semaphore as the permit.
 * StartUtyCall takes the count without waiting, stores the printer, library path and function
 * number in members, and starts the thread. UtyCallMain reads those members, loads the library,
 * calls the export and gives the count back. A semaphore has no owning thread, so the count can be
 * taken on one thread and released on another. CheckUtyCall tests the same count.
 */
#include "trayicon/uty_call.h"

#include "shared/fault_guard.h"
#include "shared/install_info.h"
#include "shared/model_profile.h"
#include "shared/trace_log.h"
#include "trayicon/menu_text.h"

namespace pm {
namespace {

// Counted without the terminator and applied in two ways: IsUtyCallMenu cuts a longer profile
// value to this length, while StartUtyCall refuses a longer path.
constexpr size_t kMaxUtilityPathChars = 259;

using PFN_UTILITY = int(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*);

struct SUtilityFunction {
    int nNumber;
    const char* pszExport;
    const wchar_t* pszTrace;  // null: looked up, never called
};

// Rows are found by nNumber, not by position. Numbers 1, 2, 3 and 11 carry a trace name and are
// called; 5, for example, is looked up and then only logged as "default". A trace name makes a row
// callable through PFN_UTILITY, so the export must take exactly those four strings.
constexpr SUtilityFunction kFunctions[] = {
    {1, "UtPrintNozzleTestPatternW", L"pfPrintNozzleW"},
    {2, "UtCleanHeadW", L"pfCleaningW"},
    {3, "UtAlignGapW", L"pfAlignGapW"},
    {4, "WndInkReplacementW", nullptr},
    {5, "UtInkReplacementW", nullptr},
    {6, "UtSetupW", nullptr},
    {7, "UtAbsInkRepW", nullptr},
    {8, "UtSetupfromHlxW", nullptr},
    {9, "UtAlignCutterW", nullptr},
    {10, "UtCleanCutterW", nullptr},
    {11, "UtAutoCleanHeadW", L"pfAutoCleanHeadW"},
    {12, "UtSetupAutoCleanHeadW", nullptr},
    {13, "WndMaintenanceTankReplacementW", nullptr},
};

const SUtilityFunction* FindFunction(int nNumber) {
    for (const SUtilityFunction& function : kFunctions) {
        if (function.nNumber == nNumber) return &function;
    }
    return nullptr;
}

}  // namespace

CUtyCall::~CUtyCall() = default;

std::wstring CUtyCall::SemaphoreName(const std::wstring& strPrinterName) {
    std::wstring strName = L"HLX_UtyCall_OBJ_" + strPrinterName;
    // A kernel object name may hold no backslash after its namespace prefix, so a printer
    // "\\srv\P1" gives "HLX_UtyCall_OBJ_//srv/P1".
    for (wchar_t& ch : strName) {
        if (ch == L'\\') ch = L'/';
    }
    return strName;
}

BOOL CUtyCall::IsUtyCallMenu(const std::wstring& strDriverName, const std::wstring& strPrinterName,
                             const std::wstring& strModelId, const std::wstring& strCommand) {
    const std::wstring strProfile = GetInstallInfoString(strPrinterName, HlxDriverKey(strDriverName), L"Profile");
    if (strProfile.empty() || strModelId.empty()) return FALSE;
    std::wstring strUtility = CModelProfile(strProfile).ReadString(strModelId, L"UTILITY");
    if (strUtility.size() > kMaxUtilityPathChars) strUtility.resize(kMaxUtilityPathChars);
    // The empty test is needed because find() of an empty string succeeds at position 0, which
    // would make any command match.
    return !strUtility.empty() && strCommand.find(strUtility) != std::wstring::npos;
}

void CUtyCall::StartUtyCall(const std::wstring& strPrinterName, const std::wstring& strCommand) {
    CLineLog::Write(L"CUtyCall::StartUtyCall");
    if (!m_hSemaphore.IsValid()) {
        // When the name already exists, this opens that object and ignores the two counts, so a
        // call running in another process is seen as a count of 0.
        m_hSemaphore.Reset(::CreateSemaphoreW(nullptr, 1, 1, SemaphoreName(strPrinterName).c_str()));
        if (!m_hSemaphore.IsValid()) {
            CLineLog::Write(L"Error CreateSemaphore", static_cast<int>(::GetLastError()));
            return;
        }
    }
    // A timeout of 0 keeps the caller from blocking. Once the count is taken, each way out must
    // either release it or leave a running thread that will.
    if (::WaitForSingleObject(m_hSemaphore.Get(), 0) != WAIT_OBJECT_0) {
        CLineLog::Write(L"Utility executing");
        return;
    }
    std::wstring strLibrary;
    int nFunction = 0;
    if (!ParseUtilityCommand(strCommand, strLibrary, nFunction) || strLibrary.size() > kMaxUtilityPathChars) {
        CLineLog::Write(L"Error utility command", strCommand.c_str());
        ::ReleaseSemaphore(m_hSemaphore.Get(), 1, nullptr);
        return;
    }
    // Written only with the count held, so no thread of this object is reading them.
    m_strPrinterName = strPrinterName;
    m_strLibraryPath = strLibrary;
    m_nFunction = nFunction;
    // The previous thread has ended: it gave the semaphore back as its last act.
    if (m_hThread.IsValid()) ::WaitForSingleObject(m_hThread.Get(), INFINITE);
    // The thread works on this raw pointer, so the object must stay alive until the call has
    // ended.
    m_hThread.Reset(::CreateThread(nullptr, 0, &CUtyCall::ThreadProc, this, 0, nullptr));
    // With no thread to give the count back, it is released here.
    if (!m_hThread.IsValid()) {
        CLineLog::Write(L"Error CreateThread", static_cast<int>(::GetLastError()));
        ::ReleaseSemaphore(m_hSemaphore.Get(), 1, nullptr);
    }
}

DWORD WINAPI CUtyCall::ThreadProc(void* pParam) {
    static_cast<CUtyCall*>(pParam)->UtyCallMain();
    return 0;
}

void CUtyCall::UtyCallMain() {
    CLineLog::Write(L"Enter CUtyCall::UtyCallMain");
    // A full path is loaded as it stands, its dependencies looked for beside it.
    const DWORD dwFlags = m_strLibraryPath.find(L'\\') != std::wstring::npos ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
    CScopedModule library(::LoadLibraryExW(m_strLibraryPath.c_str(), nullptr, dwFlags));
    if (!library.IsValid()) {
        CLineLog::Write(L"Error LoadLibrary", m_strLibraryPath.c_str());
    } else {
        const SUtilityFunction* pFunction = FindFunction(m_nFunction);
        FARPROC pfn = pFunction != nullptr ? ::GetProcAddress(library.Get(), pFunction->pszExport) : nullptr;
        // Tested before pfn, so an unknown number or a row without a trace name logs "default"
        // whether or not the export exists.
        if (pFunction == nullptr || pFunction->pszTrace == nullptr) {
            CLineLog::Write(L"default", m_nFunction);
        } else if (pfn != nullptr) {
            auto pfnUtility = reinterpret_cast<PFN_UTILITY>(reinterpret_cast<void (*)()>(pfn));
            const std::wstring strTrace = pFunction->pszTrace;
            CLineLog::Write((L"Enter " + strTrace).c_str());
            const wchar_t* pszPrinter = m_strPrinterName.c_str();
            // A caught fault is only logged: the path goes on to unload the library and release
            // the semaphore, so later calls are not blocked. The utility's own return value is
            // dropped.
            if (!Guarded([&] { pfnUtility(pszPrinter, L"", L"", L""); })) {
                CLineLog::Write(L"Error : a fault inside the utility was caught");
            }
            CLineLog::Write((L"Exit " + strTrace).c_str());
        } else {
            CLineLog::Write(L"Error GetProcAddress", m_nFunction);
        }
        // Unloaded here, not at the end of the scope, so that the library is let go before the
        // semaphore admits the next call.
        library.Reset();
    }
    ::ReleaseSemaphore(m_hSemaphore.Get(), 1, nullptr);
    CLineLog::Write(L"Exit CUtyCall::UtyCallMain");
}

BOOL CUtyCall::CheckUtyCall(BOOL bWait) {
    // The handle is opened by the first StartUtyCall; before that, this object has started nothing
    // and the answer is TRUE.
    if (!m_hSemaphore.IsValid()) return TRUE;
    if (bWait) {
        // Given back at once: a semaphore outlives the process that took it whenever another
        // process holds it open, and would then block the printer's utility calls for good.
        ::WaitForSingleObject(m_hSemaphore.Get(), INFINITE);
        ::ReleaseSemaphore(m_hSemaphore.Get(), 1, nullptr);
        return TRUE;
    }
    // Tests by taking the count with no wait; a count obtained is handed straight back below.
    if (::WaitForSingleObject(m_hSemaphore.Get(), 0) != WAIT_OBJECT_0) {
        CLineLog::Write(L"Utility executing");
        return FALSE;
    }
    ::ReleaseSemaphore(m_hSemaphore.Get(), 1, nullptr);
    CLineLog::Write(L"Utility not executing");
    return TRUE;
}

}  // namespace pm
