// CCheckBid: the generation from the install information, the request-router test, and sharing
// and agent monitoring per generation from the machine-wide keys and the agent stand-in.
#include "core/bid/check_bid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bid/bid_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace bidtest;

// A CCheckBid takes its generation from the install information and its other answers from
// machine-wide keys, so each case writes both before it makes the object. The keys are cleared
// between cases, since one left behind would change the next answer.
class CheckBidTest : public BidTest {
protected:
    // Install information that makes the printer's generation n (1 to 4).
    static Values GenerationValues(int nGeneration) { return {{"BXAPI_VERSION", std::to_string(nGeneration)}}; }

    // Builds the machine-wide keys of the stack.
    struct MachineKeys {
        // By default no key is made, so a table entry names only the keys its case needs.
        bool bRouterShared = false;
        bool bShare4 = false;
        bool bSAgent = false;
        // Three states are told apart: -1 makes no key, 0 a key that forbids monitoring, 1 a key
        // that allows it.
        int nSAgent2Allow = -1;  // -1: no key
        int nSAgent4Allow = -1;
    };
    // ASSERT needs a void function and leaves only this one. After a failure here the calling test
    // is marked failed but goes on.
    static void MakeMachineKeys(const MachineKeys& keys) {
        if (keys.bRouterShared) {
            // This is a name and data that the router test accepts: BXP, two digits, and exactly
            // SHARE.
            ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, pm::kBxRequestRouterKey, L"BXP07", L"SHARE"));
        }
        if (keys.bShare4) {
            // The key alone counts, so no value is put in it.
            ASSERT_TRUE(MakeKey(HKEY_LOCAL_MACHINE, pm::kBxShare4Key));
        }
        if (keys.bSAgent) {
            ASSERT_TRUE(MakeKey(HKEY_LOCAL_MACHINE, pm::kBxSAgentKey));
        }
        if (keys.nSAgent2Allow >= 0) {
            ASSERT_TRUE(SetDword(HKEY_LOCAL_MACHINE, pm::kBxSAgent2Key, L"AllowMonitoring",
                                 static_cast<DWORD>(keys.nSAgent2Allow)));
        }
        if (keys.nSAgent4Allow >= 0) {
            ASSERT_TRUE(SetDword(HKEY_LOCAL_MACHINE, pm::kBxSAgent4Key, L"AllowMonitoring",
                                 static_cast<DWORD>(keys.nSAgent4Allow)));
        }
    }
    // This runs the fixture's clean-up and set-up in the middle of a test. The loops that use it
    // write their keys anew in each pass and rely on nothing from the pass before.
    void ClearMachineKeys() {
        TearDown();
        SetUp();
    }
};

TEST_F(CheckBidTest, GenerationFromTheInstallInformation) {
    struct Case {
        const char* pszVersion;  // null: absent
        const char* pszLibrary;  // null: absent
        int nGeneration;
    };
    // A version other than 0 decides alone, and one above 4 counts as 4, so 7 gives 4. With 0 or
    // no version the file name of the library decides, without its folder, and a name without a
    // known number, or none, gives 1.
    const Case cases[] = {
        {"7", nullptr, 4},
        {"4", "\"BXAPI2.DLL\"", 4},
        {"1", "\"BXAPI4.DLL\"", 1},  // a version other than 0 wins over the file name
        {"2", nullptr, 2},
        {"3", nullptr, 3},
        {"0", "\"BXAPI3.DLL\"", 3},
        {"0", "\"BXAPI4.DLL\"", 4},
        {"0", "\"BXAPI2.DLL\"", 2},
        {"0", "\"BXAPI.DLL\"", 1},
        {"0", "\"C:\\Bx\\bxapi4.dll\"", 4},  // file names compare without case
        {"0", nullptr, 1},
        {nullptr, "\"BXAPI3.DLL\"", 3},  // absent counts as 0: the file name decides
        {nullptr, nullptr, 1},
    };
    for (const Case& c : cases) {
        Values values;
        // An absent entry is left out entirely, which is not the same case as one with the value
        // 0.
        if (c.pszVersion) values.emplace_back("BXAPI_VERSION", c.pszVersion);
        if (c.pszLibrary) values.emplace_back("BXAPI32", c.pszLibrary);
        UseInstallInfo(values);
        pm::CCheckBid check(kDriver, kPrinter);
        EXPECT_EQ(check.Generation(), c.nGeneration)
            << "BXAPI_VERSION " << (c.pszVersion ? c.pszVersion : "(absent)") << ", BXAPI32 "
            << (c.pszLibrary ? c.pszLibrary : "(absent)");
    }
}

