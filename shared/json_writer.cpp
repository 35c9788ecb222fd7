/*
 * Builds JSON text by appending to one string, while a stack of open containers and a few flags
 * decide what may come next. A value method asks BeforeValue for leave, appends its text and then
 * calls AfterValue, so commas and the end of the top-level value are tracked in one place. String
 * content takes a longer path: wide text is first turned into UTF-8, then the bytes are decoded
 * one sequence at a time and copied, escaped or replaced. A call that does not fit the current
 * position writes nothing and sets m_bMisused.
 */
#include "shared/json_writer.h"

#include <cmath>
#include <cstdio>

namespace pm {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendUnicodeEscape(std::string& out, unsigned uValue) {
    char sz[8];
    std::snprintf(sz, sizeof(sz), "\\u%04x", uValue & 0xFFFFu);
    out += sz;
}

// Length of the well-formed UTF-8 sequence at the start of text and its code point; 0 when the
// bytes there start no well-formed sequence (nBad then tells how many bytes one U+FFFD replaces:
// the lead byte and the continuation bytes that were still acceptable).
size_t DecodeUtf8(std::string_view text, uint32_t& dwCodePoint, size_t& nBad) {
    // Reads the first byte unchecked, so text must not be empty; the loop in AppendJsonString
    // guarantees that.
    const auto b0 = static_cast<uint8_t>(text[0]);
    nBad = 1;
    if (b0 < 0x80) {
        dwCodePoint = b0;
        return 1;
    }
    size_t nLength = 0;
    uint8_t bLow = 0x80, bHigh = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        nLength = 2;
        dwCodePoint = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        nLength = 3;
        dwCodePoint = b0 & 0x0Fu;
        if (b0 == 0xE0) bLow = 0xA0;   // no overlong forms
        if (b0 == 0xED) bHigh = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        nLength = 4;
        dwCodePoint = b0 & 0x07u;
        if (b0 == 0xF0) bLow = 0x90;   // no overlong forms
        if (b0 == 0xF4) bHigh = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (size_t i = 1; i < nLength; ++i) {
        // The text ends inside the sequence; nBad already covers the bytes accepted so far.
        if (i >= text.size()) return 0;
        const auto b = static_cast<uint8_t>(text[i]);
        const uint8_t bMin = i == 1 ? bLow : 0x80;
        const uint8_t bMax = i == 1 ? bHigh : 0xBF;
        if (b < bMin || b > bMax) return 0;
        dwCodePoint = (dwCodePoint << 6) | (b & 0x3Fu);
        // Only accepted bytes are counted, so the byte that fails is read again as a new start.
        // For E2 82 41 nBad is 2: one U+FFFD stands for E2 82, and 41 then comes out as 'A'.
        nBad = i + 1;
    }
    return nLength;
}

}  // namespace

void AppendUtf8(std::string& out, uint32_t c) {
    // Replacing first means the branches below see only encodable values. U+20AC takes the
    // three-byte branch, where the parts 2, 2 and 0x2C give E2 82 AC.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i skips
            // the low half, which would otherwise be appended again as U+FFFD.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
            ++i;
        }
        AppendUtf8(out, c);  // a lone surrogate becomes U+FFFD there
    }
    return out;
}

std::string WideToUtf8(std::wstring_view text) {
    if constexpr (sizeof(wchar_t) == 2) {
        // The units are copied because wchar_t and char16_t are distinct types even when they have
        // the same size.
        std::u16string strUtf16(text.size(), u'\0');
        for (size_t i = 0; i < text.size(); ++i) strUtf16[i] = static_cast<char16_t>(text[i]);
        return Utf16ToUtf8(strUtf16);
    } else {
        std::string out;
        out.reserve(text.size());
        for (wchar_t c : text) AppendUtf8(out, static_cast<uint32_t>(c));
        return out;
    }
}

void AppendJsonString(std::string& out, std::string_view utf8) {
    out += '"';
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t c = 0;
        size_t nBad = 1;
        const size_t n = DecodeUtf8(utf8.substr(i), c, nBad);
        if (n == 0) {
            AppendUtf8(out, kReplacement);
            // nBad is at least 1, so the loop moves on even when the lead byte itself is invalid.
            i += nBad;
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) {
                    AppendUnicodeEscape(out, c);
                } else {
                    // The code point only selects the case; the original bytes are copied, so
                    // valid text is not encoded anew.
                    out.append(utf8.substr(i, n));
                }
        }
        i += n;
    }
    out += '"';
}

