// Rules of the trouble-shooting actions that need no window: the guide resource's pages, the
// buttons a page shows, the utility module's kind, and the utility program's command line.
// No platform headers: built natively too (unit tests, fuzzing).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// Page flags of a guide resource.
constexpr uint16_t GUIDE_FLAG_LAST = 0x01;   // the OK button ends the guide here
constexpr uint16_t GUIDE_FLAG_NEXT = 0x02;   // a next page follows
constexpr uint16_t GUIDE_FLAG_BACK = 0x04;   // the previous page may be shown again
constexpr uint16_t GUIDE_FLAG_CLOSE = 0x08;  // the close button is offered

// Controls of the guide dialog (template 103).
constexpr int IDC_GUIDE_PICTURE = 230;
constexpr int IDC_GUIDE_TEXT = 231;
constexpr int IDC_GUIDE_BACK = 232;
constexpr int IDC_GUIDE_NEXT = 233;
constexpr int IDC_GUIDE_CLOSE = 234;
constexpr int IDC_GUIDE_OK = 1;  // IDOK

struct GuidePage {
    uint16_t wTextId = 0;        // a string of the resource module
    uint16_t wPictureCount = 0;
    uint16_t wFirstPicture = 0;  // bitmaps wFirstPicture .. wFirstPicture + wPictureCount - 1
    uint16_t wFlags = 0;

    // The page's bitmap identifiers in order; identifiers stop at 0xFFFF.
    std::vector<int> Pictures() const;
};

struct GuideData {
    std::vector<GuidePage> vecPages;
    std::string strTitle;  // the title's bytes (system code page), without its zero
};

// Reads a guide resource, little-endian: a 16-bit page count N, N entries of four 16-bit values
// (text, picture count, first picture, flags), then the title up to a zero byte (or the end).
// False when the data is shorter than its page count says or holds no page.
bool ParseGuideResource(const uint8_t* pData, size_t nSize, GuideData& guide);

// The buttons of a guide page. Back is enabled with GUIDE_FLAG_BACK and close shown with
// GUIDE_FLAG_CLOSE. With GUIDE_FLAG_NEXT, Next is shown and enabled and OK hidden; else with
// GUIDE_FLAG_LAST, OK is shown and Next hidden; with neither, Next is shown disabled and OK
// hidden. The default button is OK where OK is shown, else Next, so that Enter never presses a
// hidden button; the focus goes to the default button when it is enabled, else to the first
// enabled one of Next, Back and close (0: none).
struct GuideButtons {
    bool bBackEnabled = false;
    bool bNextShown = false;
    bool bNextEnabled = false;
    bool bOkShown = false;
    bool bCloseShown = false;
    int nDefault = IDC_GUIDE_NEXT;
    int nFocus = 0;
};
GuideButtons GuideButtonsFor(uint16_t wFlags);

// The kinds of trouble-shooting action that call the utility module.
constexpr int TROUBLE_KIND_FIRST_UTILITY = 3;
constexpr int TROUBLE_KIND_LAST_UTILITY = 7;

// A utility module whose name ends in ".EXE" (any case) is a program, anything else a library.
bool IsUtilityProgram(std::wstring_view strName);

// The extra switch the utility program gets for a kind: 4 `/U "4"`, 6 `/U "16"`, 7 `/U "13"`,
// none for the others.
std::wstring UtilitySwitchText(int nKind);

// What the utility program is started with.
struct UtilityCommand {
    std::wstring strProgram;   // absolute path of the program
    std::wstring strPrinterName;
    std::wstring strDriverName;
    std::wstring strPortName;
    std::wstring strModelId;
    std::wstring strSwitch;    // UtilitySwitchText of the kind
    int nWindow = 0;           // the runner window's handle, as a 32-bit number
};

// Why a command line could not be made.
enum class CommandLineFault : uint8_t {
    None,
    RelativeProgram,   // the program is not named by an absolute path
    QuoteInValue,      // a value holds a double quote: it would end its quotes and add switches
    TrailingBackslash, // a value ends in '\', which would escape its closing quote
    NulInValue,        // a value holds a zero character: the command line would end there
};

// `"%s" /P "%s" /D "%s" /O "%s" /M "%s" %s /H "%d"` filled with the program, the four names, the
// switch text and the window. The program's switches have no length prefix, so each value must
// stay inside its quotes whichever way the program splits its command line: a value (or the
// program path) holding a double quote or a zero character, or ending in a backslash, is refused.
// Returns the fault (None with strOut set; strOut empty otherwise); pszWhich, when given, names
// the refused value ("program", "printer", "driver", "port", "model").
CommandLineFault BuildUtilityCommandLine(const UtilityCommand& command, std::wstring& strOut,
                                         const char** ppszWhich = nullptr);

// Short name of a fault, e.g. "QuoteInValue".
const char* CommandLineFaultName(CommandLineFault fault);

}  // namespace pm
