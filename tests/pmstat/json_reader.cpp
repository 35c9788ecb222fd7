/*
 * Turns JSON text into a tree of JsonValue nodes by recursive descent and answers lookups on that
 * tree. ParseJson clears the result and hands the text to a CParser, whose methods share one read
 * position and one error text. ParseValue picks a method by the next character, and objects and
 * arrays call it again for what they contain. The first failure ends the whole parse, because each
 * caller passes the false on. Lookups that find nothing return one shared null value, so they can
 * be chained without checks in between.
 */
#include "tests/pmstat/json_reader.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace pmtest {

namespace {

// Bounds the recursion, and with it the stack that nested input can use. The outermost value has
// depth 0, and a value at depth 65 is refused before it is read.
constexpr int kMaxDepth = 64;

// A local static lives until the program ends, so references to it stay valid whatever happens to
// the tree that was searched.
const JsonValue& NullValue() {
    static const JsonValue s_null;
    return s_null;
}

// The methods share a convention: they start with m_nPos on the first character of their item and
// leave it just after the last one. False means that Fail has recorded a reason. The text is only
// viewed, so it must outlive the parser.
class CParser {
public:
    explicit CParser(std::string_view text) : m_text(text) {}

    bool ParseDocument(JsonValue& value, std::string& strError) {
        SkipSpace();
        bool bOk = ParseValue(value, 0);
        if (bOk) {
            SkipSpace();
            // For "1 2" the number ends at byte 1, the space is skipped, and the error names byte
            // 2.
            if (m_nPos != m_text.size()) bOk = Fail("text after the value");
        }
        if (!bOk) strError = m_strError + " at byte " + std::to_string(m_nPos);
        return bOk;
    }

private:
    // Keeps the first reason if called again, and returns false so that callers can fail in one
    // statement.
    bool Fail(const char* pszWhat) {
        if (m_strError.empty()) m_strError = pszWhat;
        return false;
    }
    bool AtEnd() const { return m_nPos >= m_text.size(); }
    // The NUL returned at the end matches no character the parser looks for, so text that is cut
    // short takes the same path as a wrong character.
    char Peek() const { return AtEnd() ? '\0' : m_text[m_nPos]; }
    void SkipSpace() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++m_nPos;
    }
    bool Literal(std::string_view word) {
        // substr shortens the piece near the end of the text, so a cut-off "tru" simply compares
        // unequal. For "truex" the word matches and the x is left for the caller to refuse.
        if (m_text.substr(m_nPos, word.size()) != word) return Fail("unknown literal");
        m_nPos += word.size();
        return true;
    }

    bool ParseValue(JsonValue& value, int nDepth) {
        if (nDepth > kMaxDepth) return Fail("nested too deeply");
        switch (Peek()) {
            case '{': return ParseObject(value, nDepth);
            case '[': return ParseArray(value, nDepth);
            case '"': value.type = JsonValue::Type::String; return ParseString(value.strValue);
            case 't': value.type = JsonValue::Type::Bool; value.bValue = true; return Literal("true");
            case 'f': value.type = JsonValue::Type::Bool; value.bValue = false; return Literal("false");
            case 'n': value.type = JsonValue::Type::Null; return Literal("null");
            // The end of the text and stray characters arrive here too and fail with "a value
            // expected".
            default: return ParseNumber(value);
        }
    }

    bool ParseObject(JsonValue& value, int nDepth) {
        value.type = JsonValue::Type::Object;
        ++m_nPos;
        SkipSpace();
        if (Peek() == '}') {
            ++m_nPos;
            return true;
        }
        for (;;) {
            SkipSpace();
            // A comma leads back here, so {"a":1,} fails at the brace: after a comma another name
            // must follow.
            if (Peek() != '"') return Fail("a member name expected");
            std::string strKey;
            if (!ParseString(strKey)) return false;
            SkipSpace();
            if (Peek() != ':') return Fail("':' expected");
            ++m_nPos;
            SkipSpace();
            JsonValue member;
            if (!ParseValue(member, nDepth + 1)) return false;
            // Repeated names are not refused. Each is appended in the order of the text, and a
            // lookup finds the first.
            value.vecMembers.push_back(JsonMember{std::move(strKey), std::move(member)});
            SkipSpace();
            if (Peek() == ',') {
                ++m_nPos;
                continue;
            }
            if (Peek() == '}') {
                ++m_nPos;
                return true;
            }
            return Fail("',' or '}' expected");
        }
    }

