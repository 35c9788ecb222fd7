// Channel objects: selecting by the channel list and a mode mask, choosing the status channel,
// opening and closing, and the library's calls on the open channel.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/simprinter/reply_builder.h"
#include "tests/binding/binding_fixture.h"

namespace bindtest {
namespace {

using pm::CBxApiChannel;
using sim::Entry;
using sim::Phase;

TEST(BindingStatusChannelListTest, NamesTheFiveStatusChannelsInOrder) {
    // The loop starts at -1, so expected[0] belongs to index -1 and expected[5] to index 4.
    // Indexes 0 to 4 give a channel identifier and their neighbours -1, 5 and 6 give 0, so a walk
    // from 0 upwards can stop at the first 0.
    const unsigned long expected[] = {0, 0x00000004, 0x10000005, 0x10010003, 0x10000003, 0x02000001, 0, 0};
    for (int nIndex = -1; nIndex <= 6; ++nIndex) {
        EXPECT_EQ(CBxApiChannel::EnumStatusChannel(nIndex), expected[nIndex + 1]) << nIndex;
    }
}

TEST_F(BindingTest, SelectingFollowsTheListedModeOfTheChannel) {
    // The mask names bits that the listed mode must contain as a whole: the command channel is
    // listed with 0x0003, and 0x0003 & 0x0006 is 0x0002, not 0x0006, so that row selects nothing.
    // After a success wMode is the listed mode and not the mask, as with mask 0x0004 giving
    // 0x0007.
    struct SelectCase {
        const char* pszName;
        unsigned long dwChannel;
        unsigned short wMask;
        int nExpected;
        unsigned long dwSelected;
        unsigned short wMode;
    } const cases[] = {
        {"status channel with the status bit", sim::kStatusChannelId, 0x0004, 1, sim::kStatusChannelId, 0x0007},
        {"every bit of the mask is needed", sim::kCommandChannelId, 0x0006, 0, 0, 0},
        {"command channel with mask 3", sim::kCommandChannelId, 0x0003, 1, sim::kCommandChannelId, 0x0003},
        {"mask 0 selects any listed channel", sim::kCommandChannelId, 0x0000, 1, sim::kCommandChannelId, 0x0003},
        {"channel not listed", 0x00000004, 0x0004, 0, 0, 0},
        {"channel 0", 0, 0x0000, 0, 0, 0},
    };
    // One object runs through the rows in order, so the second row also shows that a failed
    // selection drops the one made before it. It shows too that the list is kept: reading it takes
    // a call for the size and a call for the content, and the count stays at 2 after six
    // selections.
    CBxApiChannel channel(pm::BX_ADDR_PRINTER, kPrinter);
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(channel.SelectChannel(c.dwChannel, c.wMask), c.nExpected);
        EXPECT_EQ(channel.GetSelectChannel(), c.dwSelected);
        EXPECT_EQ(channel.GetSelectMode(), c.wMode);
    }
    // The list was read once, by the first selection.
    EXPECT_EQ(Calls(Entry::GetAvailableChannel), 2u);
}

TEST_F(BindingTest, AChannelObjectPreselectsAndAddressesThePrinterOrItsPort) {
    struct AddressCase {
        const char* pszName;
        int nKind;
        const wchar_t* pszAddress;
        bool bUsable;             // a name is kept and the channel selected
    } const cases[] = {
        {"printer name", pm::BX_ADDR_PRINTER, kPrinter, true},
        {"port name", pm::BX_ADDR_PORT, L"PMBIND1:", true},
        {"unknown address kind", 2, kPrinter, false},
        {"no name", pm::BX_ADDR_PRINTER, nullptr, false},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // The constructor already selects when it gets a channel and a mask, so no SelectChannel
        // call comes before the open. A new object is needed per row because the address kind and
        // name are given here.
        CBxApiChannel channel(c.nKind, c.pszAddress, sim::kStatusChannelId, pm::BX_MODE_STATUS);
        EXPECT_EQ(channel.GetSelectChannel(), c.bUsable ? sim::kStatusChannelId : 0u);
        // For the unknown kind 2 the name is dropped although a valid one was passed, so a null
        // GetName() marks an object that cannot be used.
        EXPECT_EQ(channel.GetName() != nullptr, c.bUsable);
        if (c.bUsable) {
            EXPECT_GT(channel.OpenChannel(), 0);
            channel.CloseChannel();
        } else {
            // Every later call fails.
            EXPECT_EQ(channel.SelectChannel(sim::kStatusChannelId, pm::BX_MODE_STATUS), -1);
            EXPECT_EQ(channel.OpenChannel(), 0);
        }
    }
    EXPECT_EQ(m_sim.OpenChannelCount(), 0u);
}

TEST_F(BindingTest, TheStatusChannelIsChosenByTheFixedListAndTheStatusBit) {
    // The fixed list is the one EnumStatusChannel gives, and its first identifier that the printer
    // lists with bit 0x0004 wins. In the first row 0x10000005 stands at index 1 and 0x10000003 at
    // index 3, so the printer's own order does not count. Mode 0x8004 qualifies and 0x8003 does
    // not, since the other bits are ignored.
    struct ChoiceCase {
        const char* pszName;
        std::vector<sim::Channel> vecChannels;
        unsigned long dwChosen;
        sim::Fault fault = {};  // of BXGetAvailableChannel
    } const cases[] = {
        {"list order wins over the printer's order", {{0x10000003, 0x0004}, {0x10000005, 0x0004}}, 0x10000005},
        {"a listed channel without the status bit is passed over", {{0x00000004, 0x0003}, {0x10010003, 0x0004}},
         0x10010003},
        {"the last of the list", {{0x10000001, 0x0007}, {0x02000001, 0x8004}}, 0x02000001},
        {"no status bit anywhere", {{0x10000005, 0x0003}, {0x00000004, 0x8003}}, 0},
        {"only channels outside the list", {{0x10000001, 0x0007}}, 0},
        // A list that cannot be fetched for one identifier is fetched again for the next.
        {"no list for the first identifier", {{0x10000005, 0x0004}}, 0x10000005, Answer(-3, Phase::First, 1)},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_sim.ClearFaults();
        // In the last row -3 hits the fetch made for 0x00000004 and is then used up; the fetch for
        // 0x10000005 succeeds and finds mode 0x0004. The other rows pass a default Fault, which
        // leaves the call alone.
        m_sim.SetFault(Entry::GetAvailableChannel, c.fault);
        sim::PrinterConfig config = TestConfig();
        // The count has to follow the row because TestConfig brings two channels; with one channel
        // in the row, the sample's second entry would otherwise stay listed.
        config.channelCount = static_cast<uint32_t>(c.vecChannels.size());
        for (size_t i = 0; i < c.vecChannels.size(); ++i) config.channels[i] = c.vecChannels[i];
        ASSERT_TRUE(m_sim.PutPrinter(config, sim::ReadyState()));
        // Each case is a new session of the library, so the list is read anew.
        CBxApiChannel channel(pm::BX_ADDR_PRINTER, kPrinter);
        EXPECT_EQ(channel.SelectStatusChannel(), c.dwChosen);
        EXPECT_EQ(channel.GetSelectChannel(), c.dwChosen);
        // Asking directly for a channel without the status bit gives 0, not -1, because the list
        // itself was read. These calls replace the selection, so they come after the checks of the
        // chosen channel.
        for (const sim::Channel& listed : c.vecChannels) {
            if ((listed.mode & pm::BX_MODE_STATUS) == 0) {
                EXPECT_EQ(channel.SelectChannel(listed.id, pm::BX_MODE_STATUS), 0);
            }
        }
    }
    m_sim.ClearFaults();
}

TEST_F(BindingTest, SelectingFailsWhenTheChannelListCannotBeFetched) {
    struct FetchCase {
        const char* pszName;
        const wchar_t* pszPrinter;
        sim::Fault fault;
    } const cases[] = {
        {"printer unknown to the library", L"PM No Such Printer", sim::Fault{}},
        {"empty list", kPrinter, Answer(0, Phase::Second)},
        // A first answer that is not -4 comes without a list to walk.
        {"positive first answer", kPrinter, Answer(2, Phase::First)},
    };
    for (const FetchCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_sim.ClearFaults();
        m_sim.SetFault(Entry::GetAvailableChannel, c.fault);
        CTraceCapture trace;
        CBxApiChannel channel(pm::BX_ADDR_PRINTER, c.pszPrinter);
        // -1 tells a list that could not be read from a list without the channel, which gives 0.
        // SelectStatusChannel below makes no such distinction and returns 0 for both.
        EXPECT_EQ(channel.SelectChannel(sim::kStatusChannelId, pm::BX_MODE_STATUS), -1);
        EXPECT_EQ(channel.GetSelectChannel(), 0u);
        EXPECT_EQ(channel.SelectStatusChannel(), 0u);
        EXPECT_EQ(channel.OpenChannel(), 0);
        EXPECT_TRUE(trace.Has(L"failed BXGetAvailableChannel()"));
    }
}

TEST_F(BindingTest, SelectingWhileOpenIsRefusedAndAnOpenChannelIsNotOpenedTwice) {
    CTraceCapture trace;
    CBxApiChannel channel(pm::BX_ADDR_PRINTER, kPrinter);
    EXPECT_EQ(channel.OpenChannel(), 0);  // nothing selected
    EXPECT_EQ(Calls(Entry::OpenChannel), 0u);
    ASSERT_EQ(channel.SelectStatusChannel(), sim::kStatusChannelId);
    const int hChannel = channel.OpenChannel();
    ASSERT_GT(hChannel, 0);
    EXPECT_TRUE(trace.Has(L"m_hChannel : " + std::to_wstring(hChannel)));
    EXPECT_TRUE(channel.IsOpenChannel());
    EXPECT_EQ(channel.GetChannelHandle(), hChannel);
    EXPECT_EQ(channel.SelectChannel(sim::kCommandChannelId, 0x0003), -1);
    EXPECT_EQ(channel.GetSelectChannel(), sim::kStatusChannelId);  // the selection is kept
    // A second open hands back the handle already held, and the simulator's count of 1 proves that
    // no further channel was opened, so one CloseChannel is enough.
    EXPECT_EQ(channel.OpenChannel(), hChannel);
    EXPECT_EQ(m_sim.OpenChannelCount(), 1u);

    channel.CloseChannel();
    EXPECT_FALSE(channel.IsOpenChannel());
    EXPECT_EQ(channel.GetChannelHandle(), 0);
    EXPECT_EQ(m_sim.OpenChannelCount(), 0u);
    channel.CloseChannel();  // closed: nothing to do
    EXPECT_EQ(Calls(Entry::CloseChannel), 1u);
    EXPECT_EQ(channel.SelectChannel(sim::kCommandChannelId, 0x0003), 1);
}

TEST_F(BindingTest, AChannelThatDoesNotOpenStaysClosed) {
    // A result counts as a handle when it is above 0. Here -12 and 0 reach the caller as they are
    // and a crash becomes -99, yet in each case the object keeps handle 0.
    struct OpenCase {
        const char* pszName;
        sim::Fault fault;
        int nExpected;
    } const cases[] = {
        {"library refuses", Answer(-12), -12},
        {"handle 0", Answer(0), 0},
        {"fault inside BXOpenChannel", Crash(), -99},
    };
    CBxApiChannel channel(pm::BX_ADDR_PRINTER, kPrinter, sim::kStatusChannelId, pm::BX_MODE_STATUS);
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_sim.SetFault(Entry::OpenChannel, c.fault);
        CTraceCapture trace;
        EXPECT_EQ(channel.OpenChannel(), c.nExpected);
        EXPECT_FALSE(channel.IsOpenChannel());
        EXPECT_EQ(channel.GetChannelHandle(), 0);
        if (c.nExpected == -99) {
            EXPECT_TRUE(trace.Has(L"Exception Error : BXOpenChannel"));
        }
    }
    m_sim.ClearFaults();
    // With no handle held, closing must not reach the library, which the count of 0 confirms after
    // three failed opens.
    channel.CloseChannel();
    EXPECT_EQ(Calls(Entry::CloseChannel), 0u);
    // Still selectable, and it opens once the library agrees.
    EXPECT_EQ(channel.SelectChannel(sim::kStatusChannelId, pm::BX_MODE_STATUS), 1);
    EXPECT_GT(channel.OpenChannel(), 0);
    channel.CloseChannel();
}

