// Registration of the control library's two window classes, "VKInkMeterLIB" and
// "VKTrackBarLIB": both in one step and both out in one step.
//
// The classes are registered global to the process (CS_GLOBALCLASS besides the redraw styles):
// a dialog creates its controls with the instance handle of the module its template comes from
// (the printer driver's pages, the model's resource library), and a class local to the
// registering module would not be found for them. A class that another module of the process
// has registered already (pmctl64 and pmcore loaded together) is left to that module and
// counted as available.
#pragma once
#include <windows.h>

namespace pm {

constexpr char kInkMeterClassName[] = "VKInkMeterLIB";
constexpr char kTrackBarClassName[] = "VKTrackBarLIB";
constexpr int kControlExtraBytes = 40;  // the first pointer-sized slot holds the state record

// The two classes registered by one module.
class CControlClasses {
public:
    CControlClasses() = default;
    // Unregisters what is left.
    ~CControlClasses();
    CControlClasses(const CControlClasses&) = delete;
    CControlClasses& operator=(const CControlClasses&) = delete;

    // Registers both classes with hInstance as their module. True when both are available
    // afterwards; false (nothing left registered by this call) otherwise.
    bool Register(HINSTANCE hInstance);
    // Unregisters the classes this object registered. A class that still has windows stays
    // registered (the failure is traced) and is tried again by the next Register or Unregister.
    void Unregister();
    bool Owns(int nIndex) const { return m_abOwned[nIndex]; }

private:
    HINSTANCE m_hInstance = nullptr;
    bool m_abOwned[2] = {false, false};
};

// The register pair of the controls built into a program or library (pmcore): counted, so that
// several users (the ink view, the ink order dialog) may hold the classes at once; the classes
// go with the last release (or, when windows of them outlive it, with the next registration or
// the module's end). The classes' module is ControlModule(). Thread-safe.
bool RegisterControlClasses();
void UnregisterControlClasses();

// The module that holds this code: pmctl32/pmctl64, or the program or library the controls are
// built into. The symbol bitmaps 15000 to 15015 are expected there.
HINSTANCE ControlModule();

}  // namespace pm
