/*
 * Opens the record that the processes of one simulator instance share and answers questions about
 * the printers in it. CSimShared::Open cleans the instance name, creates the hang event and hands
 * CSharedStateFile::Open a callback that clears a record of another layout. That lower layer takes
 * the mutex first and publishes the view last, so IsOpen stays false until the record has been
 * checked. FindPrinter, CurrentStep and CurrentState only read the state they are given and take
 * no lock themselves.
 */
#include "outside/simprinter/sim_shared.h"

#include <shlobj.h>

#include <cstring>

#include "outside/simprinter/reply_builder.h"

namespace sim {
namespace {

constexpr DWORD kLockTimeoutMs = 10000;
constexpr size_t kMaxInstanceName = 64;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `pszA` is zero-terminated; `pszB` ends at its zero or after `nMax` characters.
bool EqualsNoCase(const char* pszA, const char* pszB, size_t nMax)
{
    for (size_t i = 0; i < nMax; ++i) {
        if (LowerAscii(pszA[i]) != LowerAscii(pszB[i])) {
            return false;
        }
        if (pszA[i] == '\0') {
            return true;
        }
    }
    // All nMax characters matched, so pszB filled its field without a zero; the names are equal
    // only if pszA ends here too.
    return pszA[nMax] == '\0';
}

std::wstring CommonAppDataFolder()
{
    wchar_t szPath[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, szPath))) {
        return szPath;
    }
    const DWORD dwLength = GetEnvironmentVariableW(L"ProgramData", szPath, MAX_PATH);
    // The call returns 0 for an unset variable and the needed size for one that does not fit, so
    // both lead to the fixed path.
    return (dwLength > 0 && dwLength < MAX_PATH) ? std::wstring(szPath) : std::wstring(L"C:\\ProgramData");
}

}  // namespace

