// Texts shortened to fit a control: the last character is replaced by "..." step by step
// (each step removes the character before the "...") until the text is narrower than the width
// or nothing is left before the "...". A text that fits is kept as it is.
#pragma once
#include <windows.h>

#include <string>

namespace pm {

// The text as it fits nWidth pixels in the font selected into hdc.
std::wstring ShortenText(HDC hdc, const std::wstring& strText, int nWidth);
// Sets the control's text, shortened to its client width in its own font.
void SetShortenedText(HWND hCtl, const std::wstring& strText);

}  // namespace pm
