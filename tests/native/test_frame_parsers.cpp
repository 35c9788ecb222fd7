// Device ID values and the driver's job information block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/binding/device_id.h"
#include "core/frame/job_info_block.h"

namespace {

TEST(DeviceIdTest, ValuesAndTheModel) {
    const struct {
        const char* pszDeviceId;
        const char* pszKey;
        const char* pszValue;
        bool bFound;
    } cases[] = {
        {"MFG:VOREK;CMD:VKCMD,BDC;MDL:VK-S700;CLS:PRINTER;", "MDL:", "VK-S700", true},
        {"MFG:VOREK;CMD:VKCMD,BDC;MDL:VK-S700;", "CMD:", "VKCMD,BDC", true},
        {"MDL:A;MDL:B;", "MDL:", "A", true},               // the first one counts
        {"MFG:VOREK;MDL:VK-S700", "MDL:", "VK-S700", true},  // no ';' after the last value
        {"MFG:VOREK;MDL:;", "MDL:", "", true},
        {"MFG:VOREK;CLS:PRINTER;", "MDL:", "", false},
        {"", "MDL:", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszDeviceId);
        // Starting from the opposite of the expected answer forces the call to write the flag for
        // found and not found alike; a lookup that left it alone would fail the row.
        bool bFound = !c.bFound;
        EXPECT_EQ(pm::DeviceIdValue(c.pszDeviceId, c.pszKey, &bFound), c.pszValue);
        EXPECT_EQ(bFound, c.bFound);
    }
    // The text ends at its first null, as the library's buffers do.
    EXPECT_EQ(pm::ModelOfDeviceId(std::string("MFG:X;\0MDL:Y;", 13)), "");

    // The model is compared without regard to case but as a whole value, so VK-S7000 does not pass
    // for VK-S700.
    EXPECT_TRUE(pm::DeviceIdModelIs("MDL:vk-s700;", "VK-S700"));
    EXPECT_FALSE(pm::DeviceIdModelIs("MDL:VK-S7000;", "VK-S700"));
    EXPECT_FALSE(pm::DeviceIdModelIs("MFG:VOREK;", ""));  // no model never matches
    EXPECT_FALSE(pm::DeviceIdModelIs("MDL:;", ""));
}

// A job information block put together field by field.
class CBlock {
public:
    // Bytes not written later stay 0. The stated total at offset 0 starts out equal to the real
    // size, so a test must overwrite it to make the two disagree.
    explicit CBlock(size_t nSize) : m_bytes(nSize, 0) { Put(0, static_cast<uint32_t>(nSize)); }
    // Copies in the machine's byte order and needs no alignment. The offset is not checked: it
    // must leave four bytes inside the block.
    void Put(size_t nOffset, uint32_t dwValue) { std::memcpy(m_bytes.data() + nOffset, &dwValue, 4); }
    void Table(uint32_t dwOffset, uint32_t dwSize, uint32_t dwEntries, uint32_t dwPortTypes) {
        Put(4, dwOffset);
        Put(8, dwSize);
        Put(16, dwEntries);
        Put(20, dwPortTypes);
    }
    // Fills the first 12 bytes of an entry. Entries lie 16 bytes apart in FilePortBlock, so the
    // last four stay 0.
    void Entry(size_t nOffset, uint32_t dwDataOffset, uint32_t dwDataSize, uint32_t dwType) {
        Put(nOffset, dwDataOffset);
        Put(nOffset + 4, dwDataSize);
        Put(nOffset + 8, dwType);
    }
    // Stores the UTF-16 units without the closing null, so a shorter text put over a longer one
    // keeps the old tail.
    void Text(size_t nOffset, const char16_t* psz) {
        for (size_t i = 0; psz[i]; ++i) std::memcpy(m_bytes.data() + nOffset + 2 * i, &psz[i], 2);
    }
    uint8_t& operator[](size_t n) { return m_bytes[n]; }
    // nSize can shorten what the reader is given but never extend it past the block, so a
    // truncated copy can be tried without reading foreign memory.
    pm::JobInfoBlockFacts Read(size_t nSize = SIZE_MAX) const {
        return pm::ReadJobInfoBlock(m_bytes.data(), std::min(nSize, m_bytes.size()));
    }

private:
    std::vector<uint8_t> m_bytes;
};

// Header 24 bytes, two entries at 24 and 40, port-type area at 56 (4 bytes), texts at 64 and 80.
CBlock FilePortBlock() {
    CBlock block(96);
    block.Table(24, 32, 2, 4);
    // Sizes are in bytes and may or may not count the closing null: 6 covers "12" with it, while 8
    // below is just the four characters of "4711".
    block.Entry(24, 64, 6, pm::kJobInfoTypeJobId);
    block.Entry(40, 80, 8, pm::kJobInfoTypeJobId);
    block[57] = pm::kJobInfoPortFile;
    block.Text(64, u"12");
    block.Text(80, u"4711");
    return block;
}

TEST(JobInfoBlockTest, AFilePortJobGivesItsLastJobIdentifier) {
    const pm::JobInfoBlockFacts facts = FilePortBlock().Read();
    EXPECT_TRUE(facts.bPortFile);
    EXPECT_TRUE(facts.bHasJobId);
    EXPECT_EQ(facts.dwJobId, 4711u);
}

TEST(JobInfoBlockTest, BrokenOrIncompleteBlocksGiveNoFileJob) {
    struct Case {
        const char* pszName;
        void (*change)(CBlock&);
        size_t nReadable;
        bool bPortFile;
        uint32_t dwJobId;
    };
    // A broken last identifier gives 0 and does not fall back to the earlier "12". An oversized
    // count or area is cut to what is there: with 1000000 entries stated, the 32-byte table still
    // holds two, so 4711 is found. Offset 0xFFFFFFFF plus 2 would wrap to 1 in 32 bits and seem to
    // fit. The copy of 84 bytes cuts the text at 80 to 88 but keeps the port types at 56. Without
    // a job entry the file port is not reported either, though byte 57 still holds it.
    const Case cases[] = {
        {"no port-type byte 7", [](CBlock& b) { b[57] = 3; }, SIZE_MAX, false, 4711},
        {"no job entry", [](CBlock& b) { b.Entry(24, 64, 6, 9); b.Entry(40, 80, 8, 11); }, SIZE_MAX, false, 0},
        {"total size 0", [](CBlock& b) { b.Put(0, 0); }, SIZE_MAX, false, 0},
        {"entry count beyond the table", [](CBlock& b) { b.Put(16, 1000000); }, SIZE_MAX, true, 4711},
        {"table beyond the block", [](CBlock& b) { b.Put(4, 0xFFFFFFF0); }, SIZE_MAX, false, 0},
        {"text beyond the block", [](CBlock& b) { b.Entry(40, 90, 200, pm::kJobInfoTypeJobId); }, SIZE_MAX, true, 0},
        {"text offset that wraps", [](CBlock& b) { b.Entry(40, 0xFFFFFFFF, 2, pm::kJobInfoTypeJobId); }, SIZE_MAX,
         true, 0},
        {"port-type area beyond the block", [](CBlock& b) { b.Put(20, 0xFFFFFFFF); }, SIZE_MAX, true, 4711},
        {"total size larger than the copy", [](CBlock& b) { b.Put(0, 4096); }, SIZE_MAX, true, 4711},
        {"copy shorter than the header", [](CBlock&) {}, 20, false, 0},
        {"copy ends inside the second text", [](CBlock&) {}, 84, true, 0},
        {"job identifier beyond 32 bits", [](CBlock& b) { b.Text(64, u"4294967296"); b.Entry(40, 64, 20, 10); },
         SIZE_MAX, true, 0},
        {"text with other characters after the digits", [](CBlock& b) { b.Text(80, u"42x1"); }, SIZE_MAX, true, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each row changes its own new block, so no damage carries over to the next one.
        CBlock block = FilePortBlock();
        c.change(block);
        const pm::JobInfoBlockFacts facts = block.Read(c.nReadable);
        EXPECT_EQ(facts.bPortFile, c.bPortFile);
        EXPECT_EQ(facts.dwJobId, c.dwJobId);
    }
    EXPECT_FALSE(pm::ReadJobInfoBlock(nullptr, 100).bPortFile);
    EXPECT_EQ(pm::JobInfoBlockSize(nullptr), 0u);
}

}  // namespace
