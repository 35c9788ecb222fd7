// The switch command line of the tray program and of the programs the package starts (the status
// window host, the menu's programs): each switch is a slash, a name, an optional decimal length
// and a quoted value, for example
//     /P15 "VOREK VK-S700 2"
//     /R
// A value with a length is taken whole, whatever it holds (quotes, slashes, line breaks), so
// every writer here gives one; a value without a length ends at its closing quote.
//
// Pure text work without windows.h: the tokenizer, the command-line record that the switches
// fill, and the writers of the parameter file texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace pm {

// Limits of the tokenizer: a switch name holds at most 79 characters (a longer one is kept whole
// and matches no switch), a value at most 259.
constexpr size_t kMaxSwitchNameChars = 79;
constexpr size_t kMaxSwitchValueChars = 259;
// FindSwitch's result when the text holds no switch with the index asked for.
constexpr int SWITCH_MISSING = -1;

struct SwitchToken {
    std::wstring strName;
    std::wstring strValue;
    bool bHasValue = false;  // false: the name alone was returned
};

// Finds the switch with the index nIndex (0, 1, 2 ... in the order of the text). Returns the
// value length (0 for a switch without a value), or SWITCH_MISSING when the text holds no such
// switch or its value has 260 or more characters (parsing is meant to end there). A value whose
// length runs past the end of the text is not returned (bHasValue false), the name is.
int FindSwitch(std::wstring_view strText, int nIndex, SwitchToken& token);

// Where a tray program was started from (/EF).
constexpr int ICONFROM_NONE = 0;
constexpr int ICONFROM_HKCU = 1;
constexpr int ICONFROM_HKLM = 2;

// The switches of the vocabulary, in the order the record writer puts them.
enum class ESwitch {
    P, D, O, M, J, S, R, E, U, C, VKM, I, HWND, SPL, DP, A, T, L, N, IC, CN, ASMRT, TC, PPOP, X, PS, BSR, RP, TD,
    FU, EF,
};

// The command-line record (cmdInfo): what the switches of a text set. Names compare without
// regard to case; a name that is not in the vocabulary is ignored. Text switches keep their
// value, flags are set to 1 whatever value they carry, /EF takes "HKCU" or "HKLM" (any case) and
// leaves anything else alone, /HWND keeps its decimal number.
class CCommandRecord {
public:
    // Applies every switch of the text in order, up to the first index FindSwitch reports missing.
    // /FU is only recorded (m_szParamFile); reading the file is the caller's (ApplyParamFileText).
    void Parse(std::wstring_view strText);
    // Applies one (name, value) pair; false when the name is not in the vocabulary.
    bool Apply(std::wstring_view strName, std::wstring_view strValue);

    // Text switches other than the four identity fields and /FU.
    const std::wstring& Text(ESwitch eSwitch) const;
    void SetText(ESwitch eSwitch, std::wstring strValue);
    bool Flag(ESwitch eSwitch) const;
    void SetFlag(ESwitch eSwitch, bool bSet);

    std::wstring m_szPrinterName;  // /P
    std::wstring m_szDriverName;   // /D
    std::wstring m_szPortName;     // /O
    std::wstring m_szModelID;      // /M
    std::wstring m_szParamFile;    // /FU: the parameter file named last
    int m_fRemove = 0;             // /R
    int m_fIconInstall = 0;        // /I
    int m_IconFrom = ICONFROM_NONE;  // /EF
    uint32_t m_dwHwnd = 0;         // /HWND
    bool m_bHwndSet = false;

private:
    std::map<ESwitch, std::wstring> m_mapTexts;
    std::map<ESwitch, bool> m_mapFlags;
};

// The switch name as written ("P", "HWND", ...).
const wchar_t* SwitchName(ESwitch eSwitch);

// One text switch with its length: /P15 "VOREK VK-S700 2" and a line feed. False when the value
// has more than kMaxSwitchValueChars characters (the reader would stop there).
bool AppendTextSwitch(std::wstring& strOut, ESwitch eSwitch, std::wstring_view strValue);

// The parameter file text of a record: one line per set field in the vocabulary's order, text
// switches with their lengths, flags alone ("/R"). False when a value is too long for the reader.
bool FormatRecordText(const CCommandRecord& record, std::wstring& strText);

// The switches the tray program hands the status window host: printer, port and model ID with
// their lengths, and "/E" for the preferences window. False when a value is too long.
bool FormatHostSwitches(std::wstring_view strPrinterName, std::wstring_view strPortName,
                        std::wstring_view strModelId, bool bPreferences, std::wstring& strText);

// The switches the status window hands the status window host to open the print queue: printer,
// driver and model ID with their lengths, the window as a decimal number, and "/SPL". False when
// a value is too long.
bool FormatQueueLinkSwitches(std::wstring_view strPrinterName, std::wstring_view strDriverName,
                             std::wstring_view strModelId, uint32_t dwWindow, std::wstring& strText);
// The switches that ask the status window host to offer the notification-area icon: "/TD" and the
// printer with its length. False when the name is too long.
bool FormatEntryIconSwitches(std::wstring_view strPrinterName, std::wstring& strText);

// The switches the tray program hands a menu program: the item's own arguments on the first line,
// then printer, model ID, driver and port with their lengths. False when a value is too long.
bool FormatMenuProgramSwitches(std::wstring_view strArguments, std::wstring_view strPrinterName,
                               std::wstring_view strModelId, std::wstring_view strDriverName,
                               std::wstring_view strPortName, std::wstring& strText);

// True for a file name (no folder) of the form the platform's temporary file naming gives with
// the prefix "Q_S": "Q_S", one to four hexadecimal digits, ".tmp" (any case). Parameter files
// are deleted only when their name has this form.
bool IsParamFileName(std::wstring_view strFileName);

}  // namespace pm
