// The shared printer map as processes use it: the named mapping, windows that count only while
// they live (and, for tray programs, only while they are tray windows), the map's name from the
// driver's install information, a mapping of that name that someone made too small, and three
// processes with one holder that crashed.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "shared/param_file.h"
#include "shared/printer_map.h"
#include "shared/trace_log.h"
#include "tests/support/test_support.h"
#include "tests/tray/tray_test_util.h"

namespace {

using pmtest::CTestDriver;
using pmtest::CTestPrinter;

HWND MakeWindow() {
    return ::CreateWindowExW(0, L"STATIC", L"map test", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// A printer's registration held by this process: the map handle is closed with the object.
struct SHeld {
    int nResult = -1;
    HWND hLive = nullptr;
    HANDLE hMap = nullptr;
    ~SHeld() {
        if (hMap != nullptr) ::CloseHandle(hMap);
    }
};

void Check(SHeld& held, const std::wstring& strPrinter, int nKind, HWND hRegister) {
    if (held.hMap != nullptr) ::CloseHandle(held.hMap);
    held.hMap = nullptr;
    held.nResult = pm::MultiExecuteCheck(strPrinter, L"", nKind, hRegister, &held.hLive, &held.hMap);
}

// The result line a map holder wrote: result, live window, own window.
bool ReadHolderResult(const std::wstring& strFile, int& nResult, unsigned& uLive, unsigned& uOwn) {
    FILE* pFile = _wfopen(strFile.c_str(), L"r");
    if (pFile == nullptr) return false;
    const bool bRead = std::fscanf(pFile, "%d %u %u", &nResult, &uLive, &uOwn) == 3;
    std::fclose(pFile);
    return bRead;
}

}  // namespace

TEST(PrinterMap, LiveWindowsCountAndDeadOnesAreReplaced) {
    pmtest::CTraceCapture trace;
    const std::wstring strPrinter = L"PM Map Test " + traytest::ProcessTag();
    HWND hFirst = MakeWindow();
    HWND hSecond = MakeWindow();
    ASSERT_NE(hFirst, nullptr);

    SHeld first, second;
    Check(first, strPrinter, pm::MAPKIND_STATUS, hFirst);
    EXPECT_EQ(first.nResult, pm::MAPCHECK_REGISTERED);
    ASSERT_NE(first.hMap, nullptr);
    EXPECT_TRUE(trace.Has(L"exit : CheckMapPrinter(0)[3]"));

    // Another window of the same kind for the same printer (any letter case): the first one's.
    Check(second, L"pm map test " + traytest::ProcessTag(), pm::MAPKIND_STATUS, hSecond);
    EXPECT_EQ(second.nResult, pm::MAPCHECK_LIVE);
    EXPECT_EQ(second.hLive, hFirst);

    // The first window is gone without releasing its registration: it no longer counts.
    ::DestroyWindow(hFirst);
    Check(second, strPrinter, pm::MAPKIND_STATUS, hSecond);
    EXPECT_EQ(second.nResult, pm::MAPCHECK_REGISTERED);
    EXPECT_TRUE(trace.Has(L"exit : CheckMapPrinter(0)[2]"));

    // A window that is not a tray program's never counts as the tray program.
    SHeld tray;
    Check(tray, strPrinter, pm::MAPKIND_TRAY, hSecond);
    EXPECT_EQ(tray.nResult, pm::MAPCHECK_REGISTERED);
    Check(tray, strPrinter, pm::MAPKIND_TRAY, hSecond);
    EXPECT_EQ(tray.nResult, pm::MAPCHECK_REGISTERED) << "a planted window is not posted to";

    // The tray program's start marker is replaced by its window.
    EXPECT_EQ(pm::SethWindow(strPrinter, L"", hSecond, pm::MAPKIND_PREFERENCES), 0);
    EXPECT_EQ(pm::SethWindow(L"PM Map Nobody " + traytest::ProcessTag(), L"", hSecond, pm::MAPKIND_TRAY), -2);
    SHeld prefs;
    Check(prefs, strPrinter, pm::MAPKIND_PREFERENCES, hFirst);
    EXPECT_EQ(prefs.nResult, pm::MAPCHECK_LIVE);
    EXPECT_EQ(prefs.hLive, hSecond);

    // Released by every kind, the record is free again and the next registration claims one.
    pm::ReleaseMapPrinter(&second.hMap, strPrinter, L"", pm::MAPKIND_STATUS);
    pm::ReleaseMapPrinter(&second.hMap, strPrinter, L"", pm::MAPKIND_PREFERENCES);
    pm::ReleaseMapPrinter(&second.hMap, strPrinter, L"", pm::MAPKIND_TRAY);
    pmtest::DeleteTraceFile();
    Check(prefs, strPrinter, pm::MAPKIND_PREFERENCES, hSecond);
    EXPECT_TRUE(trace.Has(L"exit : CheckMapPrinter(0)[3]"));
    pm::ReleaseMapPrinter(&prefs.hMap, strPrinter, L"", pm::MAPKIND_PREFERENCES);
    ::DestroyWindow(hSecond);
}

TEST(PrinterMap, TheDriverNamesTheMapAndAMapMadeTooSmallIsNotUsed) {
    const std::wstring strTag = traytest::ProcessTag();
    const std::wstring strDriver = L"PM Map Test Driver " + strTag;
    const std::wstring strMapName = L"PmTrayTestMap_" + strTag;
    CTestDriver::Files files;
    files.strProfile = pmtest::ProfileText(L"VK-MAP", L"PM_Map_Test_Driver_" + strTag + L".INF");
    files.strInstallInfo = pmtest::InstallInfoText(strDriver, {{"ModelID", "\"VK-MAP\""},
                                                               {"MapFileName", "\"" + pmtest::ToUtf8(strMapName) + "\""}});
    CTestDriver driver(strDriver, files);
    ASSERT_TRUE(driver.IsInstalled()) << driver.LastError();
    CTestPrinter printer(L"PM Map Named " + strTag, strDriver);
    ASSERT_TRUE(printer.IsAdded());

    EXPECT_EQ(pm::GetMapFileName(printer.Name()), strMapName);
    EXPECT_EQ(pm::GetMapFileName(L"PM No Such Printer " + strTag), pm::kDefaultMapName);
    EXPECT_EQ(pm::GetMapFileName(L""), pm::kDefaultMapName);

    // Someone made a mapping of that name too small to hold the records: it is not used.
    pm::CScopedKernelHandle small(
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, strMapName.c_str()));
    ASSERT_TRUE(small.IsValid());
    HWND hWnd = MakeWindow();
    SHeld held;
    Check(held, printer.Name(), pm::MAPKIND_STATUS, hWnd);
    EXPECT_EQ(held.nResult, pm::MAPCHECK_REGISTERED);
    EXPECT_EQ(held.hMap, nullptr);
    EXPECT_EQ(pm::SethWindow(printer.Name(), L"", hWnd, pm::MAPKIND_STATUS), -1);
    small.Reset();

    // Once it is gone, the map of the right size is made under the driver's name.
    Check(held, printer.Name(), pm::MAPKIND_STATUS, hWnd);
    EXPECT_EQ(held.nResult, pm::MAPCHECK_REGISTERED);
    ASSERT_NE(held.hMap, nullptr);
    pm::CScopedKernelHandle opened(::OpenFileMappingW(FILE_MAP_READ, FALSE, strMapName.c_str()));
    EXPECT_TRUE(opened.IsValid());
    pm::ReleaseMapPrinter(&held.hMap, printer.Name(), L"", pm::MAPKIND_STATUS);
    ::DestroyWindow(hWnd);
}

TEST(PrinterMap, ThreeProcessesAndAHolderThatCrashed) {
    pmtest::CTraceCapture trace;
    const std::wstring strTag = traytest::ProcessTag();
    const std::wstring strPrinter = L"PM Map Crash " + strTag;
    const std::wstring strHolder = pmtest::BinDir() + L"\\pm_map_holder.exe";
    const std::wstring strFileA = pm::ParamFileFolder() + L"pm_map_a_" + strTag + L".txt";
    const std::wstring strFileC = pm::ParamFileFolder() + L"pm_map_c_" + strTag + L".txt";
    ::DeleteFileW(strFileA.c_str());
    ::DeleteFileW(strFileC.c_str());

    // Process A registers its status window and holds it.
    traytest::CChildProcess holderA;
    ASSERT_TRUE(holderA.Start(strHolder, L"1 " + pmtest::QuoteArg(strPrinter) + L" " + pmtest::QuoteArg(strFileA)));
    int nResult = -1;
    unsigned uLive = 0, uOwnA = 0, uOwnC = 0;
    ASSERT_TRUE(traytest::WaitFor([&] { return ReadHolderResult(strFileA, nResult, uLive, uOwnA); }, 30000));
    EXPECT_EQ(nResult, pm::MAPCHECK_REGISTERED);

    // This process (B) finds A's window live, and keeps the map open.
    HWND hOwn = MakeWindow();
    SHeld b;
    Check(b, strPrinter, pm::MAPKIND_STATUS, hOwn);
    EXPECT_EQ(b.nResult, pm::MAPCHECK_LIVE);
    EXPECT_EQ(pm::MapValueOf(b.hLive), uOwnA);

    // A crashes: its registration stays in the map but its window is gone.
    holderA.Kill();
    ASSERT_TRUE(traytest::WaitFor([&] { return !::IsWindow(pm::WindowOfMapValue(uOwnA)); }, 10000));

    // Process C takes the slot over the dead window.
    traytest::CChildProcess holderC;
    ASSERT_TRUE(holderC.Start(strHolder, L"1 " + pmtest::QuoteArg(strPrinter) + L" " + pmtest::QuoteArg(strFileC)));
    ASSERT_TRUE(traytest::WaitFor([&] { return ReadHolderResult(strFileC, nResult, uLive, uOwnC); }, 30000));
    EXPECT_EQ(nResult, pm::MAPCHECK_REGISTERED);
    EXPECT_EQ(uLive, 0u);

    // B now finds C's window.
    Check(b, strPrinter, pm::MAPKIND_STATUS, hOwn);
    EXPECT_EQ(b.nResult, pm::MAPCHECK_LIVE);
    EXPECT_EQ(pm::MapValueOf(b.hLive), uOwnC);

    // C closes properly: it releases its registration and B registers.
    ::PostMessageW(pm::WindowOfMapValue(uOwnC), WM_CLOSE, 0, 0);
    EXPECT_EQ(holderC.WaitExit(30000), 0u);
    Check(b, strPrinter, pm::MAPKIND_STATUS, hOwn);
    EXPECT_EQ(b.nResult, pm::MAPCHECK_REGISTERED);
    pm::ReleaseMapPrinter(&b.hMap, strPrinter, L"", pm::MAPKIND_STATUS);
    ::DestroyWindow(hOwn);
    ::DeleteFileW(strFileA.c_str());
    ::DeleteFileW(strFileC.c_str());
}
