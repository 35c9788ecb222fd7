// Constant status tables of the monitor: the ink identification tables used by the binary
// decoder, the status code table (decoded record -> real status number), the status info table
// (kind and real status number -> messages, sound, buttons, display key), the display table, the
// named status numbers and the reply kind of each status channel. Pure data, no platform headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pm {

// ---------------------------------------------------------------------------------------------
// Named status numbers

constexpr int STATUSNO_SEARCHING = 1000;            // kind 0: no status known yet
constexpr int STATUSNO_UNKNOWN = 21;
constexpr int STATUSNO_COMMUNICATION_ERROR = 22;
constexpr int STATUSNO_COMSTATE_FOREIGN = 16;       // substitute when the stored communication state is 3
constexpr int STATUSNO_OFFLINE = 72;
constexpr int STATUSNO_PAPERNEAREND_CM = 85;
constexpr int STATUSNO_PAPERNEAREND_FT = 86;
constexpr int STATUSNO_PAPERNEAREND_PA = 87;

// ---------------------------------------------------------------------------------------------
// Channel kinds

constexpr int REPLYKIND_NONE = 0;           // no reply format known: a status is built from its number alone
constexpr int REPLYKIND_STATUS = 1;         // binary or ASCII status replies, decoded
constexpr int REPLYKIND_OTHER_FORMAT = 2;   // replies of another format, not decoded

// Reply kind of a status channel identifier: 1 for 0x00000004, 0x10000005, 0x10010003 and
// 0x10000003; 2 for 0x02000001; 0 for every other identifier, 0 included.
int ReplyKindOfChannel(uint32_t dwChannelId);

// ---------------------------------------------------------------------------------------------
// Ink identification tables (binary decoder). An ink entry whose code is in kInkIdCode keeps its
// code; otherwise its colour is looked up in kInkIdColour and the code at the same position used.

constexpr size_t kInkIdCount = 8;
inline constexpr uint8_t kInkIdCode[kInkIdCount] = {0x01, 0x0B, 0x03, 0x04, 0x05, 0x0A, 0x06, 0x07};
inline constexpr uint8_t kInkIdColour[kInkIdCount] = {0x00, 0x00, 0x01, 0x02, 0x03, 0x08, 0x04, 0x05};

// ---------------------------------------------------------------------------------------------
// Status code table: tried in row order, the first matching row gives the real status number.

constexpr int16_t STCOL_ANY = -1;       // column matches every record
constexpr int16_t STCOL_NONE = -2;      // warning column: matches a record without warnings
constexpr int16_t STCOL_NO_ERROR = 0xFF; // error column "none": the error code of a reply without error field

struct StatusCodeRow {
    int16_t sStatusCode;        // status code or STCOL_ANY
    int16_t sErrorCode;         // error code, STCOL_NO_ERROR or STCOL_ANY
    int16_t sWarning;           // dominant warning code, STCOL_NONE or STCOL_ANY
    int16_t sPaperRemain;       // first paper-remaining byte or STCOL_ANY (STCOL_ANY in every row)
    uint64_t qwInkStateMask;    // 0: no ink test; else the row needs a shared ink-state bit
    int32_t nRealStatusNo;
};

// Only these mask bits take part in the ink test: the low word and the low 4 bits of the high word.
constexpr uint64_t kInkStateMaskBits = 0x0000000FFFFFFFFFull;

constexpr size_t kStatusCodeRowCount = 58;
extern const StatusCodeRow g_aStatusCodeTable[kStatusCodeRowCount];

// ---------------------------------------------------------------------------------------------
// Status info table: searched by (kind, real status number); see SearchStatusInfo. Rows with real
// status number -1 are the defaults of their kind; the row (kind 0, -1) is the last one.

struct StatusInfoRow {
    uint16_t wKind;
    int32_t nRealStatusNo;
    int32_t nSimpleStatusNo;    // coarse class reported to hosts
    int32_t nNotifyStatusNo;    // key of the notification settings
    int32_t nMessageA;          // string ids in the resource library
    int32_t nMessageB;
    int32_t nDisplayKey;        // key into the display table
    int16_t sInkSlot;           // -1: none
    int32_t nTroubleNo;         // trouble-shooting number
    int32_t nReserved;
    int32_t nSoundId;           // 0: none
    int32_t nButtonSet;
    int32_t nSpecialAction;     // STATUS_SPECIAL_OFFLINE or 0
};

constexpr int32_t STATUS_SPECIAL_OFFLINE = 1614;

constexpr size_t kStatusInfoRowCount = 52;
extern const StatusInfoRow g_aStatusInfoTable[kStatusInfoRowCount];

// ---------------------------------------------------------------------------------------------
// Display table: picture resources per display key. The last row (key 0) ends the table.

struct DisplayRow {
    int32_t nKey;
    int32_t nResource1;     // 510 to 512
    int32_t nConstant;      // always 1
    int32_t nResource2;     // 750 to 762
    int32_t nResource3;     // 0: none
    int32_t nFlag;          // 0 or 1
};

constexpr size_t kDisplayRowCount = 17;
extern const DisplayRow g_aDisplayTable[kDisplayRowCount];

}  // namespace pm