// An open status channel of the test printer.
class OpenChannelTest : public BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, so without this
        // check the code below would run on a fixture that is not ready.
        if (HasFatalFailure()) return;
        m_pChannel = std::make_unique<CBxApiChannel>(pm::BX_ADDR_PRINTER, kPrinter);
        ASSERT_EQ(m_pChannel->SelectStatusChannel(), sim::kStatusChannelId);
        ASSERT_GT(m_pChannel->OpenChannel(), 0);
        // The opening above made calls of its own; clearing the counts lets a test expect exact
        // numbers, such as 1 for ReceiveCancel.
        m_sim.ResetCounts();
    }
    void TearDown() override {
        // The channel must go while the binding is still set up for this test, because the base
        // TearDown sets the binding back to a fresh state.
        m_pChannel.reset();
        BindingTest::TearDown();
    }
    std::unique_ptr<CBxApiChannel> m_pChannel;
};

TEST_F(OpenChannelTest, ReadsTheStatusWithTheSizePair) {
    unsigned long dwSize = 0;
    ASSERT_EQ(m_pChannel->GetStatus(nullptr, &dwSize), pm::BX_SIZE_RETURNED);
    const std::vector<uint8_t> expected = sim::BuildStatusReply(sim::ReadyState());
    ASSERT_EQ(dwSize, expected.size());
    std::vector<uint8_t> reply(dwSize + 1, 0);
    ASSERT_EQ(m_pChannel->GetStatus(reply.data(), &dwSize), static_cast<int>(expected.size()));
    reply.resize(expected.size());
    EXPECT_EQ(reply, expected);

    m_sim.SetFault(Entry::GetStatus, Answer(-17, Phase::First));
    EXPECT_EQ(m_pChannel->GetStatus(nullptr, &dwSize), pm::BX_STATUS_NOT_READY);
    m_pChannel->CloseChannel();
}

