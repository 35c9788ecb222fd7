// The one-shot status read through the exports of pmcore.dll, against the simulated printer.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "outside/simprinter/reply_builder.h"
#include "outside/simprinter/sim_control.h"
#include "tests/support/test_support.h"

namespace {

using pmtest::CTestDriver;
using pmtest::CTestPrinter;

constexpr wchar_t kDriver[] = L"PM Core Test Driver";
// The same printer name in two forms: the wide one installs the printer, the narrow one goes to
// the export and to the simulator. Both must stay equal, or the simulator would not know the
// printer that is asked for.
constexpr wchar_t kPrinter[] = L"PM Core Test Printer";
constexpr char kPrinterA[] = "PM Core Test Printer";
// Used for the driver's ModelID and for the simulated printer, so the model check passes unless a
// test changes one side.
constexpr char kModel[] = "VK-T100";

// pmcore.dll loaded for one test, so that the trace switch is read anew.
class CPmCore {
public:
    CPmCore() {
        m_hModule = ::LoadLibraryW(L"pmcore.dll");
        // The function pointers stay null after a failed load; IsLoaded then answers false and
        // Read must not be called.
        if (m_hModule == nullptr) return;
        m_pGet = reinterpret_cast<GetFn>(reinterpret_cast<void*>(::GetProcAddress(m_hModule, "PrGetPrinterStatus")));
        m_pRelease =
            reinterpret_cast<ReleaseFn>(reinterpret_cast<void*>(::GetProcAddress(m_hModule, "PrReleasePrinterStatus")));
    }
    // Unloading is what lets the next instance read the trace switch again. It takes effect only
    // while nobody else in the process holds pmcore.dll, since Windows counts the loads of a
    // module.
    ~CPmCore() {
        if (m_hModule) ::FreeLibrary(m_hModule);
    }
    bool IsLoaded() const { return m_pGet && m_pRelease; }

