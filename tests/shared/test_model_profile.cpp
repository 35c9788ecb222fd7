// The model profile reader and the locators that find the model's files.
#include "shared/model_profile.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "outside/sample/sample_install.h"
#include "outside/sample/sample_package.h"
#include "shared/win_util.h"
#include "tests/support/test_support.h"

namespace {

// A folder of its own with a profile and, optionally, resource library files beside it.
class CProfileFolder {
public:
    // Writes the profile as MODEL.DAT and gives each listed file the single byte "x". That is
    // enough where only a library's existence counts, but such a file can't be loaded.
    CProfileFolder(const std::wstring& strProfileText, const std::vector<std::wstring>& vecFiles) {
        wchar_t szTemp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, szTemp);
        // The tick count can be the same for folders made in quick succession, so the counter
        // keeps their names apart within one run.
        m_strDir = std::wstring(szTemp) + L"pm_profile_" + std::to_wstring(::GetTickCount()) + L"_" +
                   std::to_wstring(s_nCounter++);
        ::CreateDirectoryW(m_strDir.c_str(), nullptr);
        m_strProfile = m_strDir + L"\\MODEL.DAT";
        sample::WriteUtf16Text(m_strProfile, strProfileText);
        for (const std::wstring& strFile : vecFiles) {
            sample::WriteBytes(m_strDir + L"\\" + strFile, "x");
            // Remembered for the destructor, which has to empty the folder before RemoveDirectoryW
            // can remove it.
            m_vecFiles.push_back(m_strDir + L"\\" + strFile);
        }
    }
    // The folder goes last because RemoveDirectoryW fails on one that still has files in it. A
    // profile object must therefore do its reading while the folder object is alive.
    ~CProfileFolder() {
        for (const std::wstring& strFile : m_vecFiles) ::DeleteFileW(strFile.c_str());
        ::DeleteFileW(m_strProfile.c_str());
        ::RemoveDirectoryW(m_strDir.c_str());
    }
    const std::wstring& Profile() const { return m_strProfile; }

private:
    static inline int s_nCounter = 0;
    std::wstring m_strDir;
    std::wstring m_strProfile;
    std::vector<std::wstring> m_vecFiles;
};

// German is listed first and both languages carry TSS001 with different numbers, so a result of 7
// or 9 tells which section answered. HelpFile exists in the English section only.
const wchar_t kGermanEnglish[] =
    L"[VK-T300]\nINKCOLORNUM=6\nUTILITY=UT.DLL\n\n"
    L"[Language]\nGerman=07,01\nEnglish=09,01\n\n"
    L"[German]\nResDll=RESDE.DLL\nTSS001=7\nEmpty=\n\n"
    L"[English]\nResDll=RESEN.DLL\nTSS001=9\nHelpFile=EN.CHM\n";

TEST(ModelProfileTest, TheLanguageSectionIsTheBestMatch) {
    // A language entry gives the primary and the sublanguage in hexadecimal. A Windows language ID
    // keeps the primary in its low ten bits and the sublanguage above them: 0x0407 is 07,01 and
    // 0x0809 is 09,02. The second row therefore meets English=09,01 on the primary part alone.
    struct Case {
        const wchar_t* pszLanguages;
        unsigned short wLangId;
        const wchar_t* pszExpected;
    } const cases[] = {
        {L"German=07,01\nEnglish=09,01\n", 0x0407, L"German"},     // exact
        {L"German=07,01\nEnglish=09,01\n", 0x0809, L"English"},    // same primary language
        {L"German=07,01\nEnglish=09,01\n", 0x0411, L"English"},    // English when nothing fits
        {L"French=0C,01\nGerman=07,01\n", 0x0411, L"French"},      // else the first entry
        {L"UK=09,02\nUS=09,01\n", 0x0409, L"US"},                  // exact beats an earlier same primary
        {L"Japanese=11,01\nEnglish=9,1\n", 0x0411, L"Japanese"},   // hexadecimal 11 is 0x11
        {L"Odd= 0x7 , 1 ,more\nEnglish=09,01\n", 0x0407, L"Odd"},   // other characters are skipped
        {L"", 0x0409, L""},                                         // no languages at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pmtest::ToUtf8(c.pszLanguages) + " for " + std::to_string(c.wLangId));
        CProfileFolder folder(std::wstring(L"[Language]\n") + c.pszLanguages, {});
        EXPECT_EQ(pm::CModelProfile(folder.Profile()).MatchLanguageSection(c.wLangId), c.pszExpected);
    }
}

