// The packet CRC without a table, in two forms that give the same value for
// every input: byte-wise shift and xor, and a carry-less-multiply fold for
// processors that have the instruction. A table would compete for cache with
// the read buffers.
#include "bulkpad_feeder/packet_decoder.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstring>

namespace {

// The eight shift-and-xor steps of one byte folded into three shifts.
inline uint32_t crc16_step(uint32_t crc, uint8_t byte) {
  uint32_t x = ((crc >> 8) ^ byte) & 0xFF;
  x ^= x >> 4;
  return ((crc << 8) ^ (x << 12) ^ (x << 5) ^ x) & 0xFFFF;
}

constexpr size_t kCrcBytes = kPacketSize - 2;

// Each CRC is one long dependency chain; computing the CRCs of several
// consecutive windows side by side lets the processor overlap them.
constexpr size_t kCrcLanes = 4;

void crc16_lanes(const uint8_t* first, uint16_t* crcs) {
  uint32_t c[kCrcLanes];
  for (uint32_t& v : c) v = 0xFFFF;
  for (size_t i = 0; i < kCrcBytes; ++i)
    for (size_t lane = 0; lane < kCrcLanes; ++lane) c[lane] = crc16_step(c[lane], first[lane * kPacketSize + i]);
  for (size_t lane = 0; lane < kCrcLanes; ++lane) crcs[lane] = static_cast<uint16_t>(c[lane]);
}

}  // namespace

uint16_t crc16_ccitt_false(const uint8_t* bytes, size_t n) {
  uint32_t crc = 0xFFFF;
  for (size_t i = 0; i < n; ++i) crc = crc16_step(crc, bytes[i]);
  return static_cast<uint16_t>(crc);
}

void packet_crcs_plain(const uint8_t* first, size_t count, uint16_t* crcs) {
  for (; count >= kCrcLanes; count -= kCrcLanes, first += kCrcLanes * kPacketSize, crcs += kCrcLanes)
    crc16_lanes(first, crcs);
  for (; count > 0; --count, first += kPacketSize, ++crcs) *crcs = crc16_ccitt_false(first, kCrcBytes);
}

#if defined(__x86_64__)

namespace {

// Polynomials over GF(2) as bit masks, bit i the coefficient of x^i.
constexpr uint32_t kPoly = 0x11021;

// x^n mod the polynomial.
constexpr uint64_t x_pow_mod(unsigned n) {
  uint32_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= kPoly;
  }
  return r;
}

// x^n divided by the polynomial, the remainder dropped (n <= 79, so the
// quotient fits in 64 bits).
constexpr uint64_t x_pow_div(unsigned n) {
  uint32_t r = 1;
  uint64_t q = 0;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    q <<= 1;
    if (r & 0x10000) {
      r ^= kPoly;
      q |= 1;
    }
  }
  return q;
}

// The 26 bytes as the polynomial M (first byte highest), the initial value
// folded into the first two bytes: the CRC is M x^16 mod P. Cut M into
// E (bytes 0-7), F (8-15), G (16-23) and H (24-25):
//   M x^16 = E x^160 + F x^96 + G x^32 + H x^16,
// and each of the first three reduces to a 64-by-16-bit product with
// x^k mod P. Their sum S has degree 78 at most, which one Barrett step
// with floor(x^79 / P) brings down to 16 bits.
constexpr uint64_t kXPow160 = x_pow_mod(160);
constexpr uint64_t kXPow96 = x_pow_mod(96);
constexpr uint64_t kXPow32 = x_pow_mod(32);
constexpr uint64_t kBarrett = x_pow_div(79);

[[gnu::target("pclmul")]] inline __m128i clmul(uint64_t a, uint64_t b) {
  return _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(a)),
                              _mm_cvtsi64_si128(static_cast<long long>(b)), 0x00);
}

inline uint64_t low64(__m128i v) { return static_cast<uint64_t>(_mm_cvtsi128_si64(v)); }
inline uint64_t high64(__m128i v) { return low64(_mm_unpackhi_epi64(v, v)); }

inline uint64_t load_be64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap64(v);
}

[[gnu::target("pclmul")]] inline uint16_t crc16_carryless(const uint8_t* p) {
  const uint64_t e = load_be64(p) ^ 0xFFFF000000000000u;
  const uint64_t h = (static_cast<uint64_t>(p[24]) << 8) | p[25];
  const __m128i s = _mm_xor_si128(
      _mm_xor_si128(clmul(e, kXPow160), clmul(load_be64(p + 8), kXPow96)),
      _mm_xor_si128(clmul(load_be64(p + 16), kXPow32), _mm_cvtsi64_si128(static_cast<long long>(h << 16))));
  const uint64_t lo = low64(s);
  // floor(S / x^16), one place up so that the quotient lands in the high half.
  const uint64_t top = (high64(s) << 49) | ((lo >> 15) & ~uint64_t{1});
  const uint64_t q = high64(clmul(top, kBarrett));
  // Only the low 16 bits of q P matter, and P's low part is x^12 + x^5 + 1.
  return static_cast<uint16_t>(lo ^ q ^ (q << 5) ^ (q << 12));
}

}  // namespace

[[gnu::target("pclmul")]] void packet_crcs_carryless(const uint8_t* first, size_t count, uint16_t* crcs) {
  for (size_t i = 0; i < count; ++i) crcs[i] = crc16_carryless(first + i * kPacketSize);
}

bool carryless_crc_supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul");
}

#else

// Only x86-64 has the carry-less form here.
void packet_crcs_carryless(const uint8_t* first, size_t count, uint16_t* crcs) {
  packet_crcs_plain(first, count, crcs);
}

bool carryless_crc_supported() { return false; }

#endif

PacketCrcKernel packet_crcs = carryless_crc_supported() ? packet_crcs_carryless : packet_crcs_plain;
