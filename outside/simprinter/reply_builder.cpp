/*
 * Turns a PrinterState into the bytes a simulated printer answers with, in a binary or a text
 * form, and builds deliberately broken variants of both. Binary replies go through CBinaryWriter:
 * fields are appended behind a 12-byte start and Finish fills in the length last. Good and broken
 * replies share the same helpers, so a change to a helper shows in both. Limits are applied while
 * writing, so the state itself may hold larger counts. Nothing is kept between calls.
 */
#include "outside/simprinter/reply_builder.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

constexpr char kBinaryHeader[] = "@BDC ST2\r\n";   // 10 bytes
constexpr char kAsciiHeader[] = "@BDC ST\r\n";     // 9 bytes
constexpr uint8_t kAsciiEnd = 0x0C;

constexpr uint8_t kFieldStatus = 0x01;
constexpr uint8_t kFieldError = 0x02;
constexpr uint8_t kFieldWarnings = 0x04;
constexpr uint8_t kFieldPaperPath = 0x06;
constexpr uint8_t kFieldRcFlags = 0x0E;
constexpr uint8_t kFieldInk = 0x0F;
constexpr uint8_t kFieldJob = 0x19;
constexpr uint8_t kFieldPaperRemaining = 0x21;
constexpr uint8_t kFieldLogo = 0x24;

// Appends fields of a binary reply; Finish() writes the field-area length.
class CBinaryWriter {
public:
    // The 10 leaves out the closing zero of the literal. Bytes 10 and 11 are held free for the
    // length, so the first field starts at offset 12.
    CBinaryWriter() { m_vecBytes.assign(kBinaryHeader, kBinaryHeader + 10); m_vecBytes.resize(12, 0); }

    // The length is a single byte, so data must stay below 256 bytes. The longest built here is
    // 45: the entry-size byte plus 11 ink entries of 4 bytes.
    void Field(uint8_t byType, const std::vector<uint8_t>& vecData)
    {
        m_vecBytes.push_back(byType);
        m_vecBytes.push_back(static_cast<uint8_t>(vecData.size()));
        m_vecBytes.insert(m_vecBytes.end(), vecData.begin(), vecData.end());
    }

    void Field(uint8_t byType, uint8_t byValue) { Field(byType, std::vector<uint8_t>{byValue}); }

    // 0x01020304 is stored as 01 02 03 04, behind the type and the length byte 4.
    void BigEndianField(uint8_t byType, uint32_t dwValue)
    {
        Field(byType, {static_cast<uint8_t>(dwValue >> 24), static_cast<uint8_t>(dwValue >> 16),
                       static_cast<uint8_t>(dwValue >> 8), static_cast<uint8_t>(dwValue)});
    }

    bool HasFields() const { return m_vecBytes.size() > 12; }

    // Counts only what follows the 12-byte start. A reply with just a one-byte status is 15 bytes
    // long, so its length reads 03 00; with nExtraLength 8 it reads 0B 00 although no byte is
    // added. The buffer is moved out, so the writer is used up after this call.
    std::vector<uint8_t> Finish(size_t nExtraLength = 0)
    {
        const size_t nArea = m_vecBytes.size() - 12 + nExtraLength;
        m_vecBytes[10] = static_cast<uint8_t>(nArea & 0xFF);
        m_vecBytes[11] = static_cast<uint8_t>((nArea >> 8) & 0xFF);
        return std::move(m_vecBytes);
    }

private:
    std::vector<uint8_t> m_vecBytes;
};

uint8_t InkCount(const PrinterState& state) { return std::min<uint8_t>(state.inkCount, kMaxInks); }

// The slot index wraps, so nEntries may exceed kMaxInks: with ten slots, entry 10 repeats slot 0.
// Two entries of size 4 give 1 + 2 * 4 = 9 bytes.
std::vector<uint8_t> InkFieldData(const PrinterState& state, size_t nEntries)
{
    const bool bFourBytes = state.inkEntrySize == 4;
    std::vector<uint8_t> vecData{state.inkEntrySize};
    for (size_t i = 0; i < nEntries; ++i) {
        const InkSlot& slot = state.inks[i % kMaxInks];
        vecData.insert(vecData.end(), {slot.code, slot.colour, slot.remaining});
        if (bFourBytes) {
            vecData.push_back(slot.extra);
        }
    }
    return vecData;
}

