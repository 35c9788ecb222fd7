// The simulated print server's side of the network management packets (SNMP version 1, BER):
// it reads the GetRequests the monitor sends on channel 0x00000004 and encodes GetResponses,
// well formed or broken on purpose. Written apart from the monitor's own packet code, so that
// the two check each other. Pure byte work: no windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "outside/simprinter/sim_types.h"

namespace sim {

using ByteVector = std::vector<uint8_t>;

// What the print server takes from a GetRequest.
struct ManagementRequest {
    ByteVector requestId;   // content of the request id INTEGER, echoed in the answer
    ByteVector community;
    ByteVector oid;         // content of the first binding's object identifier
};

// True when the bytes are one GetRequest message (tag 0xA0 PDU) with a version, a community, a
// request id, an error status, an error index and at least one binding that starts with an
// object identifier. Lengths in the short form and in the long forms 0x81 to 0x84.
bool ReadManagementRequest(const uint8_t* data, size_t size, ManagementRequest& out);

// The object identifier's bytes after the prefix 1.3.6.1.4.1.5713.1.2.2.44.1.1.2.1 of the
// printer's management branch; false when it does not start with that prefix.
bool ManagementSuffix(const ManagementRequest& request, ByteVector& suffix);

// True for the suffix of the status query (73 74 01 00 01).
bool IsStatusQuerySuffix(const ByteVector& suffix);

// A GetResponse (tag 0xA2) to `request`, echoing its request id, community and object identifier.
//   Answer          one binding whose value is an OCTET STRING: the byte 0x00, then `payload`
//   ErrorStatus     error status and index as given, the value NULL
//   WrongStructure  the PDU holds its three INTEGERs and no binding list
//   SeveralBindings two bindings, each as for Answer
//   OneByteValue    one binding whose value is the OCTET STRING 00
// Auto and NoAnswer answer as Answer (the caller decides whether to answer at all). Lengths
// above 127 use the long form.
ByteVector BuildManagementReply(const ManagementRequest& request, ManagementMode mode, const ByteVector& payload,
                                uint8_t errorStatus, uint8_t errorIndex);

}  // namespace sim
