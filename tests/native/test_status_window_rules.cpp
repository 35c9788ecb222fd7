// The status window's pure rules: the condition table and the job block reader.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "window/condition_table.h"
#include "window/job_block.h"

namespace {

using pm::ConditionContext;
using pm::SearchConditionTable;

constexpr uint32_t kNormal = pm::COND_STATUS_NORMAL;
constexpr uint32_t kError = pm::COND_STATUS_ERROR;
constexpr uint32_t kReady = pm::COND_JOB_READY;
constexpr uint32_t kPrinting = pm::COND_JOB_PRINTING;
constexpr uint32_t kWaiting = pm::COND_JOB_WAITING;

TEST(ConditionTableTest, EveryStateAndType) {
    struct Case {
        int nCurrent;
        uint32_t dwCondition;
        ConditionContext context;  // automatic, same status, help window
        int nExpected;
        size_t nRow;
    } const cases[] = {
        // Ready and normal: a window the user opened stays as detail, one opened automatically
        // closes, unless a help window it opened is still there (then it hides as a meter).
        {2, kNormal | kReady, {false, false, false}, 2, 8},
        {2, kNormal | kReady, {true, false, false}, 0, 7},
        {1, kNormal | kReady, {true, false, true}, 4, 6},
        {3, kNormal | kReady, {true, true, false}, 0, 7},
        // Ready with an error: detail.
        {1, kError | kReady, {true, false, false}, 2, 9},
        {4, kError | kReady, {false, false, false}, 2, 9},
        // Printing: progress meter when normal, pop-up on an error.
        {2, kNormal | kPrinting, {false, false, false}, 3, 10},
        {4, kNormal | kPrinting, {true, false, false}, 3, 10},
        {3, kError | kPrinting, {true, false, false}, 1, 11},
        // Waiting jobs, normal: an automatic detail or progress window hides, a hidden one stays
        // hidden, one the user opened shows the detail.
        {2, kNormal | kWaiting, {true, false, false}, 4, 0},
        {3, kNormal | kWaiting, {true, false, false}, 4, 1},
        {4, kNormal | kWaiting, {false, false, false}, 4, 2},
        {2, kNormal | kWaiting, {false, false, false}, 2, 12},
        {1, kNormal | kWaiting, {true, false, false}, 2, 12},
        // Waiting jobs with an error: a hidden meter shows the pop-up unless it is the error seen
        // last; a pop-up stays; others show the detail.
        {4, kError | kWaiting, {false, true, false}, 4, 3},
        {4, kError | kWaiting, {false, false, false}, 1, 4},
        {1, kError | kWaiting, {false, false, false}, 1, 5},
        {2, kError | kWaiting, {true, true, false}, 2, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "current " << c.nCurrent << " condition " << std::hex << c.dwCondition
                                          << " auto " << c.context.bAutomatic << " same " << c.context.bSameStatus
                                          << " help " << c.context.bHelpWindow);
        const pm::ConditionMatch match = SearchConditionTable(c.nCurrent, c.dwCondition, c.context);
        EXPECT_TRUE(match.bMatched);
        EXPECT_EQ(match.nNewType, c.nExpected);
        EXPECT_EQ(match.nRow, c.nRow);
    }
}

TEST(ConditionTableTest, AConditionOfNoRowKeepsTheTypeAndStopsAtTheEnd) {
    for (const uint32_t dwCondition : {0u, kNormal, kError | kNormal | kReady, 0x0800u}) {
        const pm::ConditionMatch match = SearchConditionTable(3, dwCondition, {});
        EXPECT_FALSE(match.bMatched);
        EXPECT_EQ(match.nNewType, 3);
        EXPECT_EQ(match.nRow, std::size(pm::g_aConditionTable) - 1);
    }
}

// Job blocks ---------------------------------------------------------------------------------

void PutU32(std::vector<uint8_t>& vec, size_t nAt, uint32_t dwValue) {
    for (int i = 0; i < 4; ++i) vec[nAt + i] = static_cast<uint8_t>(dwValue >> (8 * i));
}

std::vector<uint8_t> Wide(const std::u16string& str) {
    std::vector<uint8_t> vec;
    for (char16_t c : str) {
        vec.push_back(static_cast<uint8_t>(c));
        vec.push_back(static_cast<uint8_t>(c >> 8));
    }
    return vec;
}

TEST(JobBlockTest, RequestsOfWellFormedBlocks) {
    struct Case {
        const char* pszName;
        uint32_t dwJobId;
        std::vector<uint8_t> vecRequest;
        pm::JobBlockRequest eExpected;
    } const cases[] = {
        {"a job ID: add the job", 57, {}, pm::JOBBLOCK_ADDJOB},
        {"job ID 0: detail", 0, {1, 2, 3}, pm::JOBBLOCK_DETAIL},
        {"a request byte 8: pop-up, whatever the job", 57, {1, 8, 3}, pm::JOBBLOCK_POPUP},
        {"byte 8 alone", 0, {8}, pm::JOBBLOCK_POPUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<uint8_t> vecBlock = pm::BuildJobBlock(c.dwJobId, 3, c.vecRequest);
        const pm::JobBlockInfo info = pm::ParseJobBlock(vecBlock.data(), vecBlock.size());
        EXPECT_EQ(info.eRequest, c.eExpected);
        EXPECT_EQ(info.dwJobId, c.dwJobId);
        EXPECT_EQ(info.dwOption, 3u);
        EXPECT_EQ(info.nSize, vecBlock.size());
    }
}

TEST(JobBlockTest, NothingBeyondTheReceivedBytesIsRead) {
    const std::vector<uint8_t> vecGood = pm::BuildJobBlock(1234, 1, {5});
    struct Case {
        const char* pszName;
        std::function<void(std::vector<uint8_t>&)> change;
        size_t nReceived;  // 0: the whole block
        pm::JobBlockRequest eExpected;
        uint32_t dwJobId;
    } const cases[] = {
        {"shorter than its header", nullptr, 23, pm::JOBBLOCK_NONE, 0},
        {"a size field below the header", [](std::vector<uint8_t>& v) { PutU32(v, 0, 8); }, 0, pm::JOBBLOCK_NONE, 0},
        // The size field claims more than arrived: the items beyond the received bytes are not read.
        {"claims more than arrived", [](std::vector<uint8_t>& v) { PutU32(v, 0, 0x7FFFFFFF); }, 60,
         pm::JOBBLOCK_DETAIL, 0},
        {"item table beyond the block", [](std::vector<uint8_t>& v) { PutU32(v, 4, 0xFFFFFFF0); }, 0,
         pm::JOBBLOCK_DETAIL, 0},
        {"item table size wraps", [](std::vector<uint8_t>& v) { PutU32(v, 8, 0xFFFFFFF8); }, 0, pm::JOBBLOCK_DETAIL,
         0},
        {"more items than the table holds", [](std::vector<uint8_t>& v) { PutU32(v, 16, 1000000); }, 0,
         pm::JOBBLOCK_ADDJOB, 1234},
        {"job text offset beyond", [](std::vector<uint8_t>& v) { PutU32(v, 24, 0xFFFFFFFE); }, 0, pm::JOBBLOCK_DETAIL,
         0},
        {"job text size wraps the offset", [](std::vector<uint8_t>& v) { PutU32(v, 28, 0xFFFFFFFF); }, 0,
         pm::JOBBLOCK_DETAIL, 0},
        {"request bytes beyond the block", [](std::vector<uint8_t>& v) { PutU32(v, 20, 0x10000); }, 0,
         pm::JOBBLOCK_ADDJOB, 1234},
        {"request length wraps", [](std::vector<uint8_t>& v) { PutU32(v, 20, 0xFFFFFFFF); }, 0, pm::JOBBLOCK_ADDJOB,
         1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<uint8_t> vecBlock = vecGood;
        if (c.change) c.change(vecBlock);
        const size_t nReceived = c.nReceived != 0 ? c.nReceived : vecBlock.size();
        // The bytes after nReceived are not there: the copy ends at the received count.
        std::vector<uint8_t> vecReceived(vecBlock.begin(), vecBlock.begin() + static_cast<long>(nReceived));
        const pm::JobBlockInfo info = pm::ParseJobBlock(vecReceived.data(), vecReceived.size());
        EXPECT_EQ(info.eRequest, c.eExpected);
        EXPECT_EQ(info.dwJobId, c.dwJobId);
        EXPECT_LE(info.nSize, nReceived);
    }
    EXPECT_EQ(pm::ParseJobBlock(nullptr, 100).eRequest, pm::JOBBLOCK_NONE);
}

TEST(JobBlockTest, DecimalTextsAsTheLibraryConverts) {
    struct Case {
        std::u16string strText;
        bool bConverts;
        int32_t nValue;
    } const cases[] = {
        {u"42", true, 42},
        {u"  +17x", true, 17},
        {u"-5", true, -5},
        {u"", true, 0},
        {u"abc", true, 0},
        {u"2147483647", true, 2147483647},
        {u"2147483648", false, 0},
        {u"-2147483648", true, -2147483647 - 1},
        {u"-2147483649", false, 0},
        {u"99999999999999999999", false, 0},
        {std::u16string(u"12\0" u"99", 5), true, 12},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> vecText = Wide(c.strText);
        int32_t nValue = -1;
        EXPECT_EQ(pm::ParseWideDecimal(vecText.data(), c.strText.size(), nValue), c.bConverts)
            << std::string(c.strText.begin(), c.strText.end());
        if (c.bConverts) EXPECT_EQ(nValue, c.nValue);
    }
}

TEST(JobBlockTest, AJobIdThatDoesNotConvertIsIgnored) {
    std::vector<uint8_t> vecBlock = pm::BuildJobBlock(7, 1, {});
    // Replace the job ID text by one that overflows, of the same room: "7\0" cannot hold it, so
    // the item is pointed at a text appended to the block.
    const std::vector<uint8_t> vecText = Wide(u"4294967296");
    const size_t nAt = vecBlock.size();
    vecBlock.insert(vecBlock.end(), vecText.begin(), vecText.end());
    PutU32(vecBlock, 0, static_cast<uint32_t>(vecBlock.size()));
    PutU32(vecBlock, 24, static_cast<uint32_t>(nAt));
    PutU32(vecBlock, 28, static_cast<uint32_t>(vecText.size()));
    const pm::JobBlockInfo info = pm::ParseJobBlock(vecBlock.data(), vecBlock.size());
    EXPECT_EQ(info.eRequest, pm::JOBBLOCK_DETAIL);
    EXPECT_EQ(info.dwJobId, 0u);
}

}  // namespace