// Call it once per value: inside an object it uses up the pending key, so a second call for the
// same value would be refused. It adds no comma there, because Key has already written the one
// before the name.
bool CJsonWriter::BeforeValue() {
    if (m_vecOpen.empty()) {
        if (m_bTopWritten) {
            m_bMisused = true;
            return false;
        }
        return true;
    }
    if (m_vecOpen.back() == Container::Object) {
        if (!m_bKeyPending) {
            m_bMisused = true;
            return false;
        }
        m_bKeyPending = false;
        return true;
    }
    if (m_bNeedComma) m_strText += ',';
    return true;
}

// EndObject and EndArray pop the stack before calling this, so an empty stack here means that the
// top-level value is finished.
void CJsonWriter::AfterValue() {
    if (m_vecOpen.empty()) {
        m_bTopWritten = true;
    } else {
        m_bNeedComma = true;
    }
}

CJsonWriter& CJsonWriter::BeginObject() {
    if (!BeforeValue()) return *this;
    m_strText += '{';
    m_vecOpen.push_back(Container::Object);
    // One flag serves every nesting level. It is cleared on opening, and AfterValue sets it on
    // closing, which is right for the outer container because that now holds a member.
    m_bNeedComma = false;
    return *this;
}

CJsonWriter& CJsonWriter::BeginArray() {
    if (!BeforeValue()) return *this;
    m_strText += '[';
    m_vecOpen.push_back(Container::Array);
    m_bNeedComma = false;
    return *this;
}

CJsonWriter& CJsonWriter::EndObject() {
    // A key still waiting for its value also blocks the close, since the text would otherwise end
    // in a name and a colon.
    if (m_vecOpen.empty() || m_vecOpen.back() != Container::Object || m_bKeyPending) {
        m_bMisused = true;
        return *this;
    }
    m_strText += '}';
    m_vecOpen.pop_back();
    AfterValue();
    return *this;
}

CJsonWriter& CJsonWriter::EndArray() {
    if (m_vecOpen.empty() || m_vecOpen.back() != Container::Array) {
        m_bMisused = true;
        return *this;
    }
    m_strText += ']';
    m_vecOpen.pop_back();
    AfterValue();
    return *this;
}

CJsonWriter& CJsonWriter::Key(std::string_view name) {
    if (m_vecOpen.empty() || m_vecOpen.back() != Container::Object || m_bKeyPending) {
        m_bMisused = true;
        return *this;
    }
    if (m_bNeedComma) m_strText += ',';
    AppendJsonString(m_strText, name);
    m_strText += ':';
    m_bKeyPending = true;
    return *this;
}

CJsonWriter& CJsonWriter::String(std::string_view utf8) {
    if (!BeforeValue()) return *this;
    AppendJsonString(m_strText, utf8);
    AfterValue();
    return *this;
}

// The converted string is a temporary that lives until the end of this statement, long enough for
// the inner call to copy from its view.
CJsonWriter& CJsonWriter::String(std::wstring_view text) { return String(std::string_view(WideToUtf8(text))); }

CJsonWriter& CJsonWriter::Int(long long nValue) {
    if (!BeforeValue()) return *this;
    m_strText += std::to_string(nValue);
    AfterValue();
    return *this;
}

CJsonWriter& CJsonWriter::Number(double dValue, int nDecimals) {
    // This test comes before BeforeValue because Null calls that itself; asking twice would use up
    // the key and then refuse the null.
    if (!std::isfinite(dValue)) return Null();
    if (!BeforeValue()) return *this;
    // The limits keep the buffer size valid: sign, 309 digits, point, 9 decimals and the
    // terminating zero take 321 characters.
    if (nDecimals < 0) nDecimals = 0;
    if (nDecimals > 9) nDecimals = 9;
    char sz[400];  // the longest fixed form of a double, 309 digits and the decimals, fits
    std::snprintf(sz, sizeof(sz), "%.*f", nDecimals, dValue);
    m_strText += sz;
    AfterValue();
    return *this;
}

CJsonWriter& CJsonWriter::Bool(bool bValue) {
    if (!BeforeValue()) return *this;
    m_strText += bValue ? "true" : "false";
    AfterValue();
    return *this;
}

CJsonWriter& CJsonWriter::Null() {
    if (!BeforeValue()) return *this;
    m_strText += "null";
    AfterValue();
    return *this;
}

}  // namespace pm