    // Calls the export; the reply (when one came) lands in reply and the buffer is released.
    int Read(const char* pszPrinter, std::vector<uint8_t>* pReply = nullptr, bool bWithPointer = true) {
        BYTE* pStatus = reinterpret_cast<BYTE*>(1);  // the export must reset it
        // A null address stands for a caller that gives no place for the buffer; the export has to
        // refuse it.
        int nResult = m_pGet(pszPrinter, bWithPointer ? &pStatus : nullptr);
        // Nothing came back that could be released. BufferGiven and ZeroTerminated keep their
        // answers from earlier calls.
        if (!bWithPointer) return nResult;
        m_bBufferGiven = pStatus != nullptr;
        if (nResult > 0 && pStatus != nullptr) {
            // The bytes have to be copied before the release below, after which the buffer may no
            // longer be read.
            if (pReply) pReply->assign(pStatus, pStatus + nResult);
            // Reads the byte just behind the reply: with 64 bytes of reply that is index 64. The
            // export has to allocate one byte more than it reports and set it to zero.
            m_bZeroTerminated = pStatus[nResult] == 0;
        }
        // Also called when the read failed and pStatus is null, so the release export has to
        // accept null.
        m_pRelease(pStatus);
        return nResult;
    }
    bool BufferGiven() const { return m_bBufferGiven; }
    // Speaks of the last call that delivered a reply; a failed call does not change it.
    bool ZeroTerminated() const { return m_bZeroTerminated; }

private:
    using GetFn = int(__cdecl*)(const char*, BYTE**);
    using ReleaseFn = void(__cdecl*)(BYTE*);
    HMODULE m_hModule = nullptr;
    GetFn m_pGet = nullptr;
    ReleaseFn m_pRelease = nullptr;
    bool m_bBufferGiven = false;
    bool m_bZeroTerminated = false;
};

std::string DefaultInstallInfo(const std::vector<std::pair<std::string, std::string>>& vecExtra = {}) {
    // The model gets quotes of its own inside the value, so the file shows "VK-T100" as literal
    // text, while DRIVERDIR stays unquoted.
    std::vector<std::pair<std::string, std::string>> vecValues = {
        {"InstallPath", "DRIVERDIR"}, {"ModelID", std::string("\"") + kModel + "\""}};
    vecValues.insert(vecValues.end(), vecExtra.begin(), vecExtra.end());
    return pmtest::InstallInfoText(kDriver, vecValues);
}

CTestDriver::Files DriverFiles(const std::string& strInstallInfo) {
    CTestDriver::Files files;
    files.strProfile = pmtest::ProfileText(pmtest::Widen(kModel), L"PM_Core_Test_Driver.INF");
    files.strInstallInfo = strInstallInfo;
    return files;
}

// A printer on port FILE: under the name of the installed one, with the model the driver expects.
// Tests change a copy of this to bring about a mismatch.
sim::PrinterConfig TestConfig() {
    sim::PrinterConfig config = sim::SampleConfig(kPrinterA, "FILE:", false);
    sim::SetModel(config, kModel);
    return config;
}

class OneShotReadTest : public ::testing::Test {
protected:
    // The driver and the printer are installed once for the suite. The driver comes first because
    // the printer is added on top of it, and TearDownTestSuite deletes them in the opposite order.
    // Failures are not reported here; SetUp checks both objects before each test.
    static void SetUpTestSuite() {
        s_pDriver = new CTestDriver(kDriver, DriverFiles(DefaultInstallInfo()));
        s_pPrinter = new CTestPrinter(kPrinter, kDriver);
    }
    static void TearDownTestSuite() {
        delete s_pPrinter;
        delete s_pDriver;
    }
    void SetUp() override {
        ASSERT_TRUE(s_pDriver->IsInstalled()) << s_pDriver->LastError();
        ASSERT_TRUE(s_pPrinter->IsAdded());
        ASSERT_TRUE(m_sim.IsOpen());
        // Clears what the previous test left in the simulator, before the printer is put back with
        // its matching model and ready state.
        m_sim.Reset();
        ASSERT_TRUE(m_sim.PutPrinter(TestConfig(), sim::ReadyState()));
        LoadCore(false);
    }
    // (Re)loads pmcore.dll with the trace switched on or off; the switch is read at load.
    void LoadCore(bool bTrace) {
        // The old instance has to go before the new one is made. A plain assignment would
        // construct the new object first, LoadLibrary would then only count up the module already
        // loaded, and the switch would not be read again.
        m_pCore.reset();
        pmtest::SetTraceSwitch(bTrace);
        m_pCore = std::make_unique<CPmCore>();
        // Turned off straight after the load. The loaded library keeps what it has read, and a
        // later load starts without trace unless a test asks for it.
        pmtest::SetTraceSwitch(false);
        ASSERT_TRUE(m_pCore->IsLoaded());
    }
    uint32_t Calls(sim::Entry entry) const { return m_sim.CallCount(entry); }

