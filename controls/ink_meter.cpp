/*
 * Runs the ink meter window: it keeps a state record per window, applies update messages to it and
 * derives the shown value, alert and colour from it. An update goes through NeedsOf, which says
 * how much of the sender's record to read, then CopyRecord, the index checks and ApplyUpdate, and
 * ends in Invalidate, so that a later WM_PAINT draws the new state. The record lives from
 * WM_CREATE to WM_DESTROY. Setup kinds store the code or slot that later kinds use to pick the
 * level they write, so a setup has to come first.
 */
#include "controls/ink_meter.h"

#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/control_classes.h"
#include "controls/ink_meter_paint.h"
#include "controls/state_record.h"
#include "shared/fault_guard.h"
#include "shared/trace_log.h"

namespace pm {

namespace {

constexpr int kPaletteEntries = 64;

bool IsLevelIndex(int nIndex) { return nIndex >= INKENTRY_FIRST_LEVEL && nIndex <= INKENTRY_LAST_LEVEL; }

// The levels that kinds 6, 7, 8 and 20 write: 2 to n + 1.
int MultiLevelCount(const InkMeterState& st) { return st.anEntry[INKENTRY_CODE] == 7 ? 6 : 5; }

bool IsTwoTankCode(int nCode) { return nCode == 2 || nCode == 3; }

// What an update kind needs before it may run: how many leading entries of the sender's record
// it reads (0: none, so no record is needed), and whether the level index it writes is one.
struct UpdateNeeds {
    int nEntries = 0;
    bool bIndexValid = true;
};

// Judges by the code and slot that an earlier setup stored, before the update changes anything.
// Only the entries a kind uses are asked for, so a sender may pass a short record. With an invalid
// index nEntries stays 0 and OnUpdate drops the message without touching the record.
UpdateNeeds NeedsOf(int nKind, const InkMeterState& st) {
    const int nCode = st.anEntry[INKENTRY_CODE];
    const bool bSlot = IsLevelIndex(st.nSlot);
    UpdateNeeds needs;
    switch (nKind) {
        case INKKIND_TANK_SETUP:
        case INKKIND_TANK_LEVEL:
        case INKKIND_MULTI_SETUP:
        case INKKIND_INDEXED_SETUP:  // s[0] is checked once it is read
            needs.nEntries = 2;
            break;
        case INKKIND_MULTI_LEVEL:
            // Entries 0 to n + 1 are read: code 7 has six levels, 2 to 7, which makes 8 entries;
            // the other codes have five levels, which makes 7.
            needs.nEntries = MultiLevelCount(st) + 2;
            break;
        case INKKIND_MULTI_WARNING:
            needs.nEntries = IsTwoTankCode(nCode) ? MultiLevelCount(st) + 2 : 0;
            break;
        case INKKIND_INDEXED_LEVEL:
        case INKKIND_INDEXED_WARNING:
            needs.bIndexValid = IsLevelIndex(nCode);
            // The level sits at the index given by the code, so code 4 needs entries 0 to 4, five
            // in all.
            needs.nEntries = needs.bIndexValid ? nCode + 1 : 0;
            break;
        case INKKIND_INDEXED_ERROR:
            needs.bIndexValid = IsLevelIndex(nCode);
            break;
        case INKKIND_SIZED_SETUP:
        case INKKIND_BAR_SETUP:  // s[65] is checked once it is read
        case INKKIND_TANK_SYMBOL:
        case INKKIND_MULTI_SYMBOL:
            needs.nEntries = kInkRecordEntries;
            break;
        case INKKIND_SIZED_LEVEL:
        case INKKIND_BAR_LEVEL:
            needs.bIndexValid = bSlot;
            needs.nEntries = bSlot ? st.nSlot + 1 : 0;
            break;
        case INKKIND_SIZED_WARNING:
        case INKKIND_BAR_WARNING:
            needs.bIndexValid = bSlot;
            needs.nEntries = bSlot ? INKENTRY_FLAG + 1 : 0;
            break;
        case INKKIND_SIZED_SYMBOL:
        case INKKIND_BAR_SYMBOL:
        case INKKIND_BAR_SYMBOL_NOTEXT:
            needs.bIndexValid = bSlot;
            needs.nEntries = bSlot ? kInkRecordEntries : 0;
            break;
        case INKKIND_SIZED_ERROR:
        case INKKIND_BAR_ERROR:
            needs.bIndexValid = bSlot;
            break;
        case INKKIND_OPAQUE:
            needs.nEntries = 1;
            break;
        default:
            break;
    }
    return needs;
}

// Copies the first nEntries entries of the sender's record; false when it cannot be read.
bool CopyRecord(LPARAM lParam, int nEntries, int32_t* pDest) {
    const void* pSource = reinterpret_cast<const void*>(lParam);
    if (pSource == nullptr) return false;
    const size_t cb = static_cast<size_t>(nEntries) * sizeof(int32_t);
    // The address is whatever the message carried, so the copy runs under the fault guard, whose
    // result tells whether it went through.
    return Guarded([&] { std::memcpy(pDest, pSource, cb); });
}

void SetSymbol(InkMeterState& st, const int32_t* s) {
    st.bSymbol = s[INKENTRY_FLAG];
    st.nSymbolKind = s[INKENTRY_EXTRA];
}

// Entry i of the record goes to entry i of the state. The count follows the code in st, not the
// sender's s[0].
void SetMultiLevels(InkMeterState& st, const int32_t* s) {
    const int n = MultiLevelCount(st);
    for (int i = 2; i <= n + 1; ++i) st.anEntry[i] = s[i];
}

void FillMultiLevels(InkMeterState& st, int nValue) {
    const int n = MultiLevelCount(st);
    for (int i = 2; i <= n + 1; ++i) st.anEntry[i] = nValue;
}

// Applies an update whose needs are met; s holds the entries read (the rest zero).
void ApplyUpdate(HWND hwnd, InkMeterState& st, int nKind, const int32_t* s) {
    int32_t* level = st.anEntry;
    // The module that registered the window class; it stands in when the record names no module or
    // one that is not found.
    const HINSTANCE hOwn = reinterpret_cast<HINSTANCE>(::GetClassLongPtrA(hwnd, GCLP_HMODULE));
    st.anEntry[INKENTRY_KIND] = nKind;
    // An update that gets this far also ends the disabled state set by WM_ENABLE.
    st.anEntry[INKENTRY_ENABLED] = 1;
    switch (nKind) {
        case INKKIND_TANK_SETUP:
            st.anEntry[INKENTRY_CODE] = s[0];
            level[1] = 0;
            st.hModule = ResolveSymbolModule(static_cast<uint32_t>(s[1]), hOwn);
            break;
        case INKKIND_TANK_LEVEL:
            level[1] = s[1];
            break;
        case INKKIND_TANK_WARNING:
            level[1] = 5;
            break;
        case INKKIND_TANK_ERROR:
            level[1] = 0;
            break;
        case INKKIND_MULTI_SETUP:
            st.anEntry[INKENTRY_CODE] = s[0];
            st.hModule = ResolveSymbolModule(static_cast<uint32_t>(s[1]), hOwn);
            // Clears 2 to 7, the widest range of any code, so that no level of an earlier code is
            // left over.
            for (int i = 2; i <= 7; ++i) level[i] = 0;
            break;
        case INKKIND_MULTI_LEVEL:
            SetMultiLevels(st, s);
            break;
        case INKKIND_MULTI_WARNING:
            if (IsTwoTankCode(st.anEntry[INKENTRY_CODE])) {
                SetMultiLevels(st, s);
            } else {
                FillMultiLevels(st, 5);
            }
            break;
        case INKKIND_MULTI_ERROR:
            FillMultiLevels(st, 0);
            break;
        case INKKIND_INDEXED_SETUP:
            st.anEntry[INKENTRY_CODE] = s[0];
            st.hModule = ResolveSymbolModule(static_cast<uint32_t>(s[1]), hOwn);
            // s[0] is code and level index in one; OnUpdate has made sure that it is 1 to 12.
            level[s[0]] = 0;
            break;
        case INKKIND_INDEXED_LEVEL:
        case INKKIND_INDEXED_WARNING:
            level[st.anEntry[INKENTRY_CODE]] = s[st.anEntry[INKENTRY_CODE]];
            break;
        case INKKIND_INDEXED_ERROR:
            level[st.anEntry[INKENTRY_CODE]] = 0;
            break;
        case INKKIND_SIZED_SETUP:
        case INKKIND_BAR_SETUP:
            st.anEntry[INKENTRY_CODE] = s[0];
            level[s[INKENTRY_SLOT]] = 0;
            st.hModule = ResolveSymbolModule(static_cast<uint32_t>(s[INKENTRY_MODULE]), hOwn);
            // Remembered because the later sized and bar kinds write the level at this index.
            st.nSlot = s[INKENTRY_SLOT];
            st.nProportion = std::clamp(s[INKENTRY_PROPORTION], 0, 100);
            st.bSymbolInside = s[INKENTRY_FLAG];
            st.nNotifyId = s[INKENTRY_EXTRA];
            break;
        case INKKIND_SIZED_LEVEL:
        case INKKIND_BAR_LEVEL:
            level[st.nSlot] = s[st.nSlot];
            break;
        case INKKIND_SIZED_WARNING:
        case INKKIND_BAR_WARNING:
            level[st.nSlot] = s[st.nSlot];
            st.bPercentText = s[INKENTRY_FLAG];
            break;
        case INKKIND_SIZED_ERROR:
        case INKKIND_BAR_ERROR:
            level[st.nSlot] = 0;
            break;
        case INKKIND_TEXT_OFF:
            // Stays off until a sized or bar warning brings a new flag.
            st.bPercentText = 0;
            break;
        case INKKIND_SIZED_SYMBOL:
        case INKKIND_BAR_SYMBOL:
            level[st.nSlot] = s[st.nSlot];
            SetSymbol(st, s);
            break;
        case INKKIND_TANK_SYMBOL:
            level[1] = s[1];
            SetSymbol(st, s);
            break;
        case INKKIND_MULTI_SYMBOL:
            SetMultiLevels(st, s);
            SetSymbol(st, s);
            break;
        case INKKIND_OPAQUE:
            st.bOpaque = 1;
            st.crBackground = static_cast<COLORREF>(s[0]);
            break;
        case INKKIND_LIGHT_BLACK:
            st.bLightBlack = 1;
            break;
        case INKKIND_BAR_SYMBOL_NOTEXT:
            level[st.nSlot] = s[st.nSlot];
            st.bPercentText = 0;
            level[1] = s[1];
            SetSymbol(st, s);
            break;
        default:  // 4, 21 to 25 and unknown kinds: only the kind and the enabled entry
            break;
    }
    // Runs after every kind, so stored levels stay within 0 to 100: 140 becomes 100 and -3 becomes
    // 0. InkShownValue relies on this, as its search for the smallest level starts at 100.
    for (int i = INKENTRY_FIRST_LEVEL; i <= INKENTRY_LAST_LEVEL; ++i) level[i] = std::clamp(level[i], 0, 100);
}

InkMeterState* StateOf(HWND hwnd) { return StateRecordOf<InkMeterState>(hwnd); }

HPALETTE CreateGrayPalette() {
    struct {
        WORD palVersion;
        WORD palNumEntries;
        PALETTEENTRY entries[kPaletteEntries];
    } pal = {};
    pal.palVersion = 0x300;
    pal.palNumEntries = kPaletteEntries;
    for (int i = 0; i < kPaletteEntries; ++i) {
        // Grey steps of about 4: entry 1 is 4, entry 32 is 128 and entry 63 is 251.
        const BYTE b = static_cast<BYTE>(::MulDiv(i, 255, kPaletteEntries));
        pal.entries[i] = PALETTEENTRY{b, b, b, 0};
    }
    return ::CreatePalette(reinterpret_cast<LOGPALETTE*>(&pal));
}

LRESULT OnCreate(HWND hwnd) {
    InkMeterState* pState = AttachStateRecord<InkMeterState>(hwnd);
    // Returning -1 from WM_CREATE makes the creation of the window fail, so no meter goes on
    // without its record.
    if (pState == nullptr) return -1;
    InkMeterState& st = *pState;
    st.anEntry[INKENTRY_ENABLED] = 1;
    st.bPercentText = 1;
    st.nNotifyId = -1;
    st.nProportion = 100;
    st.crBackground = kInkMeterKey;
    st.hModule = reinterpret_cast<HINSTANCE>(::GetClassLongPtrA(hwnd, GCLP_HMODULE));
    st.hPalette = CreateGrayPalette();
    ::GetClientRect(hwnd, &st.rcClient);
    return 0;
}

void OnDestroy(HWND hwnd) {
    InkMeterState* pState = StateOf(hwnd);
    if (pState == nullptr) return;
    // The handle is kept in the record, so the palette is deleted before the record is given up.
    if (pState->hPalette != nullptr) ::DeleteObject(pState->hPalette);
    DetachStateRecord(hwnd, pState);
}

// Repaints the meter; a transparent one has its parent repaint the background beneath it first.
void Invalidate(HWND hwnd, const InkMeterState& st) {
    HWND hParent = ::GetParent(hwnd);
    if (!st.bOpaque && hParent != nullptr) {
        // GetWindowRect gives screen coordinates, but InvalidateRect wants the parent's client
        // coordinates, so both corners are mapped.
        RECT rc = {};
        ::GetWindowRect(hwnd, &rc);
        ::MapWindowPoints(HWND_DESKTOP, hParent, reinterpret_cast<POINT*>(&rc), 2);
        ::InvalidateRect(hParent, &rc, TRUE);
    }
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

// All checks come before the first change, so a dropped update leaves state and picture as they
// were. The stored index is tested before the record is read, an index inside the record
// afterwards: a bar setup with slot 13 is dropped before level[13] could be written. Entries that
// were not read stay zero.
void OnUpdate(HWND hwnd, InkMeterState& st, int nKind, LPARAM lParam) {
    const UpdateNeeds needs = NeedsOf(nKind, st);
    int32_t s[kInkRecordEntries] = {};
    if (!needs.bIndexValid) {
        CTraceScope trace(L"CInkMeter::OnUpdate");
        trace.Write(L"kind %d dropped: level index %d outside 1..12\n", nKind,
                    nKind >= INKKIND_INDEXED_SETUP && nKind <= INKKIND_INDEXED_ERROR ? st.anEntry[INKENTRY_CODE] : st.nSlot);
        return;
    }
    if (needs.nEntries > 0 && !CopyRecord(lParam, needs.nEntries, s)) {
        CTraceScope trace(L"CInkMeter::OnUpdate");
        trace.Write(L"kind %d dropped: update record at %p not readable\n", nKind, reinterpret_cast<void*>(lParam));
        return;
    }
    // Level indexes that come in the record itself.
    const bool bIndexed = nKind == INKKIND_INDEXED_SETUP;
    const bool bSized = nKind == INKKIND_SIZED_SETUP || nKind == INKKIND_BAR_SETUP;
    if ((bIndexed && !IsLevelIndex(s[0])) || (bSized && !IsLevelIndex(s[INKENTRY_SLOT]))) {
        CTraceScope trace(L"CInkMeter::OnUpdate");
        trace.Write(L"kind %d dropped: level index %d outside 1..12\n", nKind, bIndexed ? s[0] : s[INKENTRY_SLOT]);
        return;
    }
    ApplyUpdate(hwnd, st, nKind, s);
    Invalidate(hwnd, st);
}

// Sends the parent a WM_COMMAND in the form of a button click: the id in the low word, 0 in the
// high word, the meter's handle in lParam. SendMessageA returns only after the parent has handled
// it, and the parent may have destroyed the meter by then, so callers must not use st afterwards.
void Notify(HWND hwnd, const InkMeterState& st) {
    if (st.nNotifyId == -1) return;
    HWND hParent = ::GetParent(hwnd);
    if (hParent == nullptr) return;
    ::SendMessageA(hParent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(st.nNotifyId), 0),
                   reinterpret_cast<LPARAM>(hwnd));
}

}  // namespace

// The kind decides; the code matters for kinds 5 to 8 and 20 only. Kinds 4, 17 and 21 to 27 have
// no group, and InkShownValue returns 0 for them.
InkGroup InkGroupOf(int nKind, int nCode) {
    switch (nKind) {
        case 0: case 1: case 2: case 3: case 19:
            return InkGroup::SingleTank;
        case 5: case 6: case 7: case 8: case 20:
            if (nCode == 2 || nCode == 3) return InkGroup::TwoTank;
            if (nCode == 5 || nCode == 8) return InkGroup::FourTank;
            return InkGroup::MultiColour;
        case 9: case 10: case 11: case 12:
            return InkGroup::IndexedTank;
        case 13: case 14: case 15: case 16: case 18:
            return InkGroup::SizedTank;
        case 28: case 29: case 30: case 31: case 32: case 33:
            return InkGroup::Bar;
        default:
            return InkGroup::None;
    }
}

// Reduces the levels to one number from 0 to 100; where several tanks share a meter, the lowest
// counts. Code 4 with levels 2 to 4 at 60, 20 and 80 gives 20.
int InkShownValue(const InkMeterState& st) {
    const int32_t* level = st.anEntry;
    const int nCode = st.anEntry[INKENTRY_CODE];
    // The tank and multi setups store the code without a range check, so an index outside 1 to 12
    // counts as 0 here instead of reading another entry.
    auto slotLevel = [&](int nIndex) { return IsLevelIndex(nIndex) ? level[nIndex] : 0; };
    auto smallest = [&](int nFirst, int nLast) {
        if (nLast < nFirst) return 0;
        int nValue = 100;
        for (int i = nFirst; i <= nLast; ++i) nValue = std::min(nValue, slotLevel(i));
        return nValue;
    };
    switch (InkGroupOf(st.anEntry[INKENTRY_KIND], nCode)) {
        case InkGroup::SingleTank:
            return level[1];
        // InkGroupOf has sent code 5 to FourTank, so codes 4, 6 and 7 get a value here.
        case InkGroup::MultiColour:
            // Levels 2..code; codes without a segment table show nothing.
            return nCode >= 4 && nCode <= 7 ? smallest(2, nCode) : 0;
        case InkGroup::TwoTank:
            // The two tanks lie three levels apart: code 2 pairs levels 2 and 5, code 3 pairs 3
            // and 6.
            return std::min(slotLevel(nCode), slotLevel(nCode + 3));
        case InkGroup::FourTank:
            return smallest(2, 5);
        case InkGroup::IndexedTank:
            return slotLevel(nCode);
        case InkGroup::SizedTank:
        case InkGroup::Bar:
            return slotLevel(st.nSlot);
        case InkGroup::None:
            break;
    }
    return 0;
}

// Returns 0 for no alert and 2 for the graver of the two grades. The kind alone decides, except
// for kind 33, where the symbol does: none gives 0, the error symbol 2, another one 1.
int InkAlertOf(const InkMeterState& st) {
    switch (st.anEntry[INKENTRY_KIND]) {
        case 2: case 7: case 11: case 15: case 30:
            return 1;
        case 3: case 8: case 12: case 16: case 31:
            return 2;
        case 33:
            if (!st.bSymbol) return 0;
            return st.nSymbolKind == kInkSymbolError ? 2 : 1;
        default:
            return 0;
    }
}

// A COLORREF holds blue, green and red from the high byte down, so 0xFFFF00 is cyan and 0x00FFFF
// yellow. Code 1 turns light grey only for a sized symbol with bLightBlack set; an unknown code
// gives black.
COLORREF InkColourOf(int nCode, int nKind, bool bLightBlack) {
    switch (nCode) {
        case 1: return (nKind == INKKIND_SIZED_SYMBOL && bLightBlack) ? 0xC0C0C0 : 0x000000;
        case 2: return 0xFFFF00;
        case 3: return 0xFF00FF;
        case 4: return 0x00FFFF;
        case 5: return 0xFFFF80;
        case 6: return 0xFF80FF;
        case 7: return 0x008080;
        case 8: return 0x808080;
        case 9: return 0x5000FF;
        case 10: return 0xFF0050;
        case 11: return 0xC0C0C0;
        case 12: return 0xC4C4C4;
        default: return 0x000000;
    }
}

// The record has 32 bits for a module handle, so the value is compared with the low half of each
// loaded module's handle: 0x12340000 finds a module at 0x7FFA12340000. The result is hOwn for 0,
// for no match and for several matches, which the value cannot tell apart. No reference is taken,
// so the module found has to stay loaded while the meter uses it.
HINSTANCE ResolveSymbolModule(uint32_t dwValue, HINSTANCE hOwn) {
    if (dwValue == 0) return hOwn;
    std::vector<HMODULE> vecModules(256);
    // In a 64-bit process 256 handles take 2048 bytes. With 300 modules 2400 are needed, so the
    // list grows to 316 and the call is repeated; the 16 spare places allow for modules loaded in
    // the meantime.
    for (;;) {
        DWORD cbNeeded = 0;
        const DWORD cb = static_cast<DWORD>(vecModules.size() * sizeof(HMODULE));
        if (!::EnumProcessModules(::GetCurrentProcess(), vecModules.data(), cb, &cbNeeded)) {
            CTraceScope trace(L"ResolveSymbolModule");
            trace.Write(L"EnumProcessModules failed : %lu\n", ::GetLastError());
            return hOwn;
        }
        if (cbNeeded <= cb) {
            vecModules.resize(cbNeeded / sizeof(HMODULE));
            break;
        }
        vecModules.resize(cbNeeded / sizeof(HMODULE) + 16);
    }
    HMODULE hFound = nullptr;
    int nMatches = 0;
    for (HMODULE hModule : vecModules) {
        if (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hModule)) == dwValue) {
            hFound = hModule;
            ++nMatches;
        }
    }
    if (nMatches == 1) return hFound;
    CTraceScope trace(L"ResolveSymbolModule");
    trace.Write(L"module value %#lx names %d loaded modules; the meter's own module is used\n",
                static_cast<unsigned long>(dwValue), nMatches);
    return hOwn;
}

