// The holder of the last job progress data of a status window.
#include "core/decoding/progress_info.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The progress values 40 and 80 and the remaining time 95 all differ from what MarkComplete sets,
// and dwRemainTimeValid stays 0, so each change it makes can be seen.
pm::PMJobRecord Record(DWORD dwOption) {
    pm::PMJobRecord record = {};
    record.dwJobId = 7;
    record.dwParam = dwOption;
    record.adwProgress[0] = 40;
    record.adwProgress[1] = 80;
    record.dwRemainTime = 95;
    return record;
}

bool IsZero(const pm::PMJobRecord& record) {
    static const pm::PMJobRecord kZero = {};
    return std::memcmp(&record, &kZero, sizeof(record)) == 0;
}

// Without force, a record is handed out only if its dwParam is set. Force must be exactly 1: the
// value 2 does not override a zero option. It cannot supply data that was never set either. Each
// refusal returns 0 and zeroes the output.
TEST(ProgressInfoTest, CopiesOnlyAnEnabledJobUnlessForced) {
    struct Case {
        bool bSet;
        DWORD dwOption;
        int bForce;
        int nExpected;
    } const cases[] = {
        {true, 1, 0, 1}, {true, 0, 0, 0}, {true, 0, 1, 1}, {false, 1, 1, 0}, {true, 0, 2, 0},
    };
    for (const Case& c : cases) {
        pm::CProgressInfo info;
        if (c.bSet) info.SetProgressData(Record(c.dwOption));
        pm::PMJobRecord out = Record(9);  // filled with something the call must replace
        EXPECT_EQ(info.GetProgressData(out, c.bForce), c.nExpected) << c.bSet << c.dwOption << c.bForce;
        if (c.nExpected) {
            EXPECT_EQ(out.dwJobId, 7u);
        } else {
            EXPECT_TRUE(IsZero(out));
        }
    }
}

// With no data, MarkComplete must not report a finished job.
TEST(ProgressInfoTest, MarkCompleteFinishesTheJobOnlyWhenThereIsOne) {
    pm::CProgressInfo info;
    info.MarkComplete();
    EXPECT_EQ(info.IsCompleted(), 0);
    info.SetProgressData(Record(1));
    info.MarkComplete();
    EXPECT_EQ(info.IsCompleted(), 1);
    pm::PMJobRecord out = {};
    ASSERT_EQ(info.GetProgressData(out, 0), 1);
    EXPECT_EQ(out.adwProgress[0], 100u);
    EXPECT_EQ(out.adwProgress[1], 100u);
    EXPECT_EQ(out.dwRemainTimeValid, 1u);
    EXPECT_EQ(out.dwRemainTime, 0u);
    info.SetMode(3);
    // Drops the record and also puts the mode back from 3 to 1.
    info.Clear();
    EXPECT_EQ(info.IsDataPresent(), 0);
    EXPECT_EQ(info.GetMode(), 1);
}

}  // namespace
