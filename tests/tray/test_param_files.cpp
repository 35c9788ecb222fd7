// Parameter files on disk: what the writers put in them, the reader's indirection through "/FU"
// with its deletions, and the rule that nothing but a parameter file in the temporary folder is
// ever deleted, whatever name a command line or a Run entry plants.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "outside/sample/sample_install.h"
#include "shared/param_file.h"
#include "shared/win_util.h"
#include "tests/support/test_support.h"
#include "tests/tray/tray_test_util.h"
#include "trayicon/tray_app.h"

namespace {

std::string ReadBytes(const std::wstring& strPath) {
    pm::CScopedFile file(::CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.IsValid()) return {};
    std::string strBytes(::GetFileSize(file.Get(), nullptr), '\0');
    DWORD dwRead = 0;
    ::ReadFile(file.Get(), strBytes.data(), static_cast<DWORD>(strBytes.size()), &dwRead, nullptr);
    return strBytes;
}

std::string Utf16Bytes(const std::wstring& strText) {
    return std::string(reinterpret_cast<const char*>(strText.data()), strText.size() * sizeof(wchar_t));
}

bool WriteUtf16(const std::wstring& strPath, const std::wstring& strText) {
    return sample::WriteBytes(strPath, Utf16Bytes(strText));
}

std::wstring TempFolder() { return pm::ParamFileFolder(); }

// A new parameter file with the given text; its full path.
std::wstring MakeParamFile(const std::wstring& strText) {
    std::wstring strPath;
    EXPECT_TRUE(pm::WriteParamFileText(strText, false, strPath));
    return strPath;
}

}  // namespace

TEST(ParamFiles, WritersMakeUniqueFilesInTheTemporaryFolderWithLengthsOnEveryValue) {
    pm::CParamFile first, second;
    ASSERT_TRUE(first.CreateParamFile(L"P", L"O", L"M"));
    second.Record().m_fRemove = 1;
    ASSERT_TRUE(second.CreateParamFile(L"P", L"O", L"M"));
    EXPECT_NE(first.FileName(), second.FileName());
    for (const pm::CParamFile* pFile : {&first, &second}) {
        EXPECT_TRUE(pm::IsParamFileName(pFile->FileName())) << pmtest::ToUtf8(pFile->FileName());
        EXPECT_TRUE(pm::EqualsNoCase(pFile->Folder(), TempFolder()));
    }
    // UTF-16LE without byte-order mark or terminating zero, one line per switch, "\n" each.
    EXPECT_EQ(ReadBytes(first.FullPath()), Utf16Bytes(L"/P1 \"P\"\n/O1 \"O\"\n/M1 \"M\"\n"));
    EXPECT_EQ(ReadBytes(second.FullPath()), Utf16Bytes(L"/P1 \"P\"\n/O1 \"O\"\n/M1 \"M\"\n/R\n"));
    EXPECT_TRUE(pm::DeleteParamFile(first.FullPath()));
    EXPECT_TRUE(pm::DeleteParamFile(second.FileName()));  // the name alone: found in the temporary folder
    EXPECT_FALSE(pm::FileExists(first.FullPath()));
    EXPECT_FALSE(pm::FileExists(second.FullPath()));

    // The host's form carries its terminating zero.
    std::wstring strPath;
    ASSERT_TRUE(pm::WriteParamFileText(L"/E", true, strPath));
    EXPECT_EQ(ReadBytes(strPath), Utf16Bytes(std::wstring(L"/E\0", 3)));
    EXPECT_TRUE(pm::DeleteParamFile(strPath));

    // A value the reader could not take whole makes no file.
    pm::CParamFile tooLong;
    EXPECT_FALSE(tooLong.CreateParamFile(std::wstring(260, L'p'), L"O", L"M"));
    EXPECT_TRUE(tooLong.FileName().empty());
}

