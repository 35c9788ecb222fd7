// What the command channel tests share: a driver and printer installed for the program, the
// simulated printer behind BXAPI.DLL with its answers, the binding set back to a fresh process's
// state around every test, a collector of delivered replies and the trace log.
#pragma once
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/binding/bx_api.h"
#include "core/command/bx_command.h"
#include "outside/simprinter/sim_control.h"
#include "tests/support/test_support.h"

namespace cmdtest {

using Bytes = std::vector<uint8_t>;

constexpr wchar_t kDriver[] = L"PM Command Test Driver";
constexpr wchar_t kPrinter[] = L"PM Command Test Printer";
constexpr char kPrinterA[] = "PM Command Test Printer";
constexpr char kPort[] = "PMCMD1:";

// Short waits: a pass of 20 ms stands for the second of the real loop.
constexpr DWORD kPassMs = 20;
const pm::CommandTimings kFast{20, 1000, 500};

const Bytes kPe(std::begin(pm::kBxCommandPe), std::end(pm::kBxCommandPe));
const Bytes kPj(std::begin(pm::kBxCommandPj), std::end(pm::kBxCommandPj));
const Bytes kRs(std::begin(pm::kBxCommandRs), std::end(pm::kBxCommandRs));
const Bytes kEx(std::begin(pm::kBxCommandEx), std::end(pm::kBxCommandEx));

Bytes Text(const char* pszText);
sim::CommandReply Answer(const Bytes& prefix, const Bytes& reply, uint32_t dwDelayMs = 0);
sim::Fault Fault(sim::FaultKind kind, int32_t nValue = 0, int32_t nTimes = -1);

// The printer the binding takes as the current one.
void SetCurrentPrinter(const std::wstring& strPrinter, const std::wstring& strDriver);

// What the thread delivered through the callback, in order.
class CDeliveries {
public:
    struct Delivery {
        UINT uMsg;
        WPARAM wParam;
        int nResult;
    };
    static void Callback(pm::CBxCmdChnl* pChannel, void* pUser, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // Waits until at least nCount arrived (at most dwMs) and returns all so far.
    std::vector<Delivery> WaitFor(size_t nCount, DWORD dwMs = pmtest::kWaitMs);
    std::vector<Delivery> All();
    size_t Count();
    // From now on any delivery is late (the owner has ended the thread).
    void Close();
    bool HadLateDelivery();
    // Forgets the deliveries and opens again.
    void Reset();

private:
    std::mutex m_lock;
    std::vector<Delivery> m_vecDeliveries;
    bool m_bClosed = false;
    bool m_bLate = false;
};

using pmtest::CTraceCapture;
using pmtest::NowMs;

class CommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Replaces the test printer (keeping its answers).
    void PutConfig(const sim::PrinterConfig& config);
    // The test printer behind a print server (channel 0x00000004, "D4" in "CMD:").
    void PutPrintServer();
    void AddAnswer(const Bytes& prefix, const Bytes& reply, uint32_t dwDelayMs = 0);
    void SetManagementMode(sim::ManagementMode mode);
    uint32_t Calls(sim::Entry entry) const { return m_sim.CallCount(entry); }

    static pmtest::CTestDriver* s_pDriver;
    static pmtest::CTestPrinter* s_pPrinter;
    sim::CSimControl m_sim;
    CDeliveries m_deliveries;
};

}  // namespace cmdtest
