// Screenshots for the demo programs and the tests: what the screen shows inside a rectangle,
// written as a 24-bit BMP file.
#pragma once
#include <windows.h>

#include <string>

namespace demo {

// False when the rectangle is empty or the capture or the file write fails.
bool SaveScreenBitmap(const RECT& rect, const std::wstring& strPath);

}  // namespace demo
