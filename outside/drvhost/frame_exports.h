// The monitoring frame's exports of a loaded pmcore.dll, as a driver's monitor resolves them.
#pragma once
#include <windows.h>

#include "core/frame/exports.h"

namespace drvhost {

struct FrameExports {
    decltype(&PrMonitoringStart) pStart = nullptr;
    decltype(&PrGetChannel) pGetChannel = nullptr;
    decltype(&PrCheckModelID) pCheckModel = nullptr;
    decltype(&PrGetStatus) pGetStatus = nullptr;
    decltype(&PrGetTimerValue) pGetTimer = nullptr;
    decltype(&PrMonitoringEnd) pEnd = nullptr;

    // True when every export was found; pszMissing (may be null) receives the first one missing.
    bool Bind(HMODULE hModule, const char** ppszMissing = nullptr) {
        return Resolve(hModule, "PrMonitoringStart", pStart, ppszMissing) &&
               Resolve(hModule, "PrGetChannel", pGetChannel, ppszMissing) &&
               Resolve(hModule, "PrCheckModelID", pCheckModel, ppszMissing) &&
               Resolve(hModule, "PrGetStatus", pGetStatus, ppszMissing) &&
               Resolve(hModule, "PrGetTimerValue", pGetTimer, ppszMissing) &&
               Resolve(hModule, "PrMonitoringEnd", pEnd, ppszMissing);
    }

private:
    template <class T>
    static bool Resolve(HMODULE hModule, const char* pszName, T& pfn, const char** ppszMissing) {
        pfn = reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(hModule, pszName)));
        if (pfn == nullptr && ppszMissing != nullptr) *ppszMissing = pszName;
        return pfn != nullptr;
    }
};

}  // namespace drvhost
