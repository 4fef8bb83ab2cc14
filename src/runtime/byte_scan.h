// Finding the next byte that matters in a run of ordinary bytes. Display
// files are mostly runs of bytes that are copied as they are, so the byte
// loops look at sixteen bytes at a time with SSE2 (which every x86-64 has),
// or at eight at a time in a 64-bit word elsewhere.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tagshift::runtime {

namespace byte_scan {

inline constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
inline constexpr std::uint64_t kLow7Bits = 0x7f7f7f7f7f7f7f7fULL;

// The top bit of each byte that is zero, and no other bit: exact, so that
// the first set bit is the first zero byte in either byte order.
constexpr std::uint64_t zeroBytes(std::uint64_t word) {
  return ~(((word & kLow7Bits) + kLow7Bits) | word | kLow7Bits);
}

template <char... Stops> constexpr std::uint64_t stopsInWord(std::uint64_t word) {
  return (zeroBytes(word ^ (kLowBits * static_cast<unsigned char>(Stops))) | ...);
}

// The place, in memory order, of the first byte whose top bit is set.
constexpr std::size_t firstByteOf(std::uint64_t hits) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(hits)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(hits)) / 8;
  }
}

inline std::uint64_t loadWord(const char *bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

template <char... Stops> constexpr bool isStop(char byte) { return ((byte == Stops) || ...); }

#if defined(__SSE2__)
inline constexpr std::size_t kVectorSize = 16;

inline __m128i loadVector(const char *bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
}

template <char... Stops> inline unsigned stopsInVector(__m128i chunk) {
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(Stops)))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// Sixteen bytes at a time. The last, partial vector is taken as the last
// sixteen bytes of the range, less those already looked at, so that no byte
// outside the range is read.
template <char... Stops> inline const char *findInVectors(const char *begin, const char *end) {
  for (; end - begin >= static_cast<std::ptrdiff_t>(kVectorSize); begin += kVectorSize) {
    if (const unsigned hits = stopsInVector<Stops...>(loadVector(begin)); hits != 0) {
      return begin + std::countr_zero(hits);
    }
  }
  if (begin == end) {
    return end;
  }
  const char *const last = end - kVectorSize;
  const auto seen = static_cast<unsigned>(begin - last);
  const unsigned hits = stopsInVector<Stops...>(loadVector(last)) >> seen << seen;
  return hits != 0 ? last + std::countr_zero(hits) : end;
}
#endif

template <char... Stops> inline const char *findInWords(const char *begin, const char *end) {
  for (; end - begin >= 8; begin += 8) {
    if (const std::uint64_t hits = stopsInWord<Stops...>(loadWord(begin)); hits != 0) {
      return begin + firstByteOf(hits);
    }
  }
  while (begin != end && !isStop<Stops...>(*begin)) {
    ++begin;
  }
  return begin;
}

} // namespace byte_scan

// The first byte in [begin, end) that is one of `Stops`, or `end`.
template <char... Stops> inline const char *findFirstOf(const char *begin, const char *end) {
#if defined(__SSE2__)
  if (end - begin >= static_cast<std::ptrdiff_t>(byte_scan::kVectorSize)) {
    return byte_scan::findInVectors<Stops...>(begin, end);
  }
#endif
  return byte_scan::findInWords<Stops...>(begin, end);
}

// How many bytes past what it copies copyUntilFirstOf may write.
inline constexpr std::size_t kCopySlack = 16;

// Copies the bytes of [begin, end) that come before the first of `Stops` to
// `destination` and returns where that stop lies, or `end`. Whole vectors
// are copied as they are looked at, so up to kCopySlack bytes after the
// copied ones are written too: the destination must have that room, and
// those bytes are left for what comes next to overwrite.
template <char... Stops>
inline const char *copyUntilFirstOf(const char *begin, const char *end, char *destination) {
#if defined(__SSE2__)
  for (; end - begin >= static_cast<std::ptrdiff_t>(byte_scan::kVectorSize);
       begin += byte_scan::kVectorSize, destination += byte_scan::kVectorSize) {
    const __m128i chunk = byte_scan::loadVector(begin);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(destination), chunk);
    if (const unsigned hits = byte_scan::stopsInVector<Stops...>(chunk); hits != 0) {
      return begin + std::countr_zero(hits);
    }
  }
#endif
  const char *const stop = byte_scan::findInWords<Stops...>(begin, end);
  std::memcpy(destination, begin, static_cast<std::size_t>(stop - begin));
  return stop;
}

} // namespace tagshift::runtime
