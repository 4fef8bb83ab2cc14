// The SAUCE record that drawing programs put at the end of a display file,
// after a Ctrl-Z: 128 bytes beginning "SAUCE00", the title in bytes 7 to
// 41, the author in 42 to 61, each padded with blanks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tagshift::convert {

inline constexpr std::size_t kSauceRecordSize = 128;

struct SauceRecord {
  std::string title;  // code page 437 bytes, the padding left out
  std::string author; // likewise
  bool operator==(const SauceRecord &) const = default;
};

// The record, if `lastBytes` (a file's last 128 bytes) is one.
std::optional<SauceRecord> parseSauceRecord(std::string_view lastBytes);

} // namespace tagshift::convert
