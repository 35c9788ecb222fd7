// Which texts may be handed to the shell as web addresses: an address read from the registry or
// a resource library is opened only when it is plainly an http or https address, so that a
// planted value cannot make the shell run a program, open a file or hand a browser switches.
// Pure text work without windows.h.
#pragma once
#include <string_view>

namespace pm {

// True for "http://" or "https://" (scheme in any case) followed by at least one character of
// the host, with no white space, control character, double quote or angle bracket anywhere
// (such characters end an address on a handler's command line and are never part of one).
bool IsWebAddress(std::wstring_view strAddress);

}  // namespace pm
