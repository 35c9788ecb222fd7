// The sample resource libraries, English and German: the templates of the wait dialogs, the
// agent wait and the guide hold the controls the code names, their strings are there (the format
// string takes one text), buttons carry mnemonics, and the built-in guides read as guides whose
// pictures the picture library holds at the guide's size.
#include <gtest/gtest.h>

#include "core/decoding/printer_status.h"
#include "tests/waitdlg/waitdlg_fixture.h"
#include "window/agent_wait_dlg.h"
#include "window/job_wait_dlg.h"
#include "window/trouble_shoot.h"
#include "window/view_text.h"

namespace waittest {
namespace {

// A template's controls: opened hidden, without running any code of the dialogs.
class CTemplateWindow {
public:
    CTemplateWindow(HINSTANCE hModule, int idTemplate) {
        m_hWnd = ::CreateDialogParamW(hModule, MAKEINTRESOURCEW(idTemplate), nullptr,
                                      [](HWND, UINT uMsg, WPARAM, LPARAM) -> INT_PTR { return uMsg == WM_INITDIALOG; }, 0);
    }
    ~CTemplateWindow() {
        if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
    }
    HWND Get() const { return m_hWnd; }

private:
    HWND m_hWnd = nullptr;
};

// The size of a bitmap resource (0 x 0 when it is missing).
SIZE BitmapSize(HINSTANCE hModule, int idBitmap) {
    HRSRC hRes = ::FindResourceW(hModule, MAKEINTRESOURCEW(idBitmap), RT_BITMAP);
    HGLOBAL hData = hRes != nullptr ? ::LoadResource(hModule, hRes) : nullptr;
    const auto* pHeader = hData != nullptr ? static_cast<const BITMAPINFOHEADER*>(::LockResource(hData)) : nullptr;
    if (pHeader == nullptr) return {0, 0};
    return {pHeader->biWidth, pHeader->biHeight < 0 ? -pHeader->biHeight : pHeader->biHeight};
}

class WaitResourcesTest : public ::testing::TestWithParam<bool> {
protected:
    HINSTANCE Module() const { return GetParam() ? GermanResources() : EnglishResources(); }
};

TEST_P(WaitResourcesTest, TemplatesHoldTheirControls) {
    struct Case {
        int idTemplate;
        std::vector<int> vecControls;
        std::vector<int> vecButtons;  // with a mnemonic
    };
    const Case cases[] = {
        {pm::IDD_GUIDE, {230, 231, 232, 233, 234, IDOK}, {232, 233, 234}},
        {pm::IDD_DOUBLE_SIDES, {390, 391, 308, 309}, {308, 309}},
        {pm::IDD_INKSET, {30588, 30589, 341, 342}, {341, 342}},
        {pm::IDD_AGENT_WAIT, {222}, {}},
    };
    ASSERT_NE(Module(), nullptr);
    for (const Case& c : cases) {
        CTemplateWindow window(Module(), c.idTemplate);
        ASSERT_NE(window.Get(), nullptr) << c.idTemplate;
        for (int id : c.vecControls) EXPECT_NE(::GetDlgItem(window.Get(), id), nullptr) << c.idTemplate << " " << id;
        for (int id : c.vecButtons) EXPECT_NE(ItemText(window.Get(), id).find(L'&'), std::wstring::npos) << id;
        // The windows that wait show themselves: none is visible when made.
        EXPECT_FALSE(::IsWindowVisible(window.Get())) << c.idTemplate;
    }
}

TEST_P(WaitResourcesTest, StringsAreThere) {
    for (UINT id : {pm::IDS_DBSIDE_MESSAGE, 30588u, 30589u, pm::IDS_AGENT_WAIT_CAPTION, pm::IDS_AGENT_WAIT_TEXT}) {
        EXPECT_FALSE(pm::LoadResourceText(Module(), id).empty()) << id;
    }
    EXPECT_TRUE(pm::IsFormatFor(pm::LoadResourceText(Module(), 30588), {pm::FormatArg::String}));
    EXPECT_EQ(pm::LoadResourceText(Module(), 30589).find(L'%'), std::wstring::npos);
}

TEST_P(WaitResourcesTest, GuidesReadAndTheirPicturesExist) {
    for (int nNumber : {1, 2}) {
        SCOPED_TRACE(nNumber);
        HRSRC hGuide = ::FindResourceW(Module(), MAKEINTRESOURCEW(pm::GUIDE_RESOURCE_BASE + nNumber), RT_RCDATA);
        ASSERT_NE(hGuide, nullptr);
        HGLOBAL hData = ::LoadResource(Module(), hGuide);
        const auto* pData = static_cast<const uint8_t*>(::LockResource(hData));
        pm::GuideData guide;
        ASSERT_TRUE(pm::ParseGuideResource(pData, ::SizeofResource(Module(), hGuide), guide));
        EXPECT_FALSE(guide.strTitle.empty());
        ASSERT_GE(guide.vecPages.size(), 2u) << "a few pages";
        for (size_t i = 0; i < guide.vecPages.size(); ++i) {
            const pm::GuidePage& page = guide.vecPages[i];
            const bool bLast = i + 1 == guide.vecPages.size();
            EXPECT_FALSE(pm::LoadResourceText(Module(), page.wTextId).empty()) << page.wTextId;
            EXPECT_EQ((page.wFlags & pm::GUIDE_FLAG_NEXT) != 0, !bLast) << "page " << i;
            EXPECT_EQ((page.wFlags & pm::GUIDE_FLAG_LAST) != 0, bLast) << "page " << i;
            EXPECT_EQ((page.wFlags & pm::GUIDE_FLAG_BACK) != 0, i > 0) << "page " << i;
            EXPECT_FALSE(page.Pictures().empty());
            for (int id : page.Pictures()) {
                const SIZE size = BitmapSize(SamplePictures(), id);
                EXPECT_EQ(size.cx, pm::GUIDE_PICTURE_WIDTH) << id;
                EXPECT_EQ(size.cy, pm::GUIDE_PICTURE_HEIGHT) << id;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, WaitResourcesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "German" : "English");
                         });

TEST(WaitPicturesTest, TheDoubleSidedPictureHasItsSize) {
    const SIZE size = BitmapSize(SamplePictures(), pm::IDB_DBSIDE_PICTURE);
    EXPECT_EQ(size.cx, 418);
    EXPECT_EQ(size.cy, 102);
}

}  // namespace
}  // namespace waittest
