// What the version information dialog shows, decided from values already looked up: which rows
// are shown and which text each value control gets. Free of windows.h: the rules are plain text
// logic over the looked-up values and are tested as a table.
#pragma once
#include <string>

namespace pm {

// Controls of the version dialog (template 104 of the resource library).
constexpr int IDD_VERSION = 104;
constexpr int IDC_VERSION_DRIVER = 289;         // the profile's driver version
constexpr int IDC_VERSION_HOST = 290;           // the preferences host program
constexpr int IDC_VERSION_CORE = 291;           // the monitoring library itself
constexpr int IDC_VERSION_LIBRARY = 292;        // the bidirectional library
constexpr int IDC_VERSION_PROGRAM = 293;        // the program named by "Q_SRCV"
constexpr int IDC_VERSION_NOTICE = 294;         // notice pair, shown or hidden together
constexpr int IDC_VERSION_NOTICE_TEXT = 295;
constexpr int IDC_VERSION_LIBRARY_LABEL = 296;  // label of 292
constexpr int IDC_VERSION_PROGRAM_LABEL = 297;  // label of 293

// The bidirectional library's default file name, and the names that change the rules.
inline constexpr wchar_t kDefaultBxLibrary[] = L"BXAPI.DLL";
inline constexpr wchar_t kBxLibrary2[] = L"BXAPI2.DLL";
inline constexpr wchar_t kBxLibrary3[] = L"BXAPI3.DLL";
inline constexpr wchar_t kBxLibrary4[] = L"BXAPI4.DLL";

// Everything the dialog looks up, as found. Empty texts stand for values that are absent.
struct VersionFacts {
    bool bProfileFound = false;
    std::wstring strDriverVersion;    // "VKWVER" of the model section ("N/A" or empty when absent)
    std::wstring strHostVersion;      // product version of the preferences host program
    std::wstring strCoreVersion;      // product version of the monitoring library
    std::wstring strLibraryName;      // "BXAPI32" of the driver key (empty: the default library)
    int nGeneration = 0;              // "BXAPI_VERSION" (negative when absent)
    bool bDriverKeyOpened = false;    // the driver key exists in the local-machine registry
    unsigned long dwSAgentType = 0;   // "SAgentType" of the driver key
    std::wstring strAddNetworkName;   // "ADDNETWORK_NAME" of the driver key
    bool bBxApiInfoKey = false;       // the bidirectional library's information key exists
    std::wstring strBxApiVersion;     // its "BXAPIVersion"
    std::wstring strVersion;          // its "Version"
    std::wstring strBxApi2Version;    // its "BXAPI2Version"
    std::wstring strBxApi4Version;    // its "BXAPI4Version"
    std::wstring strProgramVersion;   // product version of the program named by "Q_SRCV"
    bool bLibraryLacksEnvInfo = false;  // the default library loaded and has no "BXGetEnvInfo"
};

// The dialog's content. An empty text leaves the control with the template's text.
struct VersionRowPlan {
    std::wstring strDriverText;      // 289
    std::wstring strHostText;        // 290
    std::wstring strCoreText;        // 291
    bool bShowLibraryRow = true;     // 292 with its label 296
    std::wstring strLibraryText;     // 292
    bool bShowProgramRow = true;     // 293 with its label 297
    std::wstring strProgramText;     // 293
    bool bShowNotice = false;        // 294 and 295
};

// The library row's visibility, and whether it is shown even when no version is recorded.
struct LibraryRowRule {
    bool bShow = false;
    bool bShowWithoutVersion = false;
};

// The library's file name as the rules see it: the default library when strName is empty.
std::wstring EffectiveLibraryName(const std::wstring& strName);
// Comparison of library file names: ASCII letters without regard to case.
bool SameLibraryName(const std::wstring& a, const std::wstring& b);

// The generation (negative counts as 0) and the library name decide the library row.
LibraryRowRule DecideLibraryRow(const VersionFacts& facts);

// A generation version G and a base version B: G, " / ", B when the network add-on is present
// and B is not empty; G alone otherwise; B alone (with the add-on) or nothing when G is empty.
std::wstring ComposeLibraryVersion(const std::wstring& strGeneration, const std::wstring& strBase, bool bAddNetwork);

VersionRowPlan PlanVersionRows(const VersionFacts& facts);

}  // namespace pm
