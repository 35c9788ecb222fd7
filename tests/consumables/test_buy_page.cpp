// The buy page: the question box and its answers, the prefix string before the ordering
// address, the extra parameter, addresses that are not web addresses refused, all through a
// recording shell; and the real shell handing an address to the prefix's web address handler
// instead of a browser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "consumables/ink_order.h"
#include "outside/sample/sample_package.h"
#include "outside/standin_log.h"
#include "shared/view_shell.h"
#include "shared/win_util.h"
#include "tests/consumables/ordering_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace ordertest;

// Records what is asked of the shell; answers the question box as told.
class CRecordingShell : public pm::CViewShell {
public:
    // Recording lasts as long as the object lives: the constructor installs it and keeps the shell
    // that was there, and the destructor puts that one back. Two of these must therefore be
    // destroyed in the reverse order of their creation.
    CRecordingShell() { m_pPrevious = pm::SetViewShell(this); }
    ~CRecordingShell() override { pm::SetViewShell(m_pPrevious); }
    // Nothing is launched. With 42 returned, OpenBuyNowURL and OpenBuyPage report true in the
    // cases where an address reaches this point.
    INT_PTR OpenTarget(HWND, const std::wstring& strTarget) override {
        vecOpened.push_back(strTarget);
        return 42;
    }
    // All four arguments are kept, so a test can examine the box after the call has returned, and
    // the stored answer stands in for a user's click.
    int MessageBox(HWND hOwner, const std::wstring& strText, const std::wstring& strCaption, UINT uType) override {
        vecBoxes.push_back({hOwner, strText, strCaption, uType});
        return nAnswer;
    }
    struct Box {
        HWND hOwner;
        std::wstring strText;
        std::wstring strCaption;
        UINT uType;
    };
    int nAnswer = IDOK;
    std::vector<std::wstring> vecOpened;
    std::vector<Box> vecBoxes;

private:
    pm::CViewShell* m_pPrevious = nullptr;
};

// The expected results are built from this text, so it has to equal the prefix string in the
// sample resource library. The address follows it unchanged, without any escaping.
constexpr wchar_t kPrefix[] = L"https://www.vorek.example/redirect?to=";
constexpr wchar_t kSampleQuestion[] =
    L"Do you want to buy ink online now? Your web browser opens the VOREK online shop.";

class BuyPageTest : public OrderingTest {
protected:
    // The table test also calls this by hand for each row, which loads the library again and
    // replaces the module held before.
    void SetUp() override {
        OrderingTest::SetUp();
        m_resources = pm::LoadResourceLibrary(pmtest::BinDir() + L"\\VKS700RE.DLL");
        ASSERT_TRUE(m_resources.IsValid());
    }
    // Owns the library. Printers get only the raw handle from Get(), so the handle must be taken
    // after the latest SetUp and not used once this member has been replaced.
    pm::CScopedModule m_resources;
};

