/*
 * Chooses the module to play from once, in the constructor, then starts and stops sounds from it.
 * m_bPlaying ties the two together: Stop acts only after a successful Play.
 */
#include "window/sound_player.h"

#include <mmsystem.h>

#include <atomic>

#include "shared/model_profile.h"
#include "shared/trace_log.h"

namespace pm {

namespace {
std::atomic<CSoundPlayer::PFN_PLAY> g_pfnPlayHook{nullptr};
}

void CSoundPlayer::SetPlayHookForTests(PFN_PLAY pfnHook) { g_pfnPlayHook = pfnHook; }

CSoundPlayer::CSoundPlayer(const std::wstring& strProfile, const std::wstring& strInstallPath, HINSTANCE hResource)
    : m_hModule(hResource) {
    CTraceScope trace(L"CSoundPlayer::CSoundPlayer");
    std::wstring strWave;
    // Here and after a rejected name the resource module stays in use. Only a named library that
    // fails to load leaves no module, and Play then returns false.
    if (CModelProfile(strProfile).ReadLangString(L"WAVRES", strWave) != 0 || strWave.empty()) return;
    // A file name of the driver's, never a path of its own.
    if (strWave.find_first_of(L"\\/:") != std::wstring::npos || strInstallPath.empty()) {
        trace.Write(L"Error : WAVRES %s not used\n", strWave.c_str());
        return;
    }
    std::wstring strPath = strInstallPath;
    if (strPath.back() != L'\\') strPath += L'\\';
    strPath += strWave;
    m_soundLibrary = LoadResourceLibrary(strPath);
    if (m_soundLibrary.IsValid()) {
        m_hModule = m_soundLibrary.Get();
    } else {
        trace.Write(L"Error : LoadLibrary %s : %lu\n", strPath.c_str(), ::GetLastError());
        m_hModule = nullptr;
    }
}

// Runs before the members are destroyed, so the stop is issued while m_soundLibrary is still
// loaded.
CSoundPlayer::~CSoundPlayer() { Stop(); }

bool CSoundPlayer::Play(int nId) {
    if (m_hModule == nullptr || nId <= 0) return false;
    BOOL bOk = FALSE;
    // Loaded once into a local, so a hook cleared meanwhile cannot become null between test and
    // call.
    if (PFN_PLAY pfnHook = g_pfnPlayHook.load()) {
        bOk = pfnHook(m_hModule, nId, false);
    } else {
        // SND_NODEFAULT keeps a missing resource silent instead of playing the system's default
        // sound.
        bOk = ::PlaySoundW(MAKEINTRESOURCEW(nId), m_hModule, SND_RESOURCE | SND_ASYNC | SND_NODEFAULT | SND_NOWAIT);
    }
    m_bPlaying = bOk != FALSE;
    return m_bPlaying;
}

void CSoundPlayer::Stop() {
    if (!m_bPlaying) return;
    m_bPlaying = false;
    if (PFN_PLAY pfnHook = g_pfnPlayHook.load()) {
        pfnHook(m_hModule, 0, true);
    } else {
        ::PlaySoundW(nullptr, nullptr, SND_PURGE);
    }
}

}  // namespace pm