    static CTestDriver* s_pDriver;
    static CTestPrinter* s_pPrinter;
    sim::CSimControl m_sim;
    // Declared after m_sim and therefore destroyed before it, so pmcore.dll is unloaded while the
    // simulator control still exists.
    std::unique_ptr<CPmCore> m_pCore;
};
CTestDriver* OneShotReadTest::s_pDriver = nullptr;
CTestPrinter* OneShotReadTest::s_pPrinter = nullptr;

// Follows a whole successful read. The expected bytes are built from the very state given to the
// simulator, and the counters show that what was opened is also closed, once per read.
TEST_F(OneShotReadTest, DeliversTheReplyInBothFormatsAndReleasesEverything) {
    for (sim::ReplyFormat format : {sim::ReplyFormat::Binary, sim::ReplyFormat::Ascii}) {
        sim::PrinterState state = sim::ReadyState();
        state.format = format;
        ASSERT_TRUE(m_sim.SetState(kPrinterA, state));
        // The counters would otherwise add up over the two formats and the second pass would see
        // double values.
        m_sim.ResetCounts();
        std::vector<uint8_t> reply;
        const std::vector<uint8_t> expected = sim::BuildStatusReply(state);
        EXPECT_EQ(m_pCore->Read(kPrinterA, &reply), static_cast<int>(expected.size()));
        EXPECT_EQ(reply, expected);
        EXPECT_TRUE(m_pCore->ZeroTerminated());
        // One use of the library from load to release, every size query as a pair.
        EXPECT_EQ(Calls(sim::Entry::Initialize), 1u);
        // Two calls make one query: the first asks for the size, the second fetches the data into
        // a buffer of that size. The channel list and the status go the same way.
        EXPECT_EQ(Calls(sim::Entry::GetDeviceID), 2u);
        EXPECT_EQ(Calls(sim::Entry::GetAvailableChannel), 2u);
        EXPECT_EQ(Calls(sim::Entry::OpenChannel), 1u);
        EXPECT_EQ(Calls(sim::Entry::GetStatus), 2u);
        EXPECT_EQ(Calls(sim::Entry::CloseChannel), 1u);
        EXPECT_EQ(Calls(sim::Entry::Release), 1u);
        EXPECT_EQ(m_sim.OpenChannelCount(), 0u);
    }
}

// The three codes tell the causes apart: -50 for a null or empty printer name, -51 for a missing
// buffer address, -52 for a printer that is not installed.
TEST_F(OneShotReadTest, MissingArgumentsAndUnknownPrintersFailBeforeTheLibraryIsUsed) {
    EXPECT_EQ(m_pCore->Read(nullptr), -50);
    EXPECT_EQ(m_pCore->Read(""), -50);
    EXPECT_EQ(m_pCore->Read(kPrinterA, nullptr, false), -51);
    EXPECT_EQ(m_pCore->Read("No Such Printer"), -52);
    // Refers to the last read: the export has replaced the value 1 that Read puts into the pointer
    // by null, although it failed early.
    EXPECT_FALSE(m_pCore->BufferGiven());
    EXPECT_EQ(Calls(sim::Entry::Initialize), 0u);
}

// One fault of the library, the result the export answers, and whether a channel was left to close.
struct LibraryCase {
    const char* pszName;
    sim::Entry entry;
    sim::Fault fault;
    int nExpected;      // kReply: the reply was delivered; kSized: as many bytes as the first call sized
    // Is 1 once a channel has been opened, whatever happens afterwards, and 0 when the read ends
    // before that.
    uint32_t nCloses;
    // Is 0 only in the row where initialisation itself fails, since there is nothing to release
    // then.
    uint32_t nReleases;
};
// Markers, not results. They can share the column with real results because the failures in the
// table are 0 or negative.
constexpr int kReply = 1;
constexpr int kSized = 2;

using sim::Answer;
using sim::AnswerWithSize;
using sim::Crash;
using sim::HandledInside;

TEST_F(OneShotReadTest, EveryLibraryAnswerBecomesItsResult) {
    using sim::Entry;
    using sim::Phase;
    // A failing answer of the library is passed on unchanged: -17 from the size query comes out as
    // -17. The read adds codes of its own: -55 when no channel can be chosen, -56 for a size of
    // 0x7FFFFFFF, -57 when the device ID gives no matching model. Example for the counts: when the
    // status read answers -10 on its second call, the channel is open, so one close and one
    // release follow; when the device ID query answers -2, only the release does.
    const LibraryCase cases[] = {
        {"status size query answers 0", Entry::GetStatus, Answer(0, Phase::First), 0, 1, 1},
        {"status not readable now", Entry::GetStatus, Answer(-17, Phase::First), -17, 1, 1},
        {"status read fails on the second call", Entry::GetStatus, Answer(-10, Phase::Second), -10, 1, 1},
        {"status size beyond reason", Entry::GetStatus, AnswerWithSize(-4, 0x7FFFFFFF, Phase::First), -56, 1, 1},
        {"positive first answer with the size", Entry::GetStatus, AnswerWithSize(5, 64, Phase::First), 1, 1, 1},
        // A second call that reports more than the buffer holds gets no more than the buffer.
        {"status: second call reports a larger size", Entry::GetStatus,
         AnswerWithSize(2000000000, 4000000000u, Phase::Second), kSized, 1, 1},
        {"device ID of size 0", Entry::GetDeviceID, AnswerWithSize(-4, 0, Phase::First), -4, 0, 1},
        {"device ID size beyond reason", Entry::GetDeviceID, AnswerWithSize(-4, 0x7FFFFFFF, Phase::First), -56, 0, 1},
        {"device ID query fails", Entry::GetDeviceID, Answer(-2, Phase::First), -2, 0, 1},
        {"device ID read fails", Entry::GetDeviceID, Answer(-12, Phase::Second), -12, 0, 1},
        {"device ID: second call reports a larger size", Entry::GetDeviceID,
         AnswerWithSize(0, 4000000000u, Phase::Second), -57, 0, 1},
        {"channel list size beyond reason", Entry::GetAvailableChannel,
         AnswerWithSize(-4, 0x7FFFFFFF, Phase::First), -56, 0, 1},
        {"channel list empty", Entry::GetAvailableChannel, Answer(0, Phase::Second), 0, 0, 1},
        {"channel list query fails", Entry::GetAvailableChannel, Answer(-6, Phase::First), -6, 0, 1},
        {"channel list: second call reports a larger size", Entry::GetAvailableChannel,
         AnswerWithSize(2000000000, 4000000000u, Phase::Second), -55, 0, 1},
        // Without a list there is no channel to choose; the answer is no channel handle.
        {"channel list: positive first answer", Entry::GetAvailableChannel, AnswerWithSize(3, 16, Phase::First), -55,
         0, 1},
        {"channel cannot be opened", Entry::OpenChannel, Answer(-12), -12, 0, 1},
        {"channel handle 0", Entry::OpenChannel, Answer(0), 0, 0, 1},
        {"initialisation fails", Entry::Initialize, Answer(-3), -3, 0, 0},
        // A fault the library handles itself stays inside it: the call's answer is used.
        {"fault handled inside BXInitialize", Entry::Initialize, HandledInside(), 1, 1, 1},
        {"fault handled inside the device ID query", Entry::GetDeviceID, HandledInside(Phase::First), 1, 1, 1},
        {"fault handled inside the device ID read", Entry::GetDeviceID, HandledInside(Phase::Second), 1, 1, 1},
        {"fault handled inside the channel list query", Entry::GetAvailableChannel, HandledInside(Phase::First), 1,
         1, 1},
        {"fault handled inside the channel list read", Entry::GetAvailableChannel, HandledInside(Phase::Second), 1,
         1, 1},
        {"fault handled inside BXOpenChannel", Entry::OpenChannel, HandledInside(), 1, 1, 1},
        {"fault handled inside the status size query", Entry::GetStatus, HandledInside(Phase::First), 1, 1, 1},
        {"fault handled inside the status read", Entry::GetStatus, HandledInside(Phase::Second), 1, 1, 1},
        {"fault handled inside BXCloseChannel", Entry::CloseChannel, HandledInside(), 1, 1, 1},
        {"fault handled inside BXRelease", Entry::Release, HandledInside(), 1, 1, 1},
    };
    for (const LibraryCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Faults stay set until cleared, so the one from the previous row would still act beside
        // the new one.
        m_sim.ClearFaults();
        m_sim.ResetCounts();
        m_sim.SetFault(c.entry, c.fault);
        std::vector<uint8_t> reply;
        int nResult = m_pCore->Read(kPrinterA, &reply);
        if (c.nExpected == kReply) {
            EXPECT_GT(nResult, 0);
            EXPECT_EQ(reply, sim::BuildStatusReply(sim::ReadyState()));
        } else if (c.nExpected == kSized) {
            // The second call claims 4000000000 bytes, but the result has to stay at the size the
            // first call gave, because the buffer was allocated for that. Only the length and the
            // closing zero are checked here, not the bytes.
            EXPECT_EQ(nResult, static_cast<int>(sim::BuildStatusReply(sim::ReadyState()).size()));
            EXPECT_TRUE(m_pCore->ZeroTerminated());
        } else {
            EXPECT_EQ(nResult, c.nExpected);
            // Holds for the result 0 as well: without a reply the caller gets null and no empty
            // buffer.
            EXPECT_FALSE(m_pCore->BufferGiven());
        }
        EXPECT_EQ(Calls(Entry::CloseChannel), c.nCloses);
        EXPECT_EQ(Calls(Entry::Release), c.nReleases);
    }
}

// A crash in a library call must not reach the caller. It becomes -99, and the trace names the
// operation, with (1st) or (2nd) for the calls that come in pairs. Unless the crash came from
// BXInitialize, the library is still released once.
TEST_F(OneShotReadTest, AFaultInsideTheLibraryBecomesMinus99AndTheCallerGoesOn) {
    using sim::Entry;
    using sim::Phase;
    struct CrashCase {
        Entry entry;
        Phase phase;
        const wchar_t* pszOperation;
        uint32_t nReleases;
    } const cases[] = {
        {Entry::Initialize, Phase::Any, L"BXInitialize", 0},
        {Entry::GetDeviceID, Phase::First, L"BXGetDeviceID(1st)", 1},
        {Entry::GetDeviceID, Phase::Second, L"BXGetDeviceID(2nd)", 1},
        {Entry::GetAvailableChannel, Phase::First, L"BXGetAvailableChannel(1st)", 1},
        {Entry::GetAvailableChannel, Phase::Second, L"BXGetAvailableChannel(2nd)", 1},
        {Entry::OpenChannel, Phase::Any, L"BXOpenChannel", 1},
        {Entry::GetStatus, Phase::First, L"BXGetStatus(1st)", 1},
        {Entry::GetStatus, Phase::Second, L"BXGetStatus(2nd)", 1},
    };
    // One load serves all rows; the trace stays on for as long as this instance of the library is
    // loaded.
    LoadCore(true);
    for (const CrashCase& c : cases) {
        SCOPED_TRACE(pmtest::ToUtf8(c.pszOperation));
        // Starts each row with an empty trace, so that the line found below cannot come from an
        // earlier crash.
        pmtest::DeleteTraceFile();
        m_sim.ClearFaults();
        m_sim.ResetCounts();
        m_sim.SetFault(c.entry, Crash(c.phase));
        EXPECT_EQ(m_pCore->Read(kPrinterA), -99);
        EXPECT_FALSE(m_pCore->BufferGiven());
        EXPECT_NE(pmtest::ReadTraceFile().find(std::wstring(L"Exception Error : ") + c.pszOperation), std::wstring::npos);
        EXPECT_EQ(Calls(Entry::Release), c.nReleases);
    }
    // The process is intact: the next read works.
    m_sim.ClearFaults();
    // Uses the same loaded library that has just been through all the crashes, so no state left by
    // them may block a further read.
    EXPECT_GT(m_pCore->Read(kPrinterA), 0);
}

// By the time of closing and releasing the reply has already been read. A crash there must
// therefore neither turn the result into -99 nor cost the caller any bytes.
TEST_F(OneShotReadTest, FaultsWhileReleasingAreIgnored) {
    for (sim::Entry entry : {sim::Entry::CloseChannel, sim::Entry::Release}) {
        m_sim.ClearFaults();
        m_sim.SetFault(entry, Crash());
        std::vector<uint8_t> reply;
        EXPECT_GT(m_pCore->Read(kPrinterA, &reply), 0);
        EXPECT_EQ(reply, sim::BuildStatusReply(sim::ReadyState()));
    }
}

// The names differ only in case, vk-t100 against VK-T100, and that already counts as another
// model: -57. The check comes before a channel is opened, so there is none to close, but the
// library still has to be released.
TEST_F(OneShotReadTest, TheModelMustMatchExactly) {
    sim::PrinterConfig config = TestConfig();
    sim::SetModel(config, "vk-t100");
    // Put under the name used in SetUp, so that the read below meets this model and not the
    // matching one.
    ASSERT_TRUE(m_sim.PutPrinter(config, sim::ReadyState()));
    EXPECT_EQ(m_pCore->Read(kPrinterA), -57);
    EXPECT_EQ(Calls(sim::Entry::OpenChannel), 0u);
    EXPECT_EQ(Calls(sim::Entry::Release), 1u);
}

// A device ID without "MDL:" names no model, also for a driver whose "ModelID" is empty.
TEST_F(OneShotReadTest, ADeviceIDWithoutAModelNeverMatches) {
    // A second driver whose install information names no ModelID. With it the wanted model is
    // missing as well as the one in the device ID, and comparing two empty names could pass for a
    // match.
    const wchar_t kBareDriver[] = L"PM Core Bare Driver";
    const wchar_t kBarePrinter[] = L"PM Core Bare Printer";
    const char kBarePrinterA[] = "PM Core Bare Printer";
    struct ModelCase {
        const char* pszName;
        const wchar_t* pszDriver;
        const wchar_t* pszPrinter;
        const char* pszPrinterA;
    } const cases[] = {
        {"the driver's ModelID", kDriver, kPrinter, kPrinterA},
        {"no ModelID in the install information", kBareDriver, kBarePrinter, kBarePrinterA},
    };
    CTestDriver::Files files;
    files.strProfile = pmtest::ProfileText(pmtest::Widen(kModel), L"PM_Core_Bare_Driver.INF");
    files.strInstallInfo = pmtest::InstallInfoText(kBareDriver, {{"InstallPath", "DRIVERDIR"}});
    CTestDriver bareDriver(kBareDriver, files);
    ASSERT_TRUE(bareDriver.IsInstalled()) << bareDriver.LastError();
    CTestPrinter barePrinter(kBarePrinter, kBareDriver);
    ASSERT_TRUE(barePrinter.IsAdded());
    // This printer does have a model; it is the malformed device ID set in the loop that hides it
    // from the read.
    sim::PrinterConfig config = sim::SampleConfig(kBarePrinterA, "FILE:", false);
    sim::SetModel(config, kModel);
    ASSERT_TRUE(m_sim.PutPrinter(config, sim::ReadyState()));
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_sim.ClearFaults();
        m_sim.ResetCounts();
        m_sim.SetFault(sim::Entry::GetDeviceID, sim::MakeFault(sim::FaultKind::Malformed, 0));  // no "MDL:"
        // The same result for both drivers: a device ID without a model is a mismatch even when
        // the driver asks for none.
        EXPECT_EQ(m_pCore->Read(c.pszPrinterA), -57);
        EXPECT_FALSE(m_pCore->BufferGiven());
        EXPECT_EQ(Calls(sim::Entry::OpenChannel), 0u);
    }
}

