// Values of an IEEE 1284 device ID ("MFG:...;CMD:...;MDL:...;"). Pure text code.
#pragma once
#include <string>
#include <string_view>

namespace pm {

// The text after the first occurrence of strKey (for example "MDL:") up to the next ';', or to
// the end when no ';' follows. Empty when the key does not occur. *pbFound (may be null) tells
// a missing key from an empty value.
std::string DeviceIdValue(std::string_view strDeviceId, std::string_view strKey, bool* pbFound = nullptr);

// The model of a device ID: DeviceIdValue(.., "MDL:").
std::string ModelOfDeviceId(std::string_view strDeviceId);

// True when the device ID's model equals strModel, letters A to Z compared without case. A
// device ID without a model never matches.
bool DeviceIdModelIs(std::string_view strDeviceId, std::string_view strModel);

}  // namespace pm
