// The command thread: candidate channels, queued commands sent one by one with their replies
// delivered in order, the print server deciding how "ex" goes out, channel failures, and ending
// the thread in every state.
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "outside/simprinter/reply_builder.h"
#include "tests/command/command_fixture.h"
#include "window/window_messages.h"

namespace cmdtest {
namespace {

using sim::Entry;
using sim::FaultKind;
using sim::ManagementMode;

// The list is passed with its size in bytes and ends in a zero entry. The first channel is one the
// simulated printer does not offer, so selecting kCommandChannelId shows that the search goes on
// past a candidate that cannot be used.
const unsigned long kCommandCandidates[] = {0x00000004, sim::kCommandChannelId, 0};
const unsigned long kPrintServerCandidates[] = {pm::BX_CHANNEL_PRINT_SERVER, 0};

std::unique_ptr<pm::CBxCmdChnl> MakeChannel(const pm::CommandTimings& timings = kFast) {
    return std::make_unique<pm::CBxCmdChnl>(pm::BX_ADDR_PRINTER, kPrinter, 0, timings);
}

class CommandThreadTest : public CommandTest {
protected:
    // Passes no window, so results reach m_deliveries through the callback. nBytes is the size of
    // the candidate array in bytes, not its number of entries: three 4-byte values give 12.
    int Start(pm::CBxCmdChnl& channel, const unsigned long* pCandidates, size_t nBytes, DWORD dwPassMs = kPassMs) {
        return channel.StartBlockingThread(nullptr, pCandidates, nBytes, dwPassMs, &CDeliveries::Callback, &m_deliveries);
    }
    // The records of the reply queue, taken out.
    static std::vector<pm::BxCommandRecord> TakeReplies(pm::CBxCmdChnl& channel) {
        std::vector<pm::BxCommandRecord> vecRecords;
        pm::BxCommandRecord record;
        // GetReply only reads a record and RemoveReply takes it off the queue, so the two must
        // stay paired for the loop to move on. It ends at the first result other than 1, which is
        // how an empty queue shows.
        while (channel.GetReply(record) == 1) {
            vecRecords.push_back(record);
            channel.RemoveReply();
        }
        return vecRecords;
    }
};

// Follows three commands from the send queue to the callback and the reply queue, and compares
// both with what the simulated printer recorded. The replies differ in length, so a result matched
// to the wrong command would be noticed.
TEST_F(CommandThreadTest, RepliesArriveInOrderAndWaitInTheReplyQueue) {
    AddAnswer(kPe, Text("pe-reply"));
    AddAnswer(kPj, Text("pj"), 50);
    AddAnswer(kRs, Text("rs-reply!"));
    auto pChannel = MakeChannel();
    // Commands queued before the start are kept.
    ASSERT_EQ(pChannel->AddPeRequest(), 1);
    ASSERT_EQ(pChannel->AddPjRequest(), 1);
    ASSERT_EQ(pChannel->AddRsRequest(), 1);
    // A null command and a command of length zero are both refused with 0 and leave nothing
    // queued. Otherwise the send history checked at the end would hold more than the three
    // commands.
    EXPECT_EQ(pChannel->AddSendRequest(nullptr, 3), 0);
    EXPECT_EQ(pChannel->AddSendRequest(kPe.data(), 0), 0);
    ASSERT_EQ(Start(*pChannel, kCommandCandidates, sizeof(kCommandCandidates)), 1);
    EXPECT_EQ(Start(*pChannel, kCommandCandidates, sizeof(kCommandCandidates)), 0);  // already running

    const auto deliveries = m_deliveries.WaitFor(3);
    ASSERT_EQ(deliveries.size(), 3u);
    // The result of an answered command is the length of its reply in bytes: "pe-reply" gives 8,
    // "pj" gives 2 and "rs-reply!" gives 9.
    const int results[] = {8, 2, 9};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(deliveries[i].uMsg, pm::WM_BXSENDREV);
        EXPECT_GT(deliveries[i].wParam, 0u);  // the channel handle
        EXPECT_EQ(deliveries[i].nResult, results[i]);
    }
    // The queue is read as soon as the third delivery has been seen, so the thread has to store a
    // record before it announces it. Announcing first would make the size check below fail now and
    // then.
    const auto records = TakeReplies(*pChannel);
    ASSERT_EQ(records.size(), 3u);
    const Bytes commands[] = {kPe, kPj, kRs};
    const Bytes replies[] = {Text("pe-reply"), Text("pj"), Text("rs-reply!")};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].vecCommand, commands[i]);
        EXPECT_EQ(records[i].vecReply, replies[i]);
        EXPECT_EQ(records[i].nResult, results[i]);
    }
    EXPECT_EQ(pChannel->SendQueueSize(), 0u);
    EXPECT_EQ(pChannel->GetSelectChannel(), sim::kCommandChannelId);  // 0x00000004 is not offered
    EXPECT_EQ(m_sim.SendHistory(kPrinterA), (std::vector<Bytes>{kPe, kPj, kRs}));  // each sent once
    pChannel->EndBlockingThread(1);
    EXPECT_EQ(pChannel->ReplyQueueSize(), 0u);
}

