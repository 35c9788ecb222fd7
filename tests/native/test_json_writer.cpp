// The JSON writer and its UTF-8 encoding, with the tests' JSON reader reading its output back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "shared/json_writer.h"
#include "tests/pmstat/json_reader.h"

namespace {

using pm::CJsonWriter;

// Appends to an empty string, so the result is exactly what AppendJsonString adds, both quotes
// included.
std::string Literal(std::string_view utf8) {
    std::string out;
    pm::AppendJsonString(out, utf8);
    return out;
}

// EF BF BD in the expected text is U+FFFD, the replacement character. Bytes that begin a possible
// sequence are replaced together: E2 82 before "z" gives one replacement and the "z" survives. A
// byte that can't follow its lead ends the attempt, so ED A0 80 gives three replacements, F4 90 80
// 80 four and C0 AF two.
TEST(JsonString, EscapesWhatJsonNeedsAndRepairsBrokenUtf8) {
    struct Case {
        const char* pszName;
        std::string input;
        std::string expected;
    };
    // The inputs with control bytes pass an explicit length. Without it, the string built from
    // "a\0b" would end at the NUL and the case would test only "a".
    const Case cases[] = {
        {"plain", "Ready", "\"Ready\""},
        {"empty", "", "\"\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"short escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {"other control characters", std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {"NUL inside", std::string("a\0b", 3), "\"a\\u0000b\""},
        {"DEL", "\x7f", "\"\\u007f\""},
        {"slash stays", "a/b", "\"a/b\""},
        {"two-byte", "Caf\xc3\xa9", "\"Caf\xc3\xa9\""},
        {"three-byte", "\xe2\x82\xac", "\"\xe2\x82\xac\""},
        {"four-byte", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
        {"line separators escaped", "\xe2\x80\xa8\xe2\x80\xa9", "\"\\u2028\\u2029\""},
        {"lone continuation byte", "a\x80z", "\"a\xef\xbf\xbdz\""},
        {"cut sequence at the end", "a\xc3", "\"a\xef\xbf\xbd\""},
        {"cut sequence before ASCII", "\xe2\x82z", "\"\xef\xbf\xbdz\""},
        {"overlong form", "\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        {"encoded surrogate", "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::string strLiteral = Literal(c.input);
        EXPECT_EQ(strLiteral, c.expected);
        pmtest::JsonValue value;
        std::string strError;
        // Parsing the literal as well shows that the repaired text is valid JSON, not merely equal
        // to the bytes listed above.
        EXPECT_TRUE(pmtest::ParseJson(strLiteral, value, strError)) << strError;
    }
}

// A high unit joins only the low unit right after it: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200
// = U+1F600. With two highs and a low, the first high is replaced and the second still pairs. A
// lone high must not swallow the letter behind it.
TEST(JsonString, Utf16JoinsSurrogatePairsAndReplacesLoneOnes) {
    struct Case {
        const char* pszName;
        std::u16string input;
        std::string expected;
    };
    const Case cases[] = {
        {"ASCII", u"Ink out", "Ink out"},
        {"BMP", u"\u00e9\u20ac\uffff", "\xc3\xa9\xe2\x82\xac\xef\xbf\xbf"},
        {"pair", u"\U0001F600", "\xf0\x9f\x98\x80"},
        {"highest pair", u"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
        {"lone high at the end", std::u16string(u"a") + char16_t(0xD83D), "a\xef\xbf\xbd"},
        {"high before a letter", std::u16string{char16_t(0xD83D), u'x'}, "\xef\xbf\xbdx"},
        {"lone low", std::u16string{char16_t(0xDE00), u'x'}, "\xef\xbf\xbdx"},
        {"two highs then a low", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
         "\xef\xbf\xbd\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(pm::Utf16ToUtf8(c.input), c.expected);
    }
}

TEST(JsonString, WideTextOfThisPlatform) {
    EXPECT_EQ(pm::WideToUtf8(L"Magenta \u00e9"), "Magenta \xc3\xa9");
    EXPECT_EQ(pm::WideToUtf8(L"\U0001F600"), "\xf0\x9f\x98\x80");  // a pair on Windows, one unit here
    // Only a four-byte wchar_t can hold 0x110000, and there a surrogate value is a lone unit that
    // can't be half of a pair. Both become one U+FFFD.
    if constexpr (sizeof(wchar_t) == 4) {
        EXPECT_EQ(pm::WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xef\xbf\xbd");
        EXPECT_EQ(pm::WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xef\xbf\xbd");
    }
}

TEST(JsonWriter, NestsAndSeparates) {
    CJsonWriter json;
    json.BeginObject();
    json.Key("a").Int(-5);
    // The writer puts in the commas itself: none after an opening bracket, one before each later
    // element, also when the element before was an empty object or array.
    json.Key("b").BeginArray().Int(1).String("x").BeginObject().EndObject().BeginArray().EndArray().Null().EndArray();
    json.Key("c").Bool(true);
    json.Key("d").Number(3.0, 2);
    // Wide text goes through the same UTF-8 encoding, so U+00E9 comes out as C3 A9.
    json.Key("e").String(std::wstring(L"\u00e9"));
    json.EndObject();
    EXPECT_TRUE(json.IsComplete());
    EXPECT_EQ(json.Text(), "{\"a\":-5,\"b\":[1,\"x\",{},[],null],\"c\":true,\"d\":3.00,\"e\":\"\xc3\xa9\"}");
}

// JSON has no form for NaN or infinity, so both are written as null. The second argument fixes the
// number of decimals: 3.0 with two gives 3.00, and 0.125 with none gives 0.
TEST(JsonWriter, NumbersAlwaysStayJson) {
    struct Case {
        double dValue;
        int nDecimals;
        const char* pszExpected;
    };
    const Case cases[] = {
        {3.0, 2, "3.00"},
        {0.125, 0, "0"},
        {-1.5, 1, "-1.5"},
        {1e300, 0, nullptr},  // long, but complete
        {std::numeric_limits<double>::quiet_NaN(), 2, "null"},
        {std::numeric_limits<double>::infinity(), 2, "null"},
    };
    for (const Case& c : cases) {
        CJsonWriter json;
        json.Number(c.dValue, c.nDecimals);
        EXPECT_TRUE(json.IsComplete());
        // A null expectation leaves out the exact comparison. The digits of 1e300 are then checked
        // only by the parser below, which would refuse a number cut in a way that breaks the
        // syntax.
        if (c.pszExpected != nullptr) EXPECT_EQ(json.Text(), c.pszExpected);
        pmtest::JsonValue value;
        std::string strError;
        EXPECT_TRUE(pmtest::ParseJson(json.Text(), value, strError)) << json.Text() << ": " << strError;
    }
}

// A refused call adds no text, but the writer remembers it: IsComplete stays false even when the
// brackets balance and the text happens to be valid JSON. Callers must therefore ask IsComplete
// and not judge by the text.
TEST(JsonWriter, MisuseIsNotWritten) {
    {
        CJsonWriter json;
        json.BeginObject().Int(1).EndObject();  // a value without its key
        EXPECT_FALSE(json.IsComplete());
        EXPECT_EQ(json.Text(), "{}");
    }
    {
        CJsonWriter json;
        json.BeginArray().EndObject().EndArray();  // closing what is not open
        EXPECT_FALSE(json.IsComplete());
        EXPECT_EQ(json.Text(), "[]");
    }
    {
        CJsonWriter json;
        // One top-level value alone is complete, as the number test shows. The second call takes
        // that state away again while the text stays "1".
        json.Int(1).Int(2);  // a second top-level value
        EXPECT_FALSE(json.IsComplete());
        EXPECT_EQ(json.Text(), "1");
    }
    {
        CJsonWriter json;
        // Here nothing was misused yet: the object is still open and its key still waits for a
        // value, which is enough to be incomplete.
        json.BeginObject().Key("open");
        EXPECT_FALSE(json.IsComplete());
    }
}

TEST(JsonWriter, ReadsBackWhatItWrote) {
    // Mixes the text that needs escaping (CR, LF, tab, quote, backslash, 0x01, U+2028) with
    // sequences that pass through as UTF-8.
    const std::string strTricky = std::string("line\r\nnext\ttab \"q\" \\ \x01 ") + "\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80";
    CJsonWriter json;
    json.BeginObject().Key("t\"k").String(strTricky).Key("n").Int(42).EndObject();
    pmtest::JsonValue value;
    std::string strError;
    ASSERT_TRUE(pmtest::ParseJson(json.Text(), value, strError)) << strError;
    // The key holds a quote too, so the lookup succeeds only if keys are escaped and read back
    // like values.
    EXPECT_EQ(value["t\"k"].strValue, strTricky);
    EXPECT_EQ(value["n"].Int(), 42);
}

// The writer tests lean on this reader, so it has to be strict. A reader that let trailing commas,
// leading zeros, raw line breaks, lone surrogate escapes or broken UTF-8 through would hide the
// same mistakes in the writer's output.
TEST(JsonReader, RefusesWhatIsNotJson) {
    const char* const bad[] = {
        "",          "{",          "{\"a\":1,}",   "[1,]",           "{'a':1}",      "[01]",
        "[1.]",      "\"a\nb\"",   "\"\\ud83d\"",  "\"\\ude00\"",     "\"\\x41\"",    "tru",
        "{} {}",     "\"\xc3\"",   "\"\xff\"",     "[\"\xed\xa0\x80\"]",
    };
    for (const char* pszText : bad) {
        pmtest::JsonValue value;
        std::string strError;
        EXPECT_FALSE(pmtest::ParseJson(pszText, value, strError)) << pszText;
    }
    // A hundred arrays, properly closed, are correct JSON by the grammar. Only a limit on nesting
    // can refuse them.
    std::string strDeep(100, '[');
    strDeep += std::string(100, ']');
    pmtest::JsonValue value;
    std::string strError;
    EXPECT_FALSE(pmtest::ParseJson(strDeep, value, strError));
}

TEST(JsonReader, ReadsEscapedSurrogatePairs) {
    pmtest::JsonValue value;
    std::string strError;
    ASSERT_TRUE(pmtest::ParseJson(" [\"\\ud83d\\ude00\\u00e9\\/\", -1.5e2, false] ", value, strError)) << strError;
    EXPECT_EQ(value[0].strValue, "\xf0\x9f\x98\x80\xc3\xa9/");
    // -1.5e2 is exactly -150 in a double, so comparing for equality is sound.
    EXPECT_EQ(value[1].dValue, -150.0);
    EXPECT_EQ(value[2].type, pmtest::JsonValue::Type::Bool);
    // The array has three elements. Index 3 lies past its end and must yield a null value instead
    // of failing.
    EXPECT_TRUE(value[3].IsNull());
}

}  // namespace