// Writes every field of the state except the status field.
void WriteOptionalFields(CBinaryWriter& writer, const PrinterState& state)
{
    // A negative errorCode means no error, so code 0 is still written. Only the low byte goes out.
    if (state.errorCode >= 0) {
        writer.Field(kFieldError, static_cast<uint8_t>(state.errorCode & 0xFF));
    }
    const size_t nWarnings = std::min<size_t>(state.warningCount, kMaxWarnings);
    if (nWarnings > 0) {
        writer.Field(kFieldWarnings, std::vector<uint8_t>(state.warnings, state.warnings + nWarnings));
    }
    const size_t nPath = std::min<size_t>(state.paperPathLen, kMaxPaperPath);
    if (nPath > 0) {
        writer.Field(kFieldPaperPath, std::vector<uint8_t>(state.paperPath, state.paperPath + nPath));
    }
    if (state.hasRcFlags) {
        writer.BigEndianField(kFieldRcFlags, state.rcFlags);
    }
    if (InkCount(state) > 0) {
        writer.Field(kFieldInk, InkFieldData(state, InkCount(state)));
    }
    // The job id is written low byte first, unlike the RC flags and the logo: 0x01020304 becomes
    // 04 03 02 01.
    if (state.hasJob) {
        std::vector<uint8_t> vecJob{state.jobKind,
                                    static_cast<uint8_t>(state.jobId), static_cast<uint8_t>(state.jobId >> 8),
                                    static_cast<uint8_t>(state.jobId >> 16), static_cast<uint8_t>(state.jobId >> 24)};
        // strnlen stops at kMaxJobName, so a name that fills its field needs no closing zero. An
        // empty name leaves the five bytes of kind and id.
        const size_t nName = strnlen(state.jobName, kMaxJobName);
        vecJob.insert(vecJob.end(), state.jobName, state.jobName + nName);
        writer.Field(kFieldJob, vecJob);
    }
    if (state.hasPaperRemaining) {
        writer.Field(kFieldPaperRemaining,
                     std::vector<uint8_t>(state.paperRemaining, state.paperRemaining + 3));
    }
    if (state.hasLogo) {
        writer.BigEndianField(kFieldLogo, state.logo);
    }
}

std::vector<uint8_t> BuildBinary(const PrinterState& state)
{
    CBinaryWriter writer;
    writer.Field(kFieldStatus, state.statusCode);
    WriteOptionalFields(writer, state);
    return writer.Finish();
}

void AppendHexPair(std::string& str, uint8_t byValue)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    str.push_back(kDigits[byValue >> 4]);
    str.push_back(kDigits[byValue & 0x0F]);
}

// Letters are matched by byte value, so 0x6E gives "NA" while 0x32 gives the digits "32". Either
// way the token is two characters long, which is why tokens need no separator.
std::string IqToken(uint8_t byRemaining)
{
    switch (byRemaining) {
    case 'n': return "NA";
    case 'r': return "RE";
    case 'w': return "WE";
    case 'i': return "CI";
    default: {
        std::string str;
        AppendHexPair(str, byRemaining);
        return str;
    }
    }
}