// Covers the other way of delivery: with a window and no callback, the channel handle arrives as
// wParam and the result as lParam of a posted message.
TEST_F(CommandThreadTest, RepliesArePostedToAWindow) {
    AddAnswer(kPe, Text("ok"));
    // A message-only window is never shown but has a message queue. Its messages can only be
    // fetched by the thread that created it, so the test thread both creates it and peeks.
    HWND hWnd = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(hWnd, nullptr);
    {
        pm::CBxCmdChnl channel(pm::BX_ADDR_PRINTER, kPrinter, 0, kFast);
        ASSERT_EQ(channel.AddPeRequest(), 1);
        ASSERT_EQ(channel.StartBlockingThread(hWnd, kCommandCandidates, sizeof(kCommandCandidates), kPassMs), 1);
        MSG msg = {};
        // Peeking inside WaitUntil lets a message that never comes fail the test. GetMessage would
        // block for good instead.
        ASSERT_TRUE(pmtest::WaitUntil(
            [&] { return ::PeekMessageW(&msg, hWnd, pm::WM_BXSENDREV, pm::WM_BXSENDREV, PM_REMOVE) != FALSE; }));
        EXPECT_EQ(msg.wParam, static_cast<WPARAM>(channel.GetChannelHandle()));
        // The two bytes of "ok".
        EXPECT_EQ(msg.lParam, 2);
        // The destructor ends the thread.
    }
    // One command must give one message. This second look comes after the channel is gone, when no
    // thread is left to post, and before DestroyWindow, after which the handle could no longer be
    // peeked.
    MSG msg = {};
    EXPECT_FALSE(::PeekMessageW(&msg, hWnd, pm::WM_BXSENDREV, pm::WM_BXSENDREV, PM_REMOVE));
    ::DestroyWindow(hWnd);
}

TEST_F(CommandThreadTest, CandidateThatDoesNotOpenIsRetriedEveryPassWhileCommandsWait) {
    AddAnswer(kPe, Text("ok"));
    // This fault has no call limit, unlike those given a third argument of 1, so every open fails
    // until ClearFaults.
    m_sim.SetFault(Entry::OpenChannel, Fault(FaultKind::Return, -5));
    CTraceCapture trace;
    auto pChannel = MakeChannel();
    ASSERT_EQ(pChannel->AddPeRequest(), 1);
    const unsigned long candidates[] = {sim::kStatusChannelId, 0};
    ASSERT_EQ(Start(*pChannel, candidates, sizeof(candidates)), 1);
    ASSERT_TRUE(pmtest::WaitUntil([&] { return Calls(Entry::OpenChannel) >= 5; }));
    // Every one of these opens failed and is logged; a pass may be between its open and its line.
    const uint32_t dwOpens = Calls(Entry::OpenChannel);
    // The number of opens is fixed first and the log is then given time to catch up. The
    // comparison is "at least" because further passes keep adding lines while the test waits.
    EXPECT_TRUE(pmtest::WaitUntil([&] { return trace.Count(L"Channel select error") >= dwOpens; }))
        << trace.Count(L"Channel select error") << " lines for " << dwOpens << " opens";
    // A channel that cannot be opened is no failure of the command: nothing is sent, the command
    // keeps its place in the queue and the callback hears nothing.
    EXPECT_EQ(m_sim.SendCount(kPrinterA), 0u);
    EXPECT_EQ(pChannel->SendQueueSize(), 1u);
    EXPECT_TRUE(m_deliveries.All().empty());

    // Once the channel opens, the waiting command goes out.
    m_sim.ClearFaults();
    const auto deliveries = m_deliveries.WaitFor(1);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].nResult, 2);
    EXPECT_EQ(m_sim.SendCount(kPrinterA), 1u);
    pChannel->EndBlockingThread(1);

    // Without candidates every pass says so.
    pm::CBxCmdChnl empty(pm::BX_ADDR_PRINTER, kPrinter, 0, kFast);
    ASSERT_EQ(empty.AddPeRequest(), 1);
    // This overload takes no candidate list, and this channel object never had one from an earlier
    // start. Three log lines show that the thread keeps making passes instead of giving up, and
    // the command stays queued.
    ASSERT_EQ(empty.StartBlockingThread(nullptr, kPassMs, &CDeliveries::Callback, &m_deliveries), 1);
    EXPECT_TRUE(pmtest::WaitUntil([&] { return trace.Count(L"Channel selected table NULL") >= 3; }));
    EXPECT_EQ(empty.SendQueueSize(), 1u);
    empty.EndBlockingThread(1);
}

