// The two window classes: registered by pmctl64.dll while it is loaded and by the register pair
// of the built-in controls, with the same properties either way.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "controls/control_classes.h"
#include "tests/controls/controls_test_util.h"
#include "tests/support/test_support.h"

namespace {

const char* const kClassNames[] = {pm::kInkMeterClassName, pm::kTrackBarClassName};

// A lookup with the program's own module finds the classes it registered itself as well as global
// ones of a loaded library, so it serves both ways of registering.
bool ClassExists(const char* pszName) {
    WNDCLASSA wc = {};
    return ::GetClassInfoA(::GetModuleHandleW(nullptr), pszName, &wc) != FALSE;
}

// The properties every build registers the classes with.
void ExpectClassProperties(HINSTANCE hModule) {
    for (const char* pszName : kClassNames) {
        SCOPED_TRACE(pszName);
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        ASSERT_TRUE(::GetClassInfoExA(hModule, pszName, &wc));
        // Just the redraw bits are compared, which leaves a module free to add others, such as the
        // one that makes a class global.
        EXPECT_EQ(wc.style & (CS_HREDRAW | CS_VREDRAW), static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
        EXPECT_EQ(wc.cbWndExtra, pm::kControlExtraBytes);
        EXPECT_EQ(wc.hbrBackground, nullptr);
        EXPECT_EQ(wc.lpszMenuName, nullptr);
        EXPECT_EQ(wc.hCursor, ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
        EXPECT_EQ(wc.hInstance, hModule);

        // A window of the class: narrow-character procedure, its record in the first slot.
        HWND h = ::CreateWindowExA(0, pszName, "", WS_POPUP, 0, 0, 60, 30, nullptr, nullptr, hModule, nullptr);
        ASSERT_NE(h, nullptr) << ::GetLastError();
        EXPECT_FALSE(::IsWindowUnicode(h));
        // A nonzero first slot shows that the procedure attached its record during creation.
        EXPECT_NE(::GetWindowLongPtrA(h, 0), 0);
        ::DestroyWindow(h);
    }
}

// Reads one string of a file's version resource in the first language listed there. A missing
// file, resource or string gives an empty result.
std::wstring VersionString(const std::wstring& strFile, const wchar_t* pszName) {
    DWORD dwHandle = 0;
    const DWORD cb = ::GetFileVersionInfoSizeW(strFile.c_str(), &dwHandle);
    if (cb == 0) return L"";
    std::vector<BYTE> data(cb);
    if (!::GetFileVersionInfoW(strFile.c_str(), 0, cb, data.data())) return L"";
    WORD* pTranslation = nullptr;
    UINT cbTranslation = 0;
    if (!::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&pTranslation),
                          &cbTranslation) ||
        cbTranslation < 4) {
        return L"";
    }
    wchar_t szBlock[80];
    swprintf(szBlock, 80, L"\\StringFileInfo\\%04X%04X\\%ls", pTranslation[0], pTranslation[1], pszName);
    wchar_t* pszValue = nullptr;
    UINT cch = 0;
    if (!::VerQueryValueW(data.data(), szBlock, reinterpret_cast<void**>(&pszValue), &cch)) return L"";
    // The pointer leads into data, so the text is copied into the result before the buffer goes
    // away.
    return pszValue;
}

TEST(ControlClassesTest, TheLibraryRegistersBothClassesWhileLoaded) {
    // Holds only if no earlier test left the classes registered; otherwise the load below would
    // prove nothing.
    ASSERT_FALSE(ClassExists(pm::kInkMeterClassName));
    const std::wstring strPath = pmtest::BinDir() + L"\\pmctl64.dll";
    HMODULE hLibrary = ::LoadLibraryW(strPath.c_str());
    ASSERT_NE(hLibrary, nullptr) << ::GetLastError();
    ExpectClassProperties(hLibrary);
    // Registered for the whole process: a window made with another module's instance (a
    // dialog of the driver) finds them.
    HWND h = ::CreateWindowExA(0, pm::kInkMeterClassName, "", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(h, nullptr);
    ::DestroyWindow(h);
    // The windows made above are destroyed by now. A class that still has a window cannot be
    // unregistered, and the check after the unload would fail.
    ASSERT_TRUE(::FreeLibrary(hLibrary));
    for (const char* pszName : kClassNames) EXPECT_FALSE(ClassExists(pszName)) << pszName;
}

TEST(ControlClassesTest, TheLibraryCarriesItsVersionAndTheSymbols) {
    const std::wstring strPath = pmtest::BinDir() + L"\\pmctl64.dll";
    EXPECT_EQ(VersionString(strPath, L"OriginalFilename"), L"pmctl64.dll");
    EXPECT_FALSE(VersionString(strPath, L"ProductVersion").empty());
    // Loading as a data file maps the resources without running the library's entry point, so no
    // class is registered by this test.
    HMODULE hLibrary = ::LoadLibraryExW(strPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(hLibrary, nullptr);
    // The symbols take 16 consecutive bitmap ids starting at IDB_INK_WARNING, so a gap or a
    // shifted id shows up here.
    for (UINT uId = pm::IDB_INK_WARNING; uId < pm::IDB_INK_WARNING + 16; ++uId) {
        EXPECT_NE(::FindResourceW(hLibrary, MAKEINTRESOURCEW(uId), reinterpret_cast<LPCWSTR>(RT_BITMAP)), nullptr)
            << uId;
    }
    ::FreeLibrary(hLibrary);
}

// Follows the count through 1, 2, 1 and 0: the classes have to outlast the first release and be
// gone after the second. The built-in controls are linked into the test program, which makes its
// module their owner.
TEST(ControlClassesTest, TheBuiltInPairIsCountedAndRegistersForItsOwnModule) {
    ASSERT_TRUE(pm::RegisterControlClasses());
    ExpectClassProperties(pm::ControlModule());
    EXPECT_EQ(pm::ControlModule(), ::GetModuleHandleW(nullptr));
    ASSERT_TRUE(pm::RegisterControlClasses());  // a second user
    pm::UnregisterControlClasses();
    EXPECT_TRUE(ClassExists(pm::kInkMeterClassName));
    pm::UnregisterControlClasses();
    for (const char* pszName : kClassNames) EXPECT_FALSE(ClassExists(pszName)) << pszName;
    pm::UnregisterControlClasses();  // one release too many changes nothing
}

TEST(ControlClassesTest, ClassesOfAnotherModuleAreLeftToIt) {
    // Held before the library is loaded, so the library meets both names already taken. Loading
    // must succeed all the same, and unloading must leave both classes in place until this object
    // releases them.
    ctltest::CBuiltInClasses classes;
    ASSERT_TRUE(classes.IsRegistered());
    HMODULE hLibrary = ::LoadLibraryW((pmtest::BinDir() + L"\\pmctl64.dll").c_str());
    ASSERT_NE(hLibrary, nullptr) << "loading fails only when the classes are missing";
    ::FreeLibrary(hLibrary);
    // The library did not take away the classes it had not registered.
    EXPECT_TRUE(ClassExists(pm::kInkMeterClassName));
    EXPECT_TRUE(ClassExists(pm::kTrackBarClassName));
}

}  // namespace