    bool ParseArray(JsonValue& value, int nDepth) {
        value.type = JsonValue::Type::Array;
        ++m_nPos;
        SkipSpace();
        if (Peek() == ']') {
            ++m_nPos;
            return true;
        }
        for (;;) {
            SkipSpace();
            JsonValue item;
            // In [1,] the bracket after the comma is read as the start of a value and refused by
            // ParseNumber.
            if (!ParseValue(item, nDepth + 1)) return false;
            value.vecItems.push_back(std::move(item));
            SkipSpace();
            if (Peek() == ',') {
                ++m_nPos;
                continue;
            }
            if (Peek() == ']') {
                ++m_nPos;
                return true;
            }
            return Fail("',' or ']' expected");
        }
    }

    // Checks the JSON grammar by hand before converting, because strtod alone would also take
    // forms such as hexadecimal, "inf" or leading white space.
    bool ParseNumber(JsonValue& value) {
        const size_t nStart = m_nPos;
        auto digits = [&] {
            const size_t nFrom = m_nPos;
            while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++m_nPos;
            return m_nPos - nFrom;
        };
        if (Peek() == '-') ++m_nPos;
        // A leading zero stands alone: "01" ends after the 0, and the caller then refuses the 1.
        if (Peek() == '0') {
            ++m_nPos;
        } else if (digits() == 0) {
            return Fail("a value expected");
        }
        if (Peek() == '.') {
            ++m_nPos;
            if (digits() == 0) return Fail("digits expected after '.'");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_nPos;
            if (Peek() == '+' || Peek() == '-') ++m_nPos;
            if (digits() == 0) return Fail("digits expected in the exponent");
        }
        value.type = JsonValue::Type::Number;
        // strtod needs a terminated string, which a view does not promise, hence the copy. A
        // number too large for a double becomes infinity and is not reported as an error.
        value.dValue = std::strtod(std::string(m_text.substr(nStart, m_nPos - nStart)).c_str(), nullptr);
        return true;
    }

