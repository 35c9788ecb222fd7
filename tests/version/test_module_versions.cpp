// Every module of the package and every stand-in carries a version resource made from the one
// template; the product version reader against modules of every shape.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "core/bid/agent_control.h"
#include "shared/reg_key.h"
#include "tests/support/test_support.h"
#include "tests/version/version_test_util.h"
#include "window/file_version.h"

namespace pmtest {

namespace {

// BuiltVersionOf looks versions up in these rows, and the first test holds each row against the
// file in the bin folder.
const ModuleVersion kModules[] = {
#include "pm_module_versions.inc"
};

// A string of the English (United States, Unicode) block, and the fixed part, of a file's version
// resource.
struct VersionBlock {
    // Owns the whole resource. The pointer Fixed returns points into it and is good only until the
    // next Load or the end of the object.
    std::vector<BYTE> vecData;
    bool Load(const std::wstring& strPath) {
        DWORD dwHandle = 0;
        // A size of 0 means the file is missing or has no version resource; Load then returns
        // false with an empty buffer.
        const DWORD dwSize = ::GetFileVersionInfoSizeW(strPath.c_str(), &dwHandle);
        vecData.assign(dwSize, 0);
        return dwSize != 0 && ::GetFileVersionInfoW(strPath.c_str(), 0, dwSize, vecData.data());
    }
    std::wstring String(const wchar_t* pszName) {
        void* p = nullptr;
        UINT n = 0;
        const std::wstring strBlock = std::wstring(L"\\StringFileInfo\\040904B0\\") + pszName;
        // A visible marker instead of an empty text, so a missing string differs from an empty one
        // in a failed comparison.
        if (!::VerQueryValueW(vecData.data(), strBlock.c_str(), &p, &n) || p == nullptr) return L"<none>";
        return static_cast<const wchar_t*>(p);
    }
    const VS_FIXEDFILEINFO* Fixed() {
        void* p = nullptr;
        UINT n = 0;
        if (!::VerQueryValueW(vecData.data(), L"\\", &p, &n) || n < sizeof(VS_FIXEDFILEINFO)) return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*>(p);
    }
};

// The four numbers of a fixed version ("1.2.0.0" for "1.02.0.0" as well).
std::wstring Dotted(DWORD dwMs, DWORD dwLs) {
    return std::to_wstring(HIWORD(dwMs)) + L"." + std::to_wstring(LOWORD(dwMs)) + L"." + std::to_wstring(HIWORD(dwLs)) +
           L"." + std::to_wstring(LOWORD(dwLs));
}
// Brings a version text into the form made from the fixed numbers, part by part. Leading zeros go
// and text behind the digits is dropped, so "7.1 (de-AT)" gives "7.1". Missing parts are not
// filled up.
std::wstring Dotted(const std::wstring& strVersion) {
    std::wstring strOut;
    for (size_t nPos = 0; nPos <= strVersion.size();) {
        size_t nDot = strVersion.find(L'.', nPos);
        if (nDot == std::wstring::npos) nDot = strVersion.size();
        if (!strOut.empty()) strOut += L'.';
        strOut += std::to_wstring(std::wcstoul(strVersion.substr(nPos, nDot - nPos).c_str(), nullptr, 10));
        // Steps past the dot. After the last part nPos is size + 1, which ends the loop.
        nPos = nDot + 1;
    }
    return strOut;
}

bool EndsWithNoCase(const std::wstring& s, const wchar_t* pszEnd) {
    const size_t n = wcslen(pszEnd);
    // The length is checked first, since a shorter name would put the pointer before the start of
    // the string.
    return s.size() >= n && ::lstrcmpiW(s.c_str() + s.size() - n, pszEnd) == 0;
}

}  // namespace

// Stands outside the unnamed namespace because the version dialog tests call it too. Case is
// ignored, and a file without a row gives an empty text.
std::wstring BuiltVersionOf(const std::wstring& strFile) {
    for (const ModuleVersion& m : kModules) {
        if (::lstrcmpiW(m.pszFile, strFile.c_str()) == 0) return m.pszVersion;
    }
    return {};
}

namespace {

TEST(ModuleVersionTest, EveryModuleReadsBackItsOwnVersionAndName) {
    // Keeps the test from passing on an empty or cut-off table, over which the loop would check
    // little or nothing.
    ASSERT_GT(std::size(kModules), 20u);
    for (const ModuleVersion& m : kModules) {
        SCOPED_TRACE(ToUtf8(m.pszFile));
        const std::wstring strPath = BinDir() + L"\\" + m.pszFile;
        std::wstring strVersion;
        EXPECT_TRUE(pm::GetFileProductVersion(strPath, strVersion));
        EXPECT_EQ(strVersion, m.pszVersion);

        VersionBlock block;
        // Reads the resource a second way, independent of the reader under test. A failed load
        // ends the test, as the queries below need a filled buffer.
        ASSERT_TRUE(block.Load(strPath));
        EXPECT_EQ(block.String(L"OriginalFilename"), m.pszFile);
        EXPECT_EQ(block.String(L"FileDescription"), m.pszDescription);
        EXPECT_EQ(block.String(L"FileVersion"), m.pszVersion);
        EXPECT_EQ(block.String(L"CompanyName"), L"VOREK");
        const VS_FIXEDFILEINFO* pFixed = block.Fixed();
        ASSERT_NE(pFixed, nullptr);
        EXPECT_EQ(Dotted(pFixed->dwProductVersionMS, pFixed->dwProductVersionLS), Dotted(m.pszVersion));
        EXPECT_EQ(Dotted(pFixed->dwFileVersionMS, pFixed->dwFileVersionLS), Dotted(m.pszVersion));
        EXPECT_EQ(pFixed->dwFileType, EndsWithNoCase(m.pszFile, L".exe") ? DWORD{VFT_APP} : DWORD{VFT_DLL});
    }
}

TEST(ModuleVersionTest, OursCarryThePackageVersionAndTheStandInsTheirOwn) {
    // Modules of the package, and stand-ins of every outside component: none may be left without.
    for (const wchar_t* pszOurs : {L"pmcore.dll", L"pmstat.exe", L"pmdemo.exe", L"pmsim.exe", L"pmjobdemo.exe"}) {
        // A module without a row fails here as well, because its version comes back empty.
        EXPECT_EQ(BuiltVersionOf(pszOurs), PM_VERSION_TEXT) << ToUtf8(pszOurs);
    }
    std::set<std::wstring> versions;
    for (const wchar_t* pszStandIn : {L"BXAPI.DLL", L"qpgi10.dll", L"VKSAGENT.DLL", L"QAUDF1.DLL", L"VKS700UT.DLL"}) {
        const std::wstring strVersion = BuiltVersionOf(pszStandIn);
        EXPECT_FALSE(strVersion.empty()) << ToUtf8(pszStandIn);
        EXPECT_NE(strVersion, PM_VERSION_TEXT) << ToUtf8(pszStandIn);
        // The set drops duplicates, so a size of 5 below proves that all five versions differ.
        versions.insert(strVersion);
    }
    EXPECT_EQ(versions.size(), 5u);  // the dialog shows distinct numbers
    // These need a version only; it may equal another module's.
    for (const wchar_t* pszStandIn : {L"BXAPIPART.DLL", L"pmpgsrv.exe", L"qset32.dll", L"bxapiset.exe", L"pmdrvhost.exe",
                                      L"VKS700UT.EXE", L"VKS700RE.DLL", L"QSET32PART.DLL", L"pmsetup_sample.exe"}) {
        EXPECT_FALSE(BuiltVersionOf(pszStandIn).empty()) << ToUtf8(pszStandIn);
    }
}

TEST(ModuleVersionTest, EveryProgramAndLibraryBuiltCarriesAVersion) {
    // Test programs and the fixtures made to lack or bend a version resource aside.
    auto IsTestFile = [](const std::wstring& strName) {
        // rfind with position 0 matches at the start of the name only. The comparison is
        // case-sensitive: "PMVERLONG.DLL" is skipped, "pmcore.dll" is not.
        return strName.rfind(L"pm_", 0) == 0 || strName.rfind(L"pmbench", 0) == 0 || strName.rfind(L"PMVER", 0) == 0 ||
               strName.rfind(L"PMTIMER", 0) == 0;
    };
    int nModules = 0;
    for (const wchar_t* pszPattern : {L"\\*.exe", L"\\*.dll"}) {
        WIN32_FIND_DATAW find = {};
        HANDLE hFind = ::FindFirstFileW((BinDir() + pszPattern).c_str(), &find);
        ASSERT_NE(hFind, INVALID_HANDLE_VALUE);
        do {
            if (IsTestFile(find.cFileName)) continue;
            // Counted so that a nearly empty bin folder cannot pass unnoticed.
            ++nModules;
            std::wstring strVersion;
            // Works from the files on disk, not from kModules, so a built module without a row is
            // still checked for having a version.
            EXPECT_TRUE(pm::GetFileProductVersion(BinDir() + L"\\" + find.cFileName, strVersion))
                << ToUtf8(find.cFileName);
        } while (::FindNextFileW(hFind, &find));
        ::FindClose(hFind);
    }
    EXPECT_GT(nModules, 20);
}

TEST(ModuleVersionTest, TheSampleInstallerRecordsTheLibrarysVersion) {
    // As the bidirectional library's installer does, under the current name and the older one.
    pm::RegKey key;
    // The test only reads the key; it has to be in the registry before the run.
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, pm::kBxApiInfoKey));
    EXPECT_EQ(key.ReadString(L"BXAPIVersion"), BuiltVersionOf(L"BXAPI.DLL"));
    EXPECT_EQ(key.ReadString(L"Version"), BuiltVersionOf(L"BXAPI.DLL"));
}

