// Speed of the binary status decoder: one typical reply of an eight-ink printer (status, no error
// field, two warnings, eight ink entries, a job, paper remaining) decoded and given its status
// number, against a plain copy of the same bytes into a buffer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/decoding/status_decoder.h"

namespace {

// Builds the reply by hand as a 10-byte text header, a 2-byte length and a data area of fields
// laid end to end. The area comes to 3 + 4 + 27 + 28 + 5 = 67 bytes, so the whole reply is 79
// bytes.
std::vector<uint8_t> TypicalEightInkReply()
{
    // Puts the type and the payload length in front of the payload; the length is taken before the
    // insertion, so it leaves those two bytes out. Type 0x01 with payload 04 becomes 01 01 04. One
    // length byte limits a payload to 255 bytes.
    auto field = [](uint8_t bType, std::vector<uint8_t> vecData) {
        vecData.insert(vecData.begin(), {bType, static_cast<uint8_t>(vecData.size())});
        return vecData;
    };
    const std::string strJob = "Quarterly report.docx";
    std::vector<uint8_t> vecJob = {0x00, 0x4E, 0x61, 0xBC, 0x00};
    vecJob.insert(vecJob.end(), strJob.begin(), strJob.end());

    std::vector<uint8_t> vecArea;
    for (const std::vector<uint8_t>& vecField : {
             field(0x01, {0x04}),
             field(0x04, {0x10, 0x33}),
             field(0x0F, {0x03, 0x01, 0x00, 64, 0x0B, 0x00, 55, 0x03, 0x01, 40, 0x04, 0x02, 72,
                          0x05, 0x03, 18, 0x0A, 0x08, 90, 0x06, 0x04, 33, 0x07, 0x05, 81}),
             field(0x19, vecJob),
             std::vector<uint8_t>{0x21, 0x03, 0x01, 0x01, 0x2C},
         })
        vecArea.insert(vecArea.end(), vecField.begin(), vecField.end());

    const std::string strHeader = "@BDC ST2\r\n";
    std::vector<uint8_t> vecReply(strHeader.begin(), strHeader.end());
    // The area length goes low byte first: 67 gives 0x43, 0x00.
    vecReply.push_back(static_cast<uint8_t>(vecArea.size()));
    vecReply.push_back(static_cast<uint8_t>(vecArea.size() >> 8));
    vecReply.insert(vecReply.end(), vecArea.begin(), vecArea.end());
    return vecReply;
}

void BM_DecodeBinaryAndStatusNo(benchmark::State& state)
{
    std::vector<uint8_t> vecReply = TypicalEightInkReply();
    pm::RawStatusRecord record;
    // One untimed decode checks the reply first, so a rejected reply reports an error instead of
    // the timing of a failure path.
    if (pm::ConvertStatusInfo(record, vecReply.data(), vecReply.size()) != 1 || pm::GetStatusNo(record, 8) == 0) {
        state.SkipWithError("the typical reply does not decode");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(vecReply.data());
        const int nDecoded = pm::ConvertStatusInfo(record, vecReply.data(), vecReply.size());
        int nRealStatusNo = pm::GetStatusNo(record, 8);
        benchmark::DoNotOptimize(nDecoded);
        // Handing both results to the benchmark library keeps the compiler from dropping the calls
        // as dead code; ClobberMemory does the same for writes to memory.
        benchmark::DoNotOptimize(nRealStatusNo);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(vecReply.size()));
    state.counters["reply_bytes"] = static_cast<double>(vecReply.size());
}
BENCHMARK(BM_DecodeBinaryAndStatusNo);

// The baseline allocates its buffer before the loop, so the timed part is the memcpy. Counting the
// same bytes per iteration as the decoder makes the two throughput figures comparable.
void BM_CopyReplyOnly(benchmark::State& state)
{
    const std::vector<uint8_t> vecReply = TypicalEightInkReply();
    std::vector<uint8_t> vecBuffer(vecReply.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(vecReply.data());
        std::memcpy(vecBuffer.data(), vecReply.data(), vecReply.size());
        benchmark::DoNotOptimize(vecBuffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(vecReply.size()));
}
BENCHMARK(BM_CopyReplyOnly);

}  // namespace
