// feed_stream over whole 7168-byte reads (256 packets each), as the read
// loop hands them over; items per second = packets per second. The decoder
// is measured as it runs beside the paced output thread (cut, check, count,
// publish); the per-packet output chain has its own benchmark.
#include <benchmark/benchmark.h>

#include "bulkpad_feeder/packet_decoder.h"
#include "bulkpad_feeder/pipe_io.h"
#include "tests/host/bulkpad_packet_builder.h"

namespace {

std::vector<uint8_t> whole_read(uint32_t first_seq) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; out.size() < kReadBufferSize; ++i)
    append(out, make_packet_seq(first_seq + i, (first_seq + i) * 125));
  return out;
}

void BM_FeedStreamWholeReads(benchmark::State& st) {
  // Consecutive reads carry consecutive sequence numbers, so the accounting
  // takes its normal path; the reads are reused round-robin.
  constexpr int kReads = 8;
  constexpr uint32_t kPerRead = kReadBufferSize / kPacketSize;
  std::vector<std::vector<uint8_t>> reads;
  for (int r = 0; r < kReads; ++r) reads.push_back(whole_read(1 + static_cast<uint32_t>(r) * kPerRead));
  output_thread_enabled = true;
  PacketCarry carry;
  DecoderState state;
  SharedPadSample sample;
  StreamStats stats;
  double host_us = 0.0;
  int next = 0;
  for (auto _ : st) {
    const auto& read = reads[static_cast<size_t>(next)];
    feed_stream(carry, read.data(), read.size(), 0, host_us, sample, state, stats, nullptr);
    host_us += 133.0;
    next = (next + 1) % kReads;
  }
  benchmark::DoNotOptimize(stats.packets);
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kPerRead);
  output_thread_enabled = false;
}
BENCHMARK(BM_FeedStreamWholeReads);

void BM_Crc16OnePacket(benchmark::State& st) {
  const auto p = make_packet_seq(1, 2);
  for (auto _ : st) benchmark::DoNotOptimize(crc16_ccitt_false(p.data(), 26));
}
BENCHMARK(BM_Crc16OnePacket);

}  // namespace

BENCHMARK_MAIN();
