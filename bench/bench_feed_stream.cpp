// feed_stream over whole 7168-byte reads (256 packets each), as the read
// loop hands them over; items per second = packets per second. The decoder
// is measured as it runs beside the paced output thread (cut, check, count,
// publish); the per-packet output chain has its own benchmark.
//
// Beside it, the yardstick: only the CRC of the same packets, computed with
// a slicing-by-8 table, the fastest plain-C form. The decoder keeps no table
// (see packet_decoder.cpp), so the figure that travels from machine to
// machine is the ratio of the two, printed at the end of the run from the
// medians when there are repetitions.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <vector>

#include "bulkpad_feeder/packet_decoder.h"
#include "bulkpad_feeder/pipe_io.h"
#include "figure_reporter.h"
#include "tests/host/bulkpad_packet_builder.h"

namespace {

constexpr int kReads = 8;
constexpr uint32_t kPerRead = kReadBufferSize / kPacketSize;

std::vector<uint8_t> whole_read(uint32_t first_seq) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; out.size() < kReadBufferSize; ++i)
    append(out, make_packet_seq(first_seq + i, (first_seq + i) * 125));
  return out;
}

// Consecutive reads carry consecutive sequence numbers, so the accounting
// takes its normal path; the reads are reused round-robin.
const std::vector<std::vector<uint8_t>>& reads() {
  static const std::vector<std::vector<uint8_t>> all = [] {
    std::vector<std::vector<uint8_t>> r;
    for (int i = 0; i < kReads; ++i) r.push_back(whole_read(1 + static_cast<uint32_t>(i) * kPerRead));
    return r;
  }();
  return all;
}

void feed_whole_reads(benchmark::State& st) {
  output_thread_enabled = true;
  PacketCarry carry;
  DecoderState state;
  SharedPadSample sample;
  StreamStats stats;
  double host_us = 0.0;
  int next = 0;
  for (auto _ : st) {
    const auto& read = reads()[static_cast<size_t>(next)];
    feed_stream(carry, read.data(), read.size(), 0, host_us, sample, state, stats, nullptr);
    host_us += 133.0;
    next = (next + 1) % kReads;
  }
  if (stats.packets != static_cast<uint64_t>(st.iterations()) * kPerRead) st.SkipWithError("packets lost");
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kPerRead);
  output_thread_enabled = false;
}

// With the CRC form chosen for this processor.
void BM_FeedStreamWholeReads(benchmark::State& st) { feed_whole_reads(st); }
BENCHMARK(BM_FeedStreamWholeReads);

// With the byte-wise form, as on a processor without carry-less multiply.
void BM_FeedStreamWholeReadsPlainCrc(benchmark::State& st) {
  const PacketCrcKernel chosen = packet_crcs;
  packet_crcs = packet_crcs_plain;
  feed_whole_reads(st);
  packet_crcs = chosen;
}
BENCHMARK(BM_FeedStreamWholeReadsPlainCrc);

// t[k][b]: what byte b contributes to the CRC when k more bytes follow it.
struct SlicingBy8Table {
  std::array<std::array<uint16_t, 256>, 8> t{};
  SlicingBy8Table() {
    for (uint32_t b = 0; b < 256; ++b) {
      uint32_t crc = b << 8;
      for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
      t[0][b] = static_cast<uint16_t>(crc);
    }
    for (size_t k = 1; k < 8; ++k)
      for (size_t b = 0; b < 256; ++b) {
        const uint16_t prev = t[k - 1][b];
        t[k][b] = static_cast<uint16_t>((prev << 8) ^ t[0][prev >> 8]);
      }
  }
};

uint16_t crc16_slicing_by_8(const SlicingBy8Table& tab, const uint8_t* p, size_t n) {
  const auto& t = tab.t;
  uint32_t crc = 0xFFFF;
  for (; n >= 8; n -= 8, p += 8) {
    crc = t[7][p[0] ^ (crc >> 8)] ^ t[6][p[1] ^ (crc & 0xFF)] ^ t[5][p[2]] ^ t[4][p[3]] ^
          t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; n > 0; --n, ++p) crc = ((crc << 8) ^ t[0][(crc >> 8) ^ *p]) & 0xFFFF;
  return static_cast<uint16_t>(crc);
}

void BM_Crc16SlicingBy8Reference(benchmark::State& st) {
  static const SlicingBy8Table table;
  uint64_t good = 0;
  int next = 0;
  for (auto _ : st) {
    const auto& read = reads()[static_cast<size_t>(next)];
    for (size_t at = 0; at + kPacketSize <= read.size(); at += kPacketSize) {
      const uint8_t* p = read.data() + at;
      good += crc16_slicing_by_8(table, p, kPacketSize - 2) == read_le_u16(p + 26);
    }
    next = (next + 1) % kReads;
  }
  if (good != static_cast<uint64_t>(st.iterations()) * kPerRead) st.SkipWithError("reference CRC mismatch");
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kPerRead);
}
BENCHMARK(BM_Crc16SlicingBy8Reference);

void BM_Crc16OnePacket(benchmark::State& st) {
  const auto p = make_packet_seq(1, 2);
  for (auto _ : st) benchmark::DoNotOptimize(crc16_ccitt_false(p.data(), 26));
}
BENCHMARK(BM_Crc16OnePacket);

}  // namespace

// Ends with the decoder's rate over the yardstick's.
int main(int argc, char** argv) {
  return run_benchmarks_then(argc, argv, [](const BenchFigureMap& figures) {
    const auto reference = figures.find("BM_Crc16SlicingBy8Reference");
    if (reference == figures.end() || reference->second.items_per_second <= 0.0) return;
    const double ref = reference->second.items_per_second;
    for (const char* decoder : {"BM_FeedStreamWholeReads", "BM_FeedStreamWholeReadsPlainCrc"}) {
      const auto it = figures.find(decoder);
      if (it == figures.end()) continue;
      const double rate = it->second.items_per_second;
      std::printf("%s %.1f M packets/s, slicing-by-8 CRC alone %.1f M packets/s, ratio %.2f\n", decoder,
                  rate / 1e6, ref / 1e6, rate / ref);
    }
  });
}
