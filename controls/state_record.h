// The per-window state record of the custom controls: allocated zeroed in movable global memory
// at creation, locked for the window's life, its address in the window's first pointer-sized
// extra slot. T is a plain structure with an HGLOBAL member hMemory.
#pragma once
#include <windows.h>

#include "shared/trace_log.h"

namespace pm {

template <class T>
T* StateRecordOf(HWND hwnd) {
    return reinterpret_cast<T*>(::GetWindowLongPtrA(hwnd, 0));
}

// Allocates and attaches the record; null (traced) when memory is short.
template <class T>
T* AttachStateRecord(HWND hwnd) {
    HGLOBAL hMemory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(T));
    T* pState = hMemory != nullptr ? static_cast<T*>(::GlobalLock(hMemory)) : nullptr;
    if (pState == nullptr) {
        CTraceScope trace(L"AttachStateRecord");
        trace.Write(L"no state record : %lu\n", ::GetLastError());
        if (hMemory != nullptr) ::GlobalFree(hMemory);
        return nullptr;
    }
    pState->hMemory = hMemory;
    ::SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(pState));
    return pState;
}

// Detaches and frees the record (after the caller has released what it holds).
template <class T>
void DetachStateRecord(HWND hwnd, T* pState) {
    ::SetWindowLongPtrA(hwnd, 0, 0);
    HGLOBAL hMemory = pState->hMemory;
    ::GlobalUnlock(hMemory);
    ::GlobalFree(hMemory);
}

}  // namespace pm
