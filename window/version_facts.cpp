/*
 * Fills one VersionFacts record for a printer by running separate lookups one after another.
 * ReadVersionFacts drives them; the helpers write into that shared record and report failures to
 * one shared trace. A failed step leaves the record's initial values, which PlanVersionRows later
 * reads as absent. One order matters: the driver key is read before the library check, because the
 * library name found there decides whether the default library is loaded at all.
 */
#include "window/version_facts.h"

#include <windows.h>

#include <vector>

#include "shared/install_info.h"
#include "shared/model_profile.h"
#include "shared/reg_key.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"
#include "window/file_version.h"

namespace pm {

namespace {

// The preferences host program, by "Q_SENV" or QRUN2.EXE in the install directory; the further
// program by "Q_SRCV" alone.
constexpr wchar_t kHostValue[] = L"Q_SENV";
constexpr wchar_t kHostDefaultFile[] = L"QRUN2.EXE";
constexpr wchar_t kProgramValue[] = L"Q_SRCV";

std::wstring ProductVersionOf(CTraceScope& trace, const wchar_t* pszWhat, const std::wstring& strPath) {
    std::wstring strVersion;
    if (strPath.empty()) {
        trace.Write(L"%s : not found\n", pszWhat);
    } else if (!GetFileProductVersion(strPath, strVersion)) {
        trace.Write(L"%s : no product version in %s\n", pszWhat, strPath.c_str());
    }
    return strVersion;
}

void ReadDriverVersion(CTraceScope& trace, const VersionSources& sources, VersionFacts& facts) {
    std::wstring strProfile;
    facts.bProfileFound = LocateProfile(sources.strDriverName, sources.strModelId, sources.strPrinterName, strProfile);
    if (!facts.bProfileFound) {
        trace.Write(L"profile not found\n");
        return;
    }
    facts.strDriverVersion = CModelProfile(strProfile).ReadString(sources.strModelId, L"VKWVER");
    // "N/A" marks a profile that was found but gives no version. PlanVersionRows compares against
    // this exact text and then keeps the template's text, so both places must change together.
    if (facts.strDriverVersion.empty()) facts.strDriverVersion = L"N/A";
}

void ReadDriverKey(CTraceScope& trace, const VersionSources& sources, VersionFacts& facts) {
    // Read before the key is opened, so the generation is recorded even when the early return
    // below leaves the library name, agent type and add-on name at their defaults.
    facts.nGeneration = GetBxapiVersion(sources.strDriverName, sources.strPrinterName);
    RegKey key;
    facts.bDriverKeyOpened = key.Open(HKEY_LOCAL_MACHINE, HlxDriverKey(sources.strDriverName));
    if (!facts.bDriverKeyOpened) {
        trace.Write(L"driver key not opened : %lu\n", ::GetLastError());
        return;
    }
    facts.strLibraryName = key.ReadString(L"BXAPI32");
    facts.dwSAgentType = key.ReadDword(L"SAgentType", 0);
    facts.strAddNetworkName = key.ReadString(L"ADDNETWORK_NAME");
}

void ReadLibraryInfo(CTraceScope& trace, const VersionSources& sources, VersionFacts& facts) {
    RegKey key;
    // The flag matters beyond the four texts: without this key the library row is hidden whatever
    // the generation.
    facts.bBxApiInfoKey = key.Open(HKEY_LOCAL_MACHINE, sources.strBxApiInfoKey);
    if (!facts.bBxApiInfoKey) {
        trace.Write(L"%s not opened : %lu\n", sources.strBxApiInfoKey.c_str(), ::GetLastError());
        return;
    }
    facts.strBxApiVersion = key.ReadString(L"BXAPIVersion");
    facts.strVersion = key.ReadString(L"Version");
    facts.strBxApi2Version = key.ReadString(L"BXAPI2Version");
    facts.strBxApi4Version = key.ReadString(L"BXAPI4Version");
}

// The default library, loaded by its file name from the program's and the system's folders
// (never the current directory) and freed at once: true when it lacks "BXGetEnvInfo".
bool DefaultLibraryLacksEnvInfo(CTraceScope& trace) {
    CScopedModule library(::LoadLibraryExW(kDefaultBxLibrary, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
    if (!library.IsValid()) {
        trace.Write(L"Error : LoadLibrary(%s) : %lu\n", kDefaultBxLibrary, ::GetLastError());
        // A library that cannot be loaded does not count as lacking the function, so the notice
        // stays hidden.
        return false;
    }
    return ::GetProcAddress(library.Get(), "BXGetEnvInfo") == nullptr;
}

}  // namespace

VersionSources VersionSources::FromIdentity(const CBaseInfo& info) {
    VersionSources sources;
    sources.strPrinterName = info.PrinterName();
    sources.strDriverName = info.DriverName();
    sources.strModelId = info.ModelId();
    return sources;
}

std::wstring OwnModulePath() {
    HMODULE hModule = nullptr;
    // The address of this very function identifies the module, so the lookup works in a DLL as
    // well as in an EXE. The reference count is left unchanged, so the handle must not be freed.
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(&OwnModulePath), &hModule)) {
        return {};
    }
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(hModule, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        // A result that fills the buffer means the path was cut off, so only a shorter one is
        // accepted. The buffer doubles from 260 to 520 and so on; if 33280 characters are still
        // too few, the loop gives up.
        if (n < buf.size()) return std::wstring(buf.data(), n);
        if (buf.size() >= 32768) return {};
        buf.resize(buf.size() * 2);
    }
}

VersionFacts ReadVersionFacts(const VersionSources& sources) {
    CTraceScope trace(L"ReadVersionFacts");
    VersionFacts facts;
    ReadDriverVersion(trace, sources, facts);

    std::wstring strPath;
    LocateHostProgram(sources.strDriverName, sources.strPrinterName, kHostValue, kHostDefaultFile, strPath);
    facts.strHostVersion = ProductVersionOf(trace, kHostValue, strPath);

    const std::wstring strCore = sources.strCoreModulePath.empty() ? OwnModulePath() : sources.strCoreModulePath;
    facts.strCoreVersion = ProductVersionOf(trace, L"monitoring library", strCore);

    ReadDriverKey(trace, sources, facts);
    ReadLibraryInfo(trace, sources, facts);

    // No default file: a missing value leaves nothing to look at.
    LocateHostProgram(sources.strDriverName, sources.strPrinterName, kProgramValue, std::wstring(), strPath);
    facts.strProgramVersion = ProductVersionOf(trace, kProgramValue, strPath);

    // An empty name counts as the default library, so this also runs when the driver key could not
    // be opened.
    if (SameLibraryName(EffectiveLibraryName(facts.strLibraryName), kDefaultBxLibrary)) {
        facts.bLibraryLacksEnvInfo = DefaultLibraryLacksEnvInfo(trace);
    }
    return facts;
}

}  // namespace pm