TEST_F(OpenChannelTest, SendsAndReceivesOnItsHandle) {
    // The command holds a zero byte, so its length 4 is passed along explicitly; a string function
    // would stop after the two letters.
    const char kCommand[] = "ex\x00\x02";
    EXPECT_EQ(m_pChannel->Send(kCommand, 4), 4);
    const std::vector<uint8_t> sent = m_sim.LastSent(kPrinterA);
    EXPECT_EQ(std::string(sent.begin(), sent.end()), std::string(kCommand, 4));

    const char kReply[] = "@BDC PS\r\nOK;\f";
    // sizeof counts the closing zero of the literal, so 13 of its 14 bytes form the reply. The
    // RawBytes fault set next makes Receive hand out these bytes.
    m_sim.SetRawReply(kReply, sizeof(kReply) - 1);
    sim::Fault raw;
    raw.kind = sim::FaultKind::RawBytes;
    m_sim.SetFault(Entry::Receive, raw);
    unsigned long dwSize = 0;
    ASSERT_EQ(m_pChannel->Receive(nullptr, &dwSize, 5000), pm::BX_SIZE_RETURNED);
    std::string strReply(dwSize + 1, '\0');
    ASSERT_GE(m_pChannel->Receive(strReply.data(), &dwSize, 5000), 0);
    EXPECT_EQ(strReply.substr(0, dwSize), std::string(kReply));

    m_sim.ClearFaults();
    dwSize = 0;
    EXPECT_EQ(m_pChannel->Receive(nullptr, &dwSize, 50), pm::BX_RECEIVE_TIMEOUT);
    EXPECT_EQ(m_pChannel->ReceiveCancel(), 0);
    EXPECT_EQ(Calls(Entry::ReceiveCancel), 1u);
    m_pChannel->CloseChannel();
}

