// Status reply decoding: turns a printer's binary ("@BDC ST2\r\n") or ASCII ("@BDC ST\r\n")
// status reply into the raw status record, derives the ink-state and warning flags, and finds the
// real status number and the status info and display rows in the constant status tables.
// Pure byte work without platform headers; every read is bounded by the received size and every
// copy by its field, so a malformed reply can only fail to decode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/decoding/status_tables.h"

namespace pm {

constexpr size_t kMaxInkSlots = 10;         // ink slots of the record
constexpr size_t kMaxWarnings = 30;         // warning codes kept
constexpr size_t kMaxPaperPath = 10;        // paper path bytes kept
constexpr size_t kMaxJobName = 32;          // job name bytes kept (plus a terminating zero)
constexpr size_t kMaxIqTokens = 10;         // ASCII "IQ:" tokens
constexpr size_t kMaxInkGroups = 20;        // ASCII "INK:" groups: ten ink codes, then ten colours

// The model profile's INKCOLORNUM when it has none: the ink slots the ink-state flags look at.
constexpr int kDefaultInkColorNum = 4;

// Ink remaining values above 100, one per reply letter (binary) or token (ASCII).
constexpr uint8_t INKREMAIN_NA = 255;       // 'n', "NA"
constexpr uint8_t INKREMAIN_RE_WE = 254;    // 'r' or 'w', "RE" or "WE"
constexpr uint8_t INKREMAIN_CI = 253;       // 'i', "CI"

// The two condition words: the ink-state flags (the ink panel's error condition word) and the
// warning flags (its warning condition word).
struct StatusCondition {
    uint64_t qwError;
    uint64_t qwWarning;
};

// The raw status record: one per decoded reply, 248 bytes.
//
// Layout: every member sits at its natural alignment (u16 on 2, u32 on 4, u64 on 8 bytes) and
// every gap that alignment would leave is an explicit pad member, so the compiler adds no padding
// of its own: the offsets are the same for clang on Linux, mingw-w64 x86_64 and i686 (where a
// u64 member on its own would only need 4-byte alignment), and a record compared or copied as
// bytes has no indeterminate bytes. The fields end at offset 224; the record is kept at 248
// bytes by a zero tail that belongs to no field (abTail). Pad and tail bytes are always 0.
struct RawStatusRecord {
    uint8_t bStatusCode;                    //   0  0xFF
    uint8_t bErrorCode;                     //   1  0xFF: the reply has no error field
    uint8_t bInkCount;                      //   2  binary: ink entries; ASCII: "IQ:" tokens
    uint8_t abInkRemain[kMaxInkSlots];      //   3  0-100 percent, or INKREMAIN_*
    uint8_t bInkCodeCount;                  //  13  binary: ink entries; ASCII: "INK:" groups
    uint16_t awInkCode[kMaxInkSlots];       //  14  slot ink codes (InkCode)
    uint16_t awInkColour[kMaxInkSlots];     //  34  slot ink colours
    uint8_t abPad0[2];                      //  54
    StatusCondition Condition;              //  56  set after decoding (SetConditionFlags)
    uint8_t bWarningCount;                  //  72
    uint8_t abWarning[kMaxWarnings];        //  73
    uint8_t abReserved0[2];                 // 103  0
    uint8_t abPad1[1];                      // 105
    uint16_t wReserved1;                    // 106  0xFFFF
    uint32_t dwJobId;                       // 108  little-endian in the reply
    char szJobName[kMaxJobName + 1];        // 112  zero-terminated
    uint8_t abPaperPath[kMaxPaperPath];     // 145
    uint8_t bPaperRemainPresent;            // 155  1 when the reply has field 0x21
    uint8_t abPaperRemain[3];               // 156  data bytes 0-2 of field 0x21
    uint8_t bReserved2;                     // 159  8
    uint32_t dwLogo;                        // 160  field 0x24, 0xFFFFFFFF
    uint32_t dwRcFlags;                     // 164  field 0x0E, 0xFFFFFFFF
    uint32_t dwReserved3;                   // 168  0
    uint32_t adwReserved4[5];               // 172  0xFFFFFFFF
    uint8_t abInkExtra[kMaxInkSlots];       // 192  byte 3 of four-byte ink entries, 0xFF
    uint8_t bReserved5;                     // 202  0
    uint8_t abReserved6[10];                // 203  0xFF
    uint8_t abPad2[3];                      // 213
    uint32_t adwReserved7[2];               // 216  0xFFFFFFFF
    uint8_t abTail[24];                     // 224
};

static_assert(sizeof(RawStatusRecord) == 248);
static_assert(offsetof(RawStatusRecord, abInkRemain) == 3);
static_assert(offsetof(RawStatusRecord, awInkCode) == 14);
static_assert(offsetof(RawStatusRecord, awInkColour) == 34);
static_assert(offsetof(RawStatusRecord, Condition) == 56);
static_assert(offsetof(RawStatusRecord, bWarningCount) == 72);
static_assert(offsetof(RawStatusRecord, wReserved1) == 106);
static_assert(offsetof(RawStatusRecord, dwJobId) == 108);
static_assert(offsetof(RawStatusRecord, szJobName) == 112);
static_assert(offsetof(RawStatusRecord, bPaperRemainPresent) == 155);
static_assert(offsetof(RawStatusRecord, dwLogo) == 160);
static_assert(offsetof(RawStatusRecord, dwRcFlags) == 164);
static_assert(offsetof(RawStatusRecord, abInkExtra) == 192);
static_assert(offsetof(RawStatusRecord, adwReserved7) == 216);
static_assert(offsetof(RawStatusRecord, abTail) == 224);

// Why a reply did not decode (for the trace); DecodeFailure::None after a decode that succeeded.
enum class DecodeFailure : uint8_t {
    None,
    BadHeader,          // neither header
    TooShort,           // binary: fewer than 12 bytes
    EmptyArea,          // binary: field-area length 0
    Truncated,          // a read at or beyond the end of the received bytes
    BadFieldLength,     // binary: a status or error field whose length byte is not 1
    TooManyInks,        // binary: an eleventh ink entry
    UnknownInkColour,   // binary: neither the ink code nor the colour is in the identification tables
    PartialInkEntry,    // binary: the ink field ends inside an entry
    NoStatusField,      // no status field (binary 0x01, ASCII "ST:")
    NoEndMark,          // ASCII: the received bytes end before the end mark
    BadHexDigits,       // ASCII: a hex pair or group with other characters
    MissingSemicolon,   // ASCII: a field's data not followed by ';'
    TooManyIqTokens,    // ASCII: an eleventh "IQ:" token
    TooManyWarnings,    // ASCII: a 31st "WR:" code
    TooManyInkGroups,   // ASCII: a 21st "INK:" group
};

// Short name of a failure, e.g. "TooManyInks".
const char* DecodeFailureName(DecodeFailure failure);

// Zeroes the record and sets every field to its default (status and error 0xFF, the reserved
// fields' values, everything else 0).
void SetStatusDefaults(RawStatusRecord& record);

// Sets the record's defaults, then decodes the reply by its header: binary when the first 10 bytes
// are "@BDC ST2\r\n", ASCII when the first 9 are "@BDC ST\r\n". Returns 1 when it decoded, else 0
// (the record then holds what was decoded up to the failure). pReply is written to: see
// ConvertBinaryStatus. pFailure, when given, receives the reason.
int ConvertStatusInfo(RawStatusRecord& record, uint8_t* pReply, size_t nSize, DecodeFailure* pFailure = nullptr);

// Binary decoder: sets the defaults and decodes the field area that follows the 10 header bytes
// and the 16-bit little-endian field-area length (the header bytes are not looked at). Returns 1
// when the fields decoded and one of them was a status field, else 0.
// An ink remaining byte that is neither 0-100 nor one of the letters n, r, w, i reads as 100 and
// is overwritten with 100 in the reply itself, so a reply saved afterwards carries 100.
// Ink entries are numbered across the whole reply: a second ink field continues at the next slot.
// A job field of kind 0-3 shorter than 5 data bytes has no room for its identifier and is skipped
// like a job field of any other kind (the record keeps job 0 with an empty name).
int ConvertBinaryStatus(RawStatusRecord& record, uint8_t* pReply, size_t nSize, DecodeFailure* pFailure = nullptr);

// ASCII decoder: sets the defaults and decodes the fields from byte 9 on (the header bytes are not
// looked at). A field is a name, its data and ';'; an end mark (0xFF or 0x0C) where a field could
// start ends the reply, and a byte that starts no known name is skipped. Returns 1 when the end
// mark was reached and a "ST:" field was met, else 0. The reply is not written to.
int ConvertAsciiStatus(RawStatusRecord& record, const uint8_t* pReply, size_t nSize, DecodeFailure* pFailure = nullptr);

// Ink-state flags: for slot i below nInkColorNum (at most 10) with remaining value r, bit 4i + k
// with k = 0 for r = 0, 1 for 254, 2 for 255, 3 for 253. Slot 9 sets nothing.
uint64_t GetInkStateFlags(const RawStatusRecord& record, int nInkColorNum);

// Warning flags: a warning code w from 0x10 to 0x18 sets bit 4(w - 0x10); other codes nothing.
uint64_t GetWarningFlags(const RawStatusRecord& record);

// Stores both flag words in record.Condition.
void SetConditionFlags(RawStatusRecord& record, int nInkColorNum);

// The warning that decides the status: the first code whose high 4 bits are 2, else 4, else 3,
// else 1, else the first code; 0 when the record has no warnings.
uint8_t GetDominantWarning(const RawStatusRecord& record);

// Real status number of a decoded record: the first matching row of the status code table, the
// ink-state flags computed for nInkColorNum slots. 0 when no row matches. pnRowIndex, when given,
// receives the matched row (-1 without a match) for the trace.
int GetStatusNo(const RawStatusRecord& record, int nInkColorNum = kDefaultInkColorNum, int* pnRowIndex = nullptr);

// Row of the status info table for (kind, real status number), the kind compared on its low 16
// bits; the first of duplicate keys. -1 when there is none. (0, -1) finds the last row.
int SearchStatusInfo(int nKind, int nRealStatusNo);

// Row of the display table with this key; null when the key is not there (0 included: it only
// marks the end of the table).
const DisplayRow* FindDisplayRow(int nKey);

}  // namespace pm
