// The product version a file's version resource records.
#pragma once
#include <string>

namespace pm {

// The "ProductVersion" string of the first translation listed under "\VarFileInfo\Translation"
// (at most 260 characters). False, with strVersion empty, when the file has no version resource,
// lists no translation, or that translation has no product version or an empty one; only the
// first translation is tried.
bool GetFileProductVersion(const std::wstring& strPath, std::wstring& strVersion);

}  // namespace pm