TEST(ParamFiles, PrinterNamesComeBackWholeThroughAFile) {
    const std::vector<std::wstring> names = {
        L"VOREK VK-S700", L"Office \"2\" /R", L"x\" /FU \"C:\\windows\\win.ini", L"line\n/EF \"HKCU\"\n",
        L"\\\\server\\share\\", std::wstring(259, L'"'), std::wstring(259, L'/'),
    };
    for (const std::wstring& strName : names) {
        SCOPED_TRACE(pmtest::ToUtf8(strName.substr(0, 40)));
        pm::CParamFile file;
        file.Record().m_fRemove = 1;
        ASSERT_TRUE(file.CreateParamFile(strName, L"LPT1:", L"VK-S700"));
        pm::CCommandRecord record;
        pm::ParseCommandText(record, L"/FU \"" + file.FileName() + L"\"");
        EXPECT_EQ(record.m_szPrinterName, strName);
        EXPECT_EQ(record.m_szPortName, L"LPT1:");
        EXPECT_EQ(record.m_szModelID, L"VK-S700");
        EXPECT_EQ(record.m_fRemove, 1);
        EXPECT_EQ(record.m_fIconInstall, 0);
        EXPECT_EQ(record.m_IconFrom, pm::ICONFROM_NONE);
        EXPECT_EQ(record.m_szParamFile, file.FileName());
        EXPECT_FALSE(pm::FileExists(file.FullPath())) << "the reader deletes the file it read";
    }
}

TEST(ParamFiles, TheIndirectionKeepsRunEntryFilesAndEndsOnLoops) {
    // A Run entry's file (/EF) survives for the next logon, whatever the root.
    for (const wchar_t* pszRoot : {L"HKCU", L"HKLM"}) {
        const std::wstring strPath = MakeParamFile(L"/P4 \"Prn1\"\n/O5 \"LPT1:\"\n");
        pm::CCommandRecord record;
        pm::ParseCommandText(record, L"/FU \"" + strPath + L"\" /EF \"" + pszRoot + L"\"");
        EXPECT_EQ(record.m_szPrinterName, L"Prn1");
        EXPECT_EQ(record.m_szPortName, L"LPT1:");
        EXPECT_TRUE(pm::FileExists(strPath)) << pmtest::ToUtf8(pszRoot);
        EXPECT_TRUE(pm::DeleteParamFile(strPath));
    }

    // A file that is missing leaves the outer switches alone.
    pm::CCommandRecord missing;
    pm::ParseCommandText(missing, L"/M2 \"VK\" /FU \"Q_S0.tmp\"");
    EXPECT_EQ(missing.m_szModelID, L"VK");
    EXPECT_TRUE(missing.m_szPrinterName.empty());

    // A file that names itself is read a bounded number of times, then deleted.
    const std::wstring strSelf = MakeParamFile(L"");
    ASSERT_TRUE(WriteUtf16(strSelf, L"/P4 \"Self\"\n/FU \"" + strSelf + L"\"\n"));
    pm::CCommandRecord self;
    pm::ParseCommandText(self, L"/FU \"" + strSelf + L"\"");
    EXPECT_EQ(self.m_szPrinterName, L"Self");
    EXPECT_EQ(self.m_szParamFile, strSelf);
    EXPECT_FALSE(pm::FileExists(strSelf));

    // ... and kept, when it came from a Run entry.
    const std::wstring strKept = MakeParamFile(L"");
    ASSERT_TRUE(WriteUtf16(strKept, L"/FU \"" + strKept + L"\" /EF \"HKCU\""));
    pm::CCommandRecord kept;
    pm::ParseCommandText(kept, L"/FU \"" + strKept + L"\"");
    EXPECT_EQ(kept.m_IconFrom, pm::ICONFROM_HKCU);
    EXPECT_TRUE(pm::FileExists(strKept));
    EXPECT_TRUE(pm::DeleteParamFile(strKept));
}

