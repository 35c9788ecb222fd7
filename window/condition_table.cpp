/*
 * Scans a fixed table from the top and returns the first row that fits, so narrower rows must
 * stand above wider ones and the zero row must stay last.
 */
#include "window/condition_table.h"

namespace pm {

const ConditionRow g_aConditionTable[15] = {
    {2, 0x10401, 4},
    {3, 0x10401, 4},
    {4, 0x00401, 4},
    {4, 0x20402, 4},
    {4, 0x00402, 1},
    {1, 0x00402, 1},
    {COND_ANY_TYPE, 0x110101, 4},
    {COND_ANY_TYPE, 0x10101, 0},
    {COND_ANY_TYPE, 0x00101, 2},
    {COND_ANY_TYPE, 0x00102, 2},
    {COND_ANY_TYPE, 0x00201, 3},
    {COND_ANY_TYPE, 0x00202, 1},
    {COND_ANY_TYPE, 0x00401, 2},
    {COND_ANY_TYPE, 0x00402, 2},
    {0, 0, 0},
};

// For type 4 and condition 0x0402, row 3 (0x20402) matches while the status number is unchanged
// and keeps type 4; otherwise row 4 answers 1.
ConditionMatch SearchConditionTable(int nCurrentType, uint32_t dwCondition, const ConditionContext& context) {
    size_t nRow = 0;
    for (; g_aConditionTable[nRow].nCurrentType != 0; ++nRow) {
        const ConditionRow& row = g_aConditionTable[nRow];
        if (row.nCurrentType != COND_ANY_TYPE && row.nCurrentType != nCurrentType) continue;
        if ((row.dwCondition & 0xFFFF) != dwCondition) continue;
        if ((row.dwCondition & COND_NEEDS_AUTOMATIC) && !context.bAutomatic) continue;
        if ((row.dwCondition & COND_NEEDS_SAME_STATUS) && !context.bSameStatus) continue;
        if ((row.dwCondition & COND_NEEDS_HELP_WINDOW) && !context.bHelpWindow) continue;
        return {row.nNewType, nRow, true};
    }
    return {nCurrentType, nRow, false};
}

}  // namespace pm
