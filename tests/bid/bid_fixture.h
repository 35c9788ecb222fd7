// The fixture of the bidirectional module check tests: the test driver, its printer and the
// private install directory are made once for the program; every test starts with the
// stand-ins' control keys and the stack's machine-wide keys cleared, and clears them again.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/bid/bid_test_util.h"

namespace bidtest {

// Made on first use, removed when the program ends.
CBidDriver& Driver();
CPrivateDir& InstallDir();

class BidTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the install information: InstallPath (the private directory unless bWithInstallPath
    // is false) and the model ID, then the values given.
    void UseInstallInfo(const Values& values, bool bWithInstallPath = true);

    // Stand-in controls and records.
    static void SetAgent(const wchar_t* pszName, DWORD dwValue) { SetDword(HKEY_CURRENT_USER, kAgentKey, pszName, dwValue); }
    static void ClearAgent() { DeleteTree(HKEY_CURRENT_USER, kAgentKey); }
    static std::wstring AgentCalls();
    // The agent state, or -1 when the stand-in holds none (not installed).
    static int AgentState();
    static void SetQSet(const wchar_t* pszName, DWORD dwValue) { SetDword(HKEY_CURRENT_USER, kQSetKey, pszName, dwValue); }
    static std::wstring QSetCalls();
    // How often the setup program stand-in ran since its key was cleared.
    static DWORD SetupRuns();
    static void ClearQSetCalls() { DeleteValue(HKEY_CURRENT_USER, kQSetKey, L"Calls"); }

private:
    static void ClearKeys();
};

}  // namespace bidtest
