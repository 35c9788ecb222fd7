// The utility library stand-in itself: which variant exports what, and what its entry points do.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shared/win_util.h"
#include "tests/status/status_fixture.h"
#include "tests/support/test_support.h"

namespace statustest {

namespace {

using PFN_Support = WORD(WINAPI*)(const wchar_t*, const wchar_t*, int);
using PFN_Action = int(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*);
using PFN_ActionParam = int(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, int);

// The order matters: abExports below is indexed in parallel, and the test treats entry 0, the
// support query, apart from the actions.
constexpr const char* kEntries[] = {"UtIsSupportTypeW",  "WndMethodPaperJamW", "UtSetupfromHlxW",
                                    "UtInkReplacementW", "WndInkReplacementW", "WndMaintenanceTankReplacementW"};

}  // namespace

using UtilityStandInTest = StatusTest;

TEST_F(UtilityStandInTest, VariantsExportTheirEntryPointsAndActionsOnlyLog) {
    struct Case {
        const wchar_t* pszFile;
        bool abExports[6];  // in the order of kEntries
    } const cases[] = {
        {L"VKS700UT.DLL", {true, true, true, true, true, true}},
        {L"VKS700UTNOQ.DLL", {false, true, true, true, true, true}},
        {L"VKS700UTWND.DLL", {true, true, false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pmtest::ToUtf8(c.pszFile));
        // Before the load, because loading already writes the first line of the expected log.
        DeleteUtilityLog();
        pm::CScopedModule library(::LoadLibraryW((pmtest::BinDir() + L"\\" + c.pszFile).c_str()));
        ASSERT_TRUE(library.IsValid());
        std::string strExpectedLog = pmtest::ToUtf8(c.pszFile) + " load\r\n";
        for (size_t i = 0; i < std::size(kEntries); ++i) {
            FARPROC pfn = ::GetProcAddress(library.Get(), kEntries[i]);
            EXPECT_EQ(pfn != nullptr, c.abExports[i]) << kEntries[i];
            // The query has another signature, and calling it would add a line of its own to the
            // log.
            if (pfn == nullptr || i == 0) continue;
            const bool bParam = std::string(kEntries[i]) == "WndInkReplacementW";
            if (bParam) {
                // This entry point takes a fifth argument. With WINAPI on 32-bit Windows the
                // callee removes the arguments, so a call through the four-argument type would
                // upset the stack.
                EXPECT_EQ(reinterpret_cast<PFN_ActionParam>(reinterpret_cast<void*>(pfn))(L"P", L"D", L"O", L"M", 7), 0);
            } else {
                EXPECT_EQ(reinterpret_cast<PFN_Action>(reinterpret_cast<void*>(pfn))(L"P", L"D", L"O", L"M"), 0);
            }
            strExpectedLog += pmtest::ToUtf8(c.pszFile) + " " + kEntries[i] +
                              " printer=\"P\" driver=\"D\" port=\"O\" model=\"M\"" + (bParam ? " param=7" : "") + "\r\n";
        }
        // Comparing the whole log also catches extra lines and a wrong order.
        EXPECT_EQ(ReadUtilityLog(), strExpectedLog);
    }
}

TEST_F(UtilityStandInTest, SupportFollowsTheMaskAndTheAnswerValue) {
    pm::CScopedModule library(::LoadLibraryW((pmtest::BinDir() + L"\\VKS700UT.DLL").c_str()));
    ASSERT_TRUE(library.IsValid());
    auto pfnSupport =
        reinterpret_cast<PFN_Support>(reinterpret_cast<void*>(::GetProcAddress(library.Get(), "UtIsSupportTypeW")));
    ASSERT_NE(pfnSupport, nullptr);
    // Function numbers are bits of a 32-bit mask, so 0 to 31 are valid; 32 and -1 get 0 even when
    // no mask is set.
    for (int k : {0, 3, 4, 31}) EXPECT_EQ(pfnSupport(L"P", L"D", k), 1) << "no mask: all supported, k " << k;
    EXPECT_EQ(pfnSupport(L"P", L"D", 32), 0);
    EXPECT_EQ(pfnSupport(L"P", L"D", -1), 0);
    // The mask is 0x80000008, so only functions 3 and 31 are supported. These answer with the set
    // value cut to 16 bits, 0x12345 becoming 0x2345, while the others answer 0 whatever that value
    // is.
    SetUtilitySupport((1u << 3) | (1u << 31));
    SetUtilitySupportValue(0x12345);
    EXPECT_EQ(pfnSupport(L"P", L"D", 3), 0x2345);
    EXPECT_EQ(pfnSupport(L"P", L"D", 31), 0x2345);
    EXPECT_EQ(pfnSupport(L"P", L"D", 0), 0);
    EXPECT_EQ(pfnSupport(L"P", L"D", 4), 0);
    ClearUtilityControls();
    // The library has stayed loaded, so this shows that the controls are read at each call and not
    // once at load.
    EXPECT_EQ(pfnSupport(L"P", L"D", 4), 1);
}

}  // namespace statustest
