// The one loading rule for outside libraries, with copies of a stand-in library placed in the
// program's folder, the current directory, a folder on the PATH and a folder named by its path.
#include "shared/outside_library.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

std::wstring ModulePath(HMODULE hModule) {
    wchar_t szPath[MAX_PATH] = {};
    const DWORD nChars = ::GetModuleFileNameW(hModule, szPath, MAX_PATH);
    return std::wstring(szPath, nChars < MAX_PATH ? nChars : 0);
}

// A folder of its own below the temporary folder, with a "cwd" and a "path" folder in it; the
// files copied in are deleted with it.
class CLoadFolders {
public:
    CLoadFolders() {
        wchar_t szTemp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, szTemp);
        m_strRoot = std::wstring(szTemp) + L"pm_load_" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(m_strRoot.c_str(), nullptr);
        ::CreateDirectoryW(Cwd().c_str(), nullptr);
        ::CreateDirectoryW(PathDir().c_str(), nullptr);
    }
    ~CLoadFolders() {
        for (const std::wstring& strFile : m_vecFiles) ::DeleteFileW(strFile.c_str());
        ::RemoveDirectoryW(Cwd().c_str());
        ::RemoveDirectoryW(PathDir().c_str());
        ::RemoveDirectoryW(m_strRoot.c_str());
    }
    CLoadFolders(const CLoadFolders&) = delete;
    CLoadFolders& operator=(const CLoadFolders&) = delete;

    std::wstring Root() const { return m_strRoot; }
    std::wstring Cwd() const { return m_strRoot + L"\\cwd"; }
    std::wstring PathDir() const { return m_strRoot + L"\\path"; }
    bool CopyLibrary(const std::wstring& strTo) {
        m_vecFiles.push_back(strTo);
        return ::CopyFileW((pmtest::BinDir() + L"\\QAUDF1.DLL").c_str(), strTo.c_str(), FALSE) != FALSE;
    }

private:
    std::wstring m_strRoot;
    std::vector<std::wstring> m_vecFiles;
};

TEST(OutsideLibraryTest, ABareNameComesFromTheProgramOrSystemFolderAndAPathOnlyWhenAbsolute) {
    CLoadFolders folders;
    const std::wstring strProgramCopy = pmtest::BinDir() + L"\\PMLOADAPP" + std::to_wstring(::GetCurrentProcessId()) +
                                        L".DLL";
    ASSERT_TRUE(folders.CopyLibrary(strProgramCopy));
    ASSERT_TRUE(folders.CopyLibrary(folders.Cwd() + L"\\PMLOADCWD.DLL"));
    ASSERT_TRUE(folders.CopyLibrary(folders.PathDir() + L"\\PMLOADPATH.DLL"));

    // The current directory is the folder with "cwd" in it, and the PATH leads to "path" first.
    wchar_t szOldDir[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, szOldDir);
    std::vector<wchar_t> oldPath(32768, L'\0');
    const DWORD nOldPath = ::GetEnvironmentVariableW(L"PATH", oldPath.data(), static_cast<DWORD>(oldPath.size()));
    ASSERT_TRUE(::SetCurrentDirectoryW(folders.Root().c_str()));
    ASSERT_TRUE(::SetEnvironmentVariableW(L"PATH", (folders.PathDir() + L";" + oldPath.data()).c_str()));

    const std::wstring strProgramName = strProgramCopy.substr(strProgramCopy.rfind(L'\\') + 1);
    const struct {
        const char* pszName;
        std::wstring strName;
        std::wstring strLoaded;  // the file loaded; empty: not loaded
        DWORD dwError;           // when not loaded
    } cases[] = {
        {"bare name in the program's folder", strProgramName, strProgramCopy, 0},
        {"bare name of a system library", L"version.dll", L"version.dll", 0},
        {"bare name in the current directory only", L"PMLOADCWD.DLL", L"", ERROR_MOD_NOT_FOUND},
        {"bare name in a folder on the PATH only", L"PMLOADPATH.DLL", L"", ERROR_MOD_NOT_FOUND},
        {"relative path with a folder", L"cwd\\PMLOADCWD.DLL", L"", ERROR_BAD_PATHNAME},
        {"relative path from the current directory", L".\\cwd\\PMLOADCWD.DLL", L"", ERROR_BAD_PATHNAME},
        {"path on the current drive", folders.Cwd().substr(2) + L"\\PMLOADCWD.DLL", L"", ERROR_BAD_PATHNAME},
        {"empty name", L"", L"", ERROR_BAD_PATHNAME},
        {"absolute path", folders.Cwd() + L"\\PMLOADCWD.DLL", folders.Cwd() + L"\\PMLOADCWD.DLL", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        ::SetLastError(0);
        pm::CScopedModule module = pm::LoadOutsideLibrary(c.strName);
        const DWORD dwError = ::GetLastError();
        EXPECT_EQ(module.IsValid(), !c.strLoaded.empty());
        if (module.IsValid()) {
            const std::wstring strPath = ModulePath(module.Get());
            EXPECT_TRUE(strPath.size() >= c.strLoaded.size() &&
                        pm::EqualsNoCase(strPath.substr(strPath.size() - c.strLoaded.size()), c.strLoaded))
                << pmtest::ToUtf8(strPath);
        } else {
            EXPECT_EQ(dwError, c.dwError);
        }
    }

    ::SetCurrentDirectoryW(szOldDir);
    if (nOldPath > 0 && nOldPath < oldPath.size()) ::SetEnvironmentVariableW(L"PATH", oldPath.data());
}

}  // namespace
