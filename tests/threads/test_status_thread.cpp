// The status reader threads against the simulated printer, with short passes: a pass of 20 ms
// stands for the second of the real loop.
#include <gtest/gtest.h>

#include <windows.h>

#include <mutex>
#include <optional>
#include <vector>

#include "core/binding/bx_api.h"
#include "core/threads/status_thread.h"
#include "outside/sample/sample_package.h"
#include "outside/simprinter/sim_control.h"
#include "settings/com_status.h"
#include "settings/target_entry.h"
#include "shared/reg_key.h"
#include "tests/support/test_support.h"
#include "window/window_messages.h"

namespace {

constexpr wchar_t kPrinter[] = L"PM Thread Test Printer";
// The simulated printer's configuration takes narrow strings, the spooler and the status classes
// wide ones; each pair has to spell the same name, or the threads would look for a printer the
// simulator does not have.
constexpr char kPrinterA[] = "PM Thread Test Printer";
constexpr wchar_t kPort[] = L"FILE:";
constexpr char kPortA[] = "FILE:";
constexpr wchar_t kSuffix[] = L"PM\\Thread Test";
// The name made from kSuffix, with its backslash turned into a slash. A backslash separates
// namespaces in the names of Windows kernel objects, so it could not stand inside the name of a
// file mapping.
constexpr wchar_t kMapName[] = L"Q_HLXS_PM/Thread Test";

const pm::StatusThreadTimings kFast{20, 20};

pm::BxPrinter ThreadPrinter() { return pm::BxPrinter{kPrinter, sample::kDriverName}; }

// What the thread delivered, in order, through the callback.
class CResults {
public:
    // Runs on the reader thread while the test thread looks at the same list, hence the lock. The
    // object passed as pUser has to outlive the thread's last delivery.
    static void Callback(void* pUser, UINT uMsg, WPARAM wResult, LPARAM) {
        auto* pThis = static_cast<CResults*>(pUser);
        std::lock_guard<std::mutex> hold(pThis->m_lock);
        // WPARAM is unsigned; going through INT_PTR brings a negative result back as it was sent,
        // so -2 arrives as -2.
        pThis->m_vecResults.push_back({uMsg, static_cast<int>(static_cast<INT_PTR>(wResult))});
        // The result is recorded even when late, so a test can still see what came.
        if (pThis->m_bClosed) pThis->m_bLate = true;
    }
    struct Result {
        UINT uMsg;
        int nResult;
        // Lets EXPECT_EQ compare whole lists of results, including their order and length.
        bool operator==(const Result&) const = default;
    };
    std::vector<Result> Take() {
        std::lock_guard<std::mutex> hold(m_lock);
        // Takes and empties the list under one lock, so no result is lost or handed out twice.
        return std::exchange(m_vecResults, {});
    }
    // Waits until a result of uMsg arrived (at most dwMs) and takes them all.
    std::vector<Result> WaitFor(UINT uMsg, DWORD dwMs = pmtest::kWaitMs) {
        // Everything received is returned, not just results of uMsg. A comparison with a list of
        // one element therefore also shows that nothing else had arrived; after a timeout the list
        // simply lacks the expected result.
        pmtest::WaitUntil([&] { return CountOf(uMsg) > 0; }, dwMs);
        return Take();
    }
    // Waits until nCount results (uMsg, nResult) arrived (at most dwMs), leaving them in place.
    bool WaitForCount(UINT uMsg, int nResult, int nCount, DWORD dwMs = pmtest::kWaitMs) {
        return pmtest::WaitUntil([&] { return CountOf(uMsg, nResult) >= nCount; }, dwMs);
    }
    // From now on any delivery is late (the owner has ended the thread).
    void Close() {
        // The lock puts each delivery clearly before or after the closing.
        std::lock_guard<std::mutex> hold(m_lock);
        m_bClosed = true;
    }
    bool HadLateDelivery() const { return m_bLate; }

private:
    // Results of uMsg so far (with nResult only, when given).
    int CountOf(UINT uMsg, std::optional<int> nResult = std::nullopt) {
        // Held for one count only, so the reader thread can deliver between two checks of a wait.
        std::lock_guard<std::mutex> hold(m_lock);
        int n = 0;
        for (const Result& r : m_vecResults) n += (r.uMsg == uMsg && (!nResult || r.nResult == *nResult)) ? 1 : 0;
        return n;
    }