TEST_F(OneShotReadTest, APrinterTheLibraryDoesNotKnowGivesTheLibrarysOwnResult) {
    // Only the simulator forgets the printer; it stays installed in Windows, so the name still
    // passes the check that answers -52 for unknown printers. The test leaves the exact code open
    // and asks only for a negative one that is not the crash code -99.
    ASSERT_TRUE(m_sim.RemovePrinter(kPrinterA));
    int nResult = m_pCore->Read(kPrinterA);
    EXPECT_LT(nResult, 0);
    EXPECT_NE(nResult, -99);
    EXPECT_FALSE(m_pCore->BufferGiven());
}

// Two conditions decide: the channel must be in the fixed list and carry the status bit, 0x0004 in
// the second number. 0x8004 has it, 0x8003 does not. The order comes from the list, not from the
// printer: 10000005 wins although the printer names 10000003 first. 0x10000001 has the bit but is
// not in the list, so the answer is -55.
TEST_F(OneShotReadTest, ChannelsAreChosenByTheFixedListAndTheStatusBit) {
    struct ChannelCase {
        const char* pszName;
        std::vector<sim::Channel> vecChannels;
        int nExpected;            // 1: a reply; else the result
        const wchar_t* pszChosen; // the channel line the trace shows
    } const cases[] = {
        {"first listed status channel wins by list order",
         {{0x10000003, 0x0004}, {0x10000005, 0x0004}}, 1, L"Channel : 10000005"},
        {"a listed channel without the status bit is passed over",
         {{0x00000004, 0x0003}, {0x10010003, 0x0004}}, 1, L"Channel : 10010003"},
        {"channel 0x00000004 comes first", {{0x02000001, 0x0004}, {0x00000004, 0x8004}}, 1, L"Channel : 00000004"},
        {"no status bit anywhere", {{0x10000005, 0x0003}, {0x00000004, 0x8003}}, -55, nullptr},
        {"only channels outside the list", {{0x10000001, 0x0007}}, -55, nullptr},
    };
    // The export does not tell its caller which channel it took; only the trace shows it.
    LoadCore(true);
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        sim::PrinterConfig config = TestConfig();
        // Count and entries have to agree. Entries beyond the count may still hold what the sample
        // configuration put there.
        config.channelCount = static_cast<uint32_t>(c.vecChannels.size());
        for (size_t i = 0; i < c.vecChannels.size(); ++i) config.channels[i] = c.vecChannels[i];
        ASSERT_TRUE(m_sim.PutPrinter(config, sim::ReadyState()));
        pmtest::DeleteTraceFile();
        int nResult = m_pCore->Read(kPrinterA);
        if (c.nExpected == 1) {
            EXPECT_GT(nResult, 0);
            EXPECT_NE(pmtest::ReadTraceFile().find(c.pszChosen), std::wstring::npos);
        } else {
            EXPECT_EQ(nResult, c.nExpected);
        }
    }
}

