// Replies of the simulated printer, byte for byte, and the broken variants its faults hand out.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "outside/simprinter/reply_builder.h"

namespace {

using namespace sim;
using Bytes = std::vector<uint8_t>;

// Ten bytes, and the two length bytes follow. That is why field areas start at offset 12 in the
// tests below.
const std::string kBinaryHeader = "@BDC ST2\r\n";
const std::string kAsciiHeader = "@BDC ST\r\n";

// Joins the parts in the order given; an empty part adds nothing.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Copies the characters only, without a terminating zero, since the replies carry none.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A binary reply with the given field area.
Bytes Binary(const Bytes& area)
{
    // The length goes low byte first and counts the area alone, not the header or itself. The
    // ready state's area has 18 bytes, so its length bytes are 12 00. The casts keep the low 8
    // bits of each half.
    return Concat({Text(kBinaryHeader), {static_cast<uint8_t>(area.size()), static_cast<uint8_t>(area.size() >> 8)}, area});
}

// One field as sent: a type byte, a length byte and then the data. The length isn't kept because
// data.size() gives it.
struct Field {
    uint8_t type;
    Bytes data;
};

// Splits a binary reply into its fields; fails the test when the lengths do not add up.
std::vector<Field> Fields(const Bytes& reply)
{
    std::vector<Field> fields;
    // EXPECT only records the failure and goes on, and ASSERT can't be used in a function that
    // returns a value. The explicit return below is what keeps reply[10] and reply[11] from being
    // read past the end.
    EXPECT_GE(reply.size(), 12u);
    if (reply.size() < 12) {
        return fields;
    }
    const size_t area = reply[10] | (reply[11] << 8);
    EXPECT_EQ(area, reply.size() - 12);
    size_t pos = 12;
    // A field needs at least its type and length byte. A single byte left over ends the loop and
    // then shows up as a mismatch in the final position check.
    while (pos + 2 <= reply.size()) {
        const size_t length = reply[pos + 1];
        EXPECT_LE(pos + 2 + length, reply.size()) << "field at " << pos;
        // The expectation above doesn't stop the loop, so this check must come before the copy;
        // otherwise the iterators would run past the reply.
        if (pos + 2 + length > reply.size()) {
            break;
        }
        fields.push_back({reply[pos], Bytes(reply.begin() + pos + 2, reply.begin() + pos + 2 + length)});
        pos += 2 + length;
    }
    EXPECT_EQ(pos, reply.size());
    return fields;
}

// A default state sends only the status field 01 01 04, as the cases below expect. Each optional
// field can thus be tested on its own.
PrinterState Bare() { return PrinterState{}; }

// The ink field's length 0x0D is 1 + 4 * 3: one byte giving the entry size 3, then three bytes for
// each of the four inks, the last of them the remaining amount (90, 70, 50, 30).
TEST(ReplyBuilder, ReadyStateIsStatusAndFourInks)
{
    EXPECT_EQ(BuildStatusReply(ReadyState()),
              Binary({0x01, 0x01, 0x04,
                      0x0F, 0x0D, 0x03, 0x0B, 0x00, 90, 0x03, 0x01, 70, 0x04, 0x02, 50, 0x05, 0x03, 30}));
}

TEST(ReplyBuilder, EachOptionalBinaryField)
{
    struct Case {
        const char* name;
        std::function<void(PrinterState&)> change;
        Bytes field;
    };
    // Byte order differs by field: rcFlags and logo go high byte first, jobId low byte first. An
    // error code of 0 still produces a field, so it isn't the same as having no error. The job
    // field's length is 1 + 4 plus the name without a terminator, 7 for "AB". An ink entry size of
    // 5 is announced as 5 although the entry carries three bytes, giving length 4.
    const Case cases[] = {
        {"error", [](PrinterState& s) { s.errorCode = 0x05; }, {0x02, 0x01, 0x05}},
        {"error 0", [](PrinterState& s) { s.errorCode = 0; }, {0x02, 0x01, 0x00}},
        {"warnings", [](PrinterState& s) { s.warningCount = 2; s.warnings[0] = 0x10; s.warnings[1] = 0x21; },
         {0x04, 0x02, 0x10, 0x21}},
        {"paper path", [](PrinterState& s) { s.paperPathLen = 2; s.paperPath[0] = 1; s.paperPath[1] = 7; },
         {0x06, 0x02, 0x01, 0x07}},
        {"rc flags big-endian", [](PrinterState& s) { s.hasRcFlags = true; s.rcFlags = 0x01020304; },
         {0x0E, 0x04, 0x01, 0x02, 0x03, 0x04}},
        {"ink entry size 4", [](PrinterState& s) { s.inkEntrySize = 4; s.inkCount = 1; s.inks[0] = {0x0B, 0x00, 'i', 0x77}; },
         {0x0F, 0x05, 0x04, 0x0B, 0x00, 'i', 0x77}},
        {"odd ink entry size sent as is", [](PrinterState& s) { s.inkEntrySize = 5; s.inkCount = 1; s.inks[0] = {0x09, 0x02, 'n', 0x77}; },
         {0x0F, 0x04, 0x05, 0x09, 0x02, 'n'}},
        {"job id little-endian", [](PrinterState& s) { s.hasJob = true; s.jobKind = 1; s.jobId = 0x12345678; std::strcpy(s.jobName, "AB"); },
         {0x19, 0x07, 0x01, 0x78, 0x56, 0x34, 0x12, 'A', 'B'}},
        {"job without name", [](PrinterState& s) { s.hasJob = true; s.jobKind = 3; s.jobId = 9; },
         {0x19, 0x05, 0x03, 0x09, 0x00, 0x00, 0x00}},
        {"paper remaining", [](PrinterState& s) { s.hasPaperRemaining = true; s.paperRemaining[0] = 1; s.paperRemaining[1] = 2; s.paperRemaining[2] = 3; },
         {0x21, 0x03, 0x01, 0x02, 0x03}},
        {"logo big-endian", [](PrinterState& s) { s.hasLogo = true; s.logo = 0xA1B2C3D4; },
         {0x24, 0x04, 0xA1, 0xB2, 0xC3, 0xD4}},
    };
    for (const Case& c : cases) {
        // Starts anew for each case, so no change carries over into the next.
        PrinterState state = Bare();
        c.change(state);
        // The status field always stands in front, and the changed field is the only other one.
        EXPECT_EQ(BuildStatusReply(state), Binary(Concat({{0x01, 0x01, 0x04}, c.field}))) << c.name;
    }
}

TEST(ReplyBuilder, AllFieldsComeInTypeOrderAndAddUp)
{
    // Starts from the ready state for its inks and then switches on the remaining fields. Numbers
    // not set here keep their defaults, as only the types are compared.
    PrinterState state = ReadyState();
    state.statusCode = 0x00;
    state.errorCode = 0x05;
    state.warningCount = 1;
    state.warnings[0] = 0x10;
    state.paperPathLen = 1;
    state.paperPath[0] = 2;
    state.hasRcFlags = true;
    state.hasJob = true;
    std::strcpy(state.jobName, "Report.pdf");
    state.hasPaperRemaining = true;
    state.hasLogo = true;

    std::vector<uint8_t> types;
    // Fields() also checks that the lengths add up to the whole reply, so this covers sizes as
    // well as order.
    for (const Field& field : Fields(BuildStatusReply(state))) {
        types.push_back(field.type);
    }
    EXPECT_EQ(types, (Bytes{0x01, 0x02, 0x04, 0x06, 0x0E, 0x0F, 0x19, 0x21, 0x24}));
}

// The counts in the state may exceed what a field can take: 12 inks are cut to 10, 40 warnings to
// 30, 11 path bytes to 10. A job name ends at 32 bytes.
TEST(ReplyBuilder, CountsAboveTheFieldLimitsAreCut)
{
    PrinterState state = Bare();
    state.inkCount = 12;
    state.warningCount = 40;
    state.paperPathLen = 11;
    state.hasJob = true;
    // With the array full and no zero in it, the builder has to stop at the limit by itself.
    // Searching for the end of the string would read past the array.
    std::memset(state.jobName, 'x', sizeof(state.jobName));   // no terminating zero

    for (const Field& field : Fields(BuildStatusReply(state))) {
        switch (field.type) {
        // One byte for the entry size and ten entries of three bytes, 31 in all.
        case 0x0F: EXPECT_EQ(field.data.size(), 1u + 10 * 3); break;
        case 0x04: EXPECT_EQ(field.data.size(), 30u); break;
        case 0x06: EXPECT_EQ(field.data.size(), 10u); break;
        // One byte of job kind and four of job id come before the name, 37 in all.
        case 0x19: EXPECT_EQ(field.data.size(), 5u + 32); break;
        default: break;
        }
    }
}

TEST(ReplyBuilder, AsciiReply)
{
    struct Case {
        const char* name;
        std::function<void(PrinterState&)> change;
        std::string body;   // between the header and the end byte
    };
    // Twenty slots of four hex digits. The first ten hold the first number of each ink (0B, 03,
    // 04, 05), the last ten the second (00 to 03), and slots without an ink are 0000.
    const std::string readyInk = "INK:000B,0003,0004,0005,0000,0000,0000,0000,0000,0000,"
                                 "0000,0001,0002,0003,0000,0000,0000,0000,0000,0000;";
    // IQ has two characters per ink: 90, 70, 50, 30 become 5A, 46, 32, 1E, while the letters n, r,
    // w, i become NA, RE, WE, CI. A value over 100 isn't limited: 0xC8 is sent as C8. The order is
    // ST, ER, IQ, WR, INK, and with no inks both IQ and INK disappear.
    const Case cases[] = {
        {"ready", [](PrinterState&) {}, "ST:04;IQ:5A46321E;" + readyInk},
        {"error and warnings", [](PrinterState& s) { s.statusCode = 0; s.errorCode = 0x1B; s.warningCount = 2; s.warnings[0] = 0x10; s.warnings[1] = 0xA1; },
         "ST:00;ER:1B;IQ:5A46321E;WR:10,A1;" + readyInk},
        {"letters", [](PrinterState& s) { s.inks[0].remaining = 'n'; s.inks[1].remaining = 'r'; s.inks[2].remaining = 'w'; s.inks[3].remaining = 'i'; },
         "ST:04;IQ:NAREWECI;" + readyInk},
        {"no inks", [](PrinterState& s) { s.inkCount = 0; }, "ST:04;"},
        {"over 100 sent as hex", [](PrinterState& s) { s.inkCount = 1; s.inks[0].remaining = 0xC8; },
         "ST:04;IQ:C8;INK:000B,0000,0000,0000,0000,0000,0000,0000,0000,0000,"
         "0000,0000,0000,0000,0000,0000,0000,0000,0000,0000;"},
        {"binary-only fields left out", [](PrinterState& s) { s.hasJob = true; s.hasLogo = true; s.hasRcFlags = true; s.hasPaperRemaining = true; s.inkCount = 0; },
         "ST:04;"},
    };
    for (const Case& c : cases) {
        PrinterState state = ReadyState();
        state.format = ReplyFormat::Ascii;
        c.change(state);
        // The end byte 0x0C comes right after the last semicolon and is part of the comparison.
        EXPECT_EQ(BuildStatusReply(state), Concat({Text(kAsciiHeader + c.body), {0x0C}})) << c.name;
    }
}

TEST(ReplyBuilder, MalformedVariants)
{
    const PrinterState state = ReadyState();
    const size_t goodArea = BuildStatusReply(state).size() - 12;
    // Reads the length the reply claims, to be held against the bytes really there.
    const auto areaLength = [](const Bytes& r) { return static_cast<size_t>(r[10] | (r[11] << 8)); };

    Bytes reply = BuildMalformedReply(state, Malformation::StatusLength2);
    // The status field claims two data bytes and has them. The area length grows along with it, so
    // the status length is the only oddity.
    EXPECT_EQ(Bytes(reply.begin() + 12, reply.begin() + 16), (Bytes{0x01, 0x02, 0x04, 0x00}));
    EXPECT_EQ(areaLength(reply), reply.size() - 12);

    reply = BuildMalformedReply(state, Malformation::AreaTooLong);
    EXPECT_EQ(reply.size() - 12, goodArea);
    // The bytes stay the same and only the claim is raised: 26 for an area of 18.
    EXPECT_EQ(areaLength(reply), goodArea + 8);

    // In the bare state the status is the only field. Leaving it out must still give some other
    // field, or the variant would be the same as the empty area.
    for (const PrinterState& s : {state, Bare()}) {
        reply = BuildMalformedReply(s, Malformation::NoStatusField);
        const std::vector<Field> fields = Fields(reply);
        EXPECT_FALSE(fields.empty());
        for (const Field& field : fields) {
            EXPECT_NE(field.type, 0x01);
        }
    }

    EXPECT_EQ(BuildMalformedReply(state, Malformation::EmptyArea), Binary({}));

    reply = BuildMalformedReply(state, Malformation::BadHeader);
    // Neither header may match, and they differ in length: ten bytes for the binary one, nine for
    // the text one.
    EXPECT_NE(Bytes(reply.begin(), reply.begin() + 10), Text(kBinaryHeader));
    EXPECT_NE(Bytes(reply.begin(), reply.begin() + 9), Text(kAsciiHeader));

    for (const PrinterState& s : {state, Bare()}) {
        const std::vector<Field> fields = Fields(BuildMalformedReply(s, Malformation::TooManyInks));
        // Must stop the test on a mismatch, since fields[1] is read next. The bare state has no
        // inks, yet it too gets eleven entries, one above the limit of ten.
        ASSERT_EQ(fields.size(), 2u);
        EXPECT_EQ(fields[1].type, 0x0F);
        EXPECT_EQ(fields[1].data.size(), 1u + 11 * 3);
    }

    PrinterState ascii = state;
    ascii.format = ReplyFormat::Ascii;
    const Bytes good = BuildStatusReply(ascii);
    // Dropping the last byte of the good reply removes the 0x0C and nothing else.
    EXPECT_EQ(BuildMalformedReply(ascii, Malformation::AsciiNoEnd), Bytes(good.begin(), good.end() - 1));

    const Bytes manyIq = BuildMalformedReply(ascii, Malformation::AsciiTooManyIq);
    const std::string text(manyIq.begin(), manyIq.end());
    EXPECT_NE(text.find("IQ:5A46321E0000000000005A;"), std::string::npos) << text;   // eleven slots, the last wraps to slot 0
    // The end byte is still there, so a reader gets the whole reply and meets the long IQ list.
    EXPECT_EQ(manyIq.back(), 0x0C);
}

TEST(ReplyBuilder, TruncateKeepsWhatIsAskedOrHalf)
{
    const Bytes ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // A keep value counts only from 1 to one below the size. Anything else (0, the full size,
    // more, or negative) falls back to half, 5 of 10, so the result is always shorter than a
    // non-empty input.
    const struct { int32_t keep; size_t size; } cases[] = {{4, 4}, {1, 1}, {9, 9}, {0, 5}, {10, 5}, {20, 5}, {-3, 5}};
    for (const auto& c : cases) {
        const Bytes cut = TruncateBytes(ten, c.keep);
        EXPECT_EQ(cut, Bytes(ten.begin(), ten.begin() + c.size)) << "keep " << c.keep;
    }
    // Half of nothing is nothing: empty input must not be read.
    EXPECT_TRUE(TruncateBytes({}, 3).empty());
}

// Variant 0 takes out the whole MDL entry, also when it is last and has no semicolon. Variant 1
// cuts right after the MDL value, losing its semicolon and all that follows; an id without MDL
// stays as it is.
TEST(ReplyBuilder, MalformedDeviceId)
{
    const std::string id = "MFG:VOREK;CMD:VKCMD,BDC;MDL:VK-S700;CLS:PRINTER;";
    EXPECT_EQ(BuildMalformedDeviceId(id, 0), "MFG:VOREK;CMD:VKCMD,BDC;CLS:PRINTER;");
    EXPECT_EQ(BuildMalformedDeviceId(id, 1), "MFG:VOREK;CMD:VKCMD,BDC;MDL:VK-S700");
    EXPECT_EQ(BuildMalformedDeviceId("MFG:X;", 1), "MFG:X;");
    EXPECT_EQ(BuildMalformedDeviceId("MDL:A", 0), "");
}

TEST(ReplyBuilder, SampleConfigChannelsAndDeviceId)
{
    const PrinterConfig local = SampleConfig("P", "USB001", false);
    // Two entries of eight bytes each. For a network printer only the sixth byte of each entry
    // changes, from 00 to 80.
    EXPECT_EQ(BuildChannelList(local), (Bytes{0x05, 0x00, 0x00, 0x10, 0x07, 0x00, 0x00, 0x00,
                                              0x01, 0x00, 0x00, 0x10, 0x03, 0x00, 0x00, 0x00}));
    const PrinterConfig network = SampleConfig("P", "IP_10.0.0.2", true);
    EXPECT_EQ(BuildChannelList(network), (Bytes{0x05, 0x00, 0x00, 0x10, 0x07, 0x80, 0x00, 0x00,
                                                0x01, 0x00, 0x00, 0x10, 0x03, 0x80, 0x00, 0x00}));

    const std::string deviceId = local.deviceId;
    EXPECT_NE(deviceId.find("MDL:VK-S700;"), std::string::npos);
    EXPECT_NE(deviceId.find("CMD:"), std::string::npos);

    // Works on a copy. SetModel has to carry the new model into the device id, where its MDL entry
    // is found.
    PrinterConfig other = local;
    SetModel(other, "VK-X9");
    EXPECT_NE(std::string(other.deviceId).find("MDL:VK-X9;"), std::string::npos);

    const std::string longName(300, 'n');
    // A name of 300 characters is cut to 127 and still ends in a zero, since it is read back as a
    // string. A null port name becomes an empty one.
    const PrinterConfig cut = SampleConfig(longName.c_str(), nullptr, false);
    EXPECT_EQ(std::string(cut.printerName), longName.substr(0, 127));
    EXPECT_EQ(cut.portName[0], '\0');
}

TEST(ReplyBuilder, ActiveStep)
{
    // Only the durations matter here, so every step gets a default printer state.
    const auto steps = [](std::initializer_list<uint32_t> durations) {
        std::vector<ScenarioStep> out;
        for (uint32_t ms : durations) {
            out.push_back(ScenarioStep{PrinterState{}, ms});
        }
        return out;
    };
    // A step starts on its first millisecond: with 100, 200, 300 the starts are 0, 100 and 300, so
    // 99 is step 0 and 100 is step 1. In a loop the time is taken modulo the sum 600: 1300 leaves
    // 100, which is step 1. When all durations are 0 that sum is 0 and can't be divided by, so the
    // last step is the answer.
    const struct {
        std::vector<ScenarioStep> steps;
        bool loop;
        uint64_t elapsed;
        size_t expected;
    } cases[] = {
        {steps({100}), false, 5000, 0},
        {steps({100, 200, 300}), false, 0, 0},
        {steps({100, 200, 300}), false, 99, 0},
        {steps({100, 200, 300}), false, 100, 1},
        {steps({100, 200, 300}), false, 299, 1},
        {steps({100, 200, 300}), false, 300, 2},
        {steps({100, 200, 300}), false, 100000, 2},   // the last step holds
        {steps({100, 200, 300}), true, 600, 0},        // starts over
        {steps({100, 200, 300}), true, 650, 0},
        {steps({100, 200, 300}), true, 1300, 1},
        {steps({100, 0, 300}), false, 100, 2},         // a 0 ms step is skipped
        {steps({100, 200, 0}), false, 100000, 2},
        {steps({0, 0}), true, 50, 1},                  // nothing to loop over: the last holds
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ActiveStep(c.steps.data(), c.steps.size(), c.loop, c.elapsed), c.expected)
            << c.steps.size() << " steps, loop " << c.loop << ", at " << c.elapsed;
    }
}

}  // namespace
