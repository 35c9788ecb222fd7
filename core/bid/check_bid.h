// Which generation of the bidirectional communication stack serves a printer, and whether the
// printer is shared and watched by the stack's background agent. Answers come from the driver's
// install information ("BXAPI_VERSION", "BXAPI32") and from machine-wide keys of the stack under
// HKEY_LOCAL_MACHINE, which are only read. Every failure to read counts as "no": not shared, not
// monitored, generation 1.
#pragma once
#include <string>

namespace pm {

// Machine-wide keys of the bidirectional stack.
inline constexpr wchar_t kBxRequestRouterKey[] = L"Software\\VOREK\\BXPrinter\\BXRequestRouter";
inline constexpr wchar_t kBxShare4Key[] = L"Software\\VOREK\\BXPrinter4\\SHARE4";
inline constexpr wchar_t kBxSAgentKey[] = L"Software\\VOREK\\BXPrinter\\SAgent";
inline constexpr wchar_t kBxSAgent2Key[] = L"Software\\VOREK\\BXPrinter\\SAgent2";
inline constexpr wchar_t kBxSAgent4Key[] = L"Software\\VOREK\\BXPrinter4\\SAgent4";

class CCheckBid {
public:
    // Logs both names with the line log and judges the generation.
    CCheckBid(const std::wstring& strDriverName, const std::wstring& strPrinterName);

    // Generation 1 to 4 from "BXAPI_VERSION" (1-3 as they stand, 4 or more: 4); when that is 0
    // or absent, from the library file "BXAPI32" (containing "BXAPI4": 4, "BXAPI3": 3,
    // "BXAPI2": 2, else 1). Missing names leave generation 1.
    void JudgementBiDirectionalModule(const std::wstring& strDriverName, const std::wstring& strPrinterName);
    // 0 before any judgement, else 1 to 4.
    int Generation() const { return m_nGeneration; }

    // 1 when the printer is shared: generation 4 by the "SHARE4" key, generation 3 never,
    // generations 1 and 2 by the request-router test.
    int IsShared() const;
    // 1 when the background agent monitors: generation 2 and 4 by "AllowMonitoring" (4: the
    // agent control library's state when it can be bound), 3 never, 1 when the "SAgent" key exists.
    int IsAgentMonitoring() const;

    // The request-router test: 1 when a value of kBxRequestRouterKey named "BXP" + two digits
    // (five characters) holds the string "SHARE" (at most 64 bytes); 0 otherwise or when the key
    // cannot be opened.
    static int IsRequestRouterShared();

private:
    int m_nGeneration = 0;
    std::wstring m_strDriverName;
    std::wstring m_strPrinterName;
};

}  // namespace pm
