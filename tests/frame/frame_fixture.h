// What the monitoring frame tests share: pmcore.dll loaded once with its trace switched on, a
// driver of the sample model installed for the program with its own install information, a
// printer on it behind the simulated printer, and the frame ended after every test.
#pragma once
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/frame/exports.h"
#include "outside/simprinter/sim_control.h"
#include "tests/support/test_support.h"

namespace frametest {

constexpr wchar_t kDriver[] = L"PM Frame Test Driver";
constexpr wchar_t kPrinter[] = L"PM Frame Test Printer";
constexpr char kPrinterA[] = "PM Frame Test Printer";
constexpr wchar_t kPort[] = L"FILE:";
constexpr char kPortA[] = "FILE:";
constexpr wchar_t kModel[] = L"VK-S700";
constexpr unsigned long kStatusChannel = 0x10000005;

// The outputs of one PrGetStatus call. The simple status number starts at a value no status
// has, so that a call that leaves it alone shows.
struct StatusCall {
    static constexpr int kUntouched = -777;
    int nResult = 0;
    int bPopup = kUntouched;
    int bSound = kUntouched;
    int bPrinting = kUntouched;
    int nReal = kUntouched;
    int nSimple = kUntouched;
};

// Printer states of the sample model and what they decode to.
sim::PrinterState ReadyState();                  // real 1, simple 1, notify 1
sim::PrinterState InkOutWhilePrintingState();   // real 2, simple 10, notify 12
sim::PrinterState WarningState(uint8_t bWarning);  // 0x10: real 20 (notify 9); 0x20: 32 (501); 0x40: 48 (13)

using sim::Answer;
using sim::Crash;
using sim::HandledInside;

class FrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The exports, called through the loaded library.
    static int Start(HWND hWnd = nullptr, const wchar_t* pszPrinter = kPrinter, const wchar_t* pszResDll = nullptr,
                     const void* pJobInfo = nullptr);
    static int GetChannel(unsigned long* pdwChannel);
    static int GetTimerValue(unsigned long dwChannel, int* pnNetwork);
    static int End();
    static StatusCall GetStatus(int iEnableGetStatusErr = 1);
    static int CheckModel();

    // Values under the test printer's settings entry ("" for the entry itself).
    static DWORD EntryDword(const wchar_t* pszSubkey, const wchar_t* pszName, DWORD dwDefault);
    static void SetEntryDword(const wchar_t* pszSubkey, const wchar_t* pszName, DWORD dwValue);
    static void DeleteEntryValue(const wchar_t* pszName);
    static std::vector<BYTE> EntryBinary(const wchar_t* pszName);

    // The install information of the test driver, rewritten (it is read anew on every lookup).
    static void SetTimerValues(const char* pszLocal, const char* pszNetwork);

    // pmcore's trace since the test began.
    static std::wstring Trace() { return pmtest::ReadTraceFile(); }

    sim::CSimControl m_sim;

private:
    static HMODULE s_hCore;
    static pmtest::CTestDriver* s_pDriver;
    static pmtest::CTestPrinter* s_pPrinter;
};

}  // namespace frametest