TEST_F(OpenChannelTest, AFaultEscapingFromEveryCallOnTheHandleBecomesMinus99) {
    struct CrashCase {
        Entry entry;
        const wchar_t* pszOperation;
        sim::Fault fault;
        int nExpected;  // BX_FAULT, or the normal answer of the call when the library handles its fault
    } const cases[] = {
        {Entry::GetStatus, L"BXGetStatus", Crash(), pm::BX_FAULT},
        {Entry::Send, L"BXSend", Crash(), pm::BX_FAULT},
        {Entry::Receive, L"BXReceive", Crash(), pm::BX_FAULT},
        {Entry::ReceiveCancel, L"BXReceiveCancel", Crash(), pm::BX_FAULT},
        {Entry::GetStatus, L"BXGetStatus", HandledInside(), pm::BX_SIZE_RETURNED},
        {Entry::Send, L"BXSend", HandledInside(), 1},
        {Entry::Receive, L"BXReceive", HandledInside(), pm::BX_RECEIVE_TIMEOUT},
        {Entry::ReceiveCancel, L"BXReceiveCancel", HandledInside(), 0},
        {Entry::CloseChannel, L"BXCloseChannel", Crash(), pm::BX_FAULT},
    };
    const int hChannel = m_pChannel->GetChannelHandle();
    for (const CrashCase& c : cases) {
        SCOPED_TRACE(pmtest::ToUtf8(c.pszOperation) + (c.nExpected == pm::BX_FAULT ? ", escaping" : ", handled inside"));
        m_sim.ClearFaults();
        m_sim.SetFault(c.entry, c.fault);
        CTraceCapture trace;
        unsigned long dwSize = 0;
        char ch = 'x';
        int nResult = 0;
        switch (c.entry) {
            case Entry::GetStatus: nResult = m_pChannel->GetStatus(nullptr, &dwSize); break;
            case Entry::Send: nResult = m_pChannel->Send(&ch, 1); break;
            case Entry::Receive: nResult = m_pChannel->Receive(nullptr, &dwSize, 50); break;
            case Entry::ReceiveCancel: nResult = m_pChannel->ReceiveCancel(); break;
            // The close goes past CloseChannel to the wrapped library call, so the object keeps
            // its handle; with the crash the library's side stays open too, and the GetStatus
            // after the loop still works.
            default: nResult = m_pChannel->BXCloseChannel(hChannel); break;
        }
        EXPECT_EQ(nResult, c.nExpected);
        EXPECT_EQ(trace.Has(std::wstring(L"Exception Error : ") + c.pszOperation), c.nExpected == pm::BX_FAULT);
    }
    // The process goes on and the channel still answers.
    m_sim.ClearFaults();
    unsigned long dwSize = 0;
    EXPECT_EQ(m_pChannel->GetStatus(nullptr, &dwSize), pm::BX_SIZE_RETURNED);
    m_pChannel->CloseChannel();
}

}  // namespace
}  // namespace bindtest