// Separates "no reply" from "failure": a time-out still produces a delivery and a record, but with
// the result 0 and an empty reply, where failures carry a negative result.
TEST_F(CommandThreadTest, ReplyTimeOutDeliversZeroWithoutAReply) {
    ASSERT_TRUE(m_sim.AddCommandReply(kPrinterA, sim::MakeSilentReply(kPe.data(), kPe.size())));
    pm::CommandTimings timings = kFast;
    timings.dwReplyTimeoutMs = 300;
    auto pChannel = MakeChannel(timings);
    ASSERT_EQ(pChannel->AddPeRequest(), 1);
    // The clock starts before the thread does, so the measured time also includes the start delay
    // and the open. It therefore proves only a lower bound of 300 ms; the exact time-out is
    // checked through the value the library was given.
    const uint64_t qwStart = NowMs();
    ASSERT_EQ(Start(*pChannel, kCommandCandidates, sizeof(kCommandCandidates)), 1);
    const auto deliveries = m_deliveries.WaitFor(1);
    EXPECT_GE(NowMs() - qwStart, 300u);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].nResult, 0);
    pm::BxCommandRecord record;
    ASSERT_EQ(pChannel->GetReply(record), 1);
    EXPECT_TRUE(record.vecReply.empty());
    EXPECT_EQ(m_sim.LastReceiveTimeout(kPrinterA), 300u);
    pChannel->EndBlockingThread(1);
}

// The code -10 from the second phase of a receive is treated as a time-out. It is delivered as 0
// and not as -10, and the channel is kept, whereas the -6 used in
// FailuresAreDeliveredOnceAndTheChannelReopened is passed on and costs the channel.
TEST_F(CommandThreadTest, ASecondReceiveThatTimesOutIsNoReplyAndKeepsTheChannel) {
    AddAnswer(kPe, Text("pe"));
    m_sim.ResetCounts();
    // The limit of one call spends the fault on the first command, so the second, identical
    // command shows that the same open channel still works.
    sim::Fault timeout = Fault(FaultKind::Return, -10, 1);
    timeout.phase = sim::Phase::Second;
    m_sim.SetFault(Entry::Receive, timeout);
    auto pChannel = MakeChannel();
    ASSERT_EQ(pChannel->AddPeRequest(), 1);
    ASSERT_EQ(pChannel->AddPeRequest(), 1);
    ASSERT_EQ(Start(*pChannel, kCommandCandidates, sizeof(kCommandCandidates)), 1);
    const auto deliveries = m_deliveries.WaitFor(2);
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].nResult, 0);
    EXPECT_EQ(deliveries[1].nResult, 2);
    const std::vector<pm::BxCommandRecord> records = TakeReplies(*pChannel);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].vecReply.empty());
    EXPECT_EQ(records[1].vecReply, Text("pe"));
    EXPECT_EQ(Calls(Entry::OpenChannel), 1u);  // the channel stayed open
    pChannel->EndBlockingThread(1);
}