// Unlike MatchLanguageSection, ChooseLanguageSection also looks for the resource library each
// section names, so the same language ID gives different sections as the files change.
TEST(ModelProfileTest, AMissingResourceLibraryFallsBackToUsEnglishThenToTheFirstThatExists) {
    const wchar_t kThree[] =
        L"[Language]\nGerman=07,01\nFrench=0C,01\nEnglish=09,01\n"
        L"[German]\nResDll=RESDE.DLL\n[French]\nResDll=RESFR.DLL\n[English]\nResDll=RESEN.DLL\n";
    // German is asked for throughout. Without RESDE.DLL the choice is English, although French
    // stands earlier in the list, so the English preference outranks list order. With RESFR.DLL
    // alone French is taken, and with no library at all the result is empty.
    struct Case {
        std::vector<std::wstring> vecFiles;
        const wchar_t* pszExpected;
    } const cases[] = {
        {{L"RESDE.DLL", L"RESEN.DLL"}, L"German"},
        {{L"RESEN.DLL", L"RESFR.DLL"}, L"English"},
        {{L"RESFR.DLL"}, L"French"},
        {{}, L""},
    };
    for (const Case& c : cases) {
        CProfileFolder folder(kThree, c.vecFiles);
        EXPECT_EQ(pm::CModelProfile(folder.Profile()).ChooseLanguageSection(0x0407), c.pszExpected)
            << c.vecFiles.size() << " files";
    }
}

// Reading a language string gives 0 when the key is found, -2 when the chosen section lacks the
// key, and -1 when no language section can be chosen. The integer readers have no such code and
// hand back the caller's default instead.
TEST(ModelProfileTest, ReadersAnswerFoundEmptyOrFailed) {
    CProfileFolder folder(kGermanEnglish, {L"RESEN.DLL"});
    pm::CModelProfile profile(folder.Profile());
    // The user's language of the prefix is English; German has no resource library here.
    std::wstring strValue;
    EXPECT_EQ(profile.ReadLangString(L"HelpFile", strValue), 0);
    EXPECT_EQ(strValue, L"EN.CHM");
    EXPECT_EQ(profile.ReadLangString(L"NoSuchKey", strValue), -2);
    // Eight wide characters leave room for seven and the terminator, so the nine of RESEN.DLL are
    // cut to RESEN.D. The call still reports 0.
    wchar_t szBuffer[8] = {};
    EXPECT_EQ(profile.ReadLangString(L"ResDll", szBuffer, 8), 0);
    EXPECT_STREQ(szBuffer, L"RESEN.D");  // cut to the buffer, never past it
    // 9 is the English value; 7 would mean the German section was used despite its missing
    // library.
    EXPECT_EQ(profile.ReadLangInt(L"TSS001", 0), 9);
    EXPECT_EQ(profile.ReadLangInt(L"TSS099", 4), 4);
    EXPECT_EQ(profile.ReadInt(L"VK-T300", L"INKCOLORNUM", 4), 6);
    EXPECT_EQ(profile.ReadInt(L"VK-T300", L"Missing", 4), 4);
    EXPECT_EQ(profile.ReadString(L"VK-T300", L"UTILITY"), L"UT.DLL");

    // A profile that can be read but has no [Language] section gives -1 for strings and the
    // default for numbers.
    CProfileFolder noLanguage(L"[VK-T300]\nINKCOLORNUM=2\n", {});
    pm::CModelProfile bare(noLanguage.Profile());
    EXPECT_EQ(bare.ReadLangString(L"ResDll", strValue), -1);
    EXPECT_EQ(bare.ReadLangString(L"ResDll", szBuffer, 8), -1);
    EXPECT_EQ(bare.ReadLangInt(L"TSS001", 3), 3);

    // A profile that doesn't exist answers just like one without languages: the default or -1.
    pm::CModelProfile missing(L"C:\\no\\such\\profile.dat");
    EXPECT_EQ(missing.ReadInt(L"VK-T300", L"INKCOLORNUM", 4), 4);
    EXPECT_EQ(missing.ReadLangString(L"ResDll", strValue), -1);
}