    bool Hex4(uint32_t& dwValue) {
        // Checked once up front, so the loop can read four characters without testing for the end.
        if (m_nPos + 4 > m_text.size()) return Fail("four hex digits expected");
        dwValue = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_nPos++];
            dwValue <<= 4;
            if (c >= '0' && c <= '9') dwValue |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') dwValue |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') dwValue |= static_cast<uint32_t>(c - 'A' + 10);
            else return Fail("a hex digit expected");
        }
        return true;
    }

    // Picks the shortest form for the code point. U+20AC needs three bytes: 0xE0 | 2, 0x80 | 2 and
    // 0x80 | 0x2C, which gives E2 82 AC.
    static void AppendUtf8(std::string& out, uint32_t c) {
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

    // The rest of a multi-byte UTF-8 sequence whose lead byte was just read; only well-formed
    // sequences (no overlong forms, no surrogates, nothing above U+10FFFF) are taken.
    bool Utf8Sequence(unsigned char bLead, std::string& out) {
        size_t nMore = 0;
        // The range for the first byte after the lead; four leads narrow it. After E0 a byte below
        // A0 would be overlong, after ED one above 9F would be a surrogate, after F0 one below 90
        // would be overlong, and after F4 one above 8F would pass U+10FFFF.
        unsigned char bLow = 0x80, bHigh = 0xBF;
        if (bLead >= 0xC2 && bLead <= 0xDF) {
            nMore = 1;
        } else if (bLead >= 0xE0 && bLead <= 0xEF) {
            nMore = 2;
            if (bLead == 0xE0) bLow = 0xA0;
            if (bLead == 0xED) bHigh = 0x9F;
        } else if (bLead >= 0xF0 && bLead <= 0xF4) {
            nMore = 3;
            if (bLead == 0xF0) bLow = 0x90;
            if (bLead == 0xF4) bHigh = 0x8F;
        } else {
            return Fail("a byte that starts no UTF-8 sequence");
        }
        out += static_cast<char>(bLead);
        for (size_t i = 0; i < nMore; ++i) {
            if (AtEnd()) return Fail("a UTF-8 sequence cut short");
            const auto b = static_cast<unsigned char>(m_text[m_nPos]);
            // Only the first following byte has the narrowed range; the others may be anything
            // from 80 to BF.
            if (b < (i == 0 ? bLow : 0x80) || b > (i == 0 ? bHigh : 0xBF)) return Fail("a broken UTF-8 sequence");
            out += static_cast<char>(b);
            ++m_nPos;
        }
        return true;
    }

    bool ParseString(std::string& out) {
        ++m_nPos;  // the opening quote
        out.clear();
        for (;;) {
            if (AtEnd()) return Fail("the string does not end");
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // would be taken for control characters.
            const auto c = static_cast<unsigned char>(m_text[m_nPos++]);
            if (c == '"') return true;
            if (c < 0x20) return Fail("a control character inside a string");
            if (c >= 0x80) {
                if (!Utf8Sequence(c, out)) return false;
                continue;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (AtEnd()) return Fail("the escape does not end");
            const char e = m_text[m_nPos++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t dwCode = 0;
                    if (!Hex4(dwCode)) return false;
                    // A low surrogate is valid only as the second half of a pair, which is read
                    // together with its high half below.
                    if (dwCode >= 0xDC00 && dwCode <= 0xDFFF) return Fail("a lone low surrogate");
                    if (dwCode >= 0xD800 && dwCode <= 0xDBFF) {
                        uint32_t dwLow = 0;
                        if (m_text.substr(m_nPos, 2) != "\\u") return Fail("a lone high surrogate");
                        m_nPos += 2;
                        if (!Hex4(dwLow)) return false;
                        if (dwLow < 0xDC00 || dwLow > 0xDFFF) return Fail("a lone high surrogate");
                        dwCode = 0x10000 + ((dwCode - 0xD800) << 10) + (dwLow - 0xDC00);
                    }
                    AppendUtf8(out, dwCode);
                    break;
                }
                default: return Fail("an unknown escape");
            }
        }
    }

    std::string_view m_text;
    size_t m_nPos = 0;
    std::string m_strError;
};

}  // namespace

// Searches the members in order, so the cost grows with their number and the first of several
// equal names wins.
const JsonValue& JsonValue::operator[](std::string_view key) const {
    if (type == Type::Object) {
        for (const auto& [strKey, member] : vecMembers) {
            if (strKey == key) return member;
        }
    }
    return NullValue();
}

const JsonValue& JsonValue::operator[](size_t nIndex) const {
    return (type == Type::Array && nIndex < vecItems.size()) ? vecItems[nIndex] : NullValue();
}

// Scalars have no members, so their size is 0.
size_t JsonValue::Size() const { return type == Type::Array ? vecItems.size() : vecMembers.size(); }

bool JsonValue::Has(std::string_view key) const {
    if (type != Type::Object) return false;
    for (const auto& member : vecMembers) {
        if (member.first == key) return true;
    }
    return false;
}

bool ParseJson(std::string_view text, JsonValue& value, std::string& strError) {
    // The parser appends to the vectors, so what the caller's value held before must go first.
    // After a failure the value may hold the part read so far.
    value = JsonValue();
    return CParser(text).ParseDocument(value, strError);
}

}  // namespace pmtest