// The first candidate command decides the type: the thread sends a status query before "ex", and
// whether an answer comes back settles if "ex" is wrapped in a packet or goes out as it is.
TEST_F(CommandThreadTest, PrintServerDecidesHowExIsSent) {
    const struct {
        const char* pszName;
        ManagementMode mode;
        int nType;
        bool bWrapped;
    } cases[] = {
        {"print server answers", ManagementMode::Auto, 1, true},
        {"no answer to the query", ManagementMode::NoAnswer, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Reset drops the printer, its answers and its history, so all of them are set up again
        // for each case. A history left from the first case would break the count of three sends
        // in the second.
        m_sim.Reset();
        PutPrintServer();
        AddAnswer(kEx, Text("ex-reply"));
        AddAnswer(kPe, Text("pe"));
        SetManagementMode(c.mode);
        // The API object is shared by the whole process, so it is reset too; otherwise its state
        // would carry over from one case to the next.
        pm::CBxApiBase::Instance().ResetForTests();
        {
            auto pChannel = MakeChannel();
            ASSERT_EQ(pChannel->AddExRequest(), 1);
            ASSERT_EQ(pChannel->AddPeRequest(), 1);
            ASSERT_EQ(Start(*pChannel, kPrintServerCandidates, sizeof(kPrintServerCandidates)), 1);
            const auto deliveries = m_deliveries.WaitFor(2);
            ASSERT_EQ(deliveries.size(), 2u);
            EXPECT_EQ(pChannel->GetPrintServerType(), c.nType);
            const auto records = TakeReplies(*pChannel);
            ASSERT_EQ(records.size(), 2u);
            // Wrapped or not, "ex" gets its reply; "pe" is never wrapped.
            EXPECT_EQ(records[0].vecReply, Text("ex-reply"));
            // The length of "ex-reply". Both cases expect the same 8 bytes, so the caller cannot
            // tell from the reply whether the command was wrapped.
            EXPECT_EQ(records[0].nResult, 8);
            EXPECT_EQ(records[1].vecReply, Text("pe"));
            const auto history = m_sim.SendHistory(kPrinterA);
            ASSERT_EQ(history.size(), 3u);  // the status query, "ex", "pe"
            EXPECT_EQ(history[0].size(), 52u);
            if (c.bWrapped) {
                // The packet is 47 bytes longer than the command, which lies just before the last
                // two bytes. A command of 20 bytes would make a packet of 67, with the command at
                // offsets 45 to 64, since 67 - 2 - 20 = 45.
                EXPECT_EQ(history[1].size(), 52u + kEx.size() - 5);
                EXPECT_TRUE(std::equal(kEx.begin(), kEx.end(), history[1].end() - 2 - kEx.size()));
            } else {
                EXPECT_EQ(history[1], kEx);
            }
            EXPECT_EQ(history[2], kPe);
            pChannel->EndBlockingThread(1);
        }
        // Done after the channel's scope has closed, so its thread can no longer add to the list
        // the next case starts with.
        m_deliveries.Reset();
    }
}

// A long community leaves room for the status query but not for "ex": "ex" fails once, without
// reaching the printer and without being tried again.
TEST_F(CommandThreadTest, ExThatDoesNotFitAPacketIsDeliveredAsAFailure) {
    constexpr wchar_t kLongDriver[] = L"PM Command Long Packet Driver";
    constexpr wchar_t kLongPrinter[] = L"PM Command Long Packet Printer";
    pmtest::CTestDriver::Files files;
    files.strProfile = pmtest::ProfileText(L"VK-S700", L"PM_Command_Long_Packet_Driver.INF");
    // The community is 80 characters long. It is read from the driver's install information, which
    // is why this test needs a driver and a printer of its own instead of the fixture's.
    files.strInstallInfo = pmtest::InstallInfoText(
        kLongDriver, {{"InstallPath", "DRIVERDIR"}, {"SnmpCommunity", "\"" + std::string(80, 'c') + "\""}});
    pmtest::CTestDriver driver(kLongDriver, files);
    ASSERT_TRUE(driver.IsInstalled()) << driver.LastError();
    // Declared after the driver so that it is destroyed first: a printer has to be gone before the
    // driver it uses can be removed.
    pmtest::CTestPrinter printer(kLongPrinter, kLongDriver);
    ASSERT_TRUE(printer.IsAdded());
    sim::PrinterConfig config = sim::SampleConfig("PM Command Long Packet Printer", kPort, true);
    sim::SetPrintServer(config);
    PutConfig(config);
    ASSERT_TRUE(m_sim.AddCommandReply(config.printerName, Answer(kPe, Text("pe"))));
    SetCurrentPrinter(kLongPrinter, kLongDriver);
    {
        pm::CBxCmdChnl channel(pm::BX_ADDR_PRINTER, kLongPrinter, 0, kFast);
        ASSERT_EQ(channel.AddExRequest(), 1);
        ASSERT_EQ(channel.AddPeRequest(), 1);
        ASSERT_EQ(channel.StartBlockingThread(nullptr, kPrintServerCandidates, sizeof(kPrintServerCandidates), kPassMs,
                                              &CDeliveries::Callback, &m_deliveries), 1);
        const auto deliveries = m_deliveries.WaitFor(2);
        ASSERT_EQ(deliveries.size(), 2u);
        // Type 1 shows that the status query did fit and was answered, so "ex" took the wrapped
        // route and failed there.
        EXPECT_EQ(channel.GetPrintServerType(), 1);
        EXPECT_EQ(deliveries[0].nResult, -1);
        EXPECT_EQ(deliveries[1].nResult, 2);
        const auto history = m_sim.SendHistory(config.printerName);
        ASSERT_EQ(history.size(), 2u);  // the status query and "pe"
        EXPECT_EQ(history[1], kPe);
        // A packet that cannot be built says nothing about the channel. It stays open and "pe"
        // goes out on it, unlike after a failed send or receive, where a second open is expected.
        EXPECT_EQ(Calls(Entry::OpenChannel), 1u);
        channel.EndBlockingThread(1);
    }
    // Puts the fixture's printer back as the current one while the temporary printer and driver
    // still exist; both are removed when the test returns.
    SetCurrentPrinter(kPrinter, kDriver);
}

// A send that fails on a channel that has already served a command is not reported. The thread
// opens a new channel and sends the command there, so the caller sees only the reply.
TEST_F(CommandThreadTest, CommandOfAFailedChannelIsSentOnceAfterReopening) {
    AddAnswer(kPe, Text("pe"));
    AddAnswer(kPj, Text("pj"));
    auto pChannel = MakeChannel();
    ASSERT_EQ(pChannel->AddPeRequest(), 1);
    ASSERT_EQ(Start(*pChannel, kCommandCandidates, sizeof(kCommandCandidates)), 1);
    ASSERT_EQ(m_deliveries.WaitFor(1).size(), 1u);
    const int hFirst = pChannel->GetChannelHandle();

    // The printer is replaced: the open handle goes bad while the channel looks open.
    sim::PrinterConfig config = sim::SampleConfig(kPrinterA, "PMCMD2:", false);
    // The new configuration has the same printer name but another port. The recorded sends and the
    // prepared answers outlast the change, as the checks on the history and on the "pj" reply rely
    // on them.
    PutConfig(config);
    ASSERT_EQ(pChannel->AddPjRequest(), 1);
    const auto deliveries = m_deliveries.WaitFor(2);
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[1].nResult, 2);
    EXPECT_NE(static_cast<int>(deliveries[1].wParam), hFirst);  // a new channel
    // The attempt on the dead handle never reached the printer, so "pj" appears once although the
    // thread tried it twice.
    EXPECT_EQ(m_sim.SendHistory(kPrinterA), (std::vector<Bytes>{kPe, kPj}));
    EXPECT_EQ(Calls(Entry::OpenChannel), 2u);
    const auto records = TakeReplies(*pChannel);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].vecReply, Text("pj"));
    ::Sleep(100);  // a few more passes
    pChannel->EndBlockingThread(1);
    EXPECT_EQ(m_deliveries.All().size(), 2u);  // not delivered twice
}

