// Small Windows helpers shared by pmcore and pmtray: scoped owners for handles, text
// conversion at the 8-bit boundary, and the platform version.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <string>
#include <utility>

namespace pm {

// Owner of one handle; Traits names the invalid value and the close call. Closing keeps
// GetLastError intact so that a failure path can still report the error that led there.
template <class Traits>
class CScopedHandle {
public:
    using Handle = typename Traits::Handle;
    CScopedHandle() = default;
    explicit CScopedHandle(Handle h) : m_h(h) {}
    ~CScopedHandle() { Close(); }
    CScopedHandle(const CScopedHandle&) = delete;
    CScopedHandle& operator=(const CScopedHandle&) = delete;
    CScopedHandle(CScopedHandle&& other) noexcept : m_h(other.Release()) {}
    CScopedHandle& operator=(CScopedHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    bool IsValid() const { return Traits::IsValid(m_h); }
    Handle Get() const { return m_h; }
    // For out parameters: closes the current handle and hands out the slot.
    Handle* Receive() { Close(); return &m_h; }
    Handle Release() { Handle h = m_h; m_h = Traits::Invalid(); return h; }
    void Reset(Handle h = Traits::Invalid()) { Close(); m_h = h; }
    void Close() {
        if (Traits::IsValid(m_h)) {
            DWORD dwError = ::GetLastError();
            Traits::Close(m_h);
            ::SetLastError(dwError);
        }
        m_h = Traits::Invalid();
    }

private:
    Handle m_h = Traits::Invalid();
};

struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { ::CloseHandle(h); }
};
struct FileHandleTraits : KernelHandleTraits {
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
};
struct PrinterHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::ClosePrinter(h); }
};
struct ModuleHandleTraits {
    using Handle = HMODULE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::FreeLibrary(h); }
};
struct RegKeyHandleTraits {
    using Handle = HKEY;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::RegCloseKey(h); }
};
struct GlobalMemoryTraits {
    using Handle = HGLOBAL;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::GlobalFree(h); }
};

// A GDI object of type T (HBITMAP, HBRUSH, HPEN, HFONT, HPALETTE, HRGN). Deselect it from every
// device context before its owner goes.
template <class T>
struct GdiObjectTraits {
    using Handle = T;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::DeleteObject(h); }
};
// A memory device context (CreateCompatibleDC); window DCs are released by their own owners.
struct MemoryDcTraits {
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::DeleteDC(h); }
};
struct IconTraits {
    using Handle = HICON;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::DestroyIcon(h); }
};

using CScopedKernelHandle = CScopedHandle<KernelHandleTraits>;
using CScopedFile = CScopedHandle<FileHandleTraits>;
using CScopedPrinter = CScopedHandle<PrinterHandleTraits>;
using CScopedModule = CScopedHandle<ModuleHandleTraits>;
using CScopedRegKey = CScopedHandle<RegKeyHandleTraits>;
using CScopedGlobal = CScopedHandle<GlobalMemoryTraits>;
using CScopedBitmap = CScopedHandle<GdiObjectTraits<HBITMAP>>;
using CScopedBrush = CScopedHandle<GdiObjectTraits<HBRUSH>>;
using CScopedPen = CScopedHandle<GdiObjectTraits<HPEN>>;
using CScopedFont = CScopedHandle<GdiObjectTraits<HFONT>>;
using CScopedPalette = CScopedHandle<GdiObjectTraits<HPALETTE>>;
using CScopedMemoryDc = CScopedHandle<MemoryDcTraits>;
using CScopedIcon = CScopedHandle<IconTraits>;

// Opens a spooler printer for use. Returns an invalid owner when the name is empty or unknown.
CScopedPrinter OpenPrinterForUse(const std::wstring& strPrinterName);

// The driver name of a spooler printer (information level 2); false when it cannot be read.
bool GetPrinterDriverName(const std::wstring& strPrinterName, std::wstring& strDriverName);

// Reads a spooler information block (printer level n, driver level n) into a byte buffer that
// keeps the strings it points to alive. Empty when the call fails.
std::string GetPrinterInfo(HANDLE hPrinter, DWORD dwLevel);
std::string GetPrinterDriverInfo(HANDLE hPrinter, DWORD dwLevel);

// The 8-bit form of a wide text in the system code page, as the bidirectional library takes
// printer names. Returns false (GetLastError tells why) when the conversion fails.
bool WideToAnsi(const std::wstring& strWide, std::string& strAnsi);
// The wide form of an 8-bit text in the system code page; false on failure.
bool AnsiToWide(const char* pszAnsi, std::wstring& strWide);

// Windows family and version as the platform reports them.
struct OsVersion {
    bool bQueried = false;  // false when the version query failed
    bool bWin9x = false;
    bool bNT = false;
    DWORD dwMajor = 0;
    DWORD dwMinor = 0;
    DWORD dwBuild = 0;
};
OsVersion QueryOsVersion();

// Case-insensitive comparison of wide texts in the invariant sense the registry uses.
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);

// The folder of a path up to its last backslash (excluded); the whole path when it has none.
std::wstring FolderOf(const std::wstring& strPath);

// True when a file (not a folder) exists at the path.
bool FileExists(const std::wstring& strPath);

// A model's resource library loaded for its resources only (no code runs); empty for an empty
// path or when it cannot be loaded.
CScopedModule LoadResourceLibrary(const std::wstring& strPath);

// True when the build is a 64-bit one.
constexpr bool IsBuild64() { return sizeof(void*) == 8; }

}  // namespace pm