TEST(FileProductVersionTest, ModulesOfEveryShape) {
    const struct {
        const wchar_t* pszFile;
        bool bFound;
        std::wstring strVersion;
    } cases[] = {
        {L"pmcore.dll", true, PM_VERSION_TEXT},
        {L"PMVERNONE.DLL", false, L""},       // no version resource
        {L"PMVERNOPRODUCT.DLL", false, L""},  // a translation without a product version
        {L"PMVERFIRST.DLL", false, L""},      // only the first translation is tried
        {L"PMVERGERMAN.DLL", true, L"7.1 (de-AT)"},
        {L"PMVEREMPTY.DLL", false, L""},
        {L"PMVERLONG.DLL", true, L"1.2.3.4-" + std::wstring(252, L'x')},  // cut at 260 characters
        {L"PMVERNOTRANS.DLL", false, L""},
        {L"NOSUCHFILE.DLL", false, L""},
        {L"", false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.pszFile));
        // The empty name has to reach the reader as an empty path; joined to the bin folder it
        // would name the folder instead.
        const std::wstring strPath = *c.pszFile ? BinDir() + L"\\" + c.pszFile : std::wstring();
        // Filled beforehand, so the cases that expect false also prove that a failing read clears
        // the text.
        std::wstring strVersion = L"left over";
        EXPECT_EQ(pm::GetFileProductVersion(strPath, strVersion), c.bFound);
        EXPECT_EQ(strVersion, c.strVersion);
    }
    std::wstring strVersion;
    EXPECT_FALSE(pm::GetFileProductVersion(BinDir(), strVersion));  // a folder
}

}  // namespace
}  // namespace pmtest