// The counterpart of the retry: a send failing on a channel just opened, or any failure after the
// send, is delivered with its code and the command is dropped. Repeating it after a failed receive
// could make the printer carry it out twice.
TEST_F(CommandThreadTest, FailuresAreDeliveredOnceAndTheChannelReopened) {
    AddAnswer(kPe, Text("pe"));
    const struct {
        const char* pszName;
        Entry entry;
        int nResult;
        // Zero when the send itself fails and 1 when only the receive does. The check adds 1 for
        // the second command, so the expected totals are 1, 2 and 2.
        uint32_t dwSends;  // of the failing command
    } cases[] = {
        {"send fails on a new channel", Entry::Send, -6, 0},
        {"receive fails after the send", Entry::Receive, -6, 1},
        {"library faults while receiving", Entry::Receive, pm::BX_FAULT, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Clears the call counts but keeps the answer added before the loop, which serves every
        // case. The sends are compared as a difference, so those of earlier cases do not count.
        m_sim.ResetCounts();
        m_deliveries.Reset();
        const uint32_t dwSendsBefore = m_sim.SendCount(kPrinterA);
        // A crash has no return value to set; the channel has to turn it into BX_FAULT itself.
        // Either fault strikes one call only, leaving the second command to show the recovery.
        m_sim.SetFault(c.entry, c.nResult == pm::BX_FAULT ? Fault(FaultKind::Crash, 0, 1) : Fault(FaultKind::Return, c.nResult, 1));
        auto pChannel = MakeChannel();
        ASSERT_EQ(pChannel->AddPeRequest(), 1);
        ASSERT_EQ(pChannel->AddPeRequest(), 1);
        ASSERT_EQ(Start(*pChannel, kCommandCandidates, sizeof(kCommandCandidates)), 1);
        const auto deliveries = m_deliveries.WaitFor(2);
        ASSERT_EQ(deliveries.size(), 2u);
        EXPECT_EQ(deliveries[0].nResult, c.nResult);
        EXPECT_EQ(deliveries[1].nResult, 2);
        EXPECT_EQ(m_sim.SendCount(kPrinterA) - dwSendsBefore, c.dwSends + 1);
        EXPECT_EQ(Calls(Entry::OpenChannel), 2u);  // closed after the failure, opened again
        pChannel->EndBlockingThread(1);
    }
}

// Ending: prompt in every state, and nothing is delivered once EndBlockingThread returned. The
// waits a thread could wait out instead are set far longer than what counts as prompt.
TEST_F(CommandThreadTest, EndingIsPromptInEveryStateAndDeliversNothingAfterwards) {
    constexpr DWORD kLongMs = 30000;
    // Between passes of a long loop.
    {
        pm::CBxCmdChnl channel(pm::BX_ADDR_PRINTER, kPrinter);  // the real start delay
        ASSERT_EQ(channel.StartBlockingThread(nullptr, kCommandCandidates, sizeof(kCommandCandidates), kLongMs,
                                              &CDeliveries::Callback, &m_deliveries), 1);
        // No command is queued here, so the open channel is the only sign of the first pass. It
        // also shows that the channel is opened without waiting for a command.
        ASSERT_TRUE(pmtest::WaitUntil([&] { return channel.IsOpenChannel(); }));  // the first pass ran
        const uint64_t qwStart = NowMs();
        channel.EndBlockingThread(1);
        // Close marks the point after which a delivery counts as late, so it has to follow
        // EndBlockingThread directly. HadLateDelivery is asked only after the channel has been
        // destroyed.
        m_deliveries.Close();
        EXPECT_LT(NowMs() - qwStart, pmtest::kPromptMs);
    }
    EXPECT_FALSE(m_deliveries.HadLateDelivery());
    m_deliveries.Reset();
    // Waiting for a reply with a long time-out.
    {
        ASSERT_TRUE(m_sim.AddCommandReply(kPrinterA, sim::MakeSilentReply(kPj.data(), kPj.size())));
        pm::CBxCmdChnl channel(pm::BX_ADDR_PRINTER, kPrinter, 0, pm::CommandTimings{20, kLongMs, 2000});
        ASSERT_EQ(channel.AddPjRequest(), 1);
        ASSERT_EQ(channel.StartBlockingThread(nullptr, kCommandCandidates, sizeof(kCommandCandidates), kPassMs,
                                              &CDeliveries::Callback, &m_deliveries), 1);
        // Ending before the receive has begun would test an idle thread instead of one waiting for
        // a reply.
        ASSERT_TRUE(pmtest::WaitUntil([&] { return m_sim.ReceiveCount(kPrinterA) > 0; }));  // waiting for it
        const uint64_t qwStart = NowMs();
        channel.EndBlockingThread(1);
        m_deliveries.Close();
        EXPECT_LT(NowMs() - qwStart, pmtest::kPromptMs);
        // The 30 second wait is cut short by cancelling the receive, not by letting it run out.
        EXPECT_GE(Calls(Entry::ReceiveCancel), 1u);
        EXPECT_EQ(channel.SendQueueSize(), 0u);
        ::Sleep(100);
    }
    EXPECT_FALSE(m_deliveries.HadLateDelivery());
    m_deliveries.Reset();
    // A library call that hangs is waited for; ending returns as soon as it is released.
    {
        m_sim.SetFault(Entry::Receive, Fault(FaultKind::Hang, 0, 1));
        // Earlier blocks already made receive calls, so only a count above this one means that the
        // hanging call was entered.
        const uint32_t dwReceives = Calls(Entry::Receive);
        AddAnswer(kPe, Text("pe"));
        pm::CBxCmdChnl channel(pm::BX_ADDR_PRINTER, kPrinter, 0, kFast);
        ASSERT_EQ(channel.AddPeRequest(), 1);
        ASSERT_EQ(channel.StartBlockingThread(nullptr, kCommandCandidates, sizeof(kCommandCandidates), kPassMs,
                                              &CDeliveries::Callback, &m_deliveries), 1);
        ASSERT_TRUE(pmtest::WaitUntil([&] { return Calls(Entry::Receive) > dwReceives; }));  // in the receive that hangs
        std::atomic<bool> bEnded{false};
        // EndBlockingThread(1) blocks as long as the library call hangs, so it runs on a helper
        // thread while the test thread stays free to release the hang. Called directly, it would
        // never get to ReleaseHang.
        std::thread ender([&] {
            channel.EndBlockingThread(1);
            bEnded = true;
        });
        ::Sleep(300);
        EXPECT_FALSE(bEnded.load());
        const uint64_t qwRelease = NowMs();
        m_sim.ReleaseHang();
        // Joined before Close, because deliveries are only forbidden once EndBlockingThread has
        // returned.
        ender.join();
        m_deliveries.Close();
        EXPECT_LT(NowMs() - qwRelease, pmtest::kPromptMs);
        m_sim.ClearFaults();
        ::Sleep(100);
    }
    EXPECT_FALSE(m_deliveries.HadLateDelivery());
    // The command whose receive was released is not delivered either, because ending had already
    // begun.
    EXPECT_TRUE(m_deliveries.All().empty());
    m_deliveries.Reset();
    // Ending without waiting: the thread may still run, yet nothing is delivered.
    {
        AddAnswer(kRs, Text("rs"), 100);
        pm::CBxCmdChnl channel(pm::BX_ADDR_PRINTER, kPrinter, 0, kFast);
        for (int i = 0; i < 5; ++i) ASSERT_EQ(channel.AddRsRequest(), 1);
        ASSERT_EQ(channel.StartBlockingThread(nullptr, kCommandCandidates, sizeof(kCommandCandidates), kPassMs,
                                              &CDeliveries::Callback, &m_deliveries), 1);
        // With at least four of the five commands sent, the thread is in the middle of its work
        // when it is told to end.
        ASSERT_TRUE(pmtest::WaitUntil([&] { return m_sim.SendCount(kPrinterA) >= 4; }));
        channel.EndBlockingThread(0);
        m_deliveries.Close();
        // The queue is emptied by the call itself, even though it does not wait for the thread.
        EXPECT_EQ(channel.SendQueueSize(), 0u);
        ::Sleep(300);
        EXPECT_FALSE(m_deliveries.HadLateDelivery());
        // A restart sends what is queued anew.
        ASSERT_EQ(channel.AddRsRequest(), 1);
        // The recorder was closed above, so it has to be reset before the restart or the new
        // delivery would count as late.
        m_deliveries.Reset();
        // Started without a candidate list, yet the command goes out: what the first start
        // supplied still serves this channel object.
        ASSERT_EQ(channel.StartBlockingThread(nullptr, kPassMs, &CDeliveries::Callback, &m_deliveries), 1);
        EXPECT_EQ(m_deliveries.WaitFor(1).size(), 1u);
        channel.EndBlockingThread(1);
    }
}

}  // namespace
}  // namespace cmdtest
