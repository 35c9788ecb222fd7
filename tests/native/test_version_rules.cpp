// The version dialog's rules: which rows show and what each value control says, from the values
// looked up, as a table.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "window/version_rules.h"

namespace {

using pm::VersionFacts;
using pm::VersionRowPlan;

// A printer whose every lookup succeeds: profile, host programs, the library's information key
// with a base version of 1.5, and the default library (generation 0), current.
VersionFacts Found() {
    // Every case starts from these values and changes what its name says. The add-on name, the
    // generation versions, strVersion and the agent type are left unset here, so clearing
    // strBxApiVersion alone is enough to leave a case without a base version.
    VersionFacts f;
    f.bProfileFound = true;
    f.strDriverVersion = L"1.00.0";
    f.strHostVersion = L"2.0.0.0";
    f.strCoreVersion = L"4.10.0.0";
    f.bBxApiInfoKey = true;
    f.strBxApiVersion = L"1.5";
    f.strProgramVersion = L"1.10.0.0";
    return f;
}

// The expected program text is not a field, since it follows from bShowProgram. setUp works on a
// fresh set of facts, so the order of the cases does not matter.
struct LibraryCase {
    const char* pszName;
    std::function<void(VersionFacts&)> setUp;
    bool bShowLibrary;
    const wchar_t* pszLibraryText;  // "" = the template's text stays
    bool bShowProgram;
};

TEST(VersionRulesTest, LibraryAndProgramRows) {
    // Generations 1 and up choose the library row's rule themselves; at 0 or when absent, the
    // library name chooses it, so BXAPI2.DLL and BXAPI4.DLL then act like generations 2 and 4. The
    // program row depends on the name alone: BXAPI3.DLL hides it even at generation 1, where the
    // library row shows. In the texts, G is the generation's own version and B the base version.
    const LibraryCase cases[] = {
        {"default library, generation 0", [](VersionFacts&) {}, true, L"Ver. 1.5", true},
        {"generation absent counts as 0", [](VersionFacts& f) { f.nGeneration = -1; }, true, L"Ver. 1.5", true},
        {"generation 3 hides the library row", [](VersionFacts& f) { f.nGeneration = 3; }, false, L"", true},
        {"generation 3 whatever the versions",
         [](VersionFacts& f) { f.nGeneration = 3; f.strAddNetworkName = L"NET"; f.strBxApi4Version = L"4"; },
         false, L"", true},
        {"BXAPI3.DLL hides both rows", [](VersionFacts& f) { f.strLibraryName = L"BXAPI3.DLL"; }, false, L"", false},
        {"bxapi3.dll in other case too", [](VersionFacts& f) { f.strLibraryName = L"bxapi3.dll"; }, false, L"", false},
        {"BxApi3.Dll", [](VersionFacts& f) { f.strLibraryName = L"BxApi3.Dll"; }, false, L"", false},
        {"BXAPI3.DLL at generation 1 still hides the program row",
         [](VersionFacts& f) { f.nGeneration = 1; f.strLibraryName = L"BXAPI3.DLL"; }, true, L"Ver. 1.5", false},
        {"generation 1: the base version", [](VersionFacts& f) { f.nGeneration = 1; }, true, L"Ver. 1.5", true},
        {"empty BXAPIVersion falls back to Version",
         [](VersionFacts& f) { f.nGeneration = 1; f.strBxApiVersion.clear(); f.strVersion = L"1.7"; },
         true, L"Ver. 1.7", true},
        {"BXAPIVersion wins over Version", [](VersionFacts& f) { f.strVersion = L"1.7"; }, true, L"Ver. 1.5", true},
        {"generation 1 without any version: shown with the template's text",
         [](VersionFacts& f) { f.nGeneration = 1; f.strBxApiVersion.clear(); }, true, L"", true},
        {"no information key hides the row", [](VersionFacts& f) { f.bBxApiInfoKey = false; }, false, L"", true},
        {"generation 2 with the add-on: G / B",
         [](VersionFacts& f) { f.nGeneration = 2; f.strBxApi2Version = L"2.1"; f.strAddNetworkName = L"NET"; },
         true, L"Ver. 2.1 / 1.5", true},
        {"generation 2 without the add-on: G alone",
         [](VersionFacts& f) { f.nGeneration = 2; f.strBxApi2Version = L"2.1"; }, true, L"Ver. 2.1", true},
        {"generation 2 with the add-on and no G: B",
         [](VersionFacts& f) { f.nGeneration = 2; f.strAddNetworkName = L"NET"; }, true, L"Ver. 1.5", true},
        {"generation 2 without G or add-on: the template's text",
         [](VersionFacts& f) { f.nGeneration = 2; }, true, L"", true},
        {"generation 2 with the add-on and no base: G alone",
         [](VersionFacts& f) {
             // With no base version to join, the text must be "2.1" and not "2.1 / ". At
             // generation 2 a missing base does not hide the row.
             f.nGeneration = 2; f.strBxApi2Version = L"2.1"; f.strAddNetworkName = L"NET"; f.strBxApiVersion.clear();
         },
         true, L"Ver. 2.1", true},
        {"generation 4 with an agent and no add-on is hidden",
         [](VersionFacts& f) { f.nGeneration = 4; f.bDriverKeyOpened = true; f.dwSAgentType = 1; }, false, L"", true},
        {"generation 4 with an agent and the add-on",
         [](VersionFacts& f) {
             // The agent type counts only when the driver key was opened; the generation 5 case
             // below sets the type without the key and its row stays. With an agent, the add-on is
             // what keeps the row visible.
             f.nGeneration = 4; f.bDriverKeyOpened = true; f.dwSAgentType = 1; f.strAddNetworkName = L"NET";
             f.strBxApi4Version = L"4.0";
         },
         true, L"Ver. 4.0 / 1.5", true},
        {"generation 4 with an agent, the add-on and no base version is hidden",
         [](VersionFacts& f) {
             // The same facts as the case above but for the base version. With an agent the row
             // needs both the add-on and a base version, so it is hidden although 4.0 is known;
             // generation 2 would show its version alone.
             f.nGeneration = 4; f.bDriverKeyOpened = true; f.dwSAgentType = 1; f.strAddNetworkName = L"NET";
             f.strBxApi4Version = L"4.0"; f.strBxApiVersion.clear();
         },
         false, L"", true},
        {"generation 4 without an agent: shown",
         [](VersionFacts& f) { f.nGeneration = 4; f.bDriverKeyOpened = true; f.strBxApi4Version = L"4.0"; },
         true, L"Ver. 4.0", true},
        {"generation 4 without an agent and without versions: the template's text",
         [](VersionFacts& f) { f.nGeneration = 4; f.bDriverKeyOpened = true; f.strBxApiVersion.clear(); },
         true, L"", true},
        {"generation 5, no driver key: shown",
         [](VersionFacts& f) { f.nGeneration = 5; f.dwSAgentType = 1; f.strBxApi4Version = L"5.0"; },
         true, L"Ver. 5.0", true},
        {"generation 0, BXAPI4.DLL, agent, no add-on: hidden",
         [](VersionFacts& f) { f.strLibraryName = L"BXAPI4.DLL"; f.bDriverKeyOpened = true; f.dwSAgentType = 1; },
         false, L"", true},
        {"generation 0, bxapi4.dll, agent and add-on: G / B",
         [](VersionFacts& f) {
             // The generation stays 0 here, so the name alone, in any letter case, brings in the
             // rule for agents and the version 4.1 as G.
             f.strLibraryName = L"bxapi4.dll"; f.bDriverKeyOpened = true; f.dwSAgentType = 1;
             f.strAddNetworkName = L"NET"; f.strBxApi4Version = L"4.1";
         },
         true, L"Ver. 4.1 / 1.5", true},
        {"generation 0, BXAPI4.DLL without an agent: shown",
         [](VersionFacts& f) { f.strLibraryName = L"BXAPI4.DLL"; f.bDriverKeyOpened = true; }, true, L"", true},
        {"generation 0, BXAPI2.DLL: the BXAPI2 version",
         [](VersionFacts& f) { f.strLibraryName = L"BXAPI2.DLL"; f.strBxApi2Version = L"2.3"; }, true, L"Ver. 2.3",
         true},
        {"generation 0, another library: the base version",
         [](VersionFacts& f) { f.strLibraryName = L"VKBIDI.DLL"; f.strBxApi2Version = L"2.3"; }, true, L"Ver. 1.5",
         true},
        {"generation 0, another library without versions: the template's text",
         [](VersionFacts& f) { f.strLibraryName = L"VKBIDI.DLL"; f.strBxApiVersion.clear(); }, true, L"", true},
        {"a name that only contains BXAPI3.DLL is another library",
         [](VersionFacts& f) { f.strLibraryName = L"C:\\drv\\BXAPI3.DLL"; }, true, L"Ver. 1.5", true},
        {"generation 1 ignores the generation versions",
         [](VersionFacts& f) {
             // Every other version is filled in to show that none of them leaks into the text:
             // generation 1 takes the base version 1.5, and the add-on does not join anything to
             // it.
             f.nGeneration = 1; f.strBxApi2Version = L"2.1"; f.strBxApi4Version = L"4.1"; f.strAddNetworkName = L"N";
         },
         true, L"Ver. 1.5", true},
    };
    for (const LibraryCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Built anew for each case, or the changes of one setUp would carry over into the next.
        VersionFacts facts = Found();
        c.setUp(facts);
        const VersionRowPlan plan = pm::PlanVersionRows(facts);
        EXPECT_EQ(plan.bShowLibraryRow, c.bShowLibrary);
        // An empty text on a visible row is a result of its own: it tells the dialog to leave the
        // control as the template has it, so it must not come out as a bare "Ver. ".
        EXPECT_EQ(plan.strLibraryText, c.pszLibraryText);
        EXPECT_EQ(plan.bShowProgramRow, c.bShowProgram);
        // A hidden program row also has an empty text, although the facts still hold the version
        // 1.10.0.0.
        EXPECT_EQ(plan.strProgramText, c.bShowProgram ? L"Ver. 1.10.0.0" : L"");
    }
}

// The rows are independent: a missing value empties its own text and leaves the other three as
// they were. The driver text needs a found profile and a version that is neither empty nor exactly
// "N/A". In the "no profile" case the version is still 1.00.0, so the flag alone must suppress it.
TEST(VersionRulesTest, DriverHostAndCoreRows) {
    const struct {
        const char* pszName;
        std::function<void(VersionFacts&)> setUp;
        const wchar_t* pszDriver;
        const wchar_t* pszHost;
        const wchar_t* pszCore;
        const wchar_t* pszProgram;
    } cases[] = {
        {"every version found", [](VersionFacts&) {}, L"Ver. 1.00.0", L"Ver. 2.0.0.0", L"Ver. 4.10.0.0",
         L"Ver. 1.10.0.0"},
        {"no profile", [](VersionFacts& f) { f.bProfileFound = false; }, L"", L"Ver. 2.0.0.0", L"Ver. 4.10.0.0",
         L"Ver. 1.10.0.0"},
        {"VKWVER N/A", [](VersionFacts& f) { f.strDriverVersion = L"N/A"; }, L"", L"Ver. 2.0.0.0", L"Ver. 4.10.0.0",
         L"Ver. 1.10.0.0"},
        {"VKWVER empty", [](VersionFacts& f) { f.strDriverVersion.clear(); }, L"", L"Ver. 2.0.0.0",
         L"Ver. 4.10.0.0", L"Ver. 1.10.0.0"},
        {"only N/A exactly is no version", [](VersionFacts& f) { f.strDriverVersion = L"n/a"; }, L"Ver. n/a",
         L"Ver. 2.0.0.0", L"Ver. 4.10.0.0", L"Ver. 1.10.0.0"},
        {"no host, core or program version",
         [](VersionFacts& f) { f.strHostVersion.clear(); f.strCoreVersion.clear(); f.strProgramVersion.clear(); },
         L"Ver. 1.00.0", L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        VersionFacts facts = Found();
        c.setUp(facts);
        const VersionRowPlan plan = pm::PlanVersionRows(facts);
        EXPECT_EQ(plan.strDriverText, c.pszDriver);
        EXPECT_EQ(plan.strHostText, c.pszHost);
        EXPECT_EQ(plan.strCoreText, c.pszCore);
        EXPECT_EQ(plan.strProgramText, c.pszProgram);
    }
}

// Two conditions must hold together: the library is the default one, by an empty name or by
// BXAPI.DLL in any letter case, and it lacks the environment information. BXAPI.DLL.OLD shows that
// the whole name is compared, not its beginning.
TEST(VersionRulesTest, NoticeOnlyForAnOlderDefaultLibrary) {
    const struct {
        const wchar_t* pszLibrary;
        bool bLacksEnvInfo;
        bool bShow;
    } cases[] = {
        {L"", true, true},          // no "BXAPI32": the default library
        {L"BXAPI.DLL", true, true},
        {L"bxapi.dll", true, true},
        {L"", false, false},        // a current library
        {L"BXAPI4.DLL", true, false},
        {L"BXAPI.DLL.OLD", true, false},
    };
    for (const auto& c : cases) {
        // The wide name is narrowed character by character for the trace, which works because the
        // names in this table are plain ASCII.
        SCOPED_TRACE(testing::Message() << "library " << std::string(c.pszLibrary, c.pszLibrary + wcslen(c.pszLibrary))
                                        << (c.bLacksEnvInfo ? ", older" : ", current"));
        VersionFacts facts = Found();
        facts.strLibraryName = c.pszLibrary;
        facts.bLibraryLacksEnvInfo = c.bLacksEnvInfo;
        EXPECT_EQ(pm::PlanVersionRows(facts).bShowNotice, c.bShow);
    }
}

// G leads, and B joins it only with the add-on; the separator appears when both are there. Without
// the add-on B does not stand in for a missing G, so ("", "1.5", false) gives an empty text, and a
// generation 2 row then keeps the template's text. The "Ver. " prefix is not part of this result;
// PlanVersionRows puts it in front.
TEST(VersionRulesTest, Composition) {
    const struct {
        const wchar_t* pszGeneration;
        const wchar_t* pszBase;
        bool bAddNetwork;
        const wchar_t* pszText;
    } cases[] = {
        {L"2.1", L"1.5", true, L"2.1 / 1.5"},
        {L"2.1", L"1.5", false, L"2.1"},
        {L"2.1", L"", true, L"2.1"},
        {L"", L"1.5", true, L"1.5"},
        {L"", L"1.5", false, L""},
        {L"", L"", true, L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pm::ComposeLibraryVersion(c.pszGeneration, c.pszBase, c.bAddNetwork), c.pszText)
            << "G " << testing::PrintToString(std::wstring(c.pszGeneration)) << ", add-on " << c.bAddNetwork;
    }
}

// An empty name stands for BXAPI.DLL, and another name comes back with its letter case unchanged,
// so names have to be compared with SameLibraryName rather than with ==. The comparison ignores
// case but covers the full length: BXAPI3.DL is not BXAPI3.DLL.
TEST(VersionRulesTest, LibraryNames) {
    EXPECT_EQ(pm::EffectiveLibraryName(L""), L"BXAPI.DLL");
    EXPECT_EQ(pm::EffectiveLibraryName(L"bxapi4.dll"), L"bxapi4.dll");
    EXPECT_TRUE(pm::SameLibraryName(L"bXaPi3.DlL", L"BXAPI3.DLL"));
    EXPECT_FALSE(pm::SameLibraryName(L"BXAPI3.DL", L"BXAPI3.DLL"));
    EXPECT_FALSE(pm::SameLibraryName(L"BXAPI8.DLL", L"BXAPI3.DLL"));
}

}  // namespace