// Reads once with the trace on and once with it off. The lines are looked for one by one anywhere
// in the text, so neither their order nor further lines between them matter to this test.
TEST_F(OneShotReadTest, EveryOperationWritesTheTraceWhenSwitchedOn) {
    LoadCore(true);
    pmtest::DeleteTraceFile();
    ASSERT_GT(m_pCore->Read(kPrinterA), 0);
    const std::wstring strTrace = pmtest::ReadTraceFile();
    for (const wchar_t* pszLine :
         {L"PrGetPrinterStatus()", L"PrinterName : PM Core Test Printer", L"CGetPrinterStatus::ProcMain",
          L"CGetPrinterStatus::StartProc", L"CGetPrinterStatus::LoadBxapi", L"BXAPI full path : BXAPI.DLL",
          L"CGetPrinterStatus::CheckModelID", L"Target ModelID : VK-T100", L"CGetPrinterStatus::SelectChannel",
          L"CGetPrinterStatus::GetPrnStatus", L"iSize = ", L"Binary Status Reply:40 42 44 43 20 53 54 32 0D 0A",
          L"CGetPrinterStatus::EndProc", L"PrReleasePrinterStatus()"}) {
        EXPECT_NE(strTrace.find(pszLine), std::wstring::npos) << pmtest::ToUtf8(pszLine);
    }
    // Switched off, nothing is written.
    LoadCore(false);
    // The file still holds the lines of the first read; without deleting it the check for an empty
    // trace would fail.
    pmtest::DeleteTraceFile();
    EXPECT_GT(m_pCore->Read(kPrinterA), 0);
    EXPECT_TRUE(pmtest::ReadTraceFile().empty());
}