    std::mutex m_lock;
    std::vector<Result> m_vecResults;
    bool m_bClosed = false;
    bool m_bLate = false;
};

// Counts in a list already taken. Where a test compares this with the size of the list, it shows
// that no other message or value was among the results.
int Count(const std::vector<CResults::Result>& results, UINT uMsg, int nResult) {
    int n = 0;
    for (const auto& r : results) n += (r.uMsg == uMsg && r.nResult == nResult) ? 1 : 0;
    return n;
}

class StatusThreadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Adding a spooler printer is done once for the whole suite; what a test changes in the
        // simulated printer is reset in SetUp instead.
        s_pPrinter = new pmtest::CTestPrinter(kPrinter, sample::kDriverName, kPort);
        pm::SetBxPrinterSource(&ThreadPrinter);
    }
    static void TearDownTestSuite() {
        // The source is taken back before the printer it names is deleted.
        pm::SetBxPrinterSource(nullptr);
        delete s_pPrinter;
        s_pPrinter = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_pPrinter->IsAdded());
        // Each test starts from a ready printer that is not on the network. The API object is one
        // for the whole process, so it is reset too, or state of an earlier test would reach this
        // one.
        PutPrinter(false);
        m_sim.ClearFaults();
        pm::CBxApiBase::Instance().ResetForTests();
    }
    void TearDown() override {
        // Faults go first, so that a call made after the hang is released does not run into the
        // same fault again. The release matters when a test broke off with a call still hanging.
        m_sim.ClearFaults();
        m_sim.ReleaseHang();
        pm::CBxApiBase::Instance().ResetForTests();
    }
    void PutPrinter(bool bNetwork, const char* pszModel = nullptr) {
        sim::PrinterConfig config = sim::SampleConfig(kPrinterA, kPortA, bNetwork);
        if (pszModel) sim::SetModel(config, pszModel);
        ASSERT_TRUE(m_sim.PutPrinter(config, sim::ReadyState()));
    }
    static std::wstring EntryPath() {
        std::wstring strKey;
        int nNetwork = 0;
        // The path under the current user's key at which the tests look for the thread's "Status"
        // and "Channel" values.
        pm::GetCurrentUserKey(kPrinter, kPort, L"VK-S700", &nNetwork, strKey, nullptr);
        return strKey;
    }
    static void WriteComStatus(DWORD dwValue) { ASSERT_TRUE(pm::WriteComStatus(kPrinter, kPort, dwValue)); }
    static void DeleteStoredStatus() {
        pm::RegKey entry;
        // An entry that does not exist yet holds no status, so failing to open it needs no
        // handling.
        if (entry.Open(HKEY_CURRENT_USER, EntryPath(), false, KEY_ALL_ACCESS)) entry.DeleteValue(L"Status");
    }
    std::unique_ptr<pm::CDetailBxStatus> MakeDetail() {
        auto pDetail = std::make_unique<pm::CDetailBxStatus>(pm::BX_ADDR_PRINTER, kPrinter, kFast);
        // Initialize has to come before the start, as it is refused while the thread runs. The map
        // name checked next is what the thread later uses to notice that the driver prints.
        EXPECT_EQ(pDetail->Initialize(kPrinter, kPort, L"VK-S700", kSuffix), 1);
        EXPECT_EQ(pDetail->MonitorMapName(), kMapName);
        return pDetail;
    }

    static pmtest::CTestPrinter* s_pPrinter;
    sim::CSimControl m_sim;
    CResults m_results;
};

pmtest::CTestPrinter* StatusThreadTest::s_pPrinter = nullptr;

// Phase::Any lets the fault meet both calls of a size pair, the size query and the read; the
// polling test picks the phases one by one.
sim::Fault Answer(int32_t nValue, int32_t nTimes = -1) { return sim::Answer(nValue, sim::Phase::Any, nTimes); }