TEST_F(CheckBidTest, MissingNamesLeaveGenerationOne) {
    UseInstallInfo(GenerationValues(4));
    // The full names must give 4 first. Otherwise the 1 expected below could come from the install
    // information and not from the fallback.
    EXPECT_EQ(pm::CCheckBid(kDriver, kPrinter).Generation(), 4);
    EXPECT_EQ(pm::CCheckBid(L"", kPrinter).Generation(), 1);
    EXPECT_EQ(pm::CCheckBid(kDriver, L"").Generation(), 1);
    EXPECT_EQ(pm::CCheckBid(kDriver, L"PM Bid No Such Printer").Generation(), 1);

    // This object already stands at 4. Judging again with empty names must set it back to 1 and
    // not keep the old answer.
    pm::CCheckBid check(kDriver, kPrinter);
    check.JudgementBiDirectionalModule(L"", L"");
    EXPECT_EQ(check.Generation(), 1);
}

TEST_F(CheckBidTest, RequestRouterTest) {
    struct Value {
        const wchar_t* pszName;
        DWORD dwType;
        std::wstring strData;
    };
    struct Case {
        const char* pszWhat;
        std::vector<Value> values;
        int nShared;
    };
    // This is SHARE and 40 blanks, 45 characters in all. It must fail, so neither a comparison of
    // the first five characters nor trimming would do.
    const std::wstring strLong = L"SHARE" + std::wstring(40, L' ');
    // A value counts when its name is BXP and two digits, its type is a string and its data is
    // exactly SHARE in capitals. One such value is enough, whatever else the key holds.
    const std::vector<Case> cases = {
        {"good value", {{L"BXP01", REG_SZ, L"SHARE"}}, 1},
        {"four characters", {{L"BXP1", REG_SZ, L"SHARE"}}, 0},
        {"six characters", {{L"BXP012", REG_SZ, L"SHARE"}}, 0},
        {"no trailing digits", {{L"BXPAB", REG_SZ, L"SHARE"}}, 0},
        {"one trailing digit", {{L"BXP0A", REG_SZ, L"SHARE"}}, 0},
        {"no BXP", {{L"BXQ01", REG_SZ, L"SHARE"}}, 0},
        {"data not SHARE", {{L"BXP01", REG_SZ, L"LOCAL"}}, 0},
        {"data in another case", {{L"BXP01", REG_SZ, L"share"}}, 0},
        {"data longer than SHARE", {{L"BXP01", REG_SZ, strLong}}, 0},
        {"data not a string", {{L"BXP01", REG_DWORD, L""}}, 0},
        {"one good among others",
         {{L"", REG_SZ, L"SHARE"}, {L"BXP1", REG_SZ, L"SHARE"}, {L"BXP02", REG_SZ, L"LOCAL"}, {L"BXP03", REG_SZ, L"SHARE"}},
         1},
        {"empty key", {}, 0},
    };
    for (const Case& c : cases) {
        // The key is made even when the case has no values, which keeps "empty key" apart from the
        // missing key tested after the loop.
        ASSERT_TRUE(MakeKey(HKEY_LOCAL_MACHINE, pm::kBxRequestRouterKey));
        for (const Value& v : c.values) {
            if (v.dwType == REG_DWORD) {
                // Only the type matters here; the number is never compared with anything.
                ASSERT_TRUE(SetDword(HKEY_LOCAL_MACHINE, pm::kBxRequestRouterKey, v.pszName, 1));
            } else {
                // An empty name writes the key's default value, which must not count even with the
                // data SHARE.
                ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, pm::kBxRequestRouterKey, v.pszName, v.strData));
            }
        }
        EXPECT_EQ(pm::CCheckBid::IsRequestRouterShared(), c.nShared) << c.pszWhat;
        // Without this the good value of the first case would stay and make the later ones answer
        // 1.
        ClearMachineKeys();
    }
    // No key at all.
    EXPECT_EQ(pm::CCheckBid::IsRequestRouterShared(), 0);
}

TEST_F(CheckBidTest, SharedPerGeneration) {
    struct Case {
        int nGeneration;
        MachineKeys keys;
        int nShared;
    };
    // Generations 1 and 2 look at the router key only, 4 at the SHARE4 key only. Generation 3 is
    // not shared even when both are there.
    const Case cases[] = {
        {1, {.bRouterShared = true}, 1},
        {1, {.bShare4 = true}, 0},
        {1, {}, 0},
        {2, {.bRouterShared = true}, 1},
        {2, {.bShare4 = true}, 0},
        {3, {.bRouterShared = true, .bShare4 = true}, 0},
        {4, {.bShare4 = true}, 1},
        {4, {.bRouterShared = true}, 0},
    };
    for (const Case& c : cases) {
        UseInstallInfo(GenerationValues(c.nGeneration));
        MakeMachineKeys(c.keys);
        pm::CCheckBid check(kDriver, kPrinter);
        // A wrong generation would make the answer below meaningless, so the test stops here in
        // that case.
        ASSERT_EQ(check.Generation(), c.nGeneration);
        EXPECT_EQ(check.IsShared(), c.nShared)
            << "generation " << c.nGeneration << " router " << c.keys.bRouterShared << " SHARE4 " << c.keys.bShare4;
        ClearMachineKeys();
    }
}

