// Finding the next byte that matters in a run of ordinary bytes. Display
// files are mostly runs of bytes that are copied as they are, so the byte
// loops look at sixteen bytes at a time with SSE2 (which every x86-64 has),
// or at eight at a time in a 64-bit word elsewhere.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tagshift::runtime {

namespace byte_scan {

// ---- eight bytes at a time, on any processor

inline constexpr std::size_t kWordSize = 8;
inline constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
inline constexpr std::uint64_t kLow7Bits = 0x7f7f7f7f7f7f7f7fULL;

// The top bit of each byte that is zero, and no other bit. Exact, unlike the
// shorter test that may also mark a byte after a zero one, so that the first
// marked byte is the first zero byte in either byte order.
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

template <char... Stops> constexpr bool isStop(char byte) {
  return ((byte == Stops) || ...);
}

template <char... Stops> inline const char *findInWords(const char *begin, const char *end) {
  for (; end - begin >= static_cast<std::ptrdiff_t>(kWordSize); begin += kWordSize) {
    if (const std::uint64_t hits = stopsInWord<Stops...>(loadWord(begin)); hits != 0) {
      return begin + firstByteOf(hits);
    }
  }
  while (begin != end && !isStop<Stops...>(*begin)) {
    ++begin;
  }
  return begin;
}

// Each word is stored as soon as it is loaded, stop or no stop.
template <char... Stops>
inline const char *copyWordsUntil(const char *begin, const char *end, char *destination) {
  for (; end - begin >= static_cast<std::ptrdiff_t>(kWordSize);
       begin += kWordSize, destination += kWordSize) {
    const std::uint64_t word = loadWord(begin);
    std::memcpy(destination, &word, sizeof word);
    if (const std::uint64_t hits = stopsInWord<Stops...>(word); hits != 0) {
      return begin + firstByteOf(hits);
    }
  }
  const char *const stop = findInWords<Stops...>(begin, end);
  std::copy(begin, stop, destination);
  return stop;
}

#if defined(__SSE2__)
// ---- sixteen bytes at a time, with SSE2

inline constexpr std::size_t kVectorSize = 16;

inline __m128i loadVector(const char *bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
}

inline void storeVector(char *bytes, __m128i vector) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(bytes), vector);
}

// 0xff in each byte that is one of the stops.
template <char... Stops> inline __m128i stopBytes(__m128i chunk) {
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(Stops)))), ...);
  return hits;
}

inline unsigned bitsOf(__m128i hits) {
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

template <char... Stops> inline unsigned stopsInVector(__m128i chunk) {
  return bitsOf(stopBytes<Stops...>(chunk));
}

// The first stop from `begin` on, fewer than sixteen bytes before `end`,
// looked for in the sixteen bytes that end at `end`.
template <char... Stops> inline const char *findInLastVector(const char *begin, const char *end) {
  const char *const last = end - kVectorSize;
  const auto seen = static_cast<unsigned>(begin - last);
  const unsigned hits = stopsInVector<Stops...>(loadVector(last)) >> seen << seen;
  return hits != 0 ? last + std::countr_zero(hits) : end;
}

// Two vectors at a time while the range lasts, then one. The last, partial
// vector is taken as the last sixteen bytes of the range, so that no byte
// outside the range is read. The range holds at least sixteen bytes.
template <char... Stops> inline const char *findInVectors(const char *begin, const char *end) {
  for (; end - begin >= static_cast<std::ptrdiff_t>(2 * kVectorSize); begin += 2 * kVectorSize) {
    const __m128i first = stopBytes<Stops...>(loadVector(begin));
    const __m128i second = stopBytes<Stops...>(loadVector(begin + kVectorSize));
    if (bitsOf(_mm_or_si128(first, second)) != 0) {
      return begin + std::countr_zero(bitsOf(first) | bitsOf(second) << kVectorSize);
    }
  }
  if (end - begin >= static_cast<std::ptrdiff_t>(kVectorSize)) {
    if (const unsigned hits = stopsInVector<Stops...>(loadVector(begin)); hits != 0) {
      return begin + std::countr_zero(hits);
    }
    begin += kVectorSize;
  }
  return begin == end ? end : findInLastVector<Stops...>(begin, end);
}

// Each vector is stored as soon as it is loaded, stop or no stop.
template <char... Stops>
inline const char *copyVectorsUntil(const char *begin, const char *end, char *destination) {
  for (; end - begin >= static_cast<std::ptrdiff_t>(kVectorSize);
       begin += kVectorSize, destination += kVectorSize) {
    const __m128i chunk = loadVector(begin);
    storeVector(destination, chunk);
    if (const unsigned hits = stopsInVector<Stops...>(chunk); hits != 0) {
      return begin + std::countr_zero(hits);
    }
  }
  return copyWordsUntil<Stops...>(begin, end, destination);
}

#endif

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

// Copies the bytes of [begin, end) that come before the first of `Stops` to
// `destination` and returns where that stop lies, or `end`. Whole vectors
// are copied as they are looked at, so some bytes from the stop on may be
// copied too, though never more than the range: the destination must have
// room for all of it, and what lies there after the copied bytes is left
// for what comes next to overwrite.
template <char... Stops>
inline const char *copyUntilFirstOf(const char *begin, const char *end, char *destination) {
#if defined(__SSE2__)
  return byte_scan::copyVectorsUntil<Stops...>(begin, end, destination);
#else
  return byte_scan::copyWordsUntil<Stops...>(begin, end, destination);
#endif
}

} // namespace tagshift::runtime
