// The shared base: loading, initialising and releasing the library, the cached channel list and
// device ID, the library's faults, and the two operation locks.
#include <windows.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/binding/binding_fixture.h"

namespace bindtest {
namespace {

using pm::CBxApi;
using pm::CBxApiBase;
using pm::CBxApiChannel;
using sim::Entry;
using sim::Phase;

CBxApiBase& Base() { return CBxApiBase::Instance(); }

// ---------------------------------------------------------------------------------------------
// Life cycle

TEST_F(BindingTest, TheLibraryIsLoadedOnceAndReleasedWithTheLastOfNestedHandles) {
    EXPECT_FALSE(ModuleLoaded(L"BXAPI.DLL"));
    {
        CBxApi outer;
        EXPECT_EQ(outer.IsEnable(), 1);
        EXPECT_TRUE(ModuleLoaded(L"BXAPI.DLL"));
        EXPECT_EQ(Base().SessionResult(), 0);
        {
            // Both objects join the session that outer opened: the user count rises to 3, yet the
            // totals after the scope still show one BXInitialize and one BXRelease.
            CBxApi inner;
            CBxApiChannel channel(pm::BX_ADDR_PRINTER, kPrinter);
            EXPECT_EQ(inner.IsEnable(), 1);
            EXPECT_EQ(channel.IsEnable(), 1);
            EXPECT_EQ(Base().UserCount(), 3);
        }
        EXPECT_EQ(Base().UserCount(), 1);
        EXPECT_TRUE(ModuleLoaded(L"BXAPI.DLL"));
        // Leaving the inner scope takes the count from 3 to 1. BXRelease must wait for the last
        // user, or outer would be left with an unloaded library.
        EXPECT_EQ(Calls(Entry::Release), 0u);
    }
    EXPECT_EQ(Base().UserCount(), 0);
    EXPECT_FALSE(ModuleLoaded(L"BXAPI.DLL"));
    // With no library loaded the session result is -1, which keeps "no session" apart from the 0
    // of a successful BXInitialize.
    EXPECT_EQ(Base().SessionResult(), -1);
    EXPECT_EQ(Base().IsEnable(), 0);
    EXPECT_EQ(Calls(Entry::Initialize), 1u);
    EXPECT_EQ(Calls(Entry::Release), 1u);

    // The next handle starts the cycle again.
    CBxApi again;
    EXPECT_EQ(again.IsEnable(), 1);
    EXPECT_EQ(Calls(Entry::Initialize), 2u);
}

TEST_F(BindingTest, AFailedInitialisationLeavesTheBindingDisabled) {
    // Two nested handles show how the sign of the answer matters. After 3 a session exists
    // although the binding is disabled, so the second handle does not initialise again and the
    // last one calls BXRelease: 1 call, 1 release. After -3 or a fault there is no session, so the
    // second handle tries again and there is nothing to release: 2 calls, 0 releases.
    struct InitCase {
        const char* pszName;
        sim::Fault fault;
        int nSession;          // what the base keeps as the session result
        uint32_t nInitCalls;   // after two nested handles: a negative answer is tried again
        uint32_t nReleases;    // when the last user goes
    } const cases[] = {
        {"positive answer", Answer(3), 3, 1, 1},
        {"negative answer", Answer(-3), -3, 2, 0},
        {"fault inside BXInitialize", Crash(), -99, 2, 0},
    };
    for (const InitCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_sim.ClearFaults();
        m_sim.ResetCounts();
        m_sim.SetFault(Entry::Initialize, c.fault);
        CTraceCapture trace;
        {
            CBxApi first;
            CBxApi second;
            EXPECT_EQ(first.IsEnable(), 0);
            EXPECT_EQ(second.IsEnable(), 0);
            EXPECT_EQ(Base().SessionResult(), c.nSession);
            // Checked before the channel object further down is created, because that object is a
            // third user and may call BXInitialize once more after a negative answer.
            EXPECT_EQ(Calls(Entry::Initialize), c.nInitCalls);
            // The module stays loaded until the last user goes.
            EXPECT_TRUE(ModuleLoaded(L"BXAPI.DLL"));
            // Nothing is bound: every call answers -15, and nothing reaches the library.
            unsigned long dwSize = 0;
            EXPECT_EQ(second.BXGetStatus(1, nullptr, &dwSize), pm::BX_NOT_BOUND);
            EXPECT_EQ(second.BXCloseChannel(1), pm::BX_NOT_BOUND);
            // The channel list and open requests report the unbound state as -1, not as
            // BX_NOT_BOUND like the two calls above.
            EXPECT_EQ(second.BXGetAvailableChannel(pm::BX_ADDR_PRINTER, kPrinter), -1);
            EXPECT_TRUE(second.GetDeviceID(pm::BX_ADDR_PRINTER, kPrinter).empty());
            EXPECT_LT(second.LastError(), 0);
            EXPECT_EQ(second.BXOpenChannel(pm::BX_ADDR_PRINTER, kPrinter, sim::kStatusChannelId), -1);
            // The constructor is asked to preselect a channel, but without a library it can fetch
            // no list, so neither the selection nor the name is kept.
            CBxApiChannel channel(pm::BX_ADDR_PRINTER, kPrinter, sim::kStatusChannelId, pm::BX_MODE_STATUS);
            EXPECT_EQ(channel.GetSelectChannel(), 0u);
            EXPECT_EQ(channel.GetName(), nullptr);
            // The counts are unsigned, so a sum of 0 means that each of the five is 0.
            EXPECT_EQ(Calls(Entry::GetAvailableChannel) + Calls(Entry::GetDeviceID) + Calls(Entry::OpenChannel) +
                          Calls(Entry::GetStatus) + Calls(Entry::CloseChannel),
                      0u);
        }
        EXPECT_EQ(Calls(Entry::Release), c.nReleases);
        EXPECT_FALSE(ModuleLoaded(L"BXAPI.DLL"));
        if (c.fault.kind == sim::FaultKind::Crash) {
            EXPECT_TRUE(trace.Has(L"Exception Error : BXInitialize"));
        }

        // Once the library answers again, the next handle is usable.
        m_sim.ClearFaults();
        // This handle goes at the end of the loop body, so the next case begins with the library
        // unloaded again and its BXInitialize count starts from a new load.
        CBxApi later;
        EXPECT_EQ(later.IsEnable(), 1);
    }
}

TEST_F(BindingTest, TheLibraryIsUnloadedAndForgottenEvenWhenBXReleaseFails) {
    for (const sim::Fault& fault : {Answer(-5), Crash()}) {
        SCOPED_TRACE(fault.kind == sim::FaultKind::Crash ? "fault inside BXRelease" : "BXRelease answers -5");
        m_sim.ClearFaults();
        m_sim.ResetCounts();
        m_sim.SetFault(Entry::Release, fault);
        CTraceCapture trace;
        { CBxApi handle; }
        // The handle in the one-line scope above was the only user, so its end triggered
        // BXRelease. A count of 1 also shows that a failed release is not repeated.
        EXPECT_EQ(Calls(Entry::Release), 1u);
        EXPECT_FALSE(ModuleLoaded(L"BXAPI.DLL"));
        EXPECT_EQ(Base().IsEnable(), 0);
        if (fault.kind == sim::FaultKind::Crash) {
            EXPECT_TRUE(trace.Has(L"Exception Error : BXRelease"));
        }

        // The next handle loads and initialises the library anew and can use it.
        m_sim.ClearFaults();
        CBxApi handle;
        EXPECT_EQ(handle.IsEnable(), 1);
        // One call came from the short-lived handle and one from this one. A base that still
        // believed in the old session after the failed release would have stayed at 1.
        EXPECT_EQ(Calls(Entry::Initialize), 2u);
        EXPECT_FALSE(handle.GetDeviceID(pm::BX_ADDR_PRINTER, kPrinter).empty());
    }
}

// ---------------------------------------------------------------------------------------------
// Where the library comes from

TEST(BindingLibraryLocationTest, FollowsTheInstallInformationAndFallsBackToBXAPIByName) {
    const wchar_t kLocDriver[] = L"PM Binding Location Driver";
    const wchar_t kLocPrinter[] = L"PM Binding Location Printer";
    // Each case installs a driver with its own install information and states which module ends up
    // loaded, which file was tried first and whether the fallback by name took place. In the last
    // case the named library does load, so there is no fallback even though it turns out to be
    // unusable.
    struct LocationCase {
        const char* pszName;
        std::vector<std::pair<std::string, std::string>> vecValues;
        std::vector<std::pair<std::wstring, std::wstring>> vecBeside;  // {bin file, name beside the driver}
        const wchar_t* pszLoaded;    // the module in use while a handle lives
        int nEnable;
        std::wstring strFirstTry;    // the file tried first ("" when none is named)
        bool bFallback;              // whether "BXAPI.DLL" was loaded by name
    } const cases[] = {
        {"named library in the install directory",
         {{"InstallPath", "DRIVERDIR"}, {"BXAPI32", "\"BXVK.DLL\""}}, {{L"BXAPI.DLL", L"BXVK.DLL"}}, L"BXVK.DLL", 1,
         L"\\BXVK.DLL)", false},
        {"named library missing from the install directory",
         {{"InstallPath", "DRIVERDIR"}, {"BXAPI32", "\"BXVKNONE.DLL\""}}, {}, L"BXAPI.DLL", 1, L"\\BXVKNONE.DLL)",
         true},
        {"no library named", {{"InstallPath", "DRIVERDIR"}}, {}, L"BXAPI.DLL", 1, L"", true},
        // Found by name beside the program, no install directory: a library lacking an entry point.
        {"named library lacking BXGetDeviceID", {{"BXAPI32", "\"BXAPIPART.DLL\""}}, {}, L"BXAPIPART.DLL", 0,
         L"Before:LoadLibrary(BXAPIPART.DLL)", false},
    };
    sim::CSimControl simControl;
    ASSERT_TRUE(simControl.IsOpen());
    simControl.Reset();
    ASSERT_TRUE(simControl.PutPrinter(TestConfig(), sim::ReadyState()));
    pm::SetBxPrinterSource(&TestPrinterSource);
    SetCurrentPrinter(kLocPrinter, kLocDriver);
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // The base is reset for each case so that the library is located from this case's driver
        // and not from anything kept from the previous one.
        Base().ResetForTests();
        simControl.ResetCounts();
        pmtest::CTestDriver::Files files;
        files.strProfile = pmtest::ProfileText(pmtest::Widen(kModel), L"PM_Binding_Location_Driver.INF");
        files.strInstallInfo = pmtest::InstallInfoText(kLocDriver, c.vecValues);
        files.vecRenamed = c.vecBeside;
        // Declared before the printer, so that it is destroyed after it: the printer depends on
        // the driver.
        pmtest::CTestDriver driver(kLocDriver, files);
        ASSERT_TRUE(driver.IsInstalled()) << driver.LastError();
        pmtest::CTestPrinter printer(kLocPrinter, kLocDriver);
        ASSERT_TRUE(printer.IsAdded());
        CTraceCapture trace;
        {
            // The handle has a scope of its own because the trace and the renamed file are dealt
            // with only after the library has been unloaded.
            CBxApi handle;
            EXPECT_EQ(handle.IsEnable(), c.nEnable);
            EXPECT_TRUE(ModuleLoaded(c.pszLoaded));
            if (c.nEnable == 0) {
                // A library lacking an entry point is not used at all.
                EXPECT_EQ(simControl.CallCount(Entry::Initialize), 0u);
                unsigned long dwSize = 0;
                EXPECT_EQ(handle.BXGetStatus(1, nullptr, &dwSize), pm::BX_NOT_BOUND);
            }
        }
        EXPECT_FALSE(ModuleLoaded(c.pszLoaded));
        // Windows does not delete a DLL that is still loaded, so this has to follow the end of the
        // handle's scope.
        for (const auto& beside : c.vecBeside) ::DeleteFileW((driver.Dir() + L"\\" + beside.second).c_str());
        const std::wstring strTrace = trace.Text();
        // An empty text would be found at position 0 of every trace and prove nothing, so this
        // case checks instead that no first attempt was logged. The fallback line does not disturb
        // the search, since "[2nd]" stands between "Before:" and "LoadLibrary(".
        if (c.strFirstTry.empty()) {
            EXPECT_EQ(strTrace.find(L"Before:LoadLibrary("), std::wstring::npos);
        } else {
            EXPECT_NE(strTrace.find(c.strFirstTry), std::wstring::npos) << pmtest::ToUtf8(strTrace);
        }
        // Comparing the search result with the flag checks both directions: the fallback must be
        // logged when expected and must be absent otherwise.
        EXPECT_EQ(strTrace.find(L"Before:[2nd]LoadLibrary(BXAPI.DLL)") != std::wstring::npos, c.bFallback)
            << pmtest::ToUtf8(strTrace);
    }
    // This test does not use the fixture, so it has to reset the base and remove the printer
    // source itself.
    Base().ResetForTests();
    pm::SetBxPrinterSource(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Device ID

TEST_F(BindingTest, TheDeviceIDIsReadOncePerProcessForWhicheverPrinterIsAskedFirst) {
    ASSERT_TRUE(m_sim.PutPrinter(TestConfig(kOtherPrinterA, kOtherModel), sim::ReadyState()));
    const std::string strFirst = TestConfig().deviceId;
    {
        CBxApi handle;
        EXPECT_EQ(handle.GetDeviceID(pm::BX_ADDR_PRINTER, kPrinter), strFirst);
        EXPECT_GE(handle.LastError(), 0);
        EXPECT_EQ(Calls(Entry::GetDeviceID), 2u);  // one size pair
        // The other printer receives the ID that was read for kPrinter. The unchanged count of 2
        // shows that it came from the cache, which does not take the printer's name into account.
        EXPECT_EQ(handle.GetDeviceID(pm::BX_ADDR_PRINTER, kOtherPrinter), strFirst);
        // An answer from the cache sets the last error to exactly 0, while after a real read the
        // test asks only for a value that is not negative.
        EXPECT_EQ(handle.LastError(), 0);
        EXPECT_EQ(Calls(Entry::GetDeviceID), 2u);
    }
    // Releasing the library keeps it.
    CBxApi handle;
    // The ID outlives the session, unlike the channel list, which is read again after the library
    // has been released.
    EXPECT_EQ(handle.GetDeviceID(pm::BX_ADDR_PRINTER, kOtherPrinter), strFirst);
    EXPECT_EQ(Calls(Entry::GetDeviceID), 2u);
}

TEST_F(BindingTest, AFailedDeviceIDReadCachesNothingSoTheNextRequestAsksAgain) {
    // A read is a size pair: the first call normally answers -4 and delivers the size, the second
    // fills the buffer. A size of 0 ends the read with that -4 as the last error, and an oversized
    // one is refused by the binding itself with -1. In both cases the second call is never made,
    // so nCalls is 1.
    struct DeviceIdCase {
        const char* pszName;
        Entry entry;
        sim::Fault fault;
        int nLastError;
        uint32_t nCalls;
        const wchar_t* pszTrace;  // a line the trace must show, or null
    } const cases[] = {
        {"second call fails", Entry::GetDeviceID, Answer(-12, Phase::Second), -12, 2, nullptr},
        {"first call fails", Entry::GetDeviceID, Answer(-3, Phase::First), -3, 1, nullptr},
        {"device ID of size 0", Entry::GetDeviceID, AnswerWithSize(-4, 0, Phase::First), -4, 1, nullptr},
        {"size beyond reason", Entry::GetDeviceID, AnswerWithSize(-4, 0x7FFFFFFF, Phase::First), -1, 1,
         L"Error : Size too large"},
        {"fault in the first call", Entry::GetDeviceID, Crash(Phase::First), -99, 1,
         L"Exception Error : BXGetDeviceID(1st)"},
        {"fault in the second call", Entry::GetDeviceID, Crash(Phase::Second), -99, 2,
         L"Exception Error : BXGetDeviceID(2nd)"},
    };
    // One handle serves all cases, so the library stays loaded throughout. If a failing case had
    // cached anything, the next one would count 0 calls and return a text that is not empty.
    CBxApi handle;
    for (const DeviceIdCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_sim.ClearFaults();
        m_sim.ResetCounts();
        m_sim.SetFault(c.entry, c.fault);
        CTraceCapture trace;
        EXPECT_TRUE(handle.GetDeviceID(pm::BX_ADDR_PRINTER, kPrinter).empty());
        EXPECT_EQ(handle.LastError(), c.nLastError);
        EXPECT_EQ(Calls(Entry::GetDeviceID), c.nCalls);
        if (c.pszTrace) {
            EXPECT_TRUE(trace.Has(c.pszTrace));
        }
    }
    // The next request asks the library again and keeps what it delivers.
    m_sim.ClearFaults();
    m_sim.ResetCounts();
    EXPECT_EQ(handle.GetDeviceID(pm::BX_ADDR_PRINTER, kPrinter), TestConfig().deviceId);
    EXPECT_GE(handle.LastError(), 0);
    EXPECT_EQ(Calls(Entry::GetDeviceID), 2u);
}

TEST_F(BindingTest, ADeviceIDRequestWithoutANameFailsWithoutAskingTheLibrary) {
    CBxApi handle;
    EXPECT_TRUE(handle.GetDeviceID(pm::BX_ADDR_PRINTER, nullptr).empty());
    EXPECT_LT(handle.LastError(), 0);
    // The base is also asked directly, because the request through the handle does not show
    // whether the base itself rejects a null name.
    EXPECT_TRUE(Base().BXGetDeviceID(pm::BX_ADDR_PRINTER, nullptr).empty());
    EXPECT_LT(Base().DeviceIDResult(), 0);
    EXPECT_EQ(Calls(Entry::GetDeviceID), 0u);
}

// ---------------------------------------------------------------------------------------------
// Channel list

// The channels of a list, as the caller sees them.
std::vector<sim::Channel> Entries(const BYTE* pList, int nCount) {
    std::vector<sim::Channel> vec;
    // A null list yields an empty vector. The size of the list is not known here, so nCount must
    // not exceed the count that came with it.
    for (int i = 0; pList != nullptr && i < nCount; ++i) {
        pm::BxChannelEntry entry;
        // The list is a plain run of bytes, so each entry is copied out. Reading it through a cast
        // pointer could break the alignment and aliasing rules.
        std::memcpy(&entry, pList + i * sizeof(entry), sizeof(entry));
        vec.push_back({entry.dwChannelId, entry.wMode});
    }
    return vec;
}

TEST_F(BindingTest, ASecondPrinterGetsTheCachedChannelListUntilTheLibraryIsReleased) {
    sim::PrinterConfig other = TestConfig(kOtherPrinterA, kOtherModel);
    // One channel against the two of the test printer: the returned count alone tells whose list
    // was delivered.
    other.channelCount = 1;
    other.channels[0] = {0x02000001, 0x0004};
    ASSERT_TRUE(m_sim.PutPrinter(other, sim::ReadyState()));
    {
        CBxApi handle;
        const BYTE* pList = nullptr;
        ASSERT_EQ(handle.BXGetAvailableChannel(pm::BX_ADDR_PRINTER, kPrinter, &pList), 2);
        const std::vector<sim::Channel> first = Entries(pList, 2);
        ASSERT_EQ(first.size(), 2u);
        EXPECT_EQ(first[0].id, sim::kStatusChannelId);
        EXPECT_EQ(first[0].mode, 0x0007);
        EXPECT_EQ(first[1].id, sim::kCommandChannelId);
        EXPECT_EQ(Calls(Entry::GetAvailableChannel), 2u);

        const BYTE* pOther = nullptr;
        EXPECT_EQ(handle.BXGetAvailableChannel(pm::BX_ADDR_PRINTER, kOtherPrinter, &pOther), 2);
        // The caller gets a pointer to the very same cached list, not a copy made for the second
        // printer.
        EXPECT_EQ(pOther, pList);
        EXPECT_EQ(Calls(Entry::GetAvailableChannel), 2u);
    }
    // The first handle was the only user, so its end released the library and dropped the list.
    // This handle starts a new session.
    CBxApi handle;
    const BYTE* pList = nullptr;
    ASSERT_EQ(handle.BXGetAvailableChannel(pm::BX_ADDR_PRINTER, kOtherPrinter, &pList), 1);
    EXPECT_EQ(Entries(pList, 1)[0].id, 0x02000001u);
    // Two calls for the first session's size pair and two for this one make 4.
    EXPECT_EQ(Calls(Entry::GetAvailableChannel), 4u);
}

TEST_F(BindingTest, AChannelListThatCannotBeReadIsNotCached) {
    // nExpected is what the caller gets: the library's own answer where there is one, -1 for a
    // size the binding refuses, and -99 for a fault. An empty list is no error and gives 0, but it
    // is not kept either and comes with a null pointer.
    struct ListCase {
        const char* pszName;
        sim::Fault fault;
        int nExpected;
        uint32_t nCalls;
        const wchar_t* pszTrace;
    } const cases[] = {
        {"printer unknown to the library", Answer(-3, Phase::First), -3, 1, nullptr},
        {"size 0", AnswerWithSize(-4, 0, Phase::First), -4, 1, nullptr},
        {"size beyond reason", AnswerWithSize(-4, 0x7FFFFFFF, Phase::First), -1, 1, L"Error : Size too large"},
        {"empty list", Answer(0, Phase::Second), 0, 2, nullptr},
        {"second call fails", Answer(-6, Phase::Second), -6, 2, nullptr},
        {"fault in the first call", Crash(Phase::First), -99, 1, L"Exception Error : BXGetAvailableChannel(1st)"},
        {"fault in the second call", Crash(Phase::Second), -99, 2, L"Exception Error : BXGetAvailableChannel(2nd)"},
    };
    CBxApi handle;
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_sim.ClearFaults();
        m_sim.ResetCounts();
        m_sim.SetFault(Entry::GetAvailableChannel, c.fault);
        CTraceCapture trace;
        // A value that is not null and is never dereferenced. Finding null afterwards proves that
        // the failing call cleared the pointer and did not just leave it alone.
        const BYTE* pList = reinterpret_cast<const BYTE*>(1);
        EXPECT_EQ(handle.BXGetAvailableChannel(pm::BX_ADDR_PRINTER, kPrinter, &pList), c.nExpected);
        EXPECT_EQ(pList, nullptr);
        EXPECT_EQ(Calls(Entry::GetAvailableChannel), c.nCalls);
        if (c.pszTrace) {
            EXPECT_TRUE(trace.Has(c.pszTrace));
        }
    }
    // Nothing was kept: the next request reads the list.
    m_sim.ClearFaults();
    m_sim.ResetCounts();
    // The count of 2 calls that follows is a whole size pair, so none of the failures above, the
    // empty list included, left a list behind.
    EXPECT_EQ(handle.BXGetAvailableChannel(pm::BX_ADDR_PRINTER, kPrinter), 2);
    EXPECT_EQ(Calls(Entry::GetAvailableChannel), 2u);
    // A null name is refused before the base is asked.
    EXPECT_EQ(handle.BXGetAvailableChannel(pm::BX_ADDR_PRINTER, nullptr), pm::BX_NOT_BOUND);
}

TEST_F(BindingTest, AChannelCountBeyondTheBufferIsCutToTheEntriesItHolds) {
    // The library claims ten entries but fills nothing of a buffer sized for two.
    m_sim.SetFault(Entry::GetAvailableChannel, Answer(10, Phase::Second));
    CBxApi handle;
    const BYTE* pList = nullptr;
    EXPECT_EQ(handle.BXGetAvailableChannel(pm::BX_ADDR_PRINTER, kPrinter, &pList), 2);
    EXPECT_NE(pList, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The two operation locks

// Two threads with handles of their own ask at the same moment while the library takes its time
// over every call: the second must wait for the first's whole size pair and then find its result.
TEST_F(BindingTest, EachLockIsHeldForTheWholeSizePair) {
    CBxApi pin;  // keeps the library while the threads come and go
    // Without this handle the first thread to finish could release the library and the cached list
    // with it, and the other would then read the list anew, giving 4 calls in place of 2.
    ASSERT_EQ(pin.IsEnable(), 1);
    // The delays keep the first thread inside its size pair long enough for the second to arrive
    // at the lock.
    m_sim.SetFault(Entry::GetAvailableChannel, Delay(150));
    m_sim.SetFault(Entry::GetDeviceID, Delay(150));
    // A manual-reset event that starts unsignalled: a single SetEvent lets both threads go. An
    // auto-reset event would release just one, and the other would wait forever.
    HANDLE hGo = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(hGo, nullptr);
    // Each thread writes only to the slot of its own index, and the slots are read after both
    // joins, so they need no lock.
    int anCounts[2] = {};
    std::string astrIds[2];
    auto work = [&](int n) {
        ::WaitForSingleObject(hGo, INFINITE);
        CBxApi handle;
        anCounts[n] = handle.BXGetAvailableChannel(pm::BX_ADDR_PRINTER, kPrinter);
        astrIds[n] = handle.GetDeviceID(pm::BX_ADDR_PRINTER, kPrinter);
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    ::SetEvent(hGo);
    first.join();
    second.join();
    ::CloseHandle(hGo);
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(anCounts[n], 2);
        EXPECT_EQ(astrIds[n], TestConfig().deviceId);
    }
    // If the lock covered single calls only, both threads could find the cache empty and make a
    // pair each, 4 calls in all. A total of 2 means that the second thread waited and took the
    // first one's result.
    EXPECT_EQ(Calls(Entry::GetAvailableChannel), 2u);
    EXPECT_EQ(Calls(Entry::GetDeviceID), 2u);
    // The threads' handles ended with their functions, so only pin is left.
    EXPECT_EQ(Base().UserCount(), 1);
}

}  // namespace
}  // namespace bindtest
