/*
 * Turns looked-up values into the dialog's row plan, with results that depend on the arguments
 * alone. PlanVersionRows lets DecideLibraryRow settle the library row's visibility from the
 * generation and, for generation 0, from the library name; LibraryVersion then picks which
 * recorded versions form the text. Those two must agree on generations and names, since a row
 * shown by one gets its text from the other.
 */
#include "window/version_rules.h"

namespace pm {

namespace {

constexpr wchar_t kVersionPrefix[] = L"Ver. ";

wchar_t FoldAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

std::wstring VersionText(const std::wstring& strVersion) {
    // Empty stays empty, without a bare prefix, because an empty text tells the dialog to keep the
    // template's text.
    return strVersion.empty() ? std::wstring() : kVersionPrefix + strVersion;
}

int Generation(const VersionFacts& facts) { return facts.nGeneration < 0 ? 0 : facts.nGeneration; }

bool HasAddNetwork(const VersionFacts& facts) { return !facts.strAddNetworkName.empty(); }

// Generation 4 and later: shown without a version when no agent is configured, otherwise only
// with the network add-on.
LibraryRowRule AgentRule(const VersionFacts& facts) {
    if (!facts.bDriverKeyOpened || facts.dwSAgentType == 0) return {true, true};
    // With an agent and the add-on, but neither "BXAPIVersion" nor "Version" recorded, the second
    // value hides the row even if "BXAPI4Version" has a text.
    return {HasAddNetwork(facts), false};
}

// The text of the library row when it is shown.
std::wstring LibraryVersion(const VersionFacts& facts, const std::wstring& strBase) {
    const int nGeneration = Generation(facts);
    const std::wstring strName = EffectiveLibraryName(facts.strLibraryName);
    const bool bAddNetwork = HasAddNetwork(facts);
    if (nGeneration >= 4 || (nGeneration == 0 && SameLibraryName(strName, kBxLibrary4))) {
        return ComposeLibraryVersion(facts.strBxApi4Version, strBase, bAddNetwork);
    }
    if (nGeneration == 2 || (nGeneration == 0 && SameLibraryName(strName, kBxLibrary2))) {
        return ComposeLibraryVersion(facts.strBxApi2Version, strBase, bAddNetwork);
    }
    return strBase;
}

}  // namespace

std::wstring EffectiveLibraryName(const std::wstring& strName) {
    return strName.empty() ? std::wstring(kDefaultBxLibrary) : strName;
}

bool SameLibraryName(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

LibraryRowRule DecideLibraryRow(const VersionFacts& facts) {
    const int nGeneration = Generation(facts);
    // A non-zero generation settles the row before the name is looked at: generation 2 with
    // BXAPI3.DLL still gives {true, true}. Only generation 0, which includes an absent value,
    // falls through to the name.
    if (nGeneration == 3) return {false, false};
    if (nGeneration == 1 || nGeneration == 2) return {true, true};
    if (nGeneration >= 4) return AgentRule(facts);
    const std::wstring strName = EffectiveLibraryName(facts.strLibraryName);
    if (SameLibraryName(strName, kBxLibrary3)) return {false, false};
    if (!SameLibraryName(strName, kBxLibrary4)) return {true, true};
    return AgentRule(facts);
}

std::wstring ComposeLibraryVersion(const std::wstring& strGeneration, const std::wstring& strBase, bool bAddNetwork) {
    if (strGeneration.empty()) return bAddNetwork ? strBase : std::wstring();
    // With "2.10" and "1.05" the add-on gives "2.10 / 1.05"; without it, or with an empty base,
    // the result is "2.10".
    if (bAddNetwork && !strBase.empty()) return strGeneration + L" / " + strBase;
    return strGeneration;
}

VersionRowPlan PlanVersionRows(const VersionFacts& facts) {
    VersionRowPlan plan;
    // An empty "VKWVER" is no version either: the row keeps its template text.
    if (facts.bProfileFound && facts.strDriverVersion != L"N/A") plan.strDriverText = VersionText(facts.strDriverVersion);
    plan.strHostText = VersionText(facts.strHostVersion);
    plan.strCoreText = VersionText(facts.strCoreVersion);

    const std::wstring strName = EffectiveLibraryName(facts.strLibraryName);
    const LibraryRowRule rule = DecideLibraryRow(facts);
    // "BXAPIVersion" wins; "Version" is only the fallback.
    const std::wstring strBase = facts.strBxApiVersion.empty() ? facts.strVersion : facts.strBxApiVersion;
    if (!rule.bShow || !facts.bBxApiInfoKey || (strBase.empty() && !rule.bShowWithoutVersion)) {
        plan.bShowLibraryRow = false;
    } else {
        plan.strLibraryText = VersionText(LibraryVersion(facts, strBase));
    }

    // This test uses the name alone, so generation 1 with BXAPI3.DLL can show the library row and
    // still hide the program row.
    if (SameLibraryName(strName, kBxLibrary3)) {
        plan.bShowProgramRow = false;
    } else {
        plan.strProgramText = VersionText(facts.strProgramVersion);
    }

    plan.bShowNotice = SameLibraryName(strName, kDefaultBxLibrary) && facts.bLibraryLacksEnvInfo;
    return plan;
}

}  // namespace pm
