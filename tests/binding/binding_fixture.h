// What the binding tests share: a driver and printer installed for the program, the simulated
// printers behind BXAPI.DLL, the current printer the binding locates the library for, and the
// base set back to a fresh process's state around every test.
#pragma once
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/binding/bx_api.h"
#include "outside/simprinter/sim_control.h"
#include "tests/support/test_support.h"

namespace bindtest {

constexpr wchar_t kDriver[] = L"PM Binding Test Driver";
constexpr wchar_t kPrinter[] = L"PM Binding Test Printer";
constexpr char kPrinterA[] = "PM Binding Test Printer";
constexpr wchar_t kOtherPrinter[] = L"PM Binding Other Printer";  // known to the library only
constexpr char kOtherPrinterA[] = "PM Binding Other Printer";
constexpr char kPort[] = "PMBIND1:";
constexpr char kModel[] = "VK-B100";
constexpr char kOtherModel[] = "VK-B200";

// The printer the binding takes as the current one: set by the tests, read through the source.
void SetCurrentPrinter(const std::wstring& strPrinter, const std::wstring& strDriver);
pm::BxPrinter TestPrinterSource();

// The test printer's configuration: the sample's two channels, model kModel.
sim::PrinterConfig TestConfig(const char* pszPrinter = kPrinterA, const char* pszModel = kModel);

using sim::Answer;
using sim::AnswerWithSize;
using sim::Crash;
using sim::HandledInside;
using sim::Delay;

// True while a module of that file name is loaded in this process.
bool ModuleLoaded(const wchar_t* pszFile);

using pmtest::CTraceCapture;

class BindingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    uint32_t Calls(sim::Entry entry) const { return m_sim.CallCount(entry); }
    // Replaces the test printer's channels.
    void PutChannels(std::initializer_list<sim::Channel> channels);

    static pmtest::CTestDriver* s_pDriver;
    static pmtest::CTestPrinter* s_pPrinter;
    sim::CSimControl m_sim;
};

}  // namespace bindtest