// nIqTokens is separate from the ink count so that a broken reply can ask for more tokens than
// there are slots. The end byte is left to the caller, because one variant goes out without it.
std::string BuildAsciiText(const PrinterState& state, size_t nIqTokens)
{
    std::string str(kAsciiHeader);
    str += "ST:";
    AppendHexPair(str, state.statusCode);
    str += ';';
    if (state.errorCode >= 0) {
        str += "ER:";
        AppendHexPair(str, static_cast<uint8_t>(state.errorCode & 0xFF));
        str += ';';
    }
    if (nIqTokens > 0) {
        str += "IQ:";
        for (size_t i = 0; i < nIqTokens; ++i) {
            str += IqToken(state.inks[i % kMaxInks].remaining);
        }
        str += ';';
    }
    const size_t nWarnings = std::min<size_t>(state.warningCount, kMaxWarnings);
    if (nWarnings > 0) {
        str += "WR:";
        for (size_t i = 0; i < nWarnings; ++i) {
            if (i > 0) {
                str += ',';
            }
            AppendHexPair(str, state.warnings[i]);
        }
        str += ';';
    }
    const size_t nInks = InkCount(state);
    if (nInks > 0) {
        str += "INK:";
        // The first ten rounds write codes and the next ten colours. With two inks, i = 1 gives
        // the code of slot 1, i = 11 its colour, and i = 12 falls on unused slot 2 and gives 0000.
        for (size_t i = 0; i < 2 * kMaxInks; ++i) {
            const size_t nSlot = i % kMaxInks;
            const uint8_t byValue = nSlot >= nInks ? 0 : (i < kMaxInks ? state.inks[nSlot].code : state.inks[nSlot].colour);
            if (i > 0) {
                str += ',';
            }
            AppendHexPair(str, 0);
            AppendHexPair(str, byValue);
        }
        str += ';';
    }
    return str;
}

std::vector<uint8_t> ToBytes(const std::string& str) { return std::vector<uint8_t>(str.begin(), str.end()); }

}  // namespace

std::vector<uint8_t> BuildStatusReply(const PrinterState& state)
{
    if (state.format == ReplyFormat::Ascii) {
        std::vector<uint8_t> vecReply = ToBytes(BuildAsciiText(state, InkCount(state)));
        vecReply.push_back(kAsciiEnd);
        return vecReply;
    }
    return BuildBinary(state);
}

// The variant alone decides between binary and text; state.format is not looked at.
std::vector<uint8_t> BuildMalformedReply(const PrinterState& state, Malformation variant)
{
    switch (variant) {
    case Malformation::StatusLength2: {
        CBinaryWriter writer;
        // The field is consistent in itself, 01 02 followed by the status and 00; only its length
        // of 2 differs from a normal status field.
        writer.Field(kFieldStatus, std::vector<uint8_t>{state.statusCode, 0x00});
        WriteOptionalFields(writer, state);
        return writer.Finish();
    }
    case Malformation::AreaTooLong: {
        CBinaryWriter writer;
        writer.Field(kFieldStatus, state.statusCode);
        WriteOptionalFields(writer, state);
        // Announces 8 bytes more than follow, so a reader that relies on the length runs past the
        // end.
        return writer.Finish(8);
    }
    case Malformation::NoStatusField: {
        CBinaryWriter writer;
        WriteOptionalFields(writer, state);
        // Without this field a bare state would give the same bytes as EmptyArea.
        if (!writer.HasFields()) {
            writer.Field(kFieldPaperPath, std::vector<uint8_t>{0x01});   // a bare state still gets one field
        }
        return writer.Finish();
    }
    case Malformation::EmptyArea:
        return CBinaryWriter().Finish();
    case Malformation::BadHeader: {
        std::vector<uint8_t> vecReply = BuildBinary(state);
        // Index 5 is the 'S' after "@BDC ", so the header keeps its length and the fields their
        // offsets.
        vecReply[5] = 'X';   // "@BDC XT2\r\n"
        return vecReply;
    }
    case Malformation::TooManyInks: {
        CBinaryWriter writer;
        writer.Field(kFieldStatus, state.statusCode);
        PrinterState withInks = state;
        // A state without inks borrows those of ReadyState(), while the status field already
        // written keeps the caller's code.
        if (InkCount(withInks) == 0) {
            withInks = ReadyState();
        }
        // One entry above the limit; the last one repeats slot 0.
        writer.Field(kFieldInk, InkFieldData(withInks, kMaxInks + 1));
        return writer.Finish();
    }
    case Malformation::AsciiNoEnd:
        return ToBytes(BuildAsciiText(state, InkCount(state)));
    case Malformation::AsciiTooManyIq: {
        std::vector<uint8_t> vecReply = ToBytes(BuildAsciiText(state, kMaxInks + 1));
        vecReply.push_back(kAsciiEnd);
        return vecReply;
    }
    }
    // Reached for a value outside the enum. The recursion ends at once, since StatusLength2
    // returns from its case.
    return BuildMalformedReply(state, Malformation::StatusLength2);
}