TEST_F(StatusThreadTest, TheOneShotThreadDeliversOneStatus) {
    pm::CBxStatChannel channel(pm::BX_ADDR_PRINTER, kPrinter, kFast);
    ASSERT_EQ(channel.StartStatusThread(nullptr, &CResults::Callback, &m_results), 1);
    const auto results = m_results.WaitFor(pm::WM_RESULT_BXSTATUS);
    // The exact list shows that one status came and no channel error before it.
    EXPECT_EQ(results, (std::vector<CResults::Result>{{pm::WM_RESULT_BXSTATUS, 1}}));
    EXPECT_EQ(channel.GetSelectChannel(), 0x10000005u);
    EXPECT_FALSE(channel.GetStatusReply().empty());
    // The delivery can reach the test a little before the thread is done, so IsRunning is asked
    // only after waiting for the end.
    channel.EndStatusThread(1);
    EXPECT_FALSE(channel.IsRunning());
}

TEST_F(StatusThreadTest, TheOneShotThreadReportsAChannelItCannotHave) {
    const struct {
        const char* pszName;
        sim::Entry entry;
        sim::Fault fault;
        int nResult;
    } cases[] = {
        {"no channel list", sim::Entry::GetAvailableChannel, Answer(-3), -1},
        {"channel does not open", sim::Entry::OpenChannel, Answer(-5), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Starts each case from a fresh API object, so that nothing kept from the previous case
        // stands in for the call that is to fail.
        pm::CBxApiBase::Instance().ResetForTests();
        m_sim.SetFault(c.entry, c.fault);
        pm::CBxStatChannel channel(pm::BX_ADDR_PRINTER, kPrinter, kFast);
        ASSERT_EQ(channel.StartStatusThread(nullptr, &CResults::Callback, &m_results), 1);
        EXPECT_EQ(m_results.WaitFor(pm::WM_RESULT_BXSTCHANNEL),
                  (std::vector<CResults::Result>{{pm::WM_RESULT_BXSTCHANNEL, c.nResult}}));
        m_sim.ClearFaults();
    }
}

TEST_F(StatusThreadTest, TheOneShotThreadIsIdleAgainOnceItDeliveredAndStartsAnew) {
    pm::CBxStatChannel channel(pm::BX_ADDR_PRINTER, kPrinter, kFast);
    // Counts from here on, so the single OpenChannel call expected at the end covers just these
    // three runs.
    m_sim.ResetCounts();
    for (int nRun = 0; nRun < 3; ++nRun) {
        SCOPED_TRACE(nRun);
        // No EndStatusThread in between: the delivered result ends the run.
        ASSERT_EQ(channel.StartStatusThread(nullptr, &CResults::Callback, &m_results), 1);
        EXPECT_EQ(m_results.WaitFor(pm::WM_RESULT_BXSTATUS),
                  (std::vector<CResults::Result>{{pm::WM_RESULT_BXSTATUS, 1}}));
        // The result arrives while the thread is still finishing. A start before IsRunning turns
        // false would return 0 and fail the next round.
        EXPECT_TRUE(pmtest::WaitUntil([&] { return !channel.IsRunning(); }));
    }
    // The channel opened by the first run served the later ones.
    EXPECT_EQ(m_sim.CallCount(sim::Entry::OpenChannel), 1u);
}

TEST_F(StatusThreadTest, TheThreadsCloseTheChannelTheyOpened) {
    const struct {
        const char* pszName;
        bool bPolling;
    } cases[] = {{"one-shot", false}, {"polling", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Without this the second case would count the closes of the first as well and find 6
        // instead of 3.
        m_sim.ResetCounts();
        // A wait dialog after another: each reader goes with its channel.
        for (int nReader = 0; nReader < 3; ++nReader) {
            std::unique_ptr<pm::CBxStatChannel> pReader;
            if (c.bPolling) {
                pReader = MakeDetail();
            } else {
                pReader = std::make_unique<pm::CBxStatChannel>(pm::BX_ADDR_PRINTER, kPrinter, kFast);
            }
            ASSERT_EQ(pReader->StartStatusThread(nullptr, &CResults::Callback, &m_results), 1);
            ASSERT_TRUE(m_results.WaitForCount(pm::WM_RESULT_BXSTATUS, 1, 1));
            m_results.Take();
            EXPECT_TRUE(pReader->IsOpenChannel());
            EXPECT_EQ(m_sim.OpenChannelCount(), 1u);
            // Nothing ends the thread explicitly: the destructor has to stop it and then close the
            // channel, for the polling class through a pointer to its base as well.
            pReader.reset();
            EXPECT_EQ(m_sim.OpenChannelCount(), 0u);
        }
        // Three readers make three closes, so no channel was closed twice or left open.
        EXPECT_EQ(m_sim.CallCount(sim::Entry::CloseChannel), 3u);
    }
}

// What the polling thread makes of each answer of the status size pair.
TEST_F(StatusThreadTest, ThePollingThreadMapsTheAnswersOfTheStatusRead) {
    // A status read is a size pair: the first call asks for the size, the second fetches the data.
    // The same answer can mean different things in the two: -17 gives -2 in the size query but -1
    // in the read, while 0 gives 0 in both.
    const struct {
        const char* pszName;
        sim::Fault fault;
        int nResult;
    } cases[] = {
        {"no data in the size query", sim::Answer(0, sim::Phase::First), 0},
        {"not now in the size query", sim::Answer(-17, sim::Phase::First), -2},
        {"size query fails", sim::Answer(-6, sim::Phase::First), -1},
        {"size beyond reason", sim::AnswerWithSize(-4, 0x7FFFFFFF, sim::Phase::First), -2},
        {"no data in the read", sim::Answer(0, sim::Phase::Second), 0},
        {"not now in the read", sim::Answer(-17, sim::Phase::Second), -1},
        {"read fails", sim::Answer(-6, sim::Phase::Second), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_sim.ClearFaults();
        m_sim.SetFault(sim::Entry::GetStatus, c.fault);
        auto pDetail = MakeDetail();
        // A period of one pass makes every pass a full cycle, so the mapped result comes quickly.
        // The second number is the period for network printers and plays no part here.
        pDetail->SetPeriods(1, 0);
        ASSERT_EQ(pDetail->StartStatusThread(nullptr, &CResults::Callback, &m_results), 1);
        EXPECT_TRUE(m_results.WaitForCount(pm::WM_RESULT_BXSTATUS, c.nResult, 1));
        pDetail->EndStatusThread(1);
        const auto results = m_results.Take();
        // Equal numbers mean that every delivery had the mapped result; one stray status or device
        // ID message would make the list longer than the count.
        EXPECT_EQ(Count(results, pm::WM_RESULT_BXSTATUS, c.nResult), static_cast<int>(results.size()));
    }
}

TEST_F(StatusThreadTest, AStartWhileTheThreadRunsChangesNothing) {
    auto pDetail = MakeDetail();
    ASSERT_EQ(pDetail->StartStatusThread(nullptr, &CResults::Callback, &m_results), 1);
    // A receiver of its own for the refused start: had that start replaced the callback's target,
    // results would turn up here.
    CResults other;
    EXPECT_EQ(pDetail->StartStatusThread(nullptr, &CResults::Callback, &other), 0);
    // The names would all be different, so the unchanged map name below shows that the call took
    // over none of them.
    EXPECT_EQ(pDetail->Initialize(L"x", L"y", L"z", L"w"), 0);
    EXPECT_EQ(pDetail->MonitorMapName(), kMapName);
    m_results.WaitFor(pm::WM_RESULT_BXSTATUS);
    // The thread has ended before the other receiver is looked at, so its empty list is final.
    pDetail->EndStatusThread(1);
    EXPECT_TRUE(other.Take().empty());
}

TEST_F(StatusThreadTest, WithoutTheDriverPrintingThePollingThreadReadsAndStoresTheStatus) {
    // Removes a status left by an earlier run; one found at the end was then written by this
    // thread.
    DeleteStoredStatus();
    auto pDetail = MakeDetail();
    pDetail->SetPeriods(3, 0);
    ASSERT_EQ(pDetail->StartStatusThread(nullptr, &CResults::Callback, &m_results), 1);
    // A cycle every 3 passes of 20 ms, all of them statuses.
    EXPECT_TRUE(m_results.WaitForCount(pm::WM_RESULT_BXSTATUS, 1, 4));
    pDetail->EndStatusThread(1);
    const auto results = m_results.Take();
    EXPECT_GE(Count(results, pm::WM_RESULT_BXSTATUS, 1), 4);
    EXPECT_EQ(Count(results, pm::WM_RESULT_BXSTATUS, 1), static_cast<int>(results.size()));
    // With no file mapping of the expected name present, the thread takes the driver to be idle
    // and talks to the printer itself.
    EXPECT_EQ(pDetail->GetPrintingFlag(), 0);
    EXPECT_EQ(pDetail->GetPeriod(), 3);
    pm::RegKey entry;
    ASSERT_TRUE(entry.Open(HKEY_CURRENT_USER, EntryPath(), false, KEY_READ));
    EXPECT_FALSE(entry.ReadBinary(L"Status").empty());
    // The same channel number that the one-shot thread reports through GetSelectChannel.
    EXPECT_EQ(entry.ReadDword(L"Channel", 0), 0x10000005u);
}

TEST_F(StatusThreadTest, ANetworkPrinterIsPolledAtTheNetworkPeriod) {
    PutPrinter(true);
    auto pDetail = MakeDetail();
    // The two periods lie far apart, so the number of statuses tells which one was used.
    pDetail->SetPeriods(2, 20);
    ASSERT_EQ(pDetail->StartStatusThread(nullptr, &CResults::Callback, &m_results), 1);
    ASSERT_TRUE(m_results.WaitForCount(pm::WM_RESULT_BXSTATUS, 1, 1));
    // Taken after the first status has arrived, so the time the thread needs to start does not
    // count as time watched.
    const ULONGLONG qwFirst = ::GetTickCount64();
    ::Sleep(900);
    pDetail->EndStatusThread(1);
    // Measured after the thread has ended, so it covers the whole time in which a status could
    // still come.
    const ULONGLONG qwWatched = ::GetTickCount64() - qwFirst;
    // 20 passes of 20 ms (400 ms at the least) between cycles: after the first, at most one more
    // per 400 ms watched (the local period would make one per 40 ms). A busy machine only makes
    // passes longer.
    const int nStatuses = Count(m_results.Take(), pm::WM_RESULT_BXSTATUS, 1);
    // WaitForCount left the first status in the list, so at least that one has to be there.
    EXPECT_GE(nStatuses, 1);
    // For 900 ms watched, 900 / 400 gives 2 and the limit is 4. At the local period of 40 ms about
    // 22 would have come, so the wrong period cannot pass.
    EXPECT_LE(nStatuses, 2 + static_cast<int>(qwWatched / 400)) << "in " << qwWatched << " ms";
    EXPECT_EQ(pDetail->GetPeriod(), 20);
}

TEST_F(StatusThreadTest, WhileTheDriverPrintsOnlyTheCommunicationStateIsFollowed) {
    // Stands for a printing driver. The test writes nothing into the mapping; that one of this
    // name exists is enough for the printing flag to turn 1. It is backed by the page file, so it
    // is gone once its last handle closes.
    pm::CScopedKernelHandle map(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, kMapName));
    ASSERT_TRUE(map.IsValid());
    // Set before the thread starts, so that its first passes find no status waiting to be taken
    // over.
    WriteComStatus(pm::COMSTATUS_TAKEN);
    // The driver side has stored a status.
    pm::RegKey entry;
    ASSERT_TRUE(entry.Open(HKEY_CURRENT_USER, EntryPath(), false, KEY_ALL_ACCESS));
    const BYTE abReply[] = {1, 2, 3};
    // The bytes only have to be there: the thread has to hand on a status that it did not read
    // itself.
    ASSERT_TRUE(entry.WriteBinary(L"Status", abReply, sizeof(abReply)));

    auto pDetail = MakeDetail();
    ASSERT_EQ(pDetail->StartStatusThread(nullptr, &CResults::Callback, &m_results), 1);
    EXPECT_TRUE(pmtest::WaitUntil([&] { return pDetail->GetPrintingFlag() == 1; }));
    // The communication state is looked at in every pass, whatever the period for reading the
    // printer.
    EXPECT_EQ(pDetail->GetPeriod(), 1);
    ::Sleep(200);  // a few more passes
    EXPECT_TRUE(m_results.Take().empty());  // "ComStatus" 2: nothing new

    m_sim.ResetCounts();
    // A fresh state announces the stored status. The thread delivers it once and writes the state
    // back to taken; without that, the next pass would deliver the same status again.
    WriteComStatus(pm::COMSTATUS_FRESH);
    EXPECT_EQ(m_results.WaitFor(pm::WM_RESULT_BXSTATUS), (std::vector<CResults::Result>{{pm::WM_RESULT_BXSTATUS, 1}}));
    EXPECT_TRUE(pmtest::WaitUntil([] { return pm::ReadComStatus(kPrinter, kPort) == pm::COMSTATUS_TAKEN; }));  // taken over
    ::Sleep(200);  // a few more passes
    EXPECT_TRUE(m_results.Take().empty());
    // No status call since the counts were reset, so the status delivered above came from the
    // stored value.
    EXPECT_EQ(m_sim.CallCount(sim::Entry::GetStatus), 0u);  // the printer is left to the driver

    // Communication states the driver side reported.
    const struct {
        DWORD dwComStatus;
        int nResult;
    } states[] = {{pm::COMSTATUS_ERROR_UNREPORTED, -1}, {pm::COMSTATUS_FOREIGN, -2},
                  {pm::COMSTATUS_ERROR_REPORTED, -3}, {pm::COMSTATUS_OFFLINE, -4}};
    for (const auto& s : states) {
        WriteComStatus(s.dwComStatus);
        const auto results = m_results.WaitFor(pm::WM_RESULT_BXDEVICEID);
        EXPECT_GE(Count(results, pm::WM_RESULT_BXDEVICEID, s.nResult), 1) << s.dwComStatus;
    }
    pDetail->EndStatusThread(1);

    // The map gone, the thread reads the printer itself again.
    map.Reset();
    WriteComStatus(pm::COMSTATUS_TAKEN);
    // Drops what is left of the states above, so that the next wait is met by the new run alone.
    m_results.Take();
    ASSERT_EQ(pDetail->StartStatusThread(nullptr, &CResults::Callback, &m_results), 1);
    m_results.WaitFor(pm::WM_RESULT_BXSTATUS);
    pDetail->EndStatusThread(1);
    EXPECT_EQ(pDetail->GetPrintingFlag(), 0);
    // The count was still 0 while the mapping existed, so these calls belong to the thread reading
    // for itself.
    EXPECT_GT(m_sim.CallCount(sim::Entry::GetStatus), 0u);
}

TEST_F(StatusThreadTest, TheModelIsCheckedEveryCycleUntilItOnceMatches) {
    // Another model: every cycle reports it.
    PutPrinter(false, "VK-S900");
    {
        auto pDetail = MakeDetail();
        pDetail->SetPeriods(2, 0);
        ASSERT_EQ(pDetail->StartStatusThread(nullptr, &CResults::Callback, &m_results), 1);
        EXPECT_TRUE(m_results.WaitForCount(pm::WM_RESULT_BXDEVICEID, -2, 3));
        pDetail->EndStatusThread(1);
        const auto results = m_results.Take();
        EXPECT_GE(Count(results, pm::WM_RESULT_BXDEVICEID, -2), 3);
        // While the model does not match, no status is delivered at all, just the mismatch again
        // in every cycle.
        EXPECT_EQ(Count(results, pm::WM_RESULT_BXDEVICEID, -2), static_cast<int>(results.size()));
    }
    // A device ID that cannot be read at first: -1 until it can, then statuses only.
    pm::CBxApiBase::Instance().ResetForTests();
    PutPrinter(false);
    // The number counts calls, not cycles, so the fault wears off by itself while the thread is
    // running.
    m_sim.SetFault(sim::Entry::GetDeviceID, Answer(-3, 6));  // three size pairs' worth
    auto pDetail = MakeDetail();
    pDetail->SetPeriods(2, 0);
    ASSERT_EQ(pDetail->StartStatusThread(nullptr, &CResults::Callback, &m_results), 1);
    EXPECT_TRUE(m_results.WaitForCount(pm::WM_RESULT_BXSTATUS, 1, 2));
    pDetail->EndStatusThread(1);
    const auto results = m_results.Take();
    ASSERT_FALSE(results.empty());
    // The first result shows the failed reading and the last one the recovery. How many failures
    // come in between is left open.
    EXPECT_EQ(results.front(), (CResults::Result{pm::WM_RESULT_BXDEVICEID, -1}));
    EXPECT_EQ(results.back(), (CResults::Result{pm::WM_RESULT_BXSTATUS, 1}));
    EXPECT_GE(Count(results, pm::WM_RESULT_BXSTATUS, 1), 2);
    // Once matched, the model is not asked again.
    m_sim.ResetCounts();
    // The same object starts again, so this also shows that the match is remembered beyond the end
    // of one run.
    ASSERT_EQ(pDetail->StartStatusThread(nullptr, &CResults::Callback, &m_results), 1);
    EXPECT_TRUE(m_results.WaitForCount(pm::WM_RESULT_BXSTATUS, 1, 2));
    pDetail->EndStatusThread(1);
    EXPECT_EQ(m_sim.CallCount(sim::Entry::GetDeviceID), 0u);
}

TEST_F(StatusThreadTest, EndingWithoutWaitingAlsoStopsDeliveries) {
    auto pDetail = MakeDetail();
    pDetail->SetPeriods(1, 0);
    ASSERT_EQ(pDetail->StartStatusThread(nullptr, &CResults::Callback, &m_results), 1);
    m_results.WaitFor(pm::WM_RESULT_BXSTATUS);
    // With 0 the call does not wait for the thread, which may still be in the middle of a pass; it
    // must not deliver anything after this returns.
    pDetail->EndStatusThread(0);
    m_results.Close();
    ::Sleep(300);  // several passes' worth
    EXPECT_FALSE(m_results.HadLateDelivery());
    // Now waits for the end, so that no thread of this test runs on into the next one.
    pDetail->EndStatusThread(1);
}

TEST_F(StatusThreadTest, ResultsArePostedToAWindow) {
    // A message-only window: it is never shown but receives posted messages like any other.
    HWND hWnd = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(hWnd, nullptr);
    pm::CBxStatChannel channel(pm::BX_ADDR_PRINTER, kPrinter, kFast);
    ASSERT_EQ(channel.StartStatusThread(hWnd, nullptr, nullptr), 1);
    MSG msg = {};
    ASSERT_TRUE(pmtest::WaitUntil([&] {
        // The range filter takes device ID results as well as statuses, so an unexpected failure
        // is picked up here and shown by the checks below. The peek has to run on the thread that
        // made the window, which WaitUntil ensures by calling its condition on the caller's
        // thread.
        return ::PeekMessageW(&msg, hWnd, pm::WM_RESULT_BXDEVICEID, pm::WM_RESULT_BXSTATUS, PM_REMOVE) != FALSE;
    }));
    EXPECT_EQ(msg.message, pm::WM_RESULT_BXSTATUS);
    EXPECT_EQ(msg.wParam, 1u);
    channel.EndStatusThread(1);
    ::DestroyWindow(hWnd);
}

// The waits a thread could wait out instead of ending are set far longer than what counts as
// prompt.
TEST_F(StatusThreadTest, EndingIsPromptInEveryStateAndNothingIsDeliveredAfterwards) {
    // Ten times kPromptMs: an end that sat out one of these waits would take 30 s and miss the
    // limit of 3 s clearly.
    const pm::StatusThreadTimings kLongWaits{30000, 30000};
    // Between passes of a long loop.
    {
        // The first wait is short so that a cycle runs soon; the second is long, so the thread is
        // then caught between two passes.
        pm::CDetailBxStatus detail(pm::BX_ADDR_PRINTER, kPrinter, pm::StatusThreadTimings{20, 30000});
        detail.Initialize(kPrinter, kPort, L"VK-S700", kSuffix);
        ASSERT_EQ(detail.StartStatusThread(nullptr, &CResults::Callback, &m_results), 1);
        ASSERT_TRUE(m_results.WaitForCount(pm::WM_RESULT_BXSTATUS, 1, 1));  // the first cycle ran; now in a pass
        const ULONGLONG qwStart = ::GetTickCount64();
        detail.EndStatusThread(1);
        // m_results stays closed from here on, so a delivery by the next block's reader would
        // count as late too.
        m_results.Close();
        EXPECT_LT(::GetTickCount64() - qwStart, pmtest::kPromptMs);
    }
    // Before the first step.
    {
        // Both waits are long, so the thread is still before its first step when it is ended; no
        // Initialize is needed for that.
        auto pDetail = std::make_unique<pm::CDetailBxStatus>(pm::BX_ADDR_PRINTER, kPrinter, kLongWaits);
        ASSERT_EQ(pDetail->StartStatusThread(nullptr, &CResults::Callback, &m_results), 1);
        const ULONGLONG qwStart = ::GetTickCount64();
        pDetail.reset();  // the destructor ends it
        EXPECT_LT(::GetTickCount64() - qwStart, pmtest::kPromptMs);
    }
    // In a library call that hangs until the stand-in lets it go.
    CResults hung;
    {
        sim::Fault hang;
        hang.kind = sim::FaultKind::Hang;
        hang.times = 1;  // the second call of the size pair answers
        m_sim.SetFault(sim::Entry::GetStatus, hang);
        m_sim.ResetCounts();
        auto pDetail = MakeDetail();
        ASSERT_EQ(pDetail->StartStatusThread(nullptr, &CResults::Callback, &hung), 1);
        // The simulator has counted the call, so the thread is inside the library and not merely
        // on its way there.
        ASSERT_TRUE(pmtest::WaitUntil([&] { return m_sim.CallCount(sim::Entry::GetStatus) > 0; }));  // now hung in it
        // Another thread has to release the hang, since this one is about to block in
        // EndStatusThread. It uses m_sim, so its end is awaited before the test goes on.
        HANDLE hRelease = ::CreateThread(
            nullptr, 0,
            [](LPVOID p) -> DWORD {
                ::Sleep(400);
                static_cast<sim::CSimControl*>(p)->ReleaseHang();
                return 0;
            },
            &m_sim, 0, nullptr);
        const ULONGLONG qwStart = ::GetTickCount64();
        pDetail->EndStatusThread(1);  // returns once the call came back
        hung.Close();
        const ULONGLONG qwTook = ::GetTickCount64() - qwStart;
        // The lower limit shows that the end really waited for the call to return. It lies below
        // the 400 ms of the release because that time starts running before qwStart is taken.
        EXPECT_GE(qwTook, 300u);
        EXPECT_LT(qwTook, 400 + pmtest::kPromptMs);  // the hang would last a minute
        ::WaitForSingleObject(hRelease, INFINITE);
        ::CloseHandle(hRelease);
        m_sim.ClearFaults();
    }
    ::Sleep(100);
    EXPECT_FALSE(m_results.HadLateDelivery());
    EXPECT_FALSE(hung.HadLateDelivery());
    // The second call of the size pair would have answered, so a status was within reach; the
    // thread has to notice the request to end and keep it back.
    EXPECT_EQ(Count(hung.Take(), pm::WM_RESULT_BXSTATUS, 1), 0);  // the read ended with the thread
}

}  // namespace