std::wstring SimInstanceName(const wchar_t* instance)
{
    std::wstring strName;
    if (instance != nullptr && instance[0] != L'\0') {
        strName = instance;
    } else {
        wchar_t szValue[256] = {};
        const DWORD dwLength = GetEnvironmentVariableW(L"PMSIM_INSTANCE", szValue, 256);
        if (dwLength > 0 && dwLength < 256) {
            strName = szValue;
        }
    }
    if (strName.empty()) {
        strName = L"default";
    }
    if (strName.size() > kMaxInstanceName) {
        strName.resize(kMaxInstanceName);
    }
    // The name becomes part of kernel object names and of a file name, where a backslash would act
    // as a separator. "lab 1\a" becomes "lab_1_a", so different inputs can select the same
    // instance.
    for (wchar_t& ch : strName) {
        const bool bKeep = (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9') ||
                           ch == L'-' || ch == L'_' || ch == L'.';
        if (!bKeep) {
            ch = L'_';
        }
    }
    return strName;
}

CSharedStateFile::CLock::CLock(const CSharedStateFile& file) : m_hMutex(file.m_hMutex.Get())
{
    if (m_hMutex != nullptr) {
        const DWORD dwWait = WaitForSingleObject(m_hMutex, kLockTimeoutMs);
        // An owner that died while holding the mutex leaves the state as it was; take it over.
        m_bLocked = dwWait == WAIT_OBJECT_0 || dwWait == WAIT_ABANDONED;
    }
}

CSharedStateFile::CLock::~CLock()
{
    if (m_bLocked) {
        ReleaseMutex(m_hMutex);
    }
}

bool CSharedStateFile::Open(const std::wstring& strObjectPrefix, const std::wstring& strFileName, size_t nSize,
                            void (*pfnPrepare)(void* pView))
{
    if (IsOpen()) {
        return true;
    }
    m_hMutex.Reset(CreateMutexW(nullptr, FALSE, (strObjectPrefix + L"_Lock").c_str()));
    if (!m_hMutex.Valid()) {
        return false;
    }
    CLock lock(*this);
    if (!lock.Locked()) {
        return false;
    }
    const std::wstring strFolder = CommonAppDataFolder() + L"\\PmSim";
    // The result is ignored because the folder usually exists already; if it could not be created,
    // opening the file below fails.
    CreateDirectoryW(strFolder.c_str(), nullptr);
    m_strFilePath = strFolder + L"\\" + strFileName;
    m_hFile.Reset(CreateFileW(m_strFilePath.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_hFile.Valid()) {
        return false;
    }
    // Mapping more bytes than the file holds extends it to nSize, so a new file needs no separate
    // sizing.
    m_hMapping.Reset(CreateFileMappingW(m_hFile.Get(), nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(nSize),
                                        (strObjectPrefix + L"_State").c_str()));
    if (!m_hMapping.Valid()) {
        return false;
    }
    void* pView = MapViewOfFile(m_hMapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, nSize);
    if (pView == nullptr) {
        return false;
    }
    pfnPrepare(pView);
    // Stored only after pfnPrepare has run, since IsOpen tests this view. After an earlier failure
    // Open can be called again, and each Reset closes the handle left from the previous try.
    m_view.Reset(pView);
    return true;
}

void CSimShared::Clear(SharedState& state)
{
    std::memset(static_cast<void*>(&state), 0, sizeof(state));   // as a new, empty file
    std::memcpy(state.magic, kSharedMagic, sizeof(kSharedMagic));
    state.version = kSharedVersion;
    state.totalSize = sizeof(SharedState);
    state.nextGeneration = 1;
}

bool CSimShared::Open(const wchar_t* instance)
{
    if (IsOpen()) {
        return true;
    }
    m_strInstance = SimInstanceName(instance);
    const std::wstring strPrefix = L"Local\\PmSim_" + m_strInstance;
    // Manual-reset and initially set, so waits pass until the event is reset. If the event already
    // exists, the initial state is ignored and a hang in force stays in force.
    m_hHang.Reset(CreateEventW(nullptr, TRUE, TRUE, (strPrefix + L"_Hang").c_str()));
    if (!m_hHang.Valid()) {
        return false;
    }
    const auto prepare = [](void* pView) {
        auto* pState = static_cast<SharedState*>(pView);
        // The size check also catches a changed structure whose version number stayed the same.
        if (std::memcmp(pState->magic, kSharedMagic, sizeof(kSharedMagic)) != 0 ||
            pState->version != kSharedVersion || pState->totalSize != sizeof(SharedState)) {
            Clear(*pState);
        }
    };
    if (!m_file.Open(strPrefix, m_strInstance + L".state", sizeof(SharedState), prepare)) {
        return false;
    }
    m_pState = static_cast<SharedState*>(m_file.View());
    return true;
}

int FindPrinter(const SharedState& state, int kind, const char* name)
{
    if (name == nullptr || (kind != 0 && kind != 1)) {
        return -1;
    }
    for (size_t i = 0; i < kMaxPrinters; ++i) {
        const SharedPrinter& printer = state.printers[i];
        if (printer.inUse == 0) {
            continue;
        }
        const char* pszCandidate = kind == 1 ? printer.config.printerName : printer.config.portName;
        const size_t nField = kind == 1 ? sizeof(printer.config.printerName) : sizeof(printer.config.portName);
        // An empty stored name never matches. With duplicates the lowest index wins.
        if (pszCandidate[0] != '\0' && EqualsNoCase(name, pszCandidate, nField - 1)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CurrentStep(const SharedPrinter& printer)
{
    if (printer.stepCount == 0) {
        return -1;
    }
    const size_t nCount = printer.stepCount < kMaxSteps ? printer.stepCount : kMaxSteps;
    const uint64_t qwNow = GetTickCount64();
    // The tick count restarts with Windows while the file survives. A start of 500000 read at tick
    // 20000 counts as 0 ms elapsed instead of wrapping to a huge value.
    const uint64_t qwElapsed = qwNow >= printer.scenarioStartMs ? qwNow - printer.scenarioStartMs : 0;
    return static_cast<int>(ActiveStep(printer.steps, nCount, printer.loop != 0, qwElapsed));
}

PrinterState CurrentState(const SharedPrinter& printer)
{
    const int nStep = CurrentStep(printer);
    return nStep < 0 ? printer.state : printer.steps[nStep].state;
}

}  // namespace sim
