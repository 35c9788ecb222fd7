/*
 * Turns raw input into decisions without touching a window: resource bytes into guide pages, a
 * page's flags into button states, and a module name, action kind and printer names into a command
 * line. The functions share no state; what one needs from another passes through its arguments.
 * ParseGuideResource yields the pages whose flags feed GuideButtonsFor and whose picture range
 * Pictures expands. BuildUtilityCommandLine checks every value before joining any, so a caller
 * gets a whole line or an empty string.
 */
#include "window/trouble_text.h"

namespace pm {

namespace {

// Assembles the value bytewise, so p needs no alignment, but two readable bytes are the caller's
// duty. Bytes 02 01 give 0x0102.
uint16_t ReadWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

wchar_t UpperAscii(wchar_t ch) { return (ch >= L'a' && ch <= L'z') ? static_cast<wchar_t>(ch - L'a' + L'A') : ch; }

// The separator after the colon is required: "C:\a" passes, while "C:a" fails because it depends
// on the drive's current directory.
bool IsAbsolutePath(std::wstring_view strPath) {
    const bool bDrive = strPath.size() >= 3 &&
                        ((strPath[0] >= L'A' && strPath[0] <= L'Z') || (strPath[0] >= L'a' && strPath[0] <= L'z')) &&
                        strPath[1] == L':' && (strPath[2] == L'\\' || strPath[2] == L'/');
    const bool bUnc = strPath.size() > 2 && strPath[0] == L'\\' && strPath[1] == L'\\' && strPath[2] != L'\\';
    return bDrive || bUnc;
}

// An empty value passes and later appears as "". Only a final backslash matters, since one inside
// the value is never followed by a quote.
CommandLineFault CheckValue(std::wstring_view strValue) {
    for (wchar_t ch : strValue) {
        if (ch == L'"') return CommandLineFault::QuoteInValue;
        if (ch == L'\0') return CommandLineFault::NulInValue;
    }
    if (!strValue.empty() && strValue.back() == L'\\') return CommandLineFault::TrailingBackslash;
    return CommandLineFault::None;
}

}  // namespace

std::vector<int> GuidePage::Pictures() const {
    std::vector<int> vecIds;
    for (unsigned i = 0; i < wPictureCount; ++i) {
        // Widened before adding, so the sum cannot wrap at 16 bits: first 0xFFFE with count 5
        // yields 0xFFFE and 0xFFFF, then stops.
        const unsigned uId = static_cast<unsigned>(wFirstPicture) + i;
        if (uId > 0xFFFF) break;
        vecIds.push_back(static_cast<int>(uId));
    }
    return vecIds;
}

bool ParseGuideResource(const uint8_t* pData, size_t nSize, GuideData& guide) {
    guide = GuideData();
    if (pData == nullptr || nSize < 2) return false;
    const size_t nPages = ReadWord(pData);
    // Must precede the loop, whose reads have no bounds check of their own. Three pages need at
    // least 2 + 24 = 26 bytes; the title may be missing.
    if (nPages == 0 || nSize < 2 + 8 * nPages) return false;
    guide.vecPages.reserve(nPages);
    for (size_t i = 0; i < nPages; ++i) {
        const uint8_t* p = pData + 2 + 8 * i;
        GuidePage page;
        page.wTextId = ReadWord(p);
        page.wPictureCount = ReadWord(p + 2);
        page.wFirstPicture = ReadWord(p + 4);
        page.wFlags = ReadWord(p + 6);
        guide.vecPages.push_back(page);
    }
    for (size_t i = 2 + 8 * nPages; i < nSize && pData[i] != 0; ++i) guide.strTitle.push_back(static_cast<char>(pData[i]));
    return true;
}

GuideButtons GuideButtonsFor(uint16_t wFlags) {
    GuideButtons buttons;
    buttons.bBackEnabled = (wFlags & GUIDE_FLAG_BACK) != 0;
    buttons.bCloseShown = (wFlags & GUIDE_FLAG_CLOSE) != 0;
    // NEXT is tested before LAST, so flags 0x03 give Next and no OK. Flags 0x0C show a disabled
    // Next and put the focus on Back.
    if (wFlags & GUIDE_FLAG_NEXT) {
        buttons.bNextShown = true;
        buttons.bNextEnabled = true;
    } else if (wFlags & GUIDE_FLAG_LAST) {
        buttons.bOkShown = true;
    } else {
        buttons.bNextShown = true;
    }
    buttons.nDefault = buttons.bOkShown ? IDC_GUIDE_OK : IDC_GUIDE_NEXT;
    if (buttons.bOkShown) {
        buttons.nFocus = IDC_GUIDE_OK;
    } else if (buttons.bNextEnabled) {
        buttons.nFocus = IDC_GUIDE_NEXT;
    } else if (buttons.bBackEnabled) {
        buttons.nFocus = IDC_GUIDE_BACK;
    } else if (buttons.bCloseShown) {
        buttons.nFocus = IDC_GUIDE_CLOSE;
    }
    return buttons;
}

bool IsUtilityProgram(std::wstring_view strName) {
    // Keeps size() - 4 from wrapping below zero; the bare name ".exe" still passes.
    if (strName.size() < 4) return false;
    const std::wstring_view strEnd = strName.substr(strName.size() - 4);
    const wchar_t szExe[] = L".EXE";
    for (size_t i = 0; i < 4; ++i) {
        if (UpperAscii(strEnd[i]) != szExe[i]) return false;
    }
    return true;
}

std::wstring UtilitySwitchText(int nKind) {
    switch (nKind) {
    case 4: return L"/U \"4\"";
    case 6: return L"/U \"16\"";
    case 7: return L"/U \"13\"";
    default: return std::wstring();
    }
}

CommandLineFault BuildUtilityCommandLine(const UtilityCommand& command, std::wstring& strOut, const char** ppszWhich) {
    strOut.clear();
    const struct {
        const char* pszName;
        const std::wstring& strValue;
    } values[] = {
        {"program", command.strProgram},   {"printer", command.strPrinterName}, {"driver", command.strDriverName},
        {"port", command.strPortName},     {"model", command.strModelId},
    };
    for (const auto& v : values) {
        CommandLineFault fault = CheckValue(v.strValue);
        // Comparing addresses picks out the program entry even if another value has the same text.
        // It works because the table holds references to command's own members; copies would never
        // match.
        if (fault == CommandLineFault::None && &v.strValue == &command.strProgram && !IsAbsolutePath(v.strValue)) {
            fault = CommandLineFault::RelativeProgram;
        }
        if (fault != CommandLineFault::None) {
            // Written only on refusal; on success the caller's pointer keeps its old value.
            if (ppszWhich != nullptr) *ppszWhich = v.pszName;
            return fault;
        }
    }
    // strSwitch goes in unquoted and unchecked because it carries its own quotes, so it has to
    // come from UtilitySwitchText. When it is empty, two spaces precede /H.
    strOut = L"\"" + command.strProgram + L"\" /P \"" + command.strPrinterName + L"\" /D \"" + command.strDriverName +
             L"\" /O \"" + command.strPortName + L"\" /M \"" + command.strModelId + L"\" " + command.strSwitch +
             L" /H \"" + std::to_wstring(command.nWindow) + L"\"";
    return CommandLineFault::None;
}

const char* CommandLineFaultName(CommandLineFault fault) {
    switch (fault) {
    case CommandLineFault::None: return "None";
    case CommandLineFault::RelativeProgram: return "RelativeProgram";
    case CommandLineFault::QuoteInValue: return "QuoteInValue";
    case CommandLineFault::TrailingBackslash: return "TrailingBackslash";
    case CommandLineFault::NulInValue: return "NulInValue";
    }
    return "?";
}

}  // namespace pm
