// A small JSON writer for the reports of the console tools, and the UTF-8 encoding they write.
// Pure text work without windows.h, so that it builds natively under the sanitizers.
//
// Every string goes out as UTF-8 with the escapes JSON needs: '"' and '\', the control
// characters below U+0020 (as \b \f \n \r \t or \u00XX), DEL, and U+2028 / U+2029 (which some
// script readers take for line ends). Text that is not well formed (a lone UTF-16 surrogate, a
// broken UTF-8 sequence) becomes U+FFFD, so the output is always valid JSON in valid UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// UTF-8 form of UTF-16 text; surrogate pairs are joined, a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// UTF-8 form of a wide text: UTF-16 where wchar_t has 16 bits (Windows), UTF-32 elsewhere (a
// value that is no Unicode scalar value becomes U+FFFD).
std::string WideToUtf8(std::wstring_view text);
// Appends one code point as UTF-8; a value that is no Unicode scalar value appends U+FFFD.
void AppendUtf8(std::string& out, uint32_t dwCodePoint);

// Appends a JSON string literal, quotes included, of UTF-8 text.
void AppendJsonString(std::string& out, std::string_view utf8);

// Builds one JSON text. Commas and nesting are kept by the writer; a value inside an object
// needs its Key first. Misuse (a value without key in an object, closing what is not open) is
// ignored rather than written, and leaves IsComplete false.
class CJsonWriter {
public:
    CJsonWriter& BeginObject();
    CJsonWriter& EndObject();
    CJsonWriter& BeginArray();
    CJsonWriter& EndArray();
    CJsonWriter& Key(std::string_view name);  // UTF-8
    CJsonWriter& String(std::string_view utf8);
    CJsonWriter& String(std::wstring_view text);
    CJsonWriter& Int(long long nValue);
    // A number with nDecimals digits after the point (0 to 9); NaN and infinities are written as null.
    CJsonWriter& Number(double dValue, int nDecimals);
    CJsonWriter& Bool(bool bValue);
    CJsonWriter& Null();

    const std::string& Text() const { return m_strText; }
    // True when exactly one top-level value was written, every container is closed and
    // nothing was ignored.
    bool IsComplete() const { return m_bTopWritten && m_vecOpen.empty() && !m_bMisused; }

private:
    enum class Container : uint8_t { Object, Array };
    // Writes the comma a value needs; false (and the misuse noted) when a value may not go here.
    bool BeforeValue();
    void AfterValue();

    std::string m_strText;
    std::vector<Container> m_vecOpen;
    bool m_bNeedComma = false;  // in the innermost container, a member was written already
    bool m_bKeyPending = false; // in an object, a key waits for its value
    bool m_bTopWritten = false;
    bool m_bMisused = false;
};

}  // namespace pm
