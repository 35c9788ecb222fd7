// Helpers of the stand-in tests: BXAPI.DLL loaded by path with its entry points, a simulated
// printer per test, pmsim run as a child process.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "outside/simprinter/sim_control.h"
#include "outside/simprinter/sim_shared.h"
#include "tests/support/test_support.h"

namespace simtest {

using Bytes = std::vector<uint8_t>;

using PfnNoArgs = int(__cdecl*)();
using PfnGetAvailableChannel = int(__cdecl*)(int, const char*, void*, unsigned long*);
using PfnGetDeviceID = int(__cdecl*)(int, const char*, char*, unsigned long*);
using PfnOpenChannel = int(__cdecl*)(int, const char*, unsigned long);
using PfnHandle = int(__cdecl*)(int);
using PfnGetStatus = int(__cdecl*)(int, void*, unsigned long*);
using PfnSend = int(__cdecl*)(int, const void*, unsigned long);
using PfnReceive = int(__cdecl*)(int, void*, unsigned long*, unsigned long);
using PfnSetOption = int(__cdecl*)(int, unsigned long, const void*, unsigned long);
using PfnGetOption = int(__cdecl*)(int, unsigned long, void*, unsigned long*);

// A library of the bin folder, loaded for the lifetime of the object.
class CBxLibrary {
public:
    explicit CBxLibrary(const wchar_t* pszFileName);
    ~CBxLibrary();
    CBxLibrary(const CBxLibrary&) = delete;
    CBxLibrary& operator=(const CBxLibrary&) = delete;

    HMODULE Module() const { return m_hModule; }
    FARPROC Proc(const char* pszName) const { return m_hModule ? GetProcAddress(m_hModule, pszName) : nullptr; }
    template <typename T>
    T ProcAs(const char* pszName) const
    {
        // Through void (*)(), the type that converts to any function type without a warning.
        return reinterpret_cast<T>(reinterpret_cast<void (*)()>(Proc(pszName)));
    }
    // True when all twelve entry points were found.
    bool Complete() const;

    PfnNoArgs Initialize = nullptr;
    PfnNoArgs Release = nullptr;
    PfnGetAvailableChannel GetAvailableChannel = nullptr;
    PfnGetDeviceID GetDeviceID = nullptr;
    PfnOpenChannel OpenChannel = nullptr;
    PfnHandle CloseChannel = nullptr;
    PfnGetStatus GetStatus = nullptr;
    PfnSend Send = nullptr;
    PfnReceive Receive = nullptr;
    PfnHandle ReceiveCancel = nullptr;
    PfnSetOption SetOption = nullptr;
    PfnGetOption GetOption = nullptr;

private:
    HMODULE m_hModule = nullptr;
};

// BXAPI.DLL, loaded once for the program.
CBxLibrary& Bx();

// The printer every test starts with (kind 1 name, kind 0 port).
constexpr const char* kPrinter = "Sim Printer A";
constexpr const char* kPort = "USB001";

// A fresh instance state with one ready printer; the library initialised; counts 0.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A status channel of kPrinter, opened; fails the test when it cannot be.
    int OpenStatus();
    // Both calls of the status size pair; the reply, or empty with `result` set on failure.
    Bytes ReadStatus(int handle, int* result = nullptr);

    sim::CSimControl m_control;
};

// pmsim.exe of the bin folder with these arguments (each quoted).
pmtest::ProgramRun RunPmsim(const std::vector<std::wstring>& args);

std::string Hex(const Bytes& bytes);

// A call run on a thread of its own, for calls that hang, wait or crash.
class CAsyncCall {
public:
    explicit CAsyncCall(std::function<int()> fnCall);
    ~CAsyncCall();      // waits for the thread (at most 70 s: a hang ends after 60 s)
    CAsyncCall(const CAsyncCall&) = delete;
    CAsyncCall& operator=(const CAsyncCall&) = delete;

    bool Started() const { return m_hThread.Valid(); }
    bool Wait(DWORD dwMs) const;        // true when the thread has ended
    int Result() const { return m_nResult; }
    DWORD ExitCode() const;

private:
    static DWORD WINAPI ThreadProc(void* pParam);

    std::function<int()> m_fnCall;
    volatile int m_nResult = 0;
    sim::CSimHandle m_hThread;
};

using pmtest::NowMs;

}  // namespace simtest