TEST(ParamFiles, OnlyParameterFilesInTheTemporaryFolderAreDeleted) {
    const std::wstring strTemp = TempFolder();
    const std::wstring strTag = traytest::ProcessTag();
    const std::wstring strSub = strTemp + L"pmtray_sub_" + strTag;
    ASSERT_TRUE(::CreateDirectoryW(strSub.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    const std::wstring strParent = strTemp.substr(0, strTemp.find_last_of(L'\\', strTemp.size() - 2) + 1);

    struct Case {
        const char* pszName;
        std::wstring strFile;   // made before the call (empty: none)
        std::wstring strAsked;  // the name DeleteParamFile is given
        bool bDeleted;
    };
    const std::wstring strOwn = MakeParamFile(L"/R");
    const std::vector<Case> cases = {
        {"a parameter file by its full path", strOwn, strOwn, true},
        {"another file in the temporary folder", strTemp + L"pmtray_keep_" + strTag + L".txt",
         strTemp + L"pmtray_keep_" + strTag + L".txt", false},
        {"the same by its name alone", strTemp + L"pmtray_keep_" + strTag + L".txt", L"pmtray_keep_" + strTag + L".txt", false},
        {"a parameter file's name in a folder below", strSub + L"\\Q_SABC.tmp", strSub + L"\\Q_SABC.tmp", false},
        {"the same relative to the temporary folder", strSub + L"\\Q_SABC.tmp", L"pmtray_sub_" + strTag + L"\\Q_SABC.tmp",
         false},
        {"a parameter file's name above the temporary folder", strParent + L"Q_SBCD.tmp", L"..\\Q_SBCD.tmp", false},
        {"a parameter file's form with other characters", strTemp + L"Q_S12.tmp.txt", strTemp + L"Q_S12.tmp.txt", false},
        {"a system file", L"", L"C:\\windows\\win.ini", false},
        {"nothing at all", L"", L"Q_SFFF0.tmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        if (!c.strFile.empty()) {
            ASSERT_TRUE(WriteUtf16(c.strFile, L"/R"));
        }
        const bool bExisted = pm::FileExists(c.strFile.empty() ? c.strAsked : c.strFile);
        EXPECT_EQ(pm::DeleteParamFile(c.strAsked), c.bDeleted);
        if (bExisted) {
            EXPECT_EQ(pm::FileExists(c.strFile.empty() ? c.strAsked : c.strFile), !c.bDeleted);
        }
        if (!c.strFile.empty()) ::DeleteFileW(c.strFile.c_str());
    }
    ::RemoveDirectoryW(strSub.c_str());
}

TEST(ParamFiles, RunEntriesNameOnlyParameterFilesForDeletion) {
    const std::wstring strKey = L"Software\\PmTrayTests\\Run" + traytest::ProcessTag();
    const std::wstring strOwn = MakeParamFile(L"/P1 \"P\"");
    struct Case {
        const char* pszName;
        std::wstring strData;
        std::wstring strFile;
        bool bDeleted;
    };
    const std::vector<Case> cases = {
        {"the entry's own parameter file", L"\"C:\\drv\\QICON2.EXE\" /FU \"" + strOwn + L"\" /EF \"HKCU\"", strOwn, true},
        {"a planted system file", L"\"C:\\drv\\QICON2.EXE\" /FU \"C:\\windows\\win.ini\" /EF \"HKCU\"",
         L"C:\\windows\\win.ini", false},
        {"no /F at all", L"\"C:\\drv\\QICON2.EXE\" \"C:\\windows\\win.ini\"", L"C:\\windows\\win.ini", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_TRUE(traytest::SetUserString(strKey, L"Printer", c.strData));
        ASSERT_TRUE(pm::FileExists(c.strFile));
        pm::CTrayIconApp::DelOldIconRegFile(HKEY_CURRENT_USER, strKey, L"Printer");
        EXPECT_EQ(pm::FileExists(c.strFile), !c.bDeleted);
    }
    ::RegDeleteKeyW(HKEY_CURRENT_USER, strKey.c_str());
}

TEST(ParamFiles, DeleteStartupRegFindsTheEntryByNameOrByItsFile) {
    const std::wstring strTag = traytest::ProcessTag();
    const std::wstring strByName = L"PmTray by name " + strTag;
    const std::wstring strByFile = L"PmTray by file " + strTag;
    const std::wstring strFile = L"C:\\users\\x\\Temp\\Q_S" + strTag + L".tmp";
    ASSERT_TRUE(traytest::SetUserString(traytest::kRunKey, strByName.c_str(), L"\"a.exe\" /FU \"other\""));
    ASSERT_TRUE(traytest::SetUserString(traytest::kRunKey, strByFile.c_str(), L"\"a.exe\" /FU \"" + strFile + L"\""));

    pm::CTrayIconApp::DeleteStartupReg(strByName, L"");
    EXPECT_FALSE(traytest::UserValueExists(traytest::kRunKey, strByName.c_str()));
    EXPECT_TRUE(traytest::UserValueExists(traytest::kRunKey, strByFile.c_str()));

    pm::CTrayIconApp::DeleteStartupReg(L"", strFile);
    EXPECT_FALSE(traytest::UserValueExists(traytest::kRunKey, strByFile.c_str()));
    traytest::DeleteUserValue(traytest::kRunKey, strByName.c_str());
    traytest::DeleteUserValue(traytest::kRunKey, strByFile.c_str());
}