// The class name is compared first, because the extra bytes of another class hold something else.
// The record belongs to the window, so the pointer must not be used after WM_DESTROY.
const InkMeterState* GetInkMeterState(HWND hwnd) {
    char szClass[32] = {};
    if (::GetClassNameA(hwnd, szClass, sizeof(szClass)) == 0 || std::strcmp(szClass, kInkMeterClassName) != 0) {
        return nullptr;
    }
    return StateOf(hwnd);
}

LRESULT CALLBACK InkMeterWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_CREATE) return OnCreate(hwnd);
    InkMeterState* pState = StateOf(hwnd);
    // Messages such as WM_NCCREATE arrive before WM_CREATE has attached the record.
    if (pState == nullptr) return ::DefWindowProcA(hwnd, uMsg, wParam, lParam);
    InkMeterState& st = *pState;
    switch (uMsg) {
        case WM_DESTROY:
            OnDestroy(hwnd);
            // st refers to the record that OnDestroy has just detached, so nothing may use it from
            // here on.
            return 0;
        case WM_ENABLE:
            st.anEntry[INKENTRY_ENABLED] = wParam != 0 ? 1 : 0;
            if (wParam == 0) {
                // The levels are not kept for a later enabling; a new update has to bring them
                // again.
                for (int i = INKENTRY_FIRST_LEVEL; i <= INKENTRY_LAST_LEVEL; ++i) st.anEntry[i] = 0;
            }
            Invalidate(hwnd, st);
            return 0;
        // Only the rectangle is stored: the class styles CS_HREDRAW and CS_VREDRAW already cause
        // the repaint.
        case WM_SIZE:
            ::GetClientRect(hwnd, &st.rcClient);
            return 0;
        case WM_PAINT: {
            CPaintDc dc(hwnd);
            PaintInkMeter(st, dc.Get());
            return 0;
        }
        case WM_PRINTCLIENT:
            PaintInkMeter(st, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_LBUTTONDOWN:
            Notify(hwnd, st);
            return 0;
        case WM_KEYDOWN:
            // The keyboard's click: Space on a meter that notifies.
            if (wParam == VK_SPACE && st.nNotifyId != -1) {
                Notify(hwnd, st);
                return 0;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            st.bFocus = uMsg == WM_SETFOCUS ? 1 : 0;
            Invalidate(hwnd, st);
            return 0;
        case INKMETER_UPDATE:
            OnUpdate(hwnd, st, static_cast<int>(wParam), lParam);
            // The sender gets the result of DefWindowProcA, which does not tell whether the update
            // was applied or dropped.
            break;
        default:
            break;
    }
    return ::DefWindowProcA(hwnd, uMsg, wParam, lParam);
}

}  // namespace pm
