// CSoundPlayer: the notification sounds of the status window. The sounds are WAVE resources of
// the model's sound library ("WAVRES" of the profile's language section, in the driver's install
// folder) or, without one, of the resource module. Played asynchronously; a new sound replaces
// the one playing.
#pragma once
#include <windows.h>

#include <string>

#include "shared/win_util.h"

namespace pm {

class CSoundPlayer {
public:
    // strInstallPath: the driver's install folder (may be empty: no separate sound library).
    CSoundPlayer(const std::wstring& strProfile, const std::wstring& strInstallPath, HINSTANCE hResource);
    ~CSoundPlayer();  // Stop
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    // True when a module to play from is known.
    bool IsUsable() const { return m_hModule != nullptr; }
    HINSTANCE Module() const { return m_hModule; }
    // Plays WAVE resource nId of the sound module; false when it could not be started.
    bool Play(int nId);
    // Purges the sound when the last play succeeded.
    void Stop();

    // Tests: every play and stop goes to this function instead (null: the platform's player).
    using PFN_PLAY = BOOL (*)(HINSTANCE hModule, int nId, bool bStop);
    static void SetPlayHookForTests(PFN_PLAY pfnHook);

private:
    CScopedModule m_soundLibrary;  // a separately loaded sound library
    HINSTANCE m_hModule = nullptr;
    bool m_bPlaying = false;
};

}  // namespace pm
