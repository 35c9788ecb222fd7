// The ink meter, window class "VKInkMeterLIB": draws the remaining amount of one ink (or of the
// inks of one multi-colour cartridge) as a tank or a bar, with an optional warning or error
// symbol and percentage text, and tells its parent about clicks with WM_COMMAND.
//
// Its owner pushes state with INKMETER_UPDATE: wParam the update kind, lParam a pointer to the
// sender's update record (InkMeterRecord: 32-bit entries). Only the entries a kind reads are
// copied, under the fault guard; an update whose record cannot be read, or whose level index
// (the code of kinds 9 to 12, the slot of kinds 13 to 18 and 28 to 33) lies outside 1..12, is
// dropped whole and changes nothing. Every accepted update stores the kind, sets the enabled
// entry to 1, limits the levels to 0..100 and repaints.
//
// Module handles in the sender's record (s[1] for kinds 0, 5 and 9, s[64] for kinds 13 and 28)
// are 32-bit entries. A 64-bit handle cannot travel in one whole, so the entry carries its low
// 32 bits and the meter takes the module of the process whose handle has exactly those low
// bits (in a 32-bit process: the handle itself). When the value names no loaded module, or more
// than one, the meter uses its own module (the one that registered its class), which carries the
// symbol bitmaps 15000 to 15015. A value is never used as a module without that check.
#pragma once
#include <windows.h>

#include <cstdint>

namespace pm {

constexpr UINT INKMETER_UPDATE = WM_USER;

// Update kinds (wParam of INKMETER_UPDATE), by the drawing they select.
enum InkMeterKind : int {
    INKKIND_TANK_SETUP = 0,       // single tank: code, module
    INKKIND_TANK_LEVEL = 1,
    INKKIND_TANK_WARNING = 2,
    INKKIND_TANK_ERROR = 3,
    INKKIND_NONE = 4,
    INKKIND_MULTI_SETUP = 5,      // multi-colour cartridge: code, module
    INKKIND_MULTI_LEVEL = 6,
    INKKIND_MULTI_WARNING = 7,
    INKKIND_MULTI_ERROR = 8,
    INKKIND_INDEXED_SETUP = 9,    // indexed tank: level index, module
    INKKIND_INDEXED_LEVEL = 10,
    INKKIND_INDEXED_WARNING = 11,
    INKKIND_INDEXED_ERROR = 12,
    INKKIND_SIZED_SETUP = 13,     // sized tank: code, module, slot, proportion, placement, notify id
    INKKIND_SIZED_LEVEL = 14,
    INKKIND_SIZED_WARNING = 15,
    INKKIND_SIZED_ERROR = 16,
    INKKIND_TEXT_OFF = 17,
    INKKIND_SIZED_SYMBOL = 18,
    INKKIND_TANK_SYMBOL = 19,
    INKKIND_MULTI_SYMBOL = 20,
    INKKIND_OPAQUE = 26,          // background colour s[0], drawn opaque
    INKKIND_LIGHT_BLACK = 27,
    INKKIND_BAR_SETUP = 28,       // bar: as kind 13
    INKKIND_BAR_LEVEL = 29,
    INKKIND_BAR_WARNING = 30,     // level and percent text flag s[67]
    INKKIND_BAR_ERROR = 31,       // level 0; reads no record
    INKKIND_BAR_SYMBOL = 32,      // level, symbol flag s[67], symbol kind s[68]
    INKKIND_BAR_SYMBOL_NOTEXT = 33,
};

// Entries of the level array (the state's and the sender's) and of the sender's record.
constexpr int INKENTRY_CODE = 0;
constexpr int INKENTRY_FIRST_LEVEL = 1;
constexpr int INKENTRY_LAST_LEVEL = 12;
constexpr int INKENTRY_KIND = 64;         // state: the kind last received
constexpr int INKENTRY_ENABLED = 65;      // state: 1 after every update, 0 after disabling
constexpr int INKENTRY_MODULE = 64;       // sender, kinds 13 and 28: module (low 32 bits)
constexpr int INKENTRY_SLOT = 65;         // sender, kinds 13 and 28
constexpr int INKENTRY_PROPORTION = 66;   // sender, kinds 13 and 28
constexpr int INKENTRY_FLAG = 67;         // sender: placement, percent text or symbol flag
constexpr int INKENTRY_EXTRA = 68;        // sender: notify id or symbol kind
constexpr int kInkStateEntries = 67;
constexpr int kInkRecordEntries = 69;

// The sender's update record.
struct InkMeterRecord {
    int32_t anEntry[kInkRecordEntries];
};

constexpr COLORREF kInkMeterKey = RGB(0x00, 0x80, 0x80);  // 0x808000: background and transparency key
constexpr int kInkSymbolWarning = 0;
constexpr int kInkSymbolError = 1;
constexpr UINT IDB_INK_WARNING = 15000;    // + 4k for the smaller sizes; error + 1, masks + 2
constexpr int kInkSymbolSizes = 4;

// Layout cases of the symbol.
enum InkSymbolPlace : int { INKPLACE_NONE = 0, INKPLACE_BESIDE = 1, INKPLACE_ABOVE = 2, INKPLACE_INSIDE = 3 };

// The meter's state record: allocated zeroed in movable global memory at creation, locked for
// the window's life, its address in the window's first pointer-sized extra slot.
struct InkMeterState {
    int32_t anEntry[kInkStateEntries];  // code, levels 1..12, kind (64), enabled (65)
    HINSTANCE hModule;                  // symbol bitmaps; resolved, never null after setup
    RECT rcClient;
    char szFontFace[LF_FACESIZE];       // "Arial" when text has been drawn
    int nFontPoints;
    int nSlot;                          // level index of kinds 13 to 18 and 28 to 33 (0: none yet)
    int nProportion;
    UINT uSymbolId;
    int nSymbolSize;
    int nTextTop;
    int nSymbolLeft;
    int nLayoutCase;                    // InkSymbolPlace
    int nFreeHeight;
    int nLevelY;
    int bPercentText;
    int nNotifyId;                      // -1: no notification
    int bSymbolInside;
    int nSymbolKind;                    // kInkSymbolWarning or kInkSymbolError
    int bSymbol;
    HPALETTE hPalette;                  // 64 grays
    COLORREF crBackground;
    int bOpaque;
    int bLightBlack;
    HGLOBAL hMemory;                    // the block this record lives in
    int bFocus;                         // keyboard focus (drawn as a focus rectangle)
};

// The display group of a kind (and, for kinds 5 to 8 and 20, of the cartridge code).
enum class InkGroup { None, SingleTank, MultiColour, TwoTank, FourTank, IndexedTank, SizedTank, Bar };
InkGroup InkGroupOf(int nKind, int nCode);

// The value the meter shows for its state: 0 to 100.
int InkShownValue(const InkMeterState& state);

// Warning (1), error (2) or neither (0) by the kind, the symbol flag and the symbol kind.
int InkAlertOf(const InkMeterState& state);

// The single-colour ink colour of a code (indexed, sized, bar and single tank).
COLORREF InkColourOf(int nCode, int nKind, bool bLightBlack);

// The module whose symbol bitmaps a meter uses for the sender's 32-bit value (see above).
HINSTANCE ResolveSymbolModule(uint32_t dwValue, HINSTANCE hOwn);

LRESULT CALLBACK InkMeterWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The state of a meter window; null for any other window.
const InkMeterState* GetInkMeterState(HWND hwnd);

}  // namespace pm
