// The pictures and icons of the sample model's libraries and the ink meter's symbols load with the
// size, depth and ground the code that draws them expects.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "outside/sample/sample_package.h"
#include "shared/model_profile.h"
#include "shared/win_util.h"
#include "tests/support/test_support.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kMenuColour = RGB(0xF0, 0xF0, 0xF0);
constexpr COLORREF kAnyGround = CLR_INVALID;

pm::CScopedModule LoadLibraryFromBin(const wchar_t* pszName) {
    return pm::CScopedModule(::LoadLibraryExW((pmtest::BinDir() + L"\\" + pszName).c_str(), nullptr,
                                              LOAD_LIBRARY_AS_DATAFILE));
}

// A bitmap resource as a device-independent section, and its pixels.
class CLoadedBitmap {
public:
    CLoadedBitmap(HMODULE hModule, UINT nId)
        : m_hBitmap(static_cast<HBITMAP>(
              ::LoadImageW(hModule, MAKEINTRESOURCEW(nId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))) {
        if (m_hBitmap.IsValid() && ::GetObjectW(m_hBitmap.Get(), sizeof(m_section), &m_section) != sizeof(m_section))
            m_hBitmap.Reset();
    }
    bool IsLoaded() const { return m_hBitmap.IsValid(); }
    int Width() const { return m_section.dsBm.bmWidth; }
    int Height() const { return m_section.dsBm.bmHeight; }
    int Bits() const { return m_section.dsBm.bmBitsPixel; }
    // Colour at x, y counted from the top left; the section of a bottom-up bitmap starts at its
    // bottom row.
    COLORREF Pixel(int x, int y) const {
        const BYTE* pRow = static_cast<const BYTE*>(m_section.dsBm.bmBits) +
                           static_cast<size_t>(Height() - 1 - y) * m_section.dsBm.bmWidthBytes;
        const BYTE* p = pRow + x * 3;
        return RGB(p[2], p[1], p[0]);
    }

private:
    pm::CScopedBitmap m_hBitmap;
    DIBSECTION m_section = {};
};

struct BitmapCase {
    UINT nId;
    int cx;
    int cy;
    COLORREF crGround;  // colour of the top-left pixel, kAnyGround when the picture fills it
};

void ExpectBitmaps(const wchar_t* pszLibrary, const std::vector<BitmapCase>& vecCases) {
    pm::CScopedModule hLibrary = LoadLibraryFromBin(pszLibrary);
    ASSERT_TRUE(hLibrary.IsValid()) << ::GetLastError();
    for (const BitmapCase& c : vecCases) {
        SCOPED_TRACE(testing::Message() << pszLibrary << " bitmap " << c.nId);
        CLoadedBitmap bitmap(hLibrary.Get(), c.nId);
        ASSERT_TRUE(bitmap.IsLoaded());
        EXPECT_EQ(bitmap.Width(), c.cx);
        EXPECT_EQ(bitmap.Height(), c.cy);
        EXPECT_EQ(bitmap.Bits(), 24);
        if (c.crGround != kAnyGround) {
            EXPECT_EQ(bitmap.Pixel(0, 0), c.crGround);
        }
    }
}

TEST(PictureLibraryTest, EveryBitmapLoadsAtItsSizeWith24BitsOnItsGround) {
    std::vector<BitmapCase> vecCases;
    for (UINT nId = 750; nId <= 762; ++nId) vecCases.push_back({nId, 111, 88, kWhite});
    for (UINT nId = 589; nId <= 591; ++nId) vecCases.push_back({nId, 111, 88, kWhite});
    for (UINT nId = 500; nId <= 503; ++nId) vecCases.push_back({nId, 105, 80, kAnyGround});
    for (UINT nId : {3100, 3101, 3102, 3103, 3110, 3111}) vecCases.push_back({nId, 160, 120, kWhite});
    for (UINT nId : {920, 921, 922, 930, 931, 950}) vecCases.push_back({nId, 16, 16, kMenuColour});
    vecCases.push_back({595, 120, 42, kWhite});
    vecCases.push_back({30500, 418, 102, kWhite});
    ExpectBitmaps(L"VKS700BM.DLL", vecCases);
}

// The sample set-up puts the picture library beside the driver, where the profile's "BmpDll" is
// looked for.
TEST(PictureLibraryTest, TheSampleSetUpPutsItBesideTheDriver) {
    std::wstring strDir;
    ASSERT_TRUE(pm::LocateInstallPath(sample::kDriverName, sample::kPrinterName, strDir));
    pm::CScopedModule hLibrary(
        ::LoadLibraryExW((strDir + sample::kPictureFile).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(hLibrary.IsValid()) << ::GetLastError();
    EXPECT_TRUE(CLoadedBitmap(hLibrary.Get(), 759).IsLoaded());
}

// The header of the icon image that the group resource nId offers for cx x cx pixels.
const BITMAPINFOHEADER* IconImageFor(HMODULE hModule, UINT nId, int cx) {
    HRSRC hGroup = ::FindResourceW(hModule, MAKEINTRESOURCEW(nId), RT_GROUP_ICON);
    if (!hGroup) return nullptr;
    auto* pDir = static_cast<BYTE*>(::LockResource(::LoadResource(hModule, hGroup)));
    if (!pDir) return nullptr;
    int nImage = ::LookupIconIdFromDirectoryEx(pDir, TRUE, cx, cx, LR_DEFAULTCOLOR);
    HRSRC hImage = ::FindResourceW(hModule, MAKEINTRESOURCEW(nImage), RT_ICON);
    if (!hImage || ::SizeofResource(hModule, hImage) < sizeof(BITMAPINFOHEADER)) return nullptr;
    return static_cast<const BITMAPINFOHEADER*>(::LockResource(::LoadResource(hModule, hImage)));
}

struct IconCase {
    UINT nId;
    std::vector<int> vecSizes;
};

// Each icon holds an image of its own for every size (not one scaled by the loader), 32 bits
// with alpha, and loads at that size.
void ExpectIcons(const wchar_t* pszLibrary, const std::vector<IconCase>& vecCases) {
    pm::CScopedModule hLibrary = LoadLibraryFromBin(pszLibrary);
    ASSERT_TRUE(hLibrary.IsValid()) << ::GetLastError();
    for (const IconCase& c : vecCases) {
        for (int cx : c.vecSizes) {
            SCOPED_TRACE(testing::Message() << pszLibrary << " icon " << c.nId << " at " << cx);
            const BITMAPINFOHEADER* pImage = IconImageFor(hLibrary.Get(), c.nId, cx);
            ASSERT_NE(pImage, nullptr);
            EXPECT_EQ(pImage->biWidth, cx);
            EXPECT_EQ(pImage->biHeight, 2 * cx);  // colour and mask rows
            EXPECT_EQ(pImage->biBitCount, 32);

            pm::CScopedIcon hIcon(static_cast<HICON>(
                ::LoadImageW(hLibrary.Get(), MAKEINTRESOURCEW(c.nId), IMAGE_ICON, cx, cx, 0)));
            ASSERT_TRUE(hIcon.IsValid());
            ICONINFO info = {};
            ASSERT_TRUE(::GetIconInfo(hIcon.Get(), &info));
            pm::CScopedBitmap hColour(info.hbmColor), hMask(info.hbmMask);
            BITMAP bm = {};
            ASSERT_TRUE(::GetObjectW(hColour.Get(), sizeof(bm), &bm));
            EXPECT_EQ(bm.bmWidth, cx);
            EXPECT_EQ(bm.bmHeight, cx);
        }
    }
}

TEST(PictureLibraryTest, EveryIconHoldsItsOwnImageOfEachSizeWithAlpha) {
    ExpectIcons(L"VKS700BM.DLL", {{510, {16, 32}},
                                  {511, {16, 32}},
                                  {512, {16, 32}},
                                  {772, {16, 32}},
                                  {810, {16, 32}},
                                  {700, {16, 24, 32}},
                                  {701, {16, 24, 32}},
                                  {702, {16, 24, 32}}});
}

TEST(ResourceLibraryTest, TheIconsLoadedFromTheResourceModuleAreThere) {
    ExpectIcons(L"VKS700RE.DLL", {{631, {16, 32}}, {640, {16, 32}}, {15110, {16, 32}}, {15111, {16, 32}}});
}

// The ink meter's symbols, built into a library of their own for this test.
TEST(ControlSymbolTest, EachSymbolAndMaskLoadsAtItsSizeLargestFirst) {
    std::vector<BitmapCase> vecCases;
    const int sizes[] = {24, 16, 12, 8};
    for (UINT k = 0; k < 4; ++k)
        for (UINT n = 0; n < 4; ++n) vecCases.push_back({15000 + 4 * k + n, sizes[k], sizes[k], kAnyGround});
    ExpectBitmaps(L"pm_test_symbols.dll", vecCases);
}

// The control ORs the mask onto the target, then ANDs the image: the mask must be black or white
// only, and the image white wherever the mask is black, or the symbol's box would show.
TEST(ControlSymbolTest, TheImageIsWhiteWhereverTheMaskIsBlack) {
    pm::CScopedModule hLibrary = LoadLibraryFromBin(L"pm_test_symbols.dll");
    ASSERT_TRUE(hLibrary.IsValid()) << ::GetLastError();
    for (UINT k = 0; k < 4; ++k) {
        for (UINT nKind = 0; nKind < 2; ++nKind) {
            const UINT nImage = 15000 + 4 * k + nKind;
            SCOPED_TRACE(testing::Message() << "symbol " << nImage);
            CLoadedBitmap image(hLibrary.Get(), nImage), mask(hLibrary.Get(), nImage + 2);
            ASSERT_TRUE(image.IsLoaded() && mask.IsLoaded());
            int nSymbolPixels = 0;
            int nBad = 0;
            for (int y = 0; y < mask.Height(); ++y) {
                for (int x = 0; x < mask.Width(); ++x) {
                    COLORREF cr = mask.Pixel(x, y);
                    if (cr == kWhite) ++nSymbolPixels;
                    else if (cr != RGB(0, 0, 0) || image.Pixel(x, y) != kWhite) ++nBad;
                }
            }
            EXPECT_EQ(nBad, 0);
            // The symbol covers a good part of its square, but not all of it.
            EXPECT_GT(nSymbolPixels, mask.Width() * mask.Height() / 3);
            EXPECT_LT(nSymbolPixels, mask.Width() * mask.Height());
        }
    }
}

}  // namespace
