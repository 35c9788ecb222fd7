/*
 * Reads BER packets by walking offsets and writes them from the inside out. On the way in,
 * TakeItem cuts one tag-length-value item out of a given range, and ReadManagementRequest chains
 * such cuts from the message down to the first object identifier, copying out what the answer must
 * echo. ManagementSuffix and IsStatusQuerySuffix then tell which object was asked for. On the way
 * out, BuildManagementReply nests Wrap calls, since each length stands before its content and must
 * be known first. The functions share no state beyond the constant tables.
 */
#include "outside/simprinter/mgmt_agent.h"

#include <algorithm>

namespace sim {
namespace {

// The first byte packs two arcs, 1 * 40 + 3 = 0x2B. 0xAC 0x51 is one arc in base 128: 0x2C * 128 +
// 0x51 = 5713.
constexpr uint8_t kBranchPrefix[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0xAC, 0x51, 0x01,
                                     0x02, 0x02, 0x2C, 0x01, 0x01, 0x02, 0x01};
constexpr uint8_t kStatusQuery[] = {0x73, 0x74, 0x01, 0x00, 0x01};

// A tag-length-value item found between `begin` and `limit`.
struct Item {
    uint8_t tag = 0;
    // Offsets count from the start of the whole buffer, not from the item, so they can be passed
    // straight back to TakeItem.
    size_t content = 0;
    size_t length = 0;
    size_t next = 0;
};

// On false, `item` may already carry the new tag, so its fields count only after true.
bool TakeItem(const uint8_t* data, size_t begin, size_t limit, Item& item)
{
    if (begin + 2 > limit) {
        return false;
    }
    item.tag = data[begin];
    size_t pos = begin + 1;
    const uint8_t first = data[pos++];
    size_t length = first;
    // In the long form the low seven bits give the number of length bytes: 82 01 2C is 1 * 256 +
    // 44 = 300. The indefinite form (0x80) is refused.
    if (first >= 0x80) {
        const size_t count = first & 0x7Fu;
        if (count == 0 || count > 4 || count > limit - pos) {
            return false;
        }
        length = 0;
        for (size_t i = 0; i < count; ++i) {
            length = (length << 8) | data[pos++];
        }
    }
    // Subtracting keeps the test free of overflow, because pos never exceeds limit here.
    if (length > limit - pos) {
        return false;
    }
    item.content = pos;
    item.length = length;
    item.next = pos + length;
    return true;
}

ByteVector Content(const uint8_t* data, const Item& item)
{
    return ByteVector(data + item.content, data + item.content + item.length);
}

void PutLength(ByteVector& out, size_t length)
{
    if (length < 0x80) {
        out.push_back(static_cast<uint8_t>(length));
        return;
    }
    uint8_t bytes[4];
    size_t count = 0;
    // Bytes are gathered lowest first and written back in reverse: 300 becomes 82 01 2C.
    while (length > 0 && count < 4) {
        bytes[count++] = static_cast<uint8_t>(length & 0xFF);
        length >>= 8;
    }
    out.push_back(static_cast<uint8_t>(0x80 | count));
    while (count > 0) {
        out.push_back(bytes[--count]);
    }
}

ByteVector Wrap(uint8_t tag, const ByteVector& content)
{
    ByteVector out{tag};
    PutLength(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

ByteVector Join(std::initializer_list<ByteVector> parts)
{
    ByteVector out;
    for (const ByteVector& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

ByteVector StringValue(const ByteVector& payload)
{
    ByteVector content{0x00};
    content.insert(content.end(), payload.begin(), payload.end());
    return Wrap(0x04, content);
}

}  // namespace

bool ReadManagementRequest(const uint8_t* data, size_t size, ManagementRequest& out)
{
    if (data == nullptr) {
        return false;
    }
    Item message, version, community, pdu, id, status, index, list, binding, oid;
    // A sibling starts at the previous item's `next`, a child at its parent's `content`, and the
    // parent's end is the limit, so no child can reach past its parent.
    if (!TakeItem(data, 0, size, message) || message.tag != 0x30 ||
        !TakeItem(data, message.content, message.next, version) || version.tag != 0x02 ||
        !TakeItem(data, version.next, message.next, community) || community.tag != 0x04 ||
        !TakeItem(data, community.next, message.next, pdu) || pdu.tag != 0xA0 ||
        !TakeItem(data, pdu.content, pdu.next, id) || id.tag != 0x02 ||
        !TakeItem(data, id.next, pdu.next, status) || status.tag != 0x02 ||
        !TakeItem(data, status.next, pdu.next, index) || index.tag != 0x02 ||
        !TakeItem(data, index.next, pdu.next, list) || list.tag != 0x30 ||
        !TakeItem(data, list.content, list.next, binding) || binding.tag != 0x30 ||
        !TakeItem(data, binding.content, binding.next, oid) || oid.tag != 0x06) {
        return false;
    }
    // `out` is written only after the whole chain has matched, so a refused packet leaves it as it
    // was.
    out.requestId = Content(data, id);
    out.community = Content(data, community);
    out.oid = Content(data, oid);
    return true;
}

bool ManagementSuffix(const ManagementRequest& request, ByteVector& suffix)
{
    // The size test must come first, because std::equal reads a full prefix length from the
    // identifier.
    if (request.oid.size() < sizeof(kBranchPrefix) ||
        !std::equal(std::begin(kBranchPrefix), std::end(kBranchPrefix), request.oid.begin())) {
        return false;
    }
    suffix.assign(request.oid.begin() + sizeof(kBranchPrefix), request.oid.end());
    return true;
}

bool IsStatusQuerySuffix(const ByteVector& suffix)
{
    return std::equal(suffix.begin(), suffix.end(), std::begin(kStatusQuery), std::end(kStatusQuery));
}

ByteVector BuildManagementReply(const ManagementRequest& request, ManagementMode mode, const ByteVector& payload,
                                uint8_t errorStatus, uint8_t errorIndex)
{
    const ByteVector oid = Wrap(0x06, request.oid);
    // An INTEGER needs at least one content byte, so an empty id is sent as 0.
    const ByteVector id = Wrap(0x02, request.requestId.empty() ? ByteVector{0x00} : request.requestId);
    const bool error = mode == ManagementMode::ErrorStatus;
    const ByteVector status = Wrap(0x02, {error ? errorStatus : uint8_t{0}});
    const ByteVector index = Wrap(0x02, {error ? errorIndex : uint8_t{0}});

    ByteVector bindings;
    switch (mode) {
    case ManagementMode::ErrorStatus:
        bindings = Wrap(0x30, Join({oid, ByteVector{0x05, 0x00}}));
        break;
    case ManagementMode::WrongStructure:
        break;
    case ManagementMode::SeveralBindings: {
        const ByteVector one = Wrap(0x30, Join({oid, StringValue(payload)}));
        bindings = Join({one, one});
        break;
    }
    case ManagementMode::OneByteValue:
        bindings = Wrap(0x30, Join({oid, ByteVector{0x04, 0x01, 0x00}}));
        break;
    default:
        bindings = Wrap(0x30, Join({oid, StringValue(payload)}));
        break;
    }
    ByteVector pduContent = Join({id, status, index});
    if (mode != ManagementMode::WrongStructure) {
        pduContent = Join({pduContent, Wrap(0x30, bindings)});
    }
    return Wrap(0x30, Join({ByteVector{0x02, 0x01, 0x00}, Wrap(0x04, request.community), Wrap(0xA2, pduContent)}));
}

}  // namespace sim
