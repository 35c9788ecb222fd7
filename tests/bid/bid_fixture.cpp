/*
 * Keeps one installed driver and one private directory for the whole test program and resets the
 * registry around each test. The first call to Driver or InstallDir builds both; a global test
 * environment removes them after the last test. The record readers turn missing registry values
 * into empty text, -1 or 0.
 */
#include "tests/bid/bid_fixture.h"

#include <memory>

#include "core/bid/check_bid.h"

namespace bidtest {

namespace {

struct Package {
    // The directory is made before the driver and outlives it, since members are destroyed in
    // reverse order.
    CPrivateDir dir;
    CBidDriver driver;
};
std::unique_ptr<Package> g_pPackage;

Package& GetPackage() {
    if (!g_pPackage) g_pPackage = std::make_unique<Package>();
    return *g_pPackage;
}

// Removes the package when the tests are done, before the process ends.
class CPackageEnvironment : public ::testing::Environment {
public:
    void TearDown() override { g_pPackage.reset(); }
};
// Runs during static initialization, ahead of the tests; googletest takes ownership of the object
// and deletes it.
[[maybe_unused]] ::testing::Environment* const g_pEnvironment =
    ::testing::AddGlobalTestEnvironment(new CPackageEnvironment);

}  // namespace

CBidDriver& Driver() { return GetPackage().driver; }
CPrivateDir& InstallDir() { return GetPackage().dir; }

void BidTest::SetUp() {
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(Driver().IsReady()) << "driver or printer not installed: " << Driver().LastError();
    ClearKeys();
}

void BidTest::TearDown() { ClearKeys(); }

void BidTest::ClearKeys() {
    for (const wchar_t* pszKey : {kAgentKey, kQSetKey, kSetupKey}) {
        DeleteKeyAndEmptyParents(HKEY_CURRENT_USER, pszKey, L"Software");
    }
    for (const wchar_t* pszKey : {pm::kBxRequestRouterKey, pm::kBxShare4Key, pm::kBxSAgentKey, pm::kBxSAgent2Key,
                                  pm::kBxSAgent4Key}) {
        // The parent Software\VOREK itself stays, even when it ends up empty.
        DeleteKeyAndEmptyParents(HKEY_LOCAL_MACHINE, pszKey, L"Software\\VOREK");
    }
}

void BidTest::UseInstallInfo(const Values& values, bool bWithInstallPath) {
    Values all;
    if (bWithInstallPath) all.emplace_back("InstallPath", Quoted(InstallDir().Path()));
    all.emplace_back("ModelID", std::string("\"") + kModelA + "\"");
    all.insert(all.end(), values.begin(), values.end());
    // A failure returns from this helper only; the calling test goes on unless it checks for fatal
    // failures.
    ASSERT_TRUE(Driver().SetInstallInfo(all));
}

std::wstring BidTest::AgentCalls() {
    std::wstring strCalls;
    ReadString(HKEY_CURRENT_USER, kAgentKey, L"Calls", strCalls);
    return strCalls;
}

int BidTest::AgentState() {
    DWORD dwState = 0;
    return ReadDword(HKEY_CURRENT_USER, kAgentKey, L"State", dwState) ? static_cast<int>(dwState) : -1;
}

DWORD BidTest::SetupRuns() {
    DWORD dwRuns = 0;
    return ReadDword(HKEY_CURRENT_USER, kSetupKey, L"Runs", dwRuns) ? dwRuns : 0;
}

std::wstring BidTest::QSetCalls() {
    std::wstring strCalls;
    ReadString(HKEY_CURRENT_USER, kQSetKey, L"Calls", strCalls);
    return strCalls;
}

}  // namespace bidtest
