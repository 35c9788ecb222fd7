// Unit tests of the status reply decoders, the condition flags, the status number and the table
// lookups: binary and ASCII replies with their edge cases, the row classes and the order of the
// status code table, the dominant warning, INKCOLORNUM, and agreement with the simulated printer.
#include "core/decoding/status_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "outside/simprinter/reply_builder.h"
#include "tests/native/reply_test_builder.h"

namespace {

using namespace pm;
using pmtest::Bytes;
using pmtest::CAsciiReply;
using pmtest::CBinaryReply;
using pmtest::InkEntry;

// The failure code is kept beside the result because a result of 0 does not say which check
// rejected the reply. The malformed-reply tests compare both, so a reply that is turned down for
// the wrong reason still fails its case.
struct SDecoded {
    int nResult;
    DecodeFailure failure;
    RawStatusRecord record;
};

// Decodes a copy of the reply (the binary decoder writes to it).
SDecoded Decode(Bytes vecReply)
{
    // The empty braces zero the whole struct, so a member that the decoder leaves unwritten on a
    // rejected reply has a defined value when a test compares or prints it.
    SDecoded decoded{};
    // The parameter is taken by value, so the decoder's writes end up in this copy and the const
    // case tables can be decoded without a cast. A test that wants to see those writes has to call
    // ConvertStatusInfo on its own buffer, as RemainingByteValues does.
    decoded.nResult = ConvertStatusInfo(decoded.record, vecReply.data(), vecReply.size(), &decoded.failure);
    return decoded;
}

// A decoded record that must have decoded.
RawStatusRecord DecodeOk(const Bytes& vecReply)
{
    // EXPECT is used because the fatal ASSERT macros return without a value and so do not compile
    // in a function that returns a record. After a failure the caller goes on with whatever record
    // came back, so its own expectations may fail as well; the failure name printed here is the
    // one to look at first.
    const SDecoded decoded = Decode(vecReply);
    EXPECT_EQ(decoded.nResult, 1) << DecodeFailureName(decoded.failure);
    return decoded.record;
}

std::vector<InkEntry> FourInks()
{
    // Each entry is ink code, ink colour and remaining amount. The fourth member, the extra byte
    // of a four-byte entry, is left out and takes its default.
    return {{0x0B, 0x00, 90}, {0x03, 0x01, 70}, {0x04, 0x02, 50}, {0x05, 0x03, 30}};
}

// A record as decoded from a reply with these fields; remaining values fill slots from 0.
RawStatusRecord Record(uint8_t bStatus, uint8_t bError, const Bytes& vecWarnings = {}, const Bytes& vecRemain = {})
{
    // Nothing here checks the sizes against the arrays: callers must pass no more than
    // kMaxWarnings warnings and kMaxInkSlots remaining values, or the copies below run past the
    // record's arrays.
    RawStatusRecord record;
    // The defaults must be set first, since they cover the whole record and would wipe out the
    // fields assigned below. Slots beyond vecRemain keep the default 0, which the ink test reads
    // as an empty cartridge, so a case with error 0x05 has to fill every slot that will be looked
    // at.
    SetStatusDefaults(record);
    record.bStatusCode = bStatus;
    record.bErrorCode = bError;
    record.bWarningCount = static_cast<uint8_t>(vecWarnings.size());
    std::copy(vecWarnings.begin(), vecWarnings.end(), record.abWarning);
    // The count is filled in as a real reply would do it, but it does not limit the ink test.
    // GetStatusNo looks at as many slots as its ink number argument says, even if fewer were
    // reported.
    record.bInkCount = static_cast<uint8_t>(vecRemain.size());
    std::copy(vecRemain.begin(), vecRemain.end(), record.abInkRemain);
    return record;
}

// This is the value the defaults give bErrorCode, so a record built with it looks like one from a
// reply that had no error field. Error code 0x00 is different: it is a real code with its own row.
constexpr uint8_t NO_ERROR = 0xFF;
// The value 50 is none of the four that set an ink flag (0, 253, 254 and 255). Four slots are
// enough for the default ink number; with a larger number the unfilled slots would count as empty
// and select row 8 instead of row 29.
const Bytes kInksFine = {50, 50, 50, 50};

// ---------------------------------------------------------------------------------------------
// Tables

TEST(StatusTables, RowCounts)
{
    // The status tests below name rows by index, so a row added or removed in the middle shifts
    // their expected numbers. These counts show such a change directly; update them together with
    // the row numbers in the cases.
    EXPECT_EQ(std::size(g_aStatusCodeTable), 58u);
    EXPECT_EQ(std::size(g_aStatusInfoTable), 52u);
    EXPECT_EQ(std::size(g_aDisplayTable), 17u);
}

TEST(StatusTables, EndRowsCloseEachTable)
{
    // This row accepts any status, error and warning, and its zero mask asks for no ink flag. The
    // row search therefore cannot run off the table: a status that nothing else matches, such as
    // 0x01 or 0xFF, ends at row 57.
    const StatusCodeRow& last = g_aStatusCodeTable[kStatusCodeRowCount - 1];
    EXPECT_EQ(last.sStatusCode, STCOL_ANY);
    EXPECT_EQ(last.sErrorCode, STCOL_ANY);
    EXPECT_EQ(last.sWarning, STCOL_ANY);
    EXPECT_EQ(last.qwInkStateMask, 0u);
    EXPECT_EQ(last.nRealStatusNo, STATUSNO_UNKNOWN);

    // The end row of the info table is also a findable entry, with kind 0 and real status -1,
    // which the SearchStatusInfo cases expect at index 51. The display table differs: its end row
    // has key 0, and a search for key 0 must find nothing.
    EXPECT_EQ(g_aStatusInfoTable[kStatusInfoRowCount - 1].wKind, 0);
    EXPECT_EQ(g_aStatusInfoTable[kStatusInfoRowCount - 1].nRealStatusNo, -1);
    EXPECT_EQ(g_aDisplayTable[kDisplayRowCount - 1].nKey, 0);
}

TEST(StatusTables, NoRowTestsThePaperRemaining)
{
    // With the wildcard in every row, the paper remaining in a reply cannot change the status
    // number. That is why Record has no parameter for it; a row that starts to test it would need
    // new cases in the GetStatusNo tests.
    for (const StatusCodeRow& row : g_aStatusCodeTable)
        EXPECT_EQ(row.sPaperRemain, STCOL_ANY) << row.nRealStatusNo;
}

// Every status the code table can give has a kind-1 row, and every row's picture is displayable.
TEST(StatusTables, TablesReachEachOther)
{
    for (const StatusCodeRow& row : g_aStatusCodeTable) {
        // The search returns an index or -1, and the index is used on the next lines. The ASSERT
        // stops the test on -1, which would otherwise read in front of the table.
        const int nInfo = SearchStatusInfo(REPLYKIND_STATUS, row.nRealStatusNo);
        ASSERT_GE(nInfo, 0) << "real status " << row.nRealStatusNo;
        EXPECT_EQ(g_aStatusInfoTable[nInfo].wKind, REPLYKIND_STATUS);
    }
    // The loop includes the default rows and the end row, so their display keys must exist as
    // well. A caller that falls back to a default row can then still look up a picture for it.
    for (const StatusInfoRow& row : g_aStatusInfoTable)
        EXPECT_NE(FindDisplayRow(row.nDisplayKey), nullptr) << "display key " << row.nDisplayKey;
}

// The masks of the error-0x05 rows are exactly the ink-state flags of nine slots at one value.
TEST(StatusTables, InkMasksAreTheFlagsOfNineSlots)
{
    // Each remaining value has its own bit within a slot's group of four: 0 is bit 0, 254 is bit
    // 1, 255 is bit 2 and 253 is bit 3. Repeated over nine slots, row 8 gets the mask 0x111111111
    // and row 6 gets 0x444444444.
    const struct {
        size_t nRow;
        uint8_t bRemain;
    } aCases[] = {{6, INKREMAIN_NA}, {7, INKREMAIN_RE_WE}, {8, 0}, {9, INKREMAIN_CI}};
    for (const auto& c : aCases) {
        // All kMaxInkSlots slots are filled, yet the last one adds no flag, so the result covers
        // nine slots. Building the expected mask with GetInkStateFlags ties the table to the
        // function: changing the bit layout in one of them alone fails here.
        const RawStatusRecord record = Record(0x00, 0x05, {}, Bytes(kMaxInkSlots, c.bRemain));
        EXPECT_EQ(g_aStatusCodeTable[c.nRow].qwInkStateMask, GetInkStateFlags(record, kMaxInkSlots)) << c.nRow;
    }
}

TEST(StatusTables, ReplyKindOfChannel)
{
    // The channel is matched as a whole value, not by range or by a masked part: 0x10000003 and
    // 0x10000005 are status channels while 0x10000001 is not, and 0x02000001 has kind 2 while its
    // neighbour 0x02000002 has none. A value not listed gives kind 0.
    const struct {
        uint32_t dwChannel;
        int nKind;
    } aCases[] = {
        {0x00000004, 1}, {0x10000005, 1}, {0x10010003, 1}, {0x10000003, 1}, {0x02000001, 2},
        {0x00000000, 0}, {0x10000001, 0}, {0x02000002, 0}, {0xFFFFFFFF, 0},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(ReplyKindOfChannel(c.dwChannel), c.nKind) << std::hex << c.dwChannel;
}

TEST(StatusTables, SearchStatusInfo)
{
    // Kind and real status must both match, and the first matching row wins. There is no automatic
    // fallback: status 999 of kind 1 gives -1, and the default row is found only by asking for
    // real status -1. The kind 0x10001 is cut to 16 bits, becomes 1 and finds row 5.
    const struct {
        int nKind;
        int nReal;
        int nRow;
    } aCases[] = {
        {1, 2, 5},
        {1, 11, 30},            // duplicate key: the first row
        {1, 47, 36},            // duplicate key: the first row
        {1, -1, 47},            // the default of kind 1
        {2, 22, 48},
        {2, -1, 49},
        {0, 1000, 50},
        {0, -1, 51},            // the last row
        {0x10001, 2, 5},        // the kind is compared on 16 bits
        {1, 999, -1},
        {2, 2, -1},
        {3, -1, -1},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(SearchStatusInfo(c.nKind, c.nReal), c.nRow) << c.nKind << "/" << c.nReal;
}

TEST(StatusTables, FindDisplayRow)
{
    // The key is a value stored in the row, not an index, so keys may have gaps. The test also
    // checks another column of the row, to show that the pointer leads to the row of key 12 and
    // not merely to some row.
    const DisplayRow* pRow = FindDisplayRow(12);
    ASSERT_NE(pRow, nullptr);
    EXPECT_EQ(pRow->nKey, 12);
    EXPECT_EQ(pRow->nResource3, 810);
    ASSERT_NE(FindDisplayRow(17), nullptr);
    EXPECT_EQ(FindDisplayRow(14), nullptr);     // a gap in the keys
    EXPECT_EQ(FindDisplayRow(0), nullptr);      // the end mark is no row
    EXPECT_EQ(FindDisplayRow(-1), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Record

TEST(StatusRecord, DefaultsOfAReplyWithOnlyAStatus)
{
    const RawStatusRecord record = DecodeOk(CBinaryReply().Status(0x04).Build());
    // The byte view reaches places that have no named member here, such as padding. The offsets
    // below are therefore part of the expectation, and moving or resizing a member of the record
    // fails this test even if every named value is still right.
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(&record);

    EXPECT_EQ(record.bStatusCode, 0x04);
    EXPECT_EQ(record.bErrorCode, 0xFF);
    EXPECT_EQ(record.bInkCount, 0);
    EXPECT_EQ(record.bInkCodeCount, 0);
    EXPECT_EQ(record.bWarningCount, 0);
    // No ink and no warning was reported, and the decoder itself leaves the condition flags at
    // zero. They are filled by a separate call to SetConditionFlags, because the number of inks to
    // look at is not part of the reply.
    EXPECT_EQ(record.Condition.qwError, 0u);
    EXPECT_EQ(record.wReserved1, 0xFFFF);
    EXPECT_EQ(record.dwJobId, 0u);
    EXPECT_EQ(record.szJobName[0], 0);
    EXPECT_EQ(record.bPaperRemainPresent, 0);
    EXPECT_EQ(pBytes[159], 8);
    EXPECT_EQ(record.dwLogo, 0xFFFFFFFFu);
    EXPECT_EQ(record.dwRcFlags, 0xFFFFFFFFu);
    EXPECT_EQ(record.dwReserved3, 0u);
    for (uint32_t dwValue : record.adwReserved4)
        EXPECT_EQ(dwValue, 0xFFFFFFFFu);
    for (uint8_t bValue : record.abInkExtra)
        EXPECT_EQ(bValue, 0xFF);
    EXPECT_EQ(record.bReserved5, 0);
    for (uint8_t bValue : record.abReserved6)
        EXPECT_EQ(bValue, 0xFF);
    for (uint32_t dwValue : record.adwReserved7)
        EXPECT_EQ(dwValue, 0xFFFFFFFFu);
    // Pad and tail bytes are zero, so records compare as bytes.
    for (size_t nOffset : {54u, 55u, 105u, 213u, 214u, 215u})
        EXPECT_EQ(pBytes[nOffset], 0) << nOffset;
    // The loop runs to sizeof, so bytes added at the end of the record must be set to zero by the
    // defaults too.
    for (size_t nOffset = 224; nOffset < sizeof(record); ++nOffset)
        EXPECT_EQ(pBytes[nOffset], 0) << nOffset;
}

TEST(StatusRecord, EachDecodeStartsFromTheDefaults)
{
    RawStatusRecord record;
    // The record is filled with a value that is no default, so any byte the decoder forgets to
    // reset stays 0xAB and shows up in the comparison. Without a full reset, a reused record would
    // keep warnings or ink levels from the reply before.
    std::memset(&record, 0xAB, sizeof(record));
    Bytes vecReply = CBinaryReply().Status(0x04).Build();
    ASSERT_EQ(ConvertStatusInfo(record, vecReply.data(), vecReply.size()), 1);
    RawStatusRecord expected;
    SetStatusDefaults(expected);
    expected.bStatusCode = 0x04;
    // Comparing with memcmp works only because the defaults also write the padding. A default that
    // set named members alone would leave random bytes between them, and equal records could
    // compare as different.
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof(record)), 0);
}

// ---------------------------------------------------------------------------------------------
// Dispatch on the header

TEST(ConvertStatusInfo, DispatchesOnTheHeader)
{
    // The header picks the decoder, and each decoder then applies its own checks. That is why a
    // lone header fails differently by format: the binary one carries an area length of zero,
    // while the ASCII one has no length at all and fails for want of an end mark.
    const struct {
        const char* pszName;
        Bytes vecReply;
        int nResult;
        DecodeFailure failure;
    } aCases[] = {
        {"binary", CBinaryReply().Status(0x04).Build(), 1, DecodeFailure::None},
        {"ascii", CAsciiReply().Status(0x04).Build(), 1, DecodeFailure::None},
        {"empty", {}, 0, DecodeFailure::BadHeader},
        {"part of a header", Bytes{'@', 'B', 'D', 'C'}, 0, DecodeFailure::BadHeader},
        {"other header", Bytes{'@', 'B', 'D', 'C', ' ', 'S', 'X', '\r', '\n', 'S', 'T', ':', '0', '4', ';', 0x0C}, 0,
         DecodeFailure::BadHeader},
        {"ascii header alone", CAsciiReply().Build(std::nullopt), 0, DecodeFailure::NoEndMark},
        {"binary header alone", CBinaryReply().Build(), 0, DecodeFailure::EmptyArea},
        {"binary header without the area length", Bytes{'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n', 1}, 0,
         DecodeFailure::TooShort},
    };
    for (const auto& c : aCases) {
        const SDecoded decoded = Decode(c.vecReply);
        EXPECT_EQ(decoded.nResult, c.nResult) << c.pszName;
        EXPECT_EQ(decoded.failure, c.failure) << c.pszName << ": " << DecodeFailureName(decoded.failure);
    }
    RawStatusRecord record;
    // The size of 20 is large enough for a header, so it is the null pointer itself that must be
    // refused here. The failure argument is left out, which shows that it is optional on the
    // failing path too.
    EXPECT_EQ(ConvertStatusInfo(record, nullptr, 20), 0);
}

TEST(ConvertStatusInfo, DecodersCalledDirectlySkipTheHeader)
{
    Bytes vecBinary = CBinaryReply().Status(0x04).Build();
    Bytes vecAscii = CAsciiReply().Status(0x03).Build();
    // The binary header is 10 bytes long and the ASCII header 9, since the binary one has one more
    // character before its line end. Overwriting exactly these bytes leaves the area length and
    // the fields intact. The decoders start behind the header at a fixed offset, so only
    // ConvertStatusInfo tells the formats apart.
    std::memset(vecBinary.data(), '-', 10);
    std::memset(vecAscii.data(), '-', 9);
    RawStatusRecord record;
    EXPECT_EQ(ConvertBinaryStatus(record, vecBinary.data(), vecBinary.size()), 1);
    EXPECT_EQ(record.bStatusCode, 0x04);
    EXPECT_EQ(ConvertAsciiStatus(record, vecAscii.data(), vecAscii.size()), 1);
    EXPECT_EQ(record.bStatusCode, 0x03);
}

// ---------------------------------------------------------------------------------------------
// Binary decoder

TEST(BinaryDecoder, EveryFieldOfAFullReply)
{
    // Every optional field appears once with values that differ from the defaults, so a field that
    // is dropped or stored in the wrong member is noticed. The ink entries are four bytes long
    // here, which is the only size that carries the extra byte.
    const RawStatusRecord record = DecodeOk(CBinaryReply()
                                                .Status(0x03)
                                                .Error(0x10)
                                                .Warnings({0x10, 0x44})
                                                .PaperPath({0x01, 0x02})
                                                .RcFlags(0x12345678)
                                                .Inks({{0x01, 0x00, 80, 0xA0}, {0x03, 0x01, 'n', 0xA1}}, 4)
                                                .Job(1, 0x01020304, "report.pdf")
                                                .PaperRemain(2, 0x01, 0x2C)
                                                .Logo(0xCAFE0001)
                                                .Build());
    EXPECT_EQ(record.bStatusCode, 0x03);
    EXPECT_EQ(record.bErrorCode, 0x10);
    EXPECT_EQ(record.bWarningCount, 2);
    EXPECT_EQ(record.abWarning[0], 0x10);
    EXPECT_EQ(record.abWarning[1], 0x44);
    EXPECT_EQ(record.abPaperPath[0], 0x01);
    EXPECT_EQ(record.abPaperPath[1], 0x02);
    // The slots behind the two bytes sent keep the default 0, unlike the ink extra bytes, whose
    // unused slots hold 0xFF.
    EXPECT_EQ(record.abPaperPath[2], 0x00);
    EXPECT_EQ(record.dwRcFlags, 0x12345678u);
    EXPECT_EQ(record.dwLogo, 0xCAFE0001u);
    EXPECT_EQ(record.bInkCount, 2);
    EXPECT_EQ(record.bInkCodeCount, 2);
    EXPECT_EQ(record.awInkCode[0], 0x01);
    EXPECT_EQ(record.awInkColour[1], 0x01);
    EXPECT_EQ(record.abInkRemain[0], 80);
    EXPECT_EQ(record.abInkRemain[1], INKREMAIN_NA);
    EXPECT_EQ(record.abInkExtra[0], 0xA0);
    EXPECT_EQ(record.abInkExtra[1], 0xA1);
    EXPECT_EQ(record.abInkExtra[2], 0xFF);
    EXPECT_EQ(record.dwJobId, 0x01020304u);
    EXPECT_STREQ(record.szJobName, "report.pdf");
    EXPECT_EQ(record.bPaperRemainPresent, 1);
    EXPECT_EQ(record.abPaperRemain[0], 2);
    EXPECT_EQ(record.abPaperRemain[1], 0x01);
    EXPECT_EQ(record.abPaperRemain[2], 0x2C);
}

TEST(BinaryDecoder, MalformedRepliesFail)
{
    // One entry more than the record has slots for. Too many inks reject the whole reply, whereas
    // too many warnings in a binary reply are only cut, as FieldsAreCutToTheRecord shows.
    std::vector<InkEntry> vecEleven(11, InkEntry{0x01, 0x00, 50});
    // Each reply breaks a single rule and is otherwise well formed, so the expected failure does
    // not depend on the order of the checks. The partial ink case has a size byte of 3 and four
    // bytes after it: one whole entry, then a single byte that cannot form a second one.
    const struct {
        const char* pszName;
        Bytes vecReply;
        DecodeFailure failure;
    } aCases[] = {
        {"field-area length 0", CBinaryReply().Status(0x04).AreaLength(0).Build(), DecodeFailure::EmptyArea},
        {"field-area length beyond the data", CBinaryReply().Status(0x04).AreaLength(11).Build(),
         DecodeFailure::Truncated},
        {"no status field", CBinaryReply().Error(0x05).Warnings({0x10}).Inks(FourInks()).Build(),
         DecodeFailure::NoStatusField},
        {"status length 2", CBinaryReply().FieldWithLength(0x01, 2, {0x04, 0x00}).Build(),
         DecodeFailure::BadFieldLength},
        {"error length 0", CBinaryReply().Status(0x00).FieldWithLength(0x02, 0, {}).Build(),
         DecodeFailure::BadFieldLength},
        {"eleven ink entries", CBinaryReply().Status(0x04).Inks(vecEleven).Build(), DecodeFailure::TooManyInks},
        {"ink colour in no table", CBinaryReply().Status(0x04).Inks({{0x09, 0x09, 50}}).Build(),
         DecodeFailure::UnknownInkColour},
        {"ink field ends inside an entry", CBinaryReply().Status(0x04).Field(0x0F, {3, 0x01, 0x00, 50, 0x03}).Build(),
         DecodeFailure::PartialInkEntry},
        {"field longer than the data", CBinaryReply().Status(0x04).FieldWithLength(0x04, 5, {0x10}).Build(),
         DecodeFailure::Truncated},
        {"length byte missing", CBinaryReply().Status(0x04).Raw({0x04}).Build(), DecodeFailure::Truncated},
        {"paper remaining cut short", CBinaryReply().Status(0x04).Raw({0x21, 3, 1, 2}).Build(),
         DecodeFailure::Truncated},
        {"job cut short", CBinaryReply().Status(0x04).FieldWithLength(0x19, 9, {0, 1, 2}).Build(),
         DecodeFailure::Truncated},
    };
    for (const auto& c : aCases) {
        const SDecoded decoded = Decode(c.vecReply);
        EXPECT_EQ(decoded.nResult, 0) << c.pszName;
        EXPECT_EQ(decoded.failure, c.failure) << c.pszName << ": " << DecodeFailureName(decoded.failure);
    }
}

// Reads are bounded by the received bytes, the loop by the field-area length.
TEST(BinaryDecoder, FieldAreaLengthEndsTheLoop)
{
    // Bytes after the field area are not looked at.
    SDecoded decoded = Decode(CBinaryReply().Status(0x04).Raw({0x01, 0x07, 0xEE}).AreaLength(3).Build());
    // The status field takes three bytes (code, length, value), so an area length of 3 stops the
    // loop right behind it. The next bytes look like a status field with length 7; read as a
    // field, they would fail the decode.
    EXPECT_EQ(decoded.nResult, 1);
    EXPECT_EQ(decoded.record.bStatusCode, 0x04);

    // A field that starts inside the area is read whole even where it runs past the area's end.
    decoded = Decode(CBinaryReply().Status(0x04).Warnings({0x10, 0x11}).AreaLength(4).Build());
    // The status field covers offsets 0 to 2 and the warning field starts at offset 3, inside an
    // area of 4. The loop checks only where a field starts, so all four bytes of the warning field
    // are read, up to offset 6.
    EXPECT_EQ(decoded.nResult, 1);
    EXPECT_EQ(decoded.record.bWarningCount, 2);
}

TEST(BinaryDecoder, UnknownFieldsAreSkippedByTheirLength)
{
    // The data of the unknown field resembles a status field, and the last field has a length of
    // zero. The decoder has to move on by code, length byte and data together; a step of the wrong
    // size would leave it in the middle of a field and misread what follows.
    const RawStatusRecord record =
        DecodeOk(CBinaryReply().Field(0x33, {0x01, 0x01, 0x07}).Status(0x04).Field(0x00, {}).Build());
    EXPECT_EQ(record.bStatusCode, 0x04);
}

TEST(BinaryDecoder, PaperRemainingAlwaysTakesFiveBytes)
{
    // The field is code, length byte and three data bytes, and the length byte is ignored.
    // Following it would go wrong for each value except 3: with 0 the data would be read as
    // fields, and with 255 the next field would lie far beyond the reply. The status behind it
    // proves the step of five.
    for (uint8_t bLengthByte : {0, 1, 3, 9, 255}) {
        const RawStatusRecord record =
            DecodeOk(CBinaryReply().PaperRemain(0x01, 0x02, 0x03, bLengthByte).Status(0x04).Build());
        EXPECT_EQ(record.bStatusCode, 0x04) << int(bLengthByte);
        EXPECT_EQ(record.bPaperRemainPresent, 1);
        EXPECT_EQ(record.abPaperRemain[0], 0x01);
        EXPECT_EQ(record.abPaperRemain[2], 0x03);
    }
}

TEST(BinaryDecoder, FieldsAreCutToTheRecord)
{
    // The 35 codes run from 0x40 to 0x62, so each stored code shows its position. Thirty are kept,
    // and the last of them is 0x40 + 29, that is 0x5D.
    Bytes vecWarnings(35);
    for (size_t nIndex = 0; nIndex < vecWarnings.size(); ++nIndex)
        vecWarnings[nIndex] = static_cast<uint8_t>(0x40 + nIndex);
    const RawStatusRecord record = DecodeOk(CBinaryReply()
                                                .Status(0x04)
                                                .Warnings(vecWarnings)
                                                .PaperPath(Bytes(12, 0x07))
                                                .Job(0, 7, std::string(40, 'j'))
                                                .Field(0x0E, {0xAB, 0xCD})
                                                .Build());
    // Cutting limits only what is stored, not how far the decoder moves: the fields after the long
    // ones still decode. The two-byte flags field shows that the value is built byte by byte with
    // the first byte highest, so AB CD gives 0xABCD rather than filling the upper half.
    EXPECT_EQ(record.bWarningCount, 30);
    EXPECT_EQ(record.abWarning[29], 0x40 + 29);
    EXPECT_EQ(record.abPaperPath[9], 0x07);
    EXPECT_EQ(record.bPaperRemainPresent, 0);     // the byte after the paper path is untouched
    EXPECT_EQ(std::string(record.szJobName), std::string(32, 'j'));
    EXPECT_EQ(record.dwRcFlags, 0xABCDu);
}

TEST(BinaryDecoder, InkCodeFromTheIdentificationTables)
{
    // Entries before the tested one fill positions 0 to j-1 with a known code.
    const struct {
        // A code the tables know is kept, whatever its colour. For an unknown code the colour is
        // searched in the table, starting at the entry's own position and wrapping at the end.
        // Colour 0x00 belongs to two codes, so position matters: position 1 finds 0x0B, while
        // position 2 passes both and wraps round to 0x01.
        const char* pszName;
        size_t nPosition;
        uint8_t bCode;
        uint8_t bColour;
        uint16_t wExpectedCode;
    } aCases[] = {
        {"known code keeps code and colour", 0, 0x0B, 0x07, 0x0B},
        {"code 0x09, colour 0x02 at j=0", 0, 0x09, 0x02, 0x04},
        {"colour 0x00 at j=0", 0, 0x09, 0x00, 0x01},
        {"colour 0x00 at j=1: search starts at 1", 1, 0x09, 0x00, 0x0B},
        {"colour 0x00 at j=2 wraps to 0", 2, 0x09, 0x00, 0x01},
        {"colour 0x05 at j=7", 7, 0x09, 0x05, 0x07},
        {"colour 0x02 at j=9 wraps", 9, 0x09, 0x02, 0x04},
    };
    for (const auto& c : aCases) {
        // The filler entries have a known code, so they need no search and cannot fail. Position 9
        // makes ten entries in all, the most the record takes.
        std::vector<InkEntry> vecEntries(c.nPosition, InkEntry{0x03, 0x01, 50});
        vecEntries.push_back({c.bCode, c.bColour, 50});
        const RawStatusRecord record = DecodeOk(CBinaryReply().Status(0x04).Inks(vecEntries).Build());
        EXPECT_EQ(record.awInkCode[c.nPosition], c.wExpectedCode) << c.pszName;
        EXPECT_EQ(record.awInkColour[c.nPosition], c.bColour) << c.pszName;
        EXPECT_EQ(record.bInkCount, c.nPosition + 1) << c.pszName;
    }
}

TEST(BinaryDecoder, RemainingByteValues)
{
    // The letters have codes above 100 ('i' is 105, 'n' is 110, 'r' is 114, 'w' is 119), so they
    // must be recognised before the range check. In the other order each of them would be turned
    // into a full cartridge of 100.
    const struct {
        uint8_t bByte;
        uint8_t bValue;
        bool bOverwritten;
    } aCases[] = {
        {'n', INKREMAIN_NA, false}, {'r', INKREMAIN_RE_WE, false}, {'w', INKREMAIN_RE_WE, false},
        {'i', INKREMAIN_CI, false}, {0, 0, false},                 {100, 100, false},
        {101, 100, true},           {0xFF, 100, true},             {'x', 100, true},
    };
    for (const auto& c : aCases) {
        Bytes vecReply = CBinaryReply().Status(0x04).Inks({{0x01, 0x00, c.bByte}}).Build();
        // The ink field is the last one and its entry has three bytes, so the remaining amount is
        // the final byte of the reply. A field added after the ink field would make this index
        // point elsewhere.
        const size_t nRemainAt = vecReply.size() - 1;
        RawStatusRecord record;
        ASSERT_EQ(ConvertStatusInfo(record, vecReply.data(), vecReply.size()), 1);
        EXPECT_EQ(record.abInkRemain[0], c.bValue) << int(c.bByte);
        // The reply itself keeps 100 in place of a value out of range.
        EXPECT_EQ(vecReply[nRemainAt], c.bOverwritten ? 100 : c.bByte) << int(c.bByte);
    }
}

TEST(BinaryDecoder, DecodingAgainGivesTheSameRecord)
{
    // The value 0xC8 is 200 and out of range, so the first pass replaces it with 100 in the reply;
    // the second pass reads 100 and gives the same record. The 'w' must stay a letter in the
    // buffer: if its decoded value 254 were written back, the second pass would read it as 100.
    Bytes vecReply = CBinaryReply().Status(0x00).Error(0x05).Inks({{0x01, 0x00, 0xC8}, {0x03, 0x01, 'w'}}).Build();
    RawStatusRecord first;
    RawStatusRecord second;
    ASSERT_EQ(ConvertStatusInfo(first, vecReply.data(), vecReply.size()), 1);
    // The copy is taken after the first pass, which is the one allowed to change the reply. The
    // final comparison then shows that another pass changes nothing more.
    const Bytes vecSaved = vecReply;
    ASSERT_EQ(ConvertStatusInfo(second, vecReply.data(), vecReply.size()), 1);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof(first)), 0);
    EXPECT_EQ(vecReply, vecSaved);
}

TEST(BinaryDecoder, InkEntrySize)
{
    // Only 4 gives four-byte entries with an extra byte; anything else is read as 3.
    for (uint8_t bSize : {0, 3, 5, 0xFF}) {
        // The field holds the size byte and six more bytes, which is two entries of three. Read
        // with the sizes given, 5 for example, the second entry would start in the wrong place and
        // its amount would not be 20.
        const RawStatusRecord record =
            DecodeOk(CBinaryReply().Status(0x04).Field(0x0F, {bSize, 0x01, 0x00, 10, 0x03, 0x01, 20}).Build());
        EXPECT_EQ(record.bInkCount, 2) << int(bSize);
        EXPECT_EQ(record.abInkRemain[1], 20) << int(bSize);
        EXPECT_EQ(record.abInkExtra[0], 0xFF) << int(bSize);
    }
    // An ink field of length zero has not even a size byte. It is accepted and adds no slot, so
    // the decoder must check the length before it reads the size.
    const RawStatusRecord record = DecodeOk(CBinaryReply().Status(0x04).Field(0x0F, {}).Build());
    EXPECT_EQ(record.bInkCount, 0);
}

TEST(BinaryDecoder, ASecondInkFieldContinuesAtTheNextSlot)
{
    RawStatusRecord record = DecodeOk(
        CBinaryReply().Status(0x04).Inks({{0x01, 0x00, 10}, {0x03, 0x01, 20}}).Inks({{0x04, 0x02, 30}}).Build());
    // The entry position runs on across fields, so the third ink goes to slot 2 and the first two
    // are kept. Both counts grow together in a binary reply, because each entry brings a code and
    // an amount.
    EXPECT_EQ(record.bInkCount, 3);
    EXPECT_EQ(record.bInkCodeCount, 3);
    EXPECT_EQ(record.awInkCode[2], 0x04);
    EXPECT_EQ(record.abInkRemain[2], 30);

    // Ten in all is the limit, over any number of fields.
    std::vector<InkEntry> vecSix(6, InkEntry{0x01, 0x00, 50});
    // Each field has six entries and would be fine alone; together they make twelve. A check made
    // per field would let the second one write past the ten slots.
    EXPECT_EQ(Decode(CBinaryReply().Status(0x04).Inks(vecSix).Inks(vecSix).Build()).failure,
              DecodeFailure::TooManyInks);
}

TEST(BinaryDecoder, JobField)
{
    // A job field counts only if its kind is 0 to 3 and it has at least five data bytes, one for
    // the kind and four for the id; the name may be empty. Any other job field is skipped without
    // failing the reply, and id and name keep their defaults of 0 and the empty string.
    const struct {
        const char* pszName;
        CBinaryReply reply;
        uint32_t dwJobId;
        const char* pszJobName;
    } aCases[] = {
        {"kind 0", CBinaryReply().Job(0, 42, "a"), 42, "a"},
        {"kind 3 without a name", CBinaryReply().Job(3, 0xFFFFFFFE, ""), 0xFFFFFFFE, ""},
        {"kind 4 is skipped", CBinaryReply().Job(4, 42, "a"), 0, ""},
        {"kind 0 with 3 data bytes is skipped", CBinaryReply().Field(0x19, {0, 42, 0}), 0, ""},
        {"kind 1 with 4 data bytes is skipped", CBinaryReply().Field(0x19, {1, 42, 0, 0}), 0, ""},
        {"empty job field is skipped", CBinaryReply().Field(0x19, {}), 0, ""},
    };
    for (const auto& c : aCases) {
        // The case table is const, so the status field is added to a copy of the case's builder.
        CBinaryReply reply = c.reply;
        // The status after the job field shows that the decoder found the next field.
        const RawStatusRecord record = DecodeOk(reply.Status(0x04).Build());
        EXPECT_EQ(record.bStatusCode, 0x04) << c.pszName;
        EXPECT_EQ(record.dwJobId, c.dwJobId) << c.pszName;
        EXPECT_STREQ(record.szJobName, c.pszJobName) << c.pszName;
    }
}

// ---------------------------------------------------------------------------------------------
// ASCII decoder

TEST(AsciiDecoder, EveryFieldOfAFullReply)
{
    // The 22 groups listed would be too many, so count them when changing this: the first row
    // gives the ink codes and the second the colours, ten each. The position of a group alone
    // decides which array it goes to.
    const RawStatusRecord record = DecodeOk(CAsciiReply()
                                                .Status(0x00)
                                                .Error(0x05)
                                                .Iq({"NA", "RE", "WE", "CI", "5A", "00"})
                                                .Warnings({0x10, 0x21, 0x44})
                                                .InkGroups({0x0101, 0x0003, 0, 0, 0, 0, 0, 0, 0, 0,
                                                            0x0200, 0x0001, 0, 0, 0, 0, 0, 0, 0, 0xFFFF})
                                                .Build());
    EXPECT_EQ(record.bStatusCode, 0x00);
    EXPECT_EQ(record.bErrorCode, 0x05);
    EXPECT_EQ(record.bInkCount, 6);
    const uint8_t abRemain[] = {INKREMAIN_NA, INKREMAIN_RE_WE, INKREMAIN_RE_WE, INKREMAIN_CI, 90, 0};
    EXPECT_EQ(std::memcmp(record.abInkRemain, abRemain, sizeof(abRemain)), 0);
    EXPECT_EQ(record.bWarningCount, 3);
    EXPECT_EQ(record.abWarning[2], 0x44);
    EXPECT_EQ(record.bInkCodeCount, 20);
    EXPECT_EQ(record.awInkCode[0], 0x0101);
    EXPECT_EQ(record.awInkCode[1], 0x0003);
    EXPECT_EQ(record.awInkColour[0], 0x0200);
    EXPECT_EQ(record.awInkColour[9], 0xFFFF);
}

TEST(AsciiDecoder, IqTokens)
{
    // A token is two characters. The four names are matched in capitals only; other tokens are
    // read as hexadecimal, so "64" is 100 and "3c" is 60. Values above 100 and tokens that are not
    // hexadecimal both give 100 instead of failing, which is why "na" counts as full and not as
    // INKREMAIN_NA.
    const struct {
        const char* pszToken;
        uint8_t bValue;
    } aCases[] = {
        {"NA", 255}, {"RE", 254}, {"WE", 254}, {"CI", 253}, {"00", 0},   {"64", 100},
        {"3c", 60},  {"65", 100}, {"FF", 100}, {"zz", 100}, {"na", 100}, {"N1", 100},
    };
    for (const auto& c : aCases) {
        const RawStatusRecord record = DecodeOk(CAsciiReply().Status(0x04).Iq({"01", c.pszToken}).Build());
        EXPECT_EQ(record.bInkCount, 2) << c.pszToken;
        EXPECT_EQ(record.abInkRemain[1], c.bValue) << c.pszToken;
    }
}

TEST(AsciiDecoder, ListsUpToTheirLimits)
{
    const std::vector<std::string> vecTenTokens(kMaxIqTokens, "32");
    const Bytes vecThirtyCodes(kMaxWarnings, 0x10);
    const std::vector<uint16_t> vecTwentyGroups(kMaxInkGroups, 0x0102);
    const RawStatusRecord record = DecodeOk(CAsciiReply()
                                                .Status(0x04)
                                                .Iq(vecTenTokens)
                                                .Warnings(vecThirtyCodes, "")
                                                .InkGroups(vecTwentyGroups, "")
                                                .Build());
    // Each list is filled exactly to its limit and must still be accepted; MalformedRepliesFail
    // has the same lists with one item more. Together they pin the limit from both sides, so a
    // comparison that is off by one fails in one of the two tests.
    EXPECT_EQ(record.bInkCount, kMaxIqTokens);
    EXPECT_EQ(record.bWarningCount, kMaxWarnings);
    EXPECT_EQ(record.bInkCodeCount, kMaxInkGroups);
    EXPECT_EQ(record.awInkColour[9], 0x0102);

    // Twelve groups: ten ink codes, then two colours.
    const RawStatusRecord twelve = DecodeOk(CAsciiReply().Status(0x04).InkGroups(std::vector<uint16_t>(12, 7)).Build());
    // The count is the number of groups read, not of inks, so it is 12 although the colour array
    // is only partly filled. Colour slot 2 keeps its default of 0.
    EXPECT_EQ(twelve.bInkCodeCount, 12);
    EXPECT_EQ(twelve.awInkCode[9], 7);
    EXPECT_EQ(twelve.awInkColour[1], 7);
    EXPECT_EQ(twelve.awInkColour[2], 0);
}

TEST(AsciiDecoder, MalformedRepliesFail)
{
    // Unlike the binary decoder, this one rejects a list that is too long instead of cutting it.
    // Reaching the end of the data between fields gives NoEndMark, while reaching it inside a
    // field gives Truncated: "ST:04;" is a finished field, "ST:04" is not.
    const struct {
        const char* pszName;
        Bytes vecReply;
        DecodeFailure failure;
    } aCases[] = {
        {"IQ with 11 tokens", CAsciiReply().Status(0x04).Iq(std::vector<std::string>(11, "32")).Build(),
         DecodeFailure::TooManyIqTokens},
        {"INK with a 21st group", CAsciiReply().Status(0x04).InkGroups(std::vector<uint16_t>(21, 1)).Build(),
         DecodeFailure::TooManyInkGroups},
        {"WR with a 31st code", CAsciiReply().Status(0x04).Warnings(Bytes(31, 0x10)).Build(),
         DecodeFailure::TooManyWarnings},
        {"no ST field", CAsciiReply().Error(0x05).Iq({"10"}).Build(), DecodeFailure::NoStatusField},
        {"no end mark", CAsciiReply().Status(0x04).Build(std::nullopt), DecodeFailure::NoEndMark},
        {"cut inside a hex pair", CAsciiReply().Text("ST:0").Build(std::nullopt), DecodeFailure::Truncated},
        {"cut inside IQ", CAsciiReply().Status(0x04).Text("IQ:5A3").Build(std::nullopt), DecodeFailure::Truncated},
        {"cut before ';'", CAsciiReply().Text("ST:04").Build(std::nullopt), DecodeFailure::Truncated},
        {"ST not hex", CAsciiReply().Text("ST:G4;").Build(), DecodeFailure::BadHexDigits},
        {"ST without ';'", CAsciiReply().Text("ST:04,").Build(), DecodeFailure::MissingSemicolon},
        {"INK group of three digits", CAsciiReply().Status(0x04).Text("INK:123;").Build(),
         DecodeFailure::BadHexDigits},
        {"WR code not hex", CAsciiReply().Status(0x04).Text("WR:10,1X;").Build(), DecodeFailure::BadHexDigits},
    };
    for (const auto& c : aCases) {
        const SDecoded decoded = Decode(c.vecReply);
        EXPECT_EQ(decoded.nResult, 0) << c.pszName;
        EXPECT_EQ(decoded.failure, c.failure) << c.pszName << ": " << DecodeFailureName(decoded.failure);
    }
}

TEST(AsciiDecoder, EndMarks)
{
    for (uint8_t bMark : {0xFF, 0x0C}) {
        // What follows the end mark is not read.
        Bytes vecReply = CAsciiReply().Status(0x04).Build(bMark);
        // This text is a valid error field, so a decoder that read on past the mark would set the
        // error code to 0x05 and fail the check below.
        const std::string strAfter = "ER:05;";
        vecReply.insert(vecReply.end(), strAfter.begin(), strAfter.end());
        const RawStatusRecord record = DecodeOk(vecReply);
        EXPECT_EQ(record.bStatusCode, 0x04) << int(bMark);
        EXPECT_EQ(record.bErrorCode, 0xFF) << int(bMark);
    }
    // An end mark before any "ST:" ends the reply without a status.
    Bytes vecEarly = CAsciiReply().Build(0x0C);
    const std::string strAfter = "ST:04;";
    vecEarly.insert(vecEarly.end(), strAfter.begin(), strAfter.end());
    vecEarly.push_back(0x0C);
    // The second mark makes the bytes after the first one a complete reply of their own. The
    // failure can therefore only come from stopping at the first mark.
    EXPECT_EQ(Decode(vecEarly).failure, DecodeFailure::NoStatusField);
}

TEST(AsciiDecoder, BytesThatStartNoNameAreSkipped)
{
    // When the text at hand is no field name, the decoder must move on by one byte only. In
    // "SST:04;" a step as long as a name would jump over the start of "ST:" and lose the status;
    // "IN" before "IQ:" and "ER" before "ER:" set the same trap. The empty IQ list is accepted and
    // reports no ink.
    const RawStatusRecord record =
        DecodeOk(CAsciiReply().Text("\r\nXY:12;S").Status(0x04).Text("IN").Text("IQ:;").Text("ER").Error(0x06).Build());
    EXPECT_EQ(record.bStatusCode, 0x04);
    EXPECT_EQ(record.bErrorCode, 0x06);
    EXPECT_EQ(record.bInkCount, 0);
}

// ---------------------------------------------------------------------------------------------
// Condition flags

TEST(ConditionFlags, InkStateBitPerSlotAndValue)
{
    // The bit number is four times the slot plus the bit of the value. Slot 2 at 254 gives 4 * 2 +
    // 1 = 9, and slot 8 at 253 gives 4 * 8 + 3 = 35. Ordinary amounts, from 1 to 100, set no bit,
    // however low they are.
    const struct {
        size_t nSlot;
        uint8_t bRemain;
        uint64_t qwFlags;
    } aCases[] = {
        {0, 0, 1ull << 0},           {0, INKREMAIN_RE_WE, 1ull << 1}, {0, INKREMAIN_NA, 1ull << 2},
        {0, INKREMAIN_CI, 1ull << 3}, {2, INKREMAIN_RE_WE, 1ull << 9}, {8, INKREMAIN_CI, 1ull << 35},
        {3, 1, 0},                   {3, 100, 0},                     {3, 252, 0},
        {9, 0, 0},  // slot 9 sets nothing
    };
    for (const auto& c : aCases) {
        // The other slots hold 50, which sets no flag, so the result shows the tested slot alone.
        // Slots left at 0 would each add their empty flag.
        Bytes vecRemain(kMaxInkSlots, 50);
        vecRemain[c.nSlot] = c.bRemain;
        const RawStatusRecord record = Record(0x00, 0x05, {}, vecRemain);
        EXPECT_EQ(GetInkStateFlags(record, 10), c.qwFlags) << c.nSlot << "/" << int(c.bRemain);
    }
}

TEST(ConditionFlags, InkColorNumLimitsTheSlots)
{
    Bytes vecRemain(kMaxInkSlots, 0);
    const RawStatusRecord record = Record(0x00, 0x05, {}, vecRemain);
    // Every slot is empty here, so each slot looked at adds one hexadecimal digit 1: four slots
    // give 0x1111. Zero and negative numbers look at no slot, and numbers above nine stop at nine,
    // so the argument cannot make the function read beyond the record.
    EXPECT_EQ(GetInkStateFlags(record, 4), 0x1111ull);
    EXPECT_EQ(GetInkStateFlags(record, 1), 0x1ull);
    EXPECT_EQ(GetInkStateFlags(record, 0), 0ull);
    EXPECT_EQ(GetInkStateFlags(record, -3), 0ull);
    EXPECT_EQ(GetInkStateFlags(record, 10), 0x111111111ull);
    EXPECT_EQ(GetInkStateFlags(record, 200), 0x111111111ull);
}

TEST(ConditionFlags, WarningBits)
{
    // Codes 0x10 to 0x18 set bit 4 * (code - 0x10), the same spacing as the ink slots: 0x12 gives
    // bit 8 and 0x18 gives bit 32. Other codes set nothing and do not stop the scan, so 0x10 after
    // 0x40 is still found.
    const struct {
        Bytes vecCodes;
        uint64_t qwFlags;
    } aCases[] = {
        {{0x10}, 1ull << 0},  {{0x11}, 1ull << 4},  {{0x17}, 1ull << 28},
        {{0x18}, 1ull << 32}, {{0x0F, 0x19, 0x20, 0x30}, 0},
        {{0x12, 0x40, 0x10}, (1ull << 8) | 1ull},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(GetWarningFlags(Record(0x04, NO_ERROR, c.vecCodes)), c.qwFlags);
}

TEST(ConditionFlags, StoredInTheRecord)
{
    RawStatusRecord record = DecodeOk(CBinaryReply()
                                          .Status(0x00)
                                          .Error(0x05)
                                          .Warnings({0x11})
                                          .Inks({{0x01, 0x00, 50}, {0x03, 0x01, 50}, {0x04, 0x02, 'i'}})
                                          .Build());
    // The third ink is the one with a flag, so an ink number of 3 is just enough to see it; with 2
    // the error flags would stay zero.
    SetConditionFlags(record, 3);
    EXPECT_EQ(record.Condition.qwError, 1ull << 11);   // 'i' at j = 2: bit 4j + 3
    EXPECT_EQ(record.Condition.qwWarning, 1ull << 4);
}

TEST(DominantWarning, ClassOrder)
{
    // The class of a warning is its upper four bits, and the classes rank 2, 4, 3, 1. Within a
    // class the first code sent wins, not the smallest or largest: 0x22 stands before 0x21 and is
    // chosen. An empty list gives 0, the same result as a list whose only code is 0x00.
    const struct {
        Bytes vecCodes;
        uint8_t bDominant;
    } aCases[] = {
        {{}, 0},
        {{0x10, 0x31, 0x45, 0x22, 0x21}, 0x22},    // first of class 2
        {{0x10, 0x31, 0x45, 0x41}, 0x45},          // else first of class 4
        {{0x10, 0x37, 0x31}, 0x37},                // else first of class 3
        {{0x55, 0x12, 0x11}, 0x12},                // else first of class 1
        {{0x55, 0x05, 0xF0}, 0x55},                // else the first code
        {{0x00}, 0x00},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(GetDominantWarning(Record(0x04, NO_ERROR, c.vecCodes)), c.bDominant);
}

// ---------------------------------------------------------------------------------------------
// Status number

struct SStatusCase {
    // Row and status number are both expected because several rows give the same number: rows 32
    // and 33 both give 47. The number alone would not show that the wrong row had matched.
    const char* pszName;
    RawStatusRecord record;
    int nRow;
    int nRealStatusNo;
};

void ExpectStatusNo(const SStatusCase& c, int nInkColorNum = kDefaultInkColorNum)
{
    // No row has the index -2, so an output that GetStatusNo leaves unwritten cannot pass for a
    // match.
    int nRow = -2;
    EXPECT_EQ(GetStatusNo(c.record, nInkColorNum, &nRow), c.nRealStatusNo) << c.pszName;
    EXPECT_EQ(nRow, c.nRow) << c.pszName;
}

TEST(GetStatusNo, EachRowClass)
{
    // The search takes the first row that fits, and the cases follow the table's order. Rows test
    // only what they need: error 0x04 ignores the warning beside it, and status 0x06 ignores its
    // error code. Error 0x05 needs an ink flag for rows 6 to 9; with every ink fine it falls
    // through to row 29, which takes what is left of status 0.
    const SStatusCase aCases[] = {
        {"status 0, no error, no warnings", Record(0x00, NO_ERROR), 0, 21},
        {"error 0x00", Record(0x00, 0x00), 1, 14},
        {"error 0x04", Record(0x00, 0x04, {0x10}), 5, 6},
        {"error 0x05, a slot at 255", Record(0x00, 0x05, {}, {50, 255, 50, 50}), 6, 25},
        {"error 0x05, a slot at 254", Record(0x00, 0x05, {}, {50, 50, 254, 50}), 7, 76},
        {"error 0x05, a slot at 0", Record(0x00, 0x05, {}, {0, 50, 50, 50}), 8, 2},
        {"error 0x05, a slot at 253", Record(0x00, 0x05, {}, {50, 50, 50, 253}), 9, 77},
        {"error 0x06", Record(0x00, 0x06), 10, 5},
        {"error 0x1B", Record(0x00, 0x1B), 21, 44},
        {"error 0x28", Record(0x00, 0x28, {0x30}), 28, 71},
        {"error 0x05 with every ink fine", Record(0x00, 0x05, {}, kInksFine), 29, 9},
        {"error not in the table", Record(0x00, 0x08), 29, 9},
        {"status 0x05", Record(0x05, NO_ERROR), 30, 50},
        {"status 0x06", Record(0x06, 0x01), 31, 45},
        {"status 0x0B", Record(0x0B, NO_ERROR), 32, 47},
        {"status 0x0C", Record(0x0C, NO_ERROR), 33, 47},
        {"warning 0x30", Record(0x04, NO_ERROR, {0x30}), 34, 51},
        {"warning 0x37", Record(0x04, NO_ERROR, {0x37}), 41, 51},
        {"warning 0x10", Record(0x04, NO_ERROR, {0x10}), 42, 20},
        {"warning 0x17", Record(0x04, NO_ERROR, {0x17}), 49, 20},
        {"warning 0x20", Record(0x04, NO_ERROR, {0x20}), 50, 32},
        {"warning 0x21", Record(0x04, NO_ERROR, {0x21}), 51, 64},
        {"warning 0x40", Record(0x04, NO_ERROR, {0x40}), 52, 48},
        {"status 0x02", Record(0x02, NO_ERROR), 53, 11},
        {"status 0x03", Record(0x03, NO_ERROR), 54, 11},
        {"status 0x04", Record(0x04, NO_ERROR), 55, 1},
        {"status 0x07", Record(0x07, NO_ERROR), 56, 10},
        {"status 0x01", Record(0x01, NO_ERROR), 57, 21},
        {"no status (0xFF)", Record(0xFF, NO_ERROR), 57, 21},
    };
    for (const SStatusCase& c : aCases)
        ExpectStatusNo(c);
}

TEST(GetStatusNo, RowOrderDecides)
{
    // Each record fits more than one row, so these cases fail if rows are moved even when the rows
    // themselves stay the same. For 0x10 then 0x38 the dominant code has no row; the search does
    // not go back to 0x10 but falls to row 55, the row of status 0x04.
    const SStatusCase aCases[] = {
        // The 255 mask is tried before the 0 mask, whatever the slots' order.
        {"slot at 255 and slot at 0", Record(0x00, 0x05, {}, {255, 0, 50, 50}), 6, 25},
        {"slot at 0 and slot at 255", Record(0x00, 0x05, {}, {0, 255, 50, 50}), 6, 25},
        {"slot at 0 and slot at 254", Record(0x00, 0x05, {}, {0, 254, 50, 50}), 7, 76},
        {"slot at 253 and slot at 0", Record(0x00, 0x05, {}, {253, 0, 50, 50}), 8, 2},
        // Status 0 with a warning but no error stops at row 29 before the warning rows.
        {"status 0, no error, warning 0x10", Record(0x00, NO_ERROR, {0x10}), 29, 9},
        {"status 0x05 with warning 0x10", Record(0x05, NO_ERROR, {0x10}), 30, 50},
        {"status 0x04 with warning 0x10", Record(0x04, NO_ERROR, {0x10}), 42, 20},
        {"error rows need status 0", Record(0x04, 0x05, {}, {0, 0, 0, 0}), 55, 1},
        // The dominant warning picks the row, not the first code.
        {"0x10 then 0x33", Record(0x04, NO_ERROR, {0x10, 0x33}), 37, 51},
        {"0x33 then 0x40", Record(0x04, NO_ERROR, {0x33, 0x40}), 52, 48},
        {"0x33, 0x40, 0x21", Record(0x04, NO_ERROR, {0x33, 0x40, 0x21}), 51, 64},
        {"dominant 0x38 has no row", Record(0x04, NO_ERROR, {0x10, 0x38}), 55, 1},
        {"dominant 0x18 has no row", Record(0x03, NO_ERROR, {0x18}), 54, 11},
    };
    for (const SStatusCase& c : aCases)
        ExpectStatusNo(c);
}

TEST(GetStatusNo, InkColorNumLimitsTheInkTest)
{
    Bytes vecSlot5Out(kMaxInkSlots, 50);
    // All slots are filled with 50 first, so the single empty slot is the only one that can set a
    // flag, whatever ink number the case uses.
    vecSlot5Out[5] = 0;
    Bytes vecSlot8Out(kMaxInkSlots, 50);
    vecSlot8Out[8] = 0;
    Bytes vecSlot9Out(kMaxInkSlots, 50);
    vecSlot9Out[9] = 0;
    // With 4 inks, slots 0 to 3 are looked at and the empty slot 5 is missed, so the error ends at
    // row 29; with 6 inks it is seen and row 8 matches. Slot 9 has no flag at all, so no ink
    // number makes it count.
    const struct {
        SStatusCase c;
        int nInkColorNum;
    } aCases[] = {
        {{"slot 5 out, 4 inks", Record(0x00, 0x05, {}, vecSlot5Out), 29, 9}, 4},
        {{"slot 5 out, 6 inks", Record(0x00, 0x05, {}, vecSlot5Out), 8, 2}, 6},
        {{"slot 8 out, 10 inks", Record(0x00, 0x05, {}, vecSlot8Out), 8, 2}, 10},
        {{"slot 8 out, 12 inks", Record(0x00, 0x05, {}, vecSlot8Out), 8, 2}, 12},
        {{"slot 9 out, 10 inks", Record(0x00, 0x05, {}, vecSlot9Out), 29, 9}, 10},
        {{"no inks looked at", Record(0x00, 0x05, {}, vecSlot5Out), 29, 9}, 0},
        // Slots the reply did not fill hold 0 and count as empty.
        {{"two inks reported, four looked at", Record(0x00, 0x05, {}, {50, 50}), 8, 2}, 4},
        {{"two inks reported, two looked at", Record(0x00, 0x05, {}, {50, 50}), 29, 9}, 2},
    };
    for (const auto& c : aCases)
        ExpectStatusNo(c.c, c.nInkColorNum);
}

// A cartridge runs out: the reply decodes, the tables give the status, its row and its picture.
TEST(GetStatusNo, FromReplyToStatusInfo)
{
    // Only slot 2 is empty, which sets bit 8, and that bit is part of the mask of row 8. The
    // warning in the reply does not matter, since the error rows come before the warning rows.
    std::vector<InkEntry> vecEight = {{0x01, 0x00, 40}, {0x0B, 0x00, 35}, {0x03, 0x01, 0},  {0x04, 0x02, 50},
                                      {0x05, 0x03, 60}, {0x0A, 0x08, 70}, {0x06, 0x04, 80}, {0x07, 0x05, 90}};
    const RawStatusRecord record =
        DecodeOk(CBinaryReply().Status(0x00).Error(0x05).Warnings({0x11}).Inks(vecEight).Build());
    int nRow = -1;
    const int nReal = GetStatusNo(record, 8, &nRow);
    EXPECT_EQ(nReal, 2);
    EXPECT_EQ(nRow, 8);
    // The channel the reply came from decides which kind of info row is searched; 0x10000005 gives
    // kind 1. Real status 2 then leads to row 5 of the info table, whose display key leads to the
    // picture.
    const int nInfo = SearchStatusInfo(ReplyKindOfChannel(0x10000005), nReal);
    ASSERT_GE(nInfo, 0);
    const StatusInfoRow& info = g_aStatusInfoTable[nInfo];
    EXPECT_EQ(info.nSimpleStatusNo, 10);
    EXPECT_EQ(info.nMessageA, 3524);
    EXPECT_EQ(info.nSoundId, 16008);
    const DisplayRow* pDisplay = FindDisplayRow(info.nDisplayKey);
    ASSERT_NE(pDisplay, nullptr);
    EXPECT_EQ(pDisplay->nResource2, 761);
}

// ---------------------------------------------------------------------------------------------
// Agreement with the simulated printer's replies

struct SSimCase {
    // The state is both the input of the simulator and the source of the expected values, so a
    // case needs no separate list of results.
    const char* pszName;
    sim::PrinterState state;
};

std::vector<SSimCase> SimCases()
{
    std::vector<SSimCase> vecCases;
    vecCases.push_back({"ready", sim::ReadyState()});

    // This case mixes the empty value with two letter codes and leaves slot 0 in use, so a shift
    // by one slot would show. The two warnings come from different classes, but the record must
    // keep them in the order sent.
    sim::PrinterState out = sim::ReadyState();
    out.statusCode = 0x00;
    out.errorCode = 0x05;
    out.inks[1].remaining = 0;
    out.inks[2].remaining = 'n';
    out.inks[3].remaining = 'i';
    out.warningCount = 2;
    out.warnings[0] = 0x10;
    out.warnings[1] = 0x33;
    vecCases.push_back({"ink out with warnings", out});

    sim::PrinterState full = sim::ReadyState();
    full.statusCode = 0x03;
    full.inkEntrySize = 4;
    full.inkCount = 8;
    // Codes and colours come from the identification tables themselves, so each code is known and
    // must come back unchanged. The amounts and extra bytes grow with the slot, which shows
    // entries that were swapped; slots 6 and 7 get letters afterwards.
    for (size_t nSlot = 0; nSlot < 8; ++nSlot)
        full.inks[nSlot] = sim::InkSlot{kInkIdCode[nSlot], kInkIdColour[nSlot], static_cast<uint8_t>(10 * nSlot),
                                        static_cast<uint8_t>(0xE0 + nSlot)};
    full.inks[6].remaining = 'r';
    full.inks[7].remaining = 'w';
    full.hasJob = true;
    // The kind must be one the decoder accepts, 0 to 3; with another kind the job field would be
    // skipped and the id and name would not match the state.
    full.jobKind = 2;
    full.jobId = 0x00BC614E;
    std::strcpy(full.jobName, "Quarterly figures.xlsx");
    full.hasPaperRemaining = true;
    full.paperRemaining[0] = 1;
    full.paperRemaining[1] = 0x01;
    full.paperRemaining[2] = 0x2C;
    full.hasRcFlags = true;
    full.rcFlags = 0x80000001;
    full.hasLogo = true;
    full.logo = 0x00010203;
    full.paperPathLen = 2;
    full.paperPath[0] = 0x11;
    full.paperPath[1] = 0x22;
    vecCases.push_back({"eight inks, job, paper and flags", full});

    sim::PrinterState colourOnly = sim::ReadyState();
    colourOnly.inks[0].code = 0x09;     // not a known code: found by its colour
    colourOnly.inks[0].colour = 0x02;
    vecCases.push_back({"code found by colour", colourOnly});

    // The number is taken before the loop because the loop appends to the same vector; testing
    // against the live size would never end.
    const size_t nBinary = vecCases.size();
    for (size_t nIndex = 0; nIndex < nBinary; ++nIndex) {
        // This has to be a copy and not a reference: it is changed to ASCII while the binary case
        // must stay, and push_back may move the elements, which would leave a reference dangling.
        SSimCase ascii = vecCases[nIndex];
        ascii.state.format = sim::ReplyFormat::Ascii;
        vecCases.push_back(ascii);
    }
    return vecCases;
}

uint8_t RemainOf(uint8_t bSent)
{
    // The state holds the amount as the byte of a binary reply, for the ASCII cases too. This
    // states the decoder's mapping a second time on purpose, so an error there is not copied into
    // the expectation. As in the decoder, letters come before the range check.
    switch (bSent) {
    case 'n': return INKREMAIN_NA;
    case 'r':
    case 'w': return INKREMAIN_RE_WE;
    case 'i': return INKREMAIN_CI;
    default: return bSent <= 100 ? bSent : 100;
    }
}

TEST(SimulatedPrinter, DecodedRecordMatchesTheState)
{
    for (const SSimCase& c : SimCases()) {
        const sim::PrinterState& state = c.state;
        const bool bAscii = state.format == sim::ReplyFormat::Ascii;
        const std::string strName = std::string(c.pszName) + (bAscii ? " (ASCII)" : " (binary)");
        const RawStatusRecord record = DecodeOk(sim::BuildStatusReply(state));

        EXPECT_EQ(record.bStatusCode, state.statusCode) << strName;
        // A negative error code in the state stands for no error field, and the record then keeps
        // its default of 0xFF.
        EXPECT_EQ(record.bErrorCode, state.errorCode < 0 ? 0xFF : state.errorCode) << strName;
        // The counts are asserted, not just expected, because the comparisons after them use the
        // state's counts as lengths. A mismatch ends the test at once, and the cases after it are
        // not run.
        ASSERT_EQ(record.bWarningCount, state.warningCount) << strName;
        EXPECT_EQ(std::memcmp(record.abWarning, state.warnings, state.warningCount), 0) << strName;
        ASSERT_EQ(record.bInkCount, state.inkCount) << strName;
        // An ASCII reply from the simulator carries the groups of all slots, codes and colours, so
        // the count is twice the number of slots and does not depend on the inks fitted. A binary
        // reply counts one code per entry.
        EXPECT_EQ(record.bInkCodeCount, bAscii ? 2 * sim::kMaxInks : state.inkCount) << strName;
        for (size_t nSlot = 0; nSlot < state.inkCount; ++nSlot) {
            const sim::InkSlot& ink = state.inks[nSlot];
            const std::string strSlot = strName + ", slot " + std::to_string(nSlot);
            EXPECT_EQ(record.abInkRemain[nSlot], RemainOf(ink.remaining)) << strSlot;
            EXPECT_EQ(record.awInkColour[nSlot], ink.colour) << strSlot;
            // ASCII carries the code as sent; binary maps an unknown code through its colour.
            const uint16_t wCode = (!bAscii && ink.code == 0x09) ? 0x04 : ink.code;
            EXPECT_EQ(record.awInkCode[nSlot], wCode) << strSlot;
            // The extra byte exists only in binary entries of four bytes. In the other replies the
            // record must keep 0xFF, even if the state has a value for it.
            EXPECT_EQ(record.abInkExtra[nSlot], (!bAscii && state.inkEntrySize == 4) ? ink.extra : 0xFF) << strSlot;
        }
        if (bAscii)
            continue;   // job, paper, RC flags and logo exist only in binary replies
        EXPECT_EQ(record.dwJobId, state.hasJob ? state.jobId : 0u) << strName;
        EXPECT_STREQ(record.szJobName, state.hasJob ? state.jobName : "") << strName;
        EXPECT_EQ(record.bPaperRemainPresent, state.hasPaperRemaining ? 1 : 0) << strName;
        if (state.hasPaperRemaining)
            EXPECT_EQ(std::memcmp(record.abPaperRemain, state.paperRemaining, 3), 0) << strName;
        EXPECT_EQ(record.dwRcFlags, state.hasRcFlags ? state.rcFlags : 0xFFFFFFFFu) << strName;
        EXPECT_EQ(record.dwLogo, state.hasLogo ? state.logo : 0xFFFFFFFFu) << strName;
        // The whole array is compared and not just the length sent, so the bytes behind the path
        // must be zero in the record as they are in the state.
        EXPECT_EQ(std::memcmp(record.abPaperPath, state.paperPath, sim::kMaxPaperPath), 0) << strName;
    }
}

TEST(SimulatedPrinter, MalformedRepliesFail)
{
    // The variants cover both formats, and each starts from the ready state, which decodes when it
    // is left alone. The rejection therefore comes from the change that the variant makes.
    const sim::Malformation aVariants[] = {
        sim::Malformation::StatusLength2, sim::Malformation::AreaTooLong,  sim::Malformation::NoStatusField,
        sim::Malformation::EmptyArea,     sim::Malformation::BadHeader,    sim::Malformation::TooManyInks,
        sim::Malformation::AsciiNoEnd,    sim::Malformation::AsciiTooManyIq,
    };
    for (sim::Malformation variant : aVariants) {
        // Only the result is checked, since the exact failure codes are covered by the decoder
        // tests above. The variant is printed as a number because an enum class has no stream
        // output of its own.
        EXPECT_EQ(Decode(sim::BuildMalformedReply(sim::ReadyState(), variant)).nResult, 0)
            << static_cast<int>(variant);
    }
}

}  // namespace
