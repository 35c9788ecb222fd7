// The meter's fixed rules that need no job: the order of wait reasons, the choice of the
// interface mode, the remote binding and what a remote call sends.
#include <gtest/gtest.h>

#include "window/progress_defs.h"
#include "window/progress_interface.h"
#include "window/progress_meter.h"

namespace {

using pm::ProgressMode;

TEST(ProgressRules, WaitReasonOrder) {
    // Each pair: the reason that goes first and the one after it, both set.
    const DWORD adwOrder[] = {0x1, 0x4000, 0x8000, 0x40, 0x80, 0x100, 0x20, 0x10, 0x200, 0x8, 0x400, 0x2, 0x4, 0x2000};
    for (size_t i = 0; i + 1 < std::size(adwOrder); ++i) {
        EXPECT_EQ(pm::SelectWaitReason(adwOrder[i] | adwOrder[i + 1]), adwOrder[i])
            << std::hex << adwOrder[i] << " before " << adwOrder[i + 1];
    }
    struct Case {
        DWORD dwFlags;
        DWORD dwExpected;
    };
    const Case aCases[] = {
        {0, 0},                    // nothing waits
        {0xFFFFFFFF, 0x1},         // everything: the first of the order
        {0x2000 | 0x800, 0x2000},  // a listed reason before an unlisted one
        {0x10000 | 0x800, 0x800},  // unlisted ones: the lowest bit
        {0x80000000, 0x80000000},
    };
    for (const Case& c : aCases) EXPECT_EQ(pm::SelectWaitReason(c.dwFlags), c.dwExpected) << std::hex << c.dwFlags;
}

TEST(ProgressRules, ModeChoice) {
    struct Case {
        bool bNT;
        const wchar_t* pszPrinter;
        const wchar_t* pszDataType;
        ProgressMode expected;
    };
    const Case aCases[] = {
        {true, L"\\\\server\\printer", L"NT EMF 1.008", ProgressMode::Remote},
        {true, L"\\\\server\\printer", L"RAW", ProgressMode::Direct},           // not spooled as EMF
        {true, L"\\\\server\\printer", L"", ProgressMode::Direct},              // data type unknown
        {false, L"\\\\server\\printer", L"NT EMF 1.008", ProgressMode::Direct}, // not NT
        {true, L"printer", L"NT EMF 1.008", ProgressMode::Direct},              // a local printer
        {true, L"\\\\\\printer", L"NT EMF 1.008", ProgressMode::Direct},        // empty server name
        {true, L"\\\\server", L"NT EMF 1.008", ProgressMode::Direct},           // no backslash after it
        {true, L"\\server\\printer", L"NT EMF 1.008", ProgressMode::Direct},    // one backslash only
    };
    for (const Case& c : aCases) {
        EXPECT_EQ(pm::ChooseProgressMode(c.bNT, c.pszPrinter, c.pszDataType), c.expected)
            << testing::PrintToString(std::wstring(c.pszPrinter)) << " " << c.bNT;
    }
}

TEST(ProgressRules, RemoteBindingAndPrinterName) {
    struct Case {
        const wchar_t* pszServer;
        const wchar_t* pszService;
        const wchar_t* pszProtocol;
        const wchar_t* pszAddress;
        const wchar_t* pszEndpoint;
    };
    const Case aCases[] = {
        {L"HOST", L"", L"ncalrpc", L"", L""},
        {L"host", L"ANY", L"ncalrpc", L"", L""},  // the computer's own name, in any case
        {L".", L"", L"ncalrpc", L"", L""},
        {L".local", L"", L"ncalrpc", L"", L""},
        {L"printsrv", L"", L"ncacn_np", L"printsrv", L"\\pipe\\VOREK_PM_RPCV2_02"},
        {L"printsrv", L"QSRV2", L"ncacn_np", L"printsrv", L"\\pipe\\QSRV2"},
    };
    for (const Case& c : aCases) {
        const pm::RemoteBinding binding = pm::MakeRemoteBinding(c.pszServer, c.pszService, L"HOST");
        EXPECT_EQ(binding.strProtocolSequence, c.pszProtocol) << testing::PrintToString(std::wstring(c.pszServer));
        EXPECT_EQ(binding.strNetworkAddress, c.pszAddress);
        EXPECT_EQ(binding.strEndpoint, c.pszEndpoint);
    }

    const std::pair<const wchar_t*, const wchar_t*> aNames[] = {
        {L"\\\\server\\VK-S700", L"VK-S700"},
        {L"\\\\server\\share\\x", L"share\\x"},
        {L"VK-S700", L"VK-S700"},
        {L"\\\\server", L""},
    };
    for (const auto& [pszName, pszExpected] : aNames) EXPECT_EQ(pm::RemotePrinterName(pszName), pszExpected);
}

TEST(ProgressRules, RemoteSetDataSizes) {
    const DWORD dwValue = 0;
    const char szText[] = "abc";
    struct Case {
        DWORD dwItem;
        const void* pData;
        DWORD dwExpected;
    };
    const Case aCases[] = {
        {0, szText, 4}, {1, szText, 4}, {2, &dwValue, 16}, {3, &dwValue, 4}, {100, &dwValue, 4},
        {101, &dwValue, 4}, {104, &dwValue, 4}, {200, &dwValue, 4}, {201, &dwValue, 4}, {202, &dwValue, 4},
        {203, &dwValue, 4}, {21, &dwValue, 6}, {102, &dwValue, 8}, {103, &dwValue, 8},
        {22, &dwValue, 0}, {23, &dwValue, 0}, {4, &dwValue, 0}, {999, &dwValue, 0},  // none: the dummy data goes
        {203, nullptr, 0},
    };
    for (const Case& c : aCases) EXPECT_EQ(pm::RemoteSetDataSize(c.dwItem, c.pData), c.dwExpected) << "item " << c.dwItem;
}

TEST(ProgressRules, DirectLibraryPath) {
    struct Case {
        const wchar_t* pszName;
        const wchar_t* pszHost;
        const wchar_t* pszExpected;
    };
    const Case aCases[] = {
        {L"qpgi10.dll", L"C:\\Program Files\\QRUN2.EXE", L"C:\\Program Files\\qpgi10.dll"},
        {L"qpgi10.dll", L"QRUN2.EXE", L"qpgi10.dll"},                       // the host path has no folder
        {L"D:\\drv\\qpgi11.dll", L"C:\\x\\QRUN2.EXE", L"D:\\drv\\qpgi11.dll"},  // a path already
    };
    for (const Case& c : aCases) {
        EXPECT_EQ(pm::CDirectProgressInterface::LibraryPath(c.pszName, c.pszHost), c.pszExpected);
    }
}

TEST(ProgressRules, NoModeAnswersZeroEverywhere) {
    auto pIf = pm::CProgressInterface::Create(ProgressMode::None, L"", L"");
    DWORD dwData = 0, dwReturned = 0;
    EXPECT_EQ(pIf->Load(L"qpgi10.dll", L"p"), 0u);
    EXPECT_EQ(pIf->Open(L"p", L"FILE:", 1, 1), 0u);
    EXPECT_EQ(pIf->Test(), 0u);
    EXPECT_EQ(pIf->GetJobInfo(1, 3, &dwData, 4, &dwReturned), 0u);
    EXPECT_EQ(pIf->SetJobInfo(1, 203, &dwData), 0u);
    EXPECT_EQ(pIf->Free(), 0u);
}

TEST(ProgressRules, JobArrayWithoutAThread) {
    // Operations of the window's thread on a meter that follows nothing.
    pm::CProgressMeter meter;
    pm::PMJobRecord record = {};
    DWORD dwReason = 0xFFFF;
    EXPECT_EQ(meter.GetJobStatus(record), 0);
    EXPECT_EQ(meter.GetWaitReason(dwReason), 0);
    EXPECT_EQ(dwReason, 0u);
    EXPECT_EQ(meter.DeleteOldestJob(), 0);
    EXPECT_EQ(meter.GetJobIdByIndex(0), 0u);
    EXPECT_FALSE(meter.RemoveJobById(5));
    EXPECT_FALSE(meter.IsThreadRunning());
}

}  // namespace
