/*
 * Recognises the record by its exact size and signature, then copies out two fixed-width fields
 * without their padding.
 */
#include "convert/sauce_record.h"

namespace tagshift::convert {

namespace {

constexpr std::string_view kSignature = "SAUCE00";
constexpr std::size_t kTitleOffset = 7;
constexpr std::size_t kTitleSize = 35;
constexpr std::size_t kAuthorOffset = 42;
constexpr std::size_t kAuthorSize = 20;

// A field without the blanks (or the NULs some writers use) that pad it.
std::string fieldOf(std::string_view record, std::size_t offset, std::size_t size) {
  std::string_view field = record.substr(offset, size);
  // The explicit length 2 keeps the NUL in the set, since a plain literal would end at it. A field
  // of nothing but padding finds no end and becomes an empty string.
  const std::size_t end = field.find_last_not_of(std::string_view(" \0", 2));
  return std::string(end == std::string_view::npos ? std::string_view() : field.substr(0, end + 1));
}

} // namespace

std::optional<SauceRecord> parseSauceRecord(std::string_view lastBytes) {
  // The exact size also makes both field offsets valid for substr.
  if (lastBytes.size() != kSauceRecordSize || !lastBytes.starts_with(kSignature)) {
    return std::nullopt;
  }
  return SauceRecord{fieldOf(lastBytes, kTitleOffset, kTitleSize),
                     fieldOf(lastBytes, kAuthorOffset, kAuthorSize)};
}

} // namespace tagshift::convert
