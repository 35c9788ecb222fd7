// One command and its reply: CBxApiEx on a command channel, CBxApiEx2 with the management packets
// on the print server's channel, the print server check and the community it uses.
#include <algorithm>
#include <memory>
#include <string>

#include "core/command/snmp_packet.h"
#include "outside/simprinter/reply_builder.h"
#include "tests/command/command_fixture.h"

namespace cmdtest {
namespace {

using sim::Entry;
using sim::FaultKind;
using sim::ManagementMode;

// Hex as the trace dumps it: "76 61 6E".
std::wstring HexLine(const std::string& text) {
    std::wstring strOut;
    for (unsigned char ch : text) {
        wchar_t sz[4];
        swprintf(sz, 4, L"%02X ", ch);
        strOut += sz;
    }
    // The trailing space is dropped so that a match does not depend on what follows the last byte.
    if (!strOut.empty()) strOut.pop_back();
    return strOut;
}

TEST_F(CommandTest, CommandReplyAndItsFailures) {
    AddAnswer(kPe, Text("pe-reply"));
    AddAnswer(kPj, {});                                       // a reply of no bytes
    ASSERT_TRUE(m_sim.AddCommandReply(kPrinterA, sim::MakeSilentReply(kRs.data(), kRs.size())));
    // Entry::Count marks a row without a fault. A positive nResult is the length of the reply, 8
    // for "pe-reply". The send result is kept apart from it: it stays 5 when the receive fails
    // afterwards, and is -6 when the send itself fails.
    const struct {
        const char* pszName;
        Bytes command;
        Entry faultEntry;
        sim::Fault fault;
        int nResult;
        Bytes reply;
        int nSendResult;
    } cases[] = {
        {"reply", kPe, Entry::Count, {}, 8, Text("pe-reply"), 5},
        {"empty reply", kPj, Entry::Count, {}, 0, {}, 5},
        {"no reply in time", kRs, Entry::Count, {}, 0, {}, 5},
        {"send fails", kPe, Entry::Send, Fault(FaultKind::Return, -6), -6, {}, -6},
        {"receive fails", kPe, Entry::Receive, Fault(FaultKind::Return, -6), -6, {}, 5},
        {"second receive fails", kPe, Entry::Receive,
         [] { sim::Fault f = Fault(FaultKind::Return, -3); f.phase = sim::Phase::Second; return f; }(), -3, {}, 5},
        // Nothing in time is no reply, whichever call of the pair it hits.
        {"second receive times out", kPe, Entry::Receive,
         [] { sim::Fault f = Fault(FaultKind::Return, -10); f.phase = sim::Phase::Second; return f; }(), 0, {}, 5},
        {"second receive: not readable now", kPe, Entry::Receive,
         [] { sim::Fault f = Fault(FaultKind::Return, -17); f.phase = sim::Phase::Second; return f; }(), -17, {}, 5},
        {"fault inside the library", kPe, Entry::Receive, Fault(FaultKind::Crash), pm::BX_FAULT, {}, 5},
    };
    pm::CBxApiEx channel(pm::BX_ADDR_PRINTER, kPrinter, sim::kCommandChannelId, kFast);
    ASSERT_EQ(channel.GetSelectChannel(), sim::kCommandChannelId);
    ASSERT_GT(channel.OpenChannel(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_sim.ClearFaults();
        if (c.faultEntry != Entry::Count) m_sim.SetFault(c.faultEntry, c.fault);
        // The leftover byte makes sure that a failing call empties the reply instead of leaving
        // the caller's old content in it.
        Bytes reply = {0xEE};
        // A time-out of -10 ends as 0 with an empty reply, which the caller cannot tell from a
        // reply of no bytes. The codes -3, -6 and -17 come through unchanged.
        EXPECT_EQ(channel.CommonBXSend(c.command.data(), c.command.size(), reply), c.nResult);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(channel.LastSendResult(), c.nSendResult);
    }
    m_sim.ClearFaults();
    // The reply time-out given to the library, and the reply the second call was sized for.
    EXPECT_EQ(m_sim.LastReceiveTimeout(kPrinterA), kFast.dwReplyTimeoutMs);
    channel.CloseCommandChannel();
    Bytes reply;
    EXPECT_EQ(channel.CommonBXSend(kPe.data(), kPe.size(), reply), pm::BX_CHANNEL_NOT_OPEN);
    EXPECT_EQ(channel.GetKlipReplacementReset(), -1);
}

TEST_F(CommandTest, ReceivesUseTheRealTimeOuts) {
    AddAnswer(kPe, Text("ok"));
    {
        // No timings are passed, so the channel's defaults apply; kFast would put its own values
        // in their place.
        pm::CBxApiEx channel(pm::BX_ADDR_PRINTER, kPrinter, sim::kCommandChannelId);
        ASSERT_GT(channel.OpenChannel(), 0);
        Bytes reply;
        EXPECT_EQ(channel.CommonBXSend(kPe.data(), kPe.size(), reply), 2);
        EXPECT_EQ(m_sim.LastReceiveTimeout(kPrinterA), 5000u);
    }
    // The channel is cancelled and closed with its object.
    EXPECT_EQ(m_sim.OpenChannelCount(), 0u);
    EXPECT_EQ(Calls(Entry::ReceiveCancel), 1u);
    // This replaces the printer but keeps its answers, so the "ok" added at the start still serves
    // the command sent further down.
    PutPrintServer();
    pm::CBxApiEx2 channel(pm::BX_ADDR_PRINTER, kPrinter, pm::BX_CHANNEL_PRINT_SERVER);
    ASSERT_GT(channel.OpenChannel(), 0);
    Bytes reply;
    EXPECT_GT(channel.GetPrinterStatus(reply), 0);
    // The time-out belongs to the kind of request and not to the channel: a management query waits
    // 2000 ms, a plain command on the same open channel 5000 ms.
    EXPECT_EQ(m_sim.LastReceiveTimeout(kPrinterA), 2000u);
    // A command sent as it is on the same channel waits as long as any command.
    EXPECT_EQ(channel.CommonBXSend(kPe.data(), kPe.size(), reply), 2);
    EXPECT_EQ(reply, Text("ok"));
    EXPECT_EQ(m_sim.LastReceiveTimeout(kPrinterA), 5000u);
}

TEST_F(CommandTest, StatusQueryPacketIsSentWithItsCommunityMasked) {
    PutPrintServer();
    CTraceCapture trace;
    pm::CBxApiEx2 channel(pm::BX_ADDR_PRINTER, kPrinter, pm::BX_CHANNEL_PRINT_SERVER, kFast);
    ASSERT_GT(channel.OpenChannel(), 0);
    Bytes reply;
    const Bytes status = sim::BuildStatusReply(sim::ReadyState());
    EXPECT_EQ(channel.GetPrinterStatus(reply), static_cast<int>(status.size()));
    EXPECT_EQ(reply, status);
    EXPECT_FALSE(channel.HasConfiguredCommunity());

    const Bytes sent = m_sim.LastSent(kPrinterA);
    // The second byte holds the length of what follows the two header bytes: 0x32 is 50, and 2 +
    // 50 = 52. The 50 are 3 bytes for 02 01 00, 8 for the community (04 06 and six characters) and
    // 39 for the part that starts with A0 25, which is 2 + 37.
    ASSERT_EQ(sent.size(), 52u);
    EXPECT_EQ(sent[1], 0x32);
    Bytes expected(64);
    // MakeSnmpPacket fills the 64-byte buffer before resize runs and returns the length it used,
    // so the buffer is cut to the packet itself.
    expected.resize(pm::MakeSnmpPacket(pm::kSnmpStatusSuffix, sizeof(pm::kSnmpStatusSuffix), "vantle", expected.data(),
                                       expected.size()));
    EXPECT_EQ(sent, expected);

    const std::wstring strTrace = trace.Text();
    EXPECT_NE(strTrace.find(L"packet length = 52"), std::wstring::npos);
    // The mask puts one 2A in place of each community byte, so the length byte 06 and the dumped
    // packet length stay true.
    EXPECT_NE(strTrace.find(L"Binary_Data:30 32 02 01 00 04 06 2A 2A 2A 2A 2A 2A A0 25"), std::wstring::npos)
        << pmtest::ToUtf8(strTrace);
    EXPECT_NE(strTrace.find(L"< REAL DATA >"), std::wstring::npos);
    EXPECT_EQ(trace.Count(L"04 06 2A 2A 2A 2A 2A 2A"), 2u);  // the request and the echoing reply
    // The packet itself carried the real community, as the comparison with expected shows; just
    // the trace is masked, and both its hex and its text form are searched.
    EXPECT_EQ(strTrace.find(HexLine("vantle")), std::wstring::npos);
    EXPECT_EQ(strTrace.find(L"vantle"), std::wstring::npos);
}

TEST_F(CommandTest, ManagementRepliesOfEveryShape) {
    PutPrintServer();
    const Bytes status = sim::BuildStatusReply(sim::ReadyState());
    // Each shape of reply that is no usable value gives 0 and an empty reply, not a negative code.
    // The reason shows in the trace, and for an error status in GetErrorStatus() as well. A value
    // of one byte is turned down although its structure is accepted.
    const struct {
        ManagementMode mode;
        int nResult;
        BYTE byErrorStatus;
        const wchar_t* pszTrace;
    } cases[] = {
        {ManagementMode::Answer, static_cast<int>(status.size()), 0, L"iObjectValueLen = "},
        {ManagementMode::ErrorStatus, 0, 2, L"Packet error : error status = 2, error index = 1"},
        {ManagementMode::WrongStructure, 0, 0, L"Packet result error"},
        {ManagementMode::SeveralBindings, 0, 0, L"iObjectIDNum : 2"},
        {ManagementMode::OneByteValue, 0, 0, L"iObjectValueLen = 1"},
        {ManagementMode::NoAnswer, 0, 0, nullptr},
    };
    pm::CBxApiEx2 channel(pm::BX_ADDR_PRINTER, kPrinter, pm::BX_CHANNEL_PRINT_SERVER, kFast);
    ASSERT_GT(channel.OpenChannel(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        SetManagementMode(c.mode);
        CTraceCapture trace;
        Bytes reply = {0xEE};
        EXPECT_EQ(channel.GetPrinterStatus(reply), c.nResult);
        EXPECT_EQ(reply, c.nResult > 0 ? status : Bytes{});
        // One channel serves the rows in order, so the 0 expected after the ErrorStatus row shows
        // that the 2 does not outlast its query.
        EXPECT_EQ(channel.GetErrorStatus(), c.byErrorStatus);
        if (c.pszTrace != nullptr) {
            EXPECT_NE(trace.Text().find(c.pszTrace), std::wstring::npos) << pmtest::ToUtf8(trace.Text());
        }
    }
    // One query per row, six in all, also means that a query that failed or got no answer is not
    // repeated.
    EXPECT_EQ(m_sim.ManagementQueryCount(kPrinterA), std::size(cases));
}

TEST_F(CommandTest, PrintServerCheck) {
    // The check first looks at the channel and at the CMD: value of the device ID, and ends with
    // -1 without a query when either does not fit. D4 counts inside that value alone, so
    // "CMD:VKCMD;MDL:D4;" fails because the value ends at the semicolon. After a query the result
    // is 1 for a usable reply and 0 otherwise.
    const struct {
        const char* pszName;
        bool bPrintServerChannel;
        const char* pszDeviceId;  // null: the print server's
        ManagementMode mode;
        int nExpected;
        uint32_t dwQueries;
    } cases[] = {
        {"not the print server's channel", false, nullptr, ManagementMode::Auto, -1, 0},
        {"no CMD: value", true, "MFG:VOREK;MDL:VK-S700;", ManagementMode::Answer, -1, 0},
        {"CMD: without D4", true, "MFG:VOREK;CMD:VKCMD,BDC;MDL:VK-S700;", ManagementMode::Answer, -1, 0},
        {"D4 only after the CMD: value", true, "CMD:VKCMD;MDL:D4;", ManagementMode::Answer, -1, 0},
        {"answers the query", true, nullptr, ManagementMode::Auto, 1, 1},
        {"does not answer", true, nullptr, ManagementMode::NoAnswer, 0, 1},
        {"answers with an error status", true, nullptr, ManagementMode::ErrorStatus, 0, 1},
        {"answers with a one-byte value", true, nullptr, ManagementMode::OneByteValue, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_sim.Reset();
        sim::PrinterConfig config = sim::SampleConfig(kPrinterA, kPort, true);
        if (c.bPrintServerChannel) sim::SetPrintServer(config);
        // The row's device ID is written after SetPrintServer, which puts its own ID with D4 into
        // the configuration and would overwrite this one.
        if (c.pszDeviceId != nullptr) std::snprintf(config.deviceId, sizeof(config.deviceId), "%s", c.pszDeviceId);
        PutConfig(config);
        SetManagementMode(c.mode);
        {
            const unsigned long dwChannel = c.bPrintServerChannel ? pm::BX_CHANNEL_PRINT_SERVER : sim::kCommandChannelId;
            pm::CBxApiEx2 channel(pm::BX_ADDR_PRINTER, kPrinter, dwChannel, kFast);
            ASSERT_GT(channel.OpenChannel(), 0);
            // Before the check the type is -1 as well, so -1 alone does not tell whether the check
            // has run.
            EXPECT_EQ(channel.GetPrintServerType(), -1);
            EXPECT_EQ(channel.CheckPrintServer(), c.nExpected);
            EXPECT_EQ(channel.GetPrintServerType(), c.nExpected);
        }
        EXPECT_EQ(m_sim.ManagementQueryCount(kPrinterA), c.dwQueries);
        pm::CBxApiBase::Instance().ResetForTests();  // the device ID is read once per process
    }
}

// The community comes from the driver's install information and never shows in the trace.
TEST_F(CommandTest, CommunityFromTheInstallInformation) {
    // A value of 100 characters is not taken over, so that row behaves like the one without a
    // value: the query goes out with the default community, the print server does not answer it,
    // and the check gives 0.
    const struct {
        const wchar_t* pszDriver;
        const wchar_t* pszPrinter;
        std::string strValue;  // empty: none
        bool bConfigured;
        int nTypeWithSecret;   // the print server answers only "s3cret"
    } cases[] = {
        {L"PM Command Community Driver", L"PM Command Community Printer", "s3cret", true, 1},
        {L"PM Command Long Community Driver", L"PM Command Long Community Printer", std::string(100, 'x'), false, 0},
        {kDriver, kPrinter, "", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(pmtest::ToUtf8(c.pszDriver));
        // The driver is declared before the printer because locals are destroyed in reverse order:
        // the printer has to go before the driver it uses.
        std::unique_ptr<pmtest::CTestDriver> pDriver;
        std::unique_ptr<pmtest::CTestPrinter> pPrinter;
        if (!c.strValue.empty()) {
            pmtest::CTestDriver::Files files;
            std::wstring strInfName = std::wstring(c.pszDriver) + L".INF";  // named as the test driver places it
            std::replace(strInfName.begin(), strInfName.end(), L' ', L'_');
            files.strProfile = pmtest::ProfileText(L"VK-S700", strInfName);
            files.strInstallInfo =
                pmtest::InstallInfoText(c.pszDriver, {{"InstallPath", "DRIVERDIR"}, {"SnmpCommunity", "\"" + c.strValue + "\""}});
            pDriver = std::make_unique<pmtest::CTestDriver>(c.pszDriver, files);
            ASSERT_TRUE(pDriver->IsInstalled()) << pDriver->LastError();
            pPrinter = std::make_unique<pmtest::CTestPrinter>(c.pszPrinter, c.pszDriver);
            ASSERT_TRUE(pPrinter->IsAdded());
        }
        m_sim.Reset();
        sim::PrinterConfig config = sim::SampleConfig(pmtest::ToUtf8(c.pszPrinter).c_str(), kPort, true);
        sim::SetPrintServer(config);
        PutConfig(config);
        sim::ManagementSetting setting;
        std::snprintf(setting.community, sizeof(setting.community), "s3cret");
        ASSERT_TRUE(m_sim.SetManagement(config.printerName, setting));
        // The current printer is switched before the binding is reset, so that the binding starts
        // afresh with the driver whose install information this row is about.
        SetCurrentPrinter(c.pszPrinter, c.pszDriver);
        pm::CBxApiBase::Instance().ResetForTests();
        CTraceCapture trace;
        {
            pm::CBxApiEx2 channel(pm::BX_ADDR_PRINTER, c.pszPrinter, pm::BX_CHANNEL_PRINT_SERVER, kFast);
            ASSERT_GT(channel.OpenChannel(), 0);
            EXPECT_EQ(channel.CheckPrintServer(), c.nTypeWithSecret);
            EXPECT_EQ(channel.HasConfiguredCommunity(), c.bConfigured);
        }
        const std::wstring strTrace = trace.Text();
        EXPECT_EQ(strTrace.find(L"s3cret"), std::wstring::npos);
        EXPECT_EQ(strTrace.find(HexLine("s3cret")), std::wstring::npos);
        EXPECT_EQ(strTrace.find(HexLine("vantle")), std::wstring::npos);
        // This proves that packets were dumped; with an empty trace the searches above would pass
        // without showing anything.
        EXPECT_NE(strTrace.find(L"Binary_Data:"), std::wstring::npos);
        // The reset comes while this row's driver and printer are still installed; both are
        // removed at the end of the pass, and the binding should keep nothing of them.
        pm::CBxApiBase::Instance().ResetForTests();
    }
}

}  // namespace
}  // namespace cmdtest
