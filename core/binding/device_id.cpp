/*
 * Finds single values in a device ID by plain text search; the model lookup and the model
 * comparison both rest on DeviceIdValue.
 */
#include "core/binding/device_id.h"

namespace pm {

namespace {

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string DeviceIdValue(std::string_view strDeviceId, std::string_view strKey, bool* pbFound) {
    if (pbFound) *pbFound = false;
    // The text ends at its first null, as the library's buffers do.
    const size_t nNull = strDeviceId.find('\0');
    if (nNull != std::string_view::npos) strDeviceId = strDeviceId.substr(0, nNull);
    if (strKey.empty()) return {};
    // With strKey "MDL:" the text "MFG:A;MDL:X1;" gives "X1"; the key itself and the closing
    // semicolon are left out.
    const size_t nKey = strDeviceId.find(strKey);
    if (nKey == std::string_view::npos) return {};
    if (pbFound) *pbFound = true;
    std::string_view strRest = strDeviceId.substr(nKey + strKey.size());
    const size_t nEnd = strRest.find(';');
    return std::string(nEnd == std::string_view::npos ? strRest : strRest.substr(0, nEnd));
}

std::string ModelOfDeviceId(std::string_view strDeviceId) { return DeviceIdValue(strDeviceId, "MDL:"); }

bool DeviceIdModelIs(std::string_view strDeviceId, std::string_view strModel) {
    const std::string strFound = ModelOfDeviceId(strDeviceId);
    // An empty model is refused first, so two empty texts do not match. Equal sizes keep
    // strModel[i] in range below.
    if (strFound.empty() || strFound.size() != strModel.size()) return false;
    for (size_t i = 0; i < strFound.size(); ++i) {
        if (FoldAscii(strFound[i]) != FoldAscii(strModel[i])) return false;
    }
    return true;
}

}  // namespace pm