TEST(ModelProfileTest, ALongLanguageSectionIsReadWhole) {
    std::wstring strText = L"[Language]\n";
    // Sixty entries put about a thousand characters ahead of Target. All have primary language 0C
    // with sublanguages 00 to 08, so none can match 0x0407. If the section were cut short, the
    // answer would be the first entry, Language0, as there is no English to fall back on.
    for (int i = 0; i < 60; ++i) strText += L"Language" + std::to_wstring(i) + L"=0C,0" + std::to_wstring(i % 9) + L"\n";
    strText += L"Target=07,01\n";
    CProfileFolder folder(strText, {});
    EXPECT_EQ(pm::CModelProfile(folder.Profile()).MatchLanguageSection(0x0407), L"Target");
}

// The locators, through the spooler and the install information of a driver of the test's own.
TEST(LocatorTest, FindTheModelsFilesFromTheInstallInformation) {
    const wchar_t kDriver[] = L"PM Locator Driver";
    const wchar_t kPrinter[] = L"PM Locator Printer";
    struct Case {
        const char* pszName;
        std::string strInstallPath;  // the REGENTER value of "InstallPath"
    } const cases[] = {
        {"without a trailing backslash", "DRIVERDIR"},
        {"with a trailing backslash", "DRIVERDIR+\"\\\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        pmtest::CTestDriver::Files files;
        files.strProfile = std::wstring(kGermanEnglish) +
                           L"\n[User Mode Printer Driver Information]\nSADatI=PM_Locator_Driver.INF\n";
        files.strProfile.replace(files.strProfile.find(L"UTILITY"), 0, L"PrnDll=pmcore.dll\nBmpDll=BMP.DLL\n");
        files.strInstallInfo = pmtest::InstallInfoText(
            kDriver, {{"InstallPath", c.strInstallPath},
                      {"Profile", "DRIVERDIR+\"\\PM_Locator_Driver.DAT\""},
                      {"Q_SRUN", "DRIVERDIR+\"\\NOSUCH.EXE\""},
                      {"BXAPI_VERSION", "4"}});
        files.vecRenamed = {{L"VKS700RE.DLL", L"RESEN.DLL"}, {L"VKS700RE.DLL", L"PMLOCRUN.EXE"}};
        pmtest::CTestDriver driver(kDriver, files);
        ASSERT_TRUE(driver.IsInstalled()) << driver.LastError();
        pmtest::CTestPrinter printer(kPrinter, kDriver);
        ASSERT_TRUE(printer.IsAdded());
        const std::wstring strDir = driver.Dir() + L"\\";

        for (const std::wstring& strPrinter : {std::wstring(kPrinter), std::wstring()}) {
            std::wstring strPath;
            EXPECT_TRUE(pm::LocateInstallPath(kDriver, strPrinter, strPath));
            EXPECT_EQ(strPath, strDir);
            EXPECT_TRUE(pm::LocateProfile(kDriver, L"VK-T300", strPrinter, strPath));
            EXPECT_EQ(strPath, driver.Dir() + L"\\PM_Locator_Driver.DAT");
            EXPECT_TRUE(pm::LocateResourceDll(kDriver, L"VK-T300", strPrinter, strPath));
            EXPECT_EQ(strPath, strDir + L"RESEN.DLL");
            EXPECT_TRUE(pm::LocateBitmapDll(kDriver, L"VK-T300", strPrinter, strPath));
            EXPECT_EQ(strPath, strDir + L"BMP.DLL");  // named by the profile; not checked for existence
            EXPECT_TRUE(pm::LocateMonitoringDll(kDriver, L"VK-T300", strPrinter, strPath));
            EXPECT_EQ(strPath, strDir + L"pmcore.dll");
            // The value names a missing file: the default file in the install directory. The
            // defaults are the test's own names: the sample package's programs share the folder.
            EXPECT_TRUE(pm::LocateHostProgram(kDriver, strPrinter, L"Q_SRUN", L"PMLOCRUN.EXE", strPath));
            EXPECT_EQ(strPath, strDir + L"PMLOCRUN.EXE");
            EXPECT_FALSE(pm::LocateHostProgram(kDriver, strPrinter, L"Q_SICN", L"PMLOCICN.EXE", strPath));
            EXPECT_EQ(strPath, L"");
            EXPECT_TRUE(pm::LocateMonitoringService(kDriver, strPrinter, strPath));
            EXPECT_EQ(strPath, strDir + L"QSRV2.EXE");
            EXPECT_EQ(pm::GetBxapiVersion(kDriver, strPrinter), 4);
        }
    }
}

// The driver's own Profile value points to a file that doesn't exist, so the lookup moves on to
// the shared Profile key, where the value name is the model ID.
TEST(LocatorTest, TheProfileKeyServesWhenTheDriverNamesNoProfile) {
    const wchar_t kDriver[] = L"PM Locator Driver 2";
    pmtest::CTestDriver::Files files;
    files.strProfile = L"[VK-T301]\n[User Mode Printer Driver Information]\nSADatI=PM_Locator_Driver_2.INF\n";
    // Two key paths get the labels D and P, and each REGENTER line picks its key by label. D holds
    // the driver's own values, P the profile path for each model.
    files.strInstallInfo =
        "[Install]\r\nREGPATH=D,\"HKEY_LOCAL_MACHINE\\Software\\VOREK\\HLX3\\Driver\\PM Locator Driver 2\"\r\n"
        "REGPATH=P,\"HKEY_LOCAL_MACHINE\\Software\\VOREK\\HLX3\\Profile\"\r\n"
        "REGENTER=D,\"InstallPath\",\"C:\\no\\such\\folder\"\r\n"
        "REGENTER=D,\"Profile\",\"C:\\no\\such\\folder\\X.DAT\"\r\n"
        "REGENTER=P,\"VK-T301\",\"C:\\profiles\\VK-T301.DAT\"\r\n";
    pmtest::CTestDriver driver(kDriver, files);
    ASSERT_TRUE(driver.IsInstalled()) << driver.LastError();
    std::wstring strPath;
    EXPECT_TRUE(pm::LocateProfile(kDriver, L"VK-T301", L"", strPath));
    EXPECT_EQ(strPath, L"C:\\profiles\\VK-T301.DAT");  // taken as it stands
    // VK-T999 has no entry under the P key, so both sources fail.
    EXPECT_FALSE(pm::LocateProfile(kDriver, L"VK-T999", L"", strPath));
    EXPECT_FALSE(pm::LocateInstallPath(kDriver, L"", strPath));  // the folder does not exist
    EXPECT_FALSE(pm::LocateMonitoringService(kDriver, L"", strPath));
    // This install information holds no BXAPI_VERSION, which gives -1.
    EXPECT_EQ(pm::GetBxapiVersion(kDriver, L""), -1);
}

// Needs the sample package to be installed beforehand. Success of a locator is not taken as
// enough: the path it returns is checked on disk as well, and strPath is reused, so each check
// must follow its own call.
TEST(LocatorTest, TheSamplePrintersFilesAreAllFound) {
    std::wstring strPath;
    EXPECT_TRUE(pm::LocateProfile(sample::kDriverName, sample::kModelId, sample::kPrinterName, strPath));
    EXPECT_TRUE(pm::FileExists(strPath)) << pmtest::ToUtf8(strPath);
    EXPECT_TRUE(pm::LocateResourceDll(sample::kDriverName, sample::kModelId, sample::kPrinterName, strPath));
    EXPECT_TRUE(pm::FileExists(strPath)) << pmtest::ToUtf8(strPath);
}

}  // namespace