// Each row sets up the registry, a profile and an answer, makes one call and compares the boxes
// and opened addresses. The rows that must not ask mostly answer Cancel: had the box been shown
// after all, nothing would open and the row would fail.
TEST_F(BuyPageTest, TheQuestionThePrefixAndTheAddressesOpened) {
    // The section name is the model ID, so of these four only the file for VK-OTHER leaves a
    // VK-ORD printer without a setting, and the question is then asked. The rows store just the
    // paths, so the files have to live until the loop ends.
    pmtest::CTempFile noQuestion("[VK-ORD]\r\nBuyInkMsgDlg=0\r\n");
    pmtest::CTempFile question("[VK-ORD]\r\nBuyInkMsgDlg=1\r\n");
    pmtest::CTempFile otherValue("[VK-ORD]\r\nBuyInkMsgDlg=2\r\n");
    pmtest::CTempFile otherModel("[VK-OTHER]\r\nBuyInkMsgDlg=0\r\n");
    const std::wstring strUrl = L"https://shop.example/ink?m=VK-ORD";
    struct Case {
        const char* pszName;
        // Points into strUrl for most rows, so strUrl must outlive the table.
        const wchar_t* pszOrderUrl;  // null: no INK_OrderURL
        bool bSampleResources;       // false: no resource library
        std::wstring strProfile;
        std::wstring strExtra;
        int nAnswer;
        bool bAsked;
        std::wstring strOpened;      // empty: nothing opened
    };
    const std::vector<Case> cases = {
        {"asked, OK: the prefix before the address", strUrl.c_str(), true, L"", L"", IDOK, true, kPrefix + strUrl},
        {"asked, Cancel: nothing opens", strUrl.c_str(), true, L"", L"", IDCANCEL, true, L""},
        {"asked, closed: nothing opens", strUrl.c_str(), true, L"", L"", IDABORT, true, L""},
        {"the profile's BuyInkMsgDlg 1 asks", strUrl.c_str(), true, question.Path(), L"", IDOK, true, kPrefix + strUrl},
        {"the profile's BuyInkMsgDlg 0 does not ask", strUrl.c_str(), true, noQuestion.Path(), L"", IDCANCEL, false,
         kPrefix + strUrl},
        {"any other value does not ask either", strUrl.c_str(), true, otherValue.Path(), L"", IDCANCEL, false,
         kPrefix + strUrl},
        {"another model's setting does not count", strUrl.c_str(), true, otherModel.Path(), L"", IDCANCEL, true, L""},
        {"the extra parameter is appended", strUrl.c_str(), true, noQuestion.Path(), L"&from=menu", IDOK, false,
         kPrefix + strUrl + L"&from=menu"},
        {"no prefix string: the address alone", strUrl.c_str(), false, L"", L"", IDOK, true, strUrl},
        {"no ordering address: the prefix alone", nullptr, true, L"", L"", IDOK, true, kPrefix},
        {"no address and no prefix: refused", nullptr, false, L"", L"", IDOK, true, L""},
        {"a file address is refused", L"file:///C:/windows/notepad.exe", false, L"", L"", IDOK, true, L""},
        {"a program path is refused", L"C:\\windows\\notepad.exe", false, L"", L"", IDOK, true, L""},
        {"a command is refused", L"notepad.exe", false, L"", L"", IDOK, true, L""},
        {"an address with a quote is refused", L"https://shop.example/\" --new-window \"file:///c:/", false, L"", L"",
         IDOK, true, L""},
        {"an extra parameter that breaks the address is refused", strUrl.c_str(), false, L"", L" --kiosk", IDOK, true,
         L""},
        {"http is opened", L"http://shop.example/", false, L"", L"", IDOK, true, L"http://shop.example/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Fresh keys for each row keep an INK_OrderURL from the row before out of the rows that
        // have none. The pair stays balanced with the framework's own calls: its SetUp is undone
        // by the first row, and its TearDown undoes the last.
        TearDown();
        SetUp();
        // EnablePopup is written in each row, so a row without an address still has an ordering
        // key and tests the missing value, not a missing key.
        Values values = {{L"EnablePopup", DWORD{1}}};
        if (c.pszOrderUrl != nullptr) values.push_back({L"INK_OrderURL", std::wstring(c.pszOrderUrl)});
        ASSERT_TRUE(SetOrderingKey(Driver::Quiet, values));
        pm::InkOrderPrinter printer = OrderPrinter(Driver::Quiet);
        printer.strProfileName = c.strProfile;
        printer.hResource = c.bSampleResources ? m_resources.Get() : nullptr;
        CRecordingShell shell;
        shell.nAnswer = c.nAnswer;
        pmtest::CTraceCapture trace;

        EXPECT_EQ(pm::OpenBuyNowURL(nullptr, c.strExtra, printer), !c.strOpened.empty());
        // Fatal on a mismatch, because front() below would be undefined on an empty list.
        ASSERT_EQ(shell.vecBoxes.size(), c.bAsked ? 1u : 0u);
        if (c.bAsked) {
            const CRecordingShell::Box& box = shell.vecBoxes.front();
            EXPECT_EQ(box.hOwner, nullptr);
            EXPECT_EQ(box.uType, static_cast<UINT>(MB_ICONINFORMATION | MB_OKCANCEL));
            // Without a resource library the question has no text, while the caption falls back to
            // a built-in one that differs from the library's.
            EXPECT_EQ(box.strText, c.bSampleResources ? kSampleQuestion : L"");
            EXPECT_EQ(box.strCaption, c.bSampleResources ? L"Online Ink Purchase" : L"Online Ink Purchase Utility");
        }
        if (c.strOpened.empty()) {
            EXPECT_TRUE(shell.vecOpened.empty());
            // A user who declines ends the call before the address is judged, so the refusal line
            // is expected only when the question was answered OK or not asked.
            if (c.nAnswer == IDOK || !c.bAsked) {
                EXPECT_TRUE(trace.Has(L"Error : not an http or https address, not opened\n")) << pmtest::ToUtf8(trace.Text());
            }
        } else {
            EXPECT_EQ(shell.vecOpened, std::vector<std::wstring>{c.strOpened});
            EXPECT_TRUE(trace.Has(L"open url = " + c.strOpened + L"\n"));
        }
    }
}

// Both drivers get the same address and profile. What differs is the ink tank type, so this shows
// that OpenBuyPage checks whether ordering is enabled before anything reaches the shell.
TEST_F(BuyPageTest, TheBuyButtonsOpenThePageOnlyWhenOrderingIsEnabled) {
    pmtest::CTempFile noQuestion("[VK-ORD]\r\nBuyInkMsgDlg=0\r\n");
    for (Driver driver : {Driver::Quiet, Driver::Off}) {
        ASSERT_TRUE(SetOrderingKey(driver, {{L"INK_OrderURL", L"https://shop.example/"}}));
        pm::InkOrderPrinter printer = OrderPrinter(driver);
        printer.strProfileName = noQuestion.Path();
        CRecordingShell shell;
        EXPECT_EQ(pm::CInkOrder(printer).OpenBuyPage(), driver == Driver::Quiet);
        EXPECT_EQ(shell.vecOpened.size(), driver == Driver::Quiet ? 1u : 0u);
    }
}

// The sample set-up registers a handler for web addresses: the real shell hands the address to
// it, and no browser starts.
TEST_F(BuyPageTest, TheRealShellHandsTheAddressToTheRecordingHandler) {
    // No recording shell is installed here, so a question box would be a real one with nobody to
    // answer it. The profile setting keeps the test from hanging.
    pmtest::CTempFile noQuestion("[VK-ORD]\r\nBuyInkMsgDlg=0\r\n");
    ASSERT_TRUE(SetOrderingKey(Driver::Quiet, {{L"INK_OrderURL", sample::kInkOrderUrl}}));
    pm::InkOrderPrinter printer = OrderPrinter(Driver::Quiet);
    printer.strProfileName = noQuestion.Path();
    printer.hResource = m_resources.Get();
    // The process ID ties the expected record to this run, and it also takes the extra parameter
    // through the real shell.
    ASSERT_TRUE(pm::OpenBuyNowURL(nullptr, L"&tag=" + std::to_wstring(::GetCurrentProcessId()), printer));
    const std::wstring strExpected = kPrefix + std::wstring(sample::kInkOrderUrl) + L"&tag=" +
                                     std::to_wstring(::GetCurrentProcessId());
    // The handler writes its record from another process, possibly after OpenBuyNowURL has
    // returned, hence the bounded wait instead of a single look.
    EXPECT_TRUE(WaitForRecord(kWebLog, L"open " + standin::Quoted(strExpected)))
        << pmtest::ToUtf8(RecordsWith(kWebLog, L"").empty() ? L"(no records)" : RecordsWith(kWebLog, L"").front());
}

}  // namespace
