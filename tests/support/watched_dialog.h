// A dialog of the monitoring library wrapped for a test: steps of the test run inside the
// dialog's own loop (after its initialisation, when it first shows, or after what is queued for
// it now), and it tells whether it was made and whether it ever showed.
#pragma once
#include <windows.h>

#include <functional>
#include <utility>
#include <vector>

namespace pmtest {

// Messages the wrapper posts to its dialog to run a step inside the dialog's loop.
constexpr UINT kRunShown = WM_APP + 40;
constexpr UINT kRunInit = WM_APP + 41;
constexpr UINT kRunLater = WM_APP + 42;

// A dialog whose steps run inside its own loop: onInit after its initialisation (when it did not
// end there), onShown when it first becomes visible, RunLater's step after what is queued for the
// dialog now. bEverShown tells whether it ever became visible.
template <class TDialog>
class CWatched : public TDialog {
public:
    using TDialog::TDialog;
    std::function<void(CWatched&)> onInit;
    std::function<void(CWatched&)> onShown;
    bool bInitialised = false;
    bool bEverShown = false;
    HWND Hwnd() const { return this->GetSafeHwnd(); }
    void RunLater(std::function<void(CWatched&)> fnStep) {
        m_vecLater.push_back(std::move(fnStep));
        ::PostMessageW(Hwnd(), kRunLater, 0, 0);
    }

protected:
    BOOL OnInitDialog() override {
        bInitialised = true;
        const BOOL bResult = TDialog::OnInitDialog();
        if (onInit && Hwnd() != nullptr && ::IsWindow(Hwnd())) ::PostMessageW(Hwnd(), kRunInit, 0, 0);
        return bResult;
    }
    INT_PTR DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == WM_WINDOWPOSCHANGED && (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW) != 0 &&
            !bEverShown) {
            bEverShown = true;
            if (onShown) ::PostMessageW(Hwnd(), kRunShown, 0, 0);
        }
        if (uMsg == kRunShown) {
            if (onShown) onShown(*this);
            return TRUE;
        }
        if (uMsg == kRunInit) {
            if (onInit) onInit(*this);
            return TRUE;
        }
        if (uMsg == kRunLater) {
            if (!m_vecLater.empty()) {
                std::function<void(CWatched&)> fnStep = std::move(m_vecLater.front());
                m_vecLater.erase(m_vecLater.begin());
                fnStep(*this);
            }
            return TRUE;
        }
        return TDialog::DialogProc(uMsg, wParam, lParam);
    }

private:
    std::vector<std::function<void(CWatched&)>> m_vecLater;
};

}  // namespace pmtest
