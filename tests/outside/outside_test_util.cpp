#include "tests/outside/outside_test_util.h"

#include <cwchar>

#include "outside/simprinter/reply_builder.h"
#include "outside/simprinter/sim_shared.h"
#include "tests/support/test_support.h"

namespace simtest {
CBxLibrary::CBxLibrary(const wchar_t* pszFileName)
{
    // A failed load leaves the module null, Proc then answers null for each name, and Complete()
    // is the one place where this shows.
    m_hModule = LoadLibraryW((pmtest::BinDir() + L"\\" + pszFileName).c_str());
    Initialize = ProcAs<PfnNoArgs>("BXInitialize");
    Release = ProcAs<PfnNoArgs>("BXRelease");
    GetAvailableChannel = ProcAs<PfnGetAvailableChannel>("BXGetAvailableChannel");
    GetDeviceID = ProcAs<PfnGetDeviceID>("BXGetDeviceID");
    OpenChannel = ProcAs<PfnOpenChannel>("BXOpenChannel");
    CloseChannel = ProcAs<PfnHandle>("BXCloseChannel");
    GetStatus = ProcAs<PfnGetStatus>("BXGetStatus");
    Send = ProcAs<PfnSend>("BXSend");
    Receive = ProcAs<PfnReceive>("BXReceive");
    ReceiveCancel = ProcAs<PfnHandle>("BXReceiveCancel");
    SetOption = ProcAs<PfnSetOption>("BXSetOption");
    GetOption = ProcAs<PfnGetOption>("BXGetOption");
}

CBxLibrary::~CBxLibrary()
{
    if (m_hModule != nullptr) {
        FreeLibrary(m_hModule);
    }
}

bool CBxLibrary::Complete() const
{
    return Initialize && Release && GetAvailableChannel && GetDeviceID && OpenChannel && CloseChannel && GetStatus &&
           Send && Receive && ReceiveCancel && SetOption && GetOption;
}

CBxLibrary& Bx()
{
    // Built on first use and kept until the program ends, so a handle stays valid from one call to
    // the next.
    static CBxLibrary library(L"BXAPI.DLL");
    return library;
}

void SimTest::SetUp()
{
    ASSERT_TRUE(m_control.IsOpen());
    ASSERT_TRUE(Bx().Complete());
    // Reset comes before PutPrinter, which would otherwise be undone, and ResetCounts comes last
    // so that the Initialize here is not in a test's counts.
    m_control.Reset();
    ASSERT_TRUE(m_control.PutPrinter(sim::SampleConfig(kPrinter, kPort, false), sim::ReadyState()));
    ASSERT_EQ(Bx().Initialize(), 0);
    m_control.ResetCounts();
}

void SimTest::TearDown()
{
    m_control.ClearFaults();
    Bx().Release();
}

int SimTest::OpenStatus()
{
    const int handle = Bx().OpenChannel(1, kPrinter, sim::kStatusChannelId);
    EXPECT_GT(handle, 0);
    return handle;
}

Bytes SimTest::ReadStatus(int handle, int* result)
{
    unsigned long size = 0;
    int first = Bx().GetStatus(handle, nullptr, &size);
    if (first != sim::kResultSizeReturned) {
        if (result != nullptr) {
            *result = first;
        }
        return {};
    }
    // One byte extra keeps data() non-null for a reply of size 0; a null buffer would make this a
    // size query again.
    Bytes reply(size + 1);
    const int second = Bx().GetStatus(handle, reply.data(), &size);
    if (result != nullptr) {
        *result = second;
    }
    if (second < 0) {
        return {};
    }
    reply.resize(static_cast<size_t>(second));
    return reply;
}

pmtest::ProgramRun RunPmsim(const std::vector<std::wstring>& args)
{
    std::wstring strCommand = pmtest::QuoteArg(pmtest::BinDir() + L"\\pmsim.exe");
    for (const std::wstring& strArg : args) {
        strCommand += L" " + pmtest::QuoteArg(strArg);
    }
    return pmtest::RunProgram(strCommand);
}

std::string Hex(const Bytes& bytes) { return sim::HexText(bytes.data(), bytes.size()); }

CAsyncCall::CAsyncCall(std::function<int()> fnCall) : m_fnCall(std::move(fnCall))
{
    // The thread may run at once, so m_fnCall and m_nResult must be ready before it; m_hThread is
    // declared after them.
    m_hThread.Reset(CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr));
}

// The thread works on this object, so it has to end before the members go.
CAsyncCall::~CAsyncCall()
{
    if (m_hThread.Valid()) {
        WaitForSingleObject(m_hThread.Get(), 70000);
    }
}

bool CAsyncCall::Wait(DWORD dwMs) const
{
    return m_hThread.Valid() && WaitForSingleObject(m_hThread.Get(), dwMs) == WAIT_OBJECT_0;
}

DWORD CAsyncCall::ExitCode() const
{
    // 0 stands for a normal end and for a thread that never started; a running thread gives
    // STILL_ACTIVE (259).
    DWORD dwCode = 0;
    if (m_hThread.Valid()) {
        GetExitCodeThread(m_hThread.Get(), &dwCode);
    }
    return dwCode;
}

DWORD WINAPI CAsyncCall::ThreadProc(void* pParam)
{
    auto* pSelf = static_cast<CAsyncCall*>(pParam);
    // A call that ends its thread early never gets to this store, and Result() stays 0.
    pSelf->m_nResult = pSelf->m_fnCall();
    return 0;
}

}  // namespace simtest