TEST_F(CheckBidTest, AgentMonitoringPerGeneration) {
    struct Case {
        const char* pszWhat;
        int nGeneration;
        MachineKeys keys;
        const char* pszAgentDll;  // null: no agent control library
        int nAgentState;          // -1: the stand-in's agent is not installed
        int nMonitoring;
    };
    // Generation 1 asks whether its key exists, 2 reads AllowMonitoring of its own key, and 3
    // always answers 0. Generation 4 asks the agent library first: a running agent gives 1
    // although the key says 0, and a stopped one gives 0 although the key says 1. The key decides
    // only when no usable library can be bound.
    const Case cases[] = {
        {"1: SAgent key", 1, {.bSAgent = true}, nullptr, -1, 1},
        {"1: no key", 1, {.nSAgent2Allow = 1, .nSAgent4Allow = 1}, nullptr, -1, 0},
        {"2: allowed", 2, {.nSAgent2Allow = 1}, nullptr, -1, 1},
        {"2: not allowed", 2, {.bSAgent = true, .nSAgent2Allow = 0}, nullptr, -1, 0},
        {"2: no key", 2, {.bSAgent = true}, nullptr, -1, 0},
        {"3: never", 3, {.bSAgent = true, .nSAgent2Allow = 1, .nSAgent4Allow = 1}, "VKSAGENT.DLL", 1, 0},
        {"4: no library, allowed", 4, {.nSAgent4Allow = 1}, nullptr, -1, 1},
        {"4: no library, not allowed", 4, {.nSAgent4Allow = 0}, nullptr, -1, 0},
        {"4: agent running", 4, {.nSAgent4Allow = 0}, "VKSAGENT.DLL", 1, 1},
        {"4: agent running idle", 4, {}, "VKSAGENT.DLL", 2, 1},
        {"4: agent stopped", 4, {.nSAgent4Allow = 1}, "VKSAGENT.DLL", 0, 0},
        {"4: agent not installed", 4, {.nSAgent4Allow = 1}, "VKSAGENT.DLL", -1, 0},
        {"4: incomplete library falls back", 4, {.nSAgent4Allow = 1}, "VKSAGENTPART.DLL", 1, 1},
    };
    for (const Case& c : cases) {
        Values values = GenerationValues(c.nGeneration);
        if (c.pszAgentDll) {
            // Both entries are needed to bind the library; without them generation 4 falls back to
            // its key.
            values.emplace_back("SAgentType", "1");
            values.emplace_back("SAgentControlDll", std::string("\"") + c.pszAgentDll + "\"");
        }
        UseInstallInfo(values);
        MakeMachineKeys(c.keys);
        if (c.nAgentState >= 0) SetAgent(L"State", static_cast<DWORD>(c.nAgentState));
        pm::CCheckBid check(kDriver, kPrinter);
        ASSERT_EQ(check.Generation(), c.nGeneration) << c.pszWhat;
        EXPECT_EQ(check.IsAgentMonitoring(), c.nMonitoring) << c.pszWhat;
        ClearMachineKeys();
    }
}

// The machine-wide keys are only read.
TEST_F(CheckBidTest, ChecksWriteNothing) {
    // The checks run with none of the keys present, the situation in which opening a key with a
    // creating call would leave one behind.
    for (int nGeneration = 1; nGeneration <= 4; ++nGeneration) {
        UseInstallInfo(GenerationValues(nGeneration));
        pm::CCheckBid check(kDriver, kPrinter);
        check.IsShared();
        check.IsAgentMonitoring();
    }
    // The last two names are in the list so that a newly made product key would be noticed even
    // without the subkeys. The test expects a machine on which none of these keys exist.
    for (const wchar_t* pszKey : {pm::kBxRequestRouterKey, pm::kBxShare4Key, pm::kBxSAgentKey, pm::kBxSAgent2Key,
                                  pm::kBxSAgent4Key, L"Software\\VOREK\\BXPrinter", L"Software\\VOREK\\BXPrinter4"}) {
        HKEY hKey = nullptr;
        EXPECT_NE(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_READ, &hKey), ERROR_SUCCESS)
            << pmtest::ToUtf8(pszKey);
        if (hKey != nullptr) ::RegCloseKey(hKey);
    }
}

}  // namespace
