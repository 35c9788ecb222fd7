// Diagnostic logs. Both are off unless switched on per user in the registry, and each line is
// written with the file opened and closed around it, so that several processes and threads can
// share one file.
//
// CTraceScope: the scoped trace of pmcore. Every operation opens a scope named after itself;
// lines written inside it are indented by the nesting depth of their level.
//
// CLineLog: the plain line log of the tray program; its lines end in CR LF, as a text-mode
// stream writes them.
#pragma once
#include <cstddef>
#include <cstdarg>
#include <string>

namespace pm {

class CTraceLog {
public:
    // Reads the switch: DWORD "log" under HKCU\Software\Vorek\HLX3, non-zero = on.
    static void ReadSwitch();
    static bool IsOn() { return s_bOn; }
    // Switches the trace on or off for this process (tests, and ReadSwitch).
    static void SetOn(bool bOn);
    // The trace file: common application data + "\VOREK\HLX3\HLX4.LOG" (or "C:\HLX4.LOG").
    static const std::wstring& FilePath();

private:
    static bool s_bOn;
};

class CTraceScope {
public:
    // Opens a scope; a null name writes no name line. Levels other than 0 to 2 count as 0.
    explicit CTraceScope(const wchar_t* pszName, int nLevel = 0);
    ~CTraceScope();
    CTraceScope(const CTraceScope&) = delete;
    CTraceScope& operator=(const CTraceScope&) = delete;

    // A line in the platform's wide printf format (%s is a wide text, %S an 8-bit one); the
    // format carries its own line end.
    void Write(const wchar_t* pszFormat, ...);
    void WriteV(const wchar_t* pszFormat, va_list args);
    // Mode 1: one line, the title followed by each byte as two hex digits and a space, the last
    // space replaced by the line end. Other modes append the bytes to "C:\<title>.bin".
    void Dump(const void* pData, size_t nSize, int nMode, const wchar_t* pszTitle);
    // Dump with the title "Binary Status Reply:".
    void StatusDump(const void* pData, size_t nSize, int nMode);

private:
    void WriteText(const std::wstring& strText);

    int m_nLevel = 0;
    unsigned long m_dwProcessId = 0;
    unsigned long m_dwThreadId = 0;
    bool m_bOpen = false;
};

class CLineLog {
public:
    // Reads the switch: DWORD "Q_SIC" under HKCU\SOFTWARE\VOREK\HLX3, non-zero = on.
    static void ReadSwitch();
    static bool IsOn() { return s_bOn; }
    static void SetOn(bool bOn) { s_bOn = bOn; }
    // The log file: common application data + "\VOREK\HLX3\QTRAY40.LOG" (or "C:\QTRAY40.LOG").
    static std::wstring FilePath();

    static void Write(const wchar_t* pszText);
    static void Write(const wchar_t* pszText, const wchar_t* pszValue);
    static void Write(const wchar_t* pszText, int nValue);

private:
    static void WriteLine(const std::wstring& strText);
    static bool s_bOn;
};

// The log of code that both pmcore and the tray program run (the shared printer map, parameter
// files): each line goes to the scoped trace and to the line log, whichever this process has on.
class CSharedLog {
public:
    explicit CSharedLog(const wchar_t* pszOperation) : m_trace(pszOperation) {}
    void Line(const std::wstring& strText);
    void Value(const wchar_t* pszName, const std::wstring& strValue);
    void Value(const wchar_t* pszName, long long nValue);

private:
    CTraceScope m_trace;
};

}  // namespace pm