// The sign is tested before the cast, as a negative value would turn into a huge size. With 15
// bytes, keep 4 gives 4, while keep 0 or 15 gives 7. A non-empty input thus comes back shorter; a
// single byte becomes empty.
std::vector<uint8_t> TruncateBytes(std::vector<uint8_t> bytes, int32_t keep)
{
    const size_t nKeep = (keep <= 0 || static_cast<size_t>(keep) >= bytes.size())
                             ? bytes.size() / 2 : static_cast<size_t>(keep);
    bytes.resize(nKeep);
    return bytes;
}

// "MFG:A;MDL:B;CLS:C;" becomes "MFG:A;CLS:C;" for variant 0 and "MFG:A;MDL:B" for variant 1. Text
// without "MDL:" comes back unchanged.
std::string BuildMalformedDeviceId(std::string_view deviceId, int32_t variant)
{
    const size_t nModel = deviceId.find("MDL:");
    if (nModel == std::string_view::npos) {
        return std::string(deviceId);
    }
    if (variant == 1) {
        const size_t nEnd = deviceId.find(';', nModel);
        return std::string(deviceId.substr(0, nEnd));
    }
    std::string strOut;
    size_t nPos = 0;
    while (nPos < deviceId.size()) {
        size_t nEnd = deviceId.find(';', nPos);
        // The entry includes its ';', so kept entries join up again without adding any. It also
        // moves nPos forward in each round, which ends the loop.
        nEnd = nEnd == std::string_view::npos ? deviceId.size() : nEnd + 1;
        const std::string_view entry = deviceId.substr(nPos, nEnd - nPos);
        if (entry.substr(0, 4) != "MDL:") {
            strOut += entry;
        }
        nPos = nEnd;
    }
    return strOut;
}

std::vector<uint8_t> BuildChannelList(const PrinterConfig& config)
{
    std::vector<uint8_t> vecList;
    const size_t nCount = std::min<size_t>(config.channelCount, kMaxChannels);
    for (size_t i = 0; i < nCount; ++i) {
        const Channel& channel = config.channels[i];
        vecList.insert(vecList.end(), {static_cast<uint8_t>(channel.id), static_cast<uint8_t>(channel.id >> 8),
                                       static_cast<uint8_t>(channel.id >> 16), static_cast<uint8_t>(channel.id >> 24),
                                       static_cast<uint8_t>(channel.mode), static_cast<uint8_t>(channel.mode >> 8),
                                       0, 0});
    }
    return vecList;
}

// Steps of 100 and 200 ms at 150 ms: the ends are 100 and 300, so index 1. With loop set, 350 ms
// becomes 350 % 300 = 50 and gives index 0.
size_t ActiveStep(const ScenarioStep* steps, size_t count, bool loop, uint64_t elapsedMs)
{
    if (count <= 1) {
        return 0;
    }
    uint64_t qwTotal = 0;
    for (size_t i = 0; i < count; ++i) {
        qwTotal += steps[i].durationMs;
    }
    // The test for a total above 0 prevents a division by zero when the steps all last 0 ms.
    if (loop && qwTotal > 0) {
        elapsedMs %= qwTotal;
    }
    uint64_t qwEnd = 0;
    for (size_t i = 0; i < count; ++i) {
        qwEnd += steps[i].durationMs;
        // A step ends just before its end time, so at exactly 100 ms the second step is active. A
        // step of 0 ms is passed over, because it does not move the end.
        if (elapsedMs < qwEnd) {
            return i;
        }
    }
    return count - 1;
}

std::string HexText(const uint8_t* data, size_t size)
{
    std::string str;
    for (size_t i = 0; i < size; ++i) {
        if (i > 0) {
            str += ' ';
        }
        AppendHexPair(str, data[i]);
    }
    return str;
}

}  // namespace sim