// Where the library is loaded from follows the install information.
struct LocationCase {
    const char* pszName;
    // The ModelID is missing on purpose; the loop adds it to each row.
    std::vector<std::pair<std::string, std::string>> vecValues;
    std::vector<std::pair<std::wstring, std::wstring>> vecBeside;  // {bin file, name beside the driver}
    int nExpected;                 // 1: a reply
    // Tells where the library came from, which the result alone cannot. Texts ending in a line
    // break fix the end of the path, and "BXAPI full path : BXAPI.DLL" with nothing in between
    // shows that no directory was put in front.
    const wchar_t* pszTrace;       // a line the trace must show
};

TEST(OneShotLibraryLocationTest, FollowsTheInstallInformation) {
    const wchar_t kLocDriver[] = L"PM Location Driver";
    const wchar_t kLocPrinter[] = L"PM Location Printer";
    const char kLocPrinterA[] = "PM Location Printer";
    // By these rows the install directory is used for BXAPI_VERSION 4 and for the name bxapi4.dll
    // without a version; version 2 or no version loads by name alone. Without a fallback, a
    // missing file or directory for generation 4 ends in -53, the same code as for a library that
    // cannot be loaded by name. A library that loads but lacks an entry point gives -54.
    const LocationCase cases[] = {
        {"no library named: BXAPI.DLL by name", {{"InstallPath", "DRIVERDIR"}}, {}, 1, L"BXAPI full path : BXAPI.DLL\n"},
        {"generation 4: from the install directory",
         {{"InstallPath", "DRIVERDIR"}, {"BXAPI32", "\"BXAPI.DLL\""}, {"BXAPI_VERSION", "4"}},
         {{L"BXAPI.DLL", L"BXAPI.DLL"}}, 1, L"\\3\\BXAPI.DLL\n"},
        // BXAPIPART.DLL lies beside the test program but not beside the driver: no search may find it.
        {"generation 4 and the file missing there",
         {{"InstallPath", "DRIVERDIR"}, {"BXAPI32", "\"BXAPIPART.DLL\""}, {"BXAPI_VERSION", "4"}}, {}, -53,
         L"Error : LoadLibrary"},
        {"generation 4 without an install directory", {{"BXAPI_VERSION", "4"}}, {}, -53,
         L"Error : Get Driver Directory"},
        {"generation 0, bxapi4.dll in lower case: from the install directory",
         {{"InstallPath", "DRIVERDIR"}, {"BXAPI32", "\"bxapi4.dll\""}}, {{L"BXAPI.DLL", L"bxapi4.dll"}}, 1,
         L"\\3\\bxapi4.dll\n"},
        {"generation 2: by name", {{"BXAPI32", "\"BXAPI.DLL\""}, {"BXAPI_VERSION", "2"}}, {}, 1,
         L"BXAPI full path : BXAPI.DLL\n"},
        {"a library that cannot be loaded", {{"BXAPI32", "\"NOSUCHBX.DLL\""}}, {}, -53, L"Error : LoadLibrary"},
        {"a library lacking an entry point", {{"BXAPI32", "\"BXAPIPART.DLL\""}}, {}, -54, L"Error : GetProcAddress"},
    };
    sim::CSimControl simControl;
    ASSERT_TRUE(simControl.IsOpen());
    simControl.Reset();
    sim::PrinterConfig config = sim::SampleConfig(kLocPrinterA, "FILE:", false);
    sim::SetModel(config, kModel);
    // Put once for all rows, since they share the printer name and differ only in how the driver
    // is installed.
    ASSERT_TRUE(simControl.PutPrinter(config, sim::ReadyState()));
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        auto vecValues = c.vecValues;
        // Without it the rows that expect a reply would stop at the model check with -57.
        vecValues.push_back({"ModelID", std::string("\"") + kModel + "\""});
        CTestDriver::Files files;
        files.strProfile = pmtest::ProfileText(pmtest::Widen(kModel), L"PM_Location_Driver.INF");
        files.strInstallInfo = pmtest::InstallInfoText(kLocDriver, vecValues);
        files.vecRenamed = c.vecBeside;
        CTestDriver driver(kLocDriver, files);
        ASSERT_TRUE(driver.IsInstalled()) << driver.LastError();
        CTestPrinter printer(kLocPrinter, kLocDriver);
        ASSERT_TRUE(printer.IsAdded());
        // Has to come before the CPmCore object below, because the switch is read when the library
        // is loaded.
        pmtest::SetTraceSwitch(true);
        pmtest::DeleteTraceFile();
        int nResult = 0;
        {
            // The block unloads pmcore.dll at its end, so the next row loads it afresh and it is
            // gone before this row's printer and driver objects are destroyed.
            CPmCore core;
            nResult = core.Read(kLocPrinterA);
        }
        pmtest::SetTraceSwitch(false);
        if (c.nExpected == 1) {
            EXPECT_GT(nResult, 0);
        } else {
            EXPECT_EQ(nResult, c.nExpected);
        }
        // Checked for failing rows too, where it separates causes that share a code: -53 stands
        // both for a missing directory and for a failed load. On failure the whole trace is
        // printed.
        EXPECT_NE(pmtest::ReadTraceFile().find(c.pszTrace), std::wstring::npos) << pmtest::ToUtf8(pmtest::ReadTraceFile());
    }
}

}  // namespace
