// A minimal JSON reader for the tests: parses one JSON text strictly (RFC 8259: no trailing
// commas, no comments, no control characters inside strings, no lone surrogates in \u
// escapes) into a tree of values. Pure text work without windows.h, so the native tests use it
// too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pmtest {

struct JsonMember;

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool bValue = false;
    double dValue = 0;
    std::string strValue;                                    // UTF-8
    std::vector<JsonValue> vecItems;                         // array
    std::vector<JsonMember> vecMembers;                      // object, in order

    bool IsNull() const { return type == Type::Null; }
    // The member of an object, or a shared null value when there is none (or this is no object).
    const JsonValue& operator[](std::string_view key) const;
    // The item of an array, or a shared null value.
    const JsonValue& operator[](size_t nIndex) const;
    bool Has(std::string_view key) const;
    // Items of an array, members of an object.
    size_t Size() const;
    long long Int() const { return static_cast<long long>(dValue); }
};

struct JsonMember {
    std::string first;
    JsonValue second;
};

// Parses text (surrounding white space allowed). False with a reason and the byte offset in
// strError when it is not one well-formed JSON value; nesting deeper than 64 is refused.
bool ParseJson(std::string_view text, JsonValue& value, std::string& strError);

}  // namespace pmtest
