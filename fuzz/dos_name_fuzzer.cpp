// Name validation on any bytes: a name is refused with 64 or 68, or it
// comes back as components that a DOS directory entry could hold, the same
// when typed in lower case and when the result is given again. The code
// page's bridge to UTF-8, which every name crosses, must give back its bytes.
#include "fuzz_check.h"

#include "runtime/cp437.h"
#include "runtime/dos_name.h"
#include "runtime/run_time_error.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tagshift::fuzz {
namespace {

using runtime::DosPath;
using runtime::ErrorNumber;

constexpr std::string_view kForbidden = "\"+,:;<=>[]|*?\\/";

// Either `path` holds a value and `refusal` means nothing, or `path` is empty and `refusal` holds
// the error number.
struct Parsed {
  std::optional<DosPath> path;
  ErrorNumber refusal{};
};

bool samePath(const DosPath &a, const DosPath &b) {
  return a.absolute == b.absolute && a.parentSteps == b.parentSteps && a.components == b.components;
}

// Two refusals match only when their numbers do, so a name refused with 64 in one spelling and 68
// in another counts as a difference.
bool sameOutcome(const Parsed &a, const Parsed &b) {
  if (a.path.has_value() != b.path.has_value()) {
    return false;
  }
  return a.path.has_value() ? samePath(*a.path, *b.path) : a.refusal == b.refusal;
}

// Turns a refusal into a value that can be compared. Only RunTimeError is caught; another
// exception would leave the fuzz target and end the run as a crash.
Parsed parse(std::string_view name) {
  try {
    return {runtime::parseDosName(name), {}};
  } catch (const runtime::RunTimeError &error) {
    require(error.site() == runtime::ErrorSite::ResolveName,
            "a refused name fails at its resolving");
    require(error.number() == ErrorNumber::BadFileName ||
                error.number() == ErrorNumber::DeviceUnavailable,
            "a name is refused with 64 or 68 only");
    return {std::nullopt, error.number()};
  }
}

void requireValidComponent(std::string_view component) {
  // Has to come first: front() and back() below are undefined on an empty view, and require aborts
  // before they are reached.
  require(!component.empty(), "no component is empty");
  require(component.front() != '.', "no component begins with a dot");
  require(component.back() != '.' && component.back() != ' ',
          "no component ends in a dot or a blank");
  require(std::count(component.begin(), component.end(), '.') <= 1,
          "a component holds one dot at most");
  for (const char byte : component) {
    // Without the cast, code page bytes from 128 up would be negative where char is signed, and
    // would fail as control bytes.
    require(static_cast<unsigned char>(byte) >= 32, "a component holds no control byte");
    require(kForbidden.find(byte) == std::string_view::npos, "a component holds no forbidden sign");
    require(byte < 'a' || byte > 'z', "a component is in capitals");
  }
}

// Counts a separator after each component, then takes the last one off. "AB" and "C.TXT" give 3 +
// 3 + 6 - 1 = 11, the length of C:\AB\C.TXT; no components leave the 3 of the root.
std::size_t fullPathLength(const DosPath &path) {
  std::size_t length = 3; // "C:\"
  for (const std::string &component : path.components) {
    length += component.size() + 1;
  }
  return path.components.empty() ? length : length - 1;
}

// The path written out again as a name.
std::string nameOf(const DosPath &path) {
  // Two parent steps with the components A and B.TXT give ..\..\A\B.TXT.
  std::string name = path.absolute ? "\\" : "";
  for (std::size_t i = 0; i < path.parentSteps; ++i) {
    name += "..\\";
  }
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    name += (i == 0 ? "" : "\\") + path.components[i];
  }
  return name;
}

std::string lowerCase(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), [](char byte) {
    // Only A to Z change; code page letters above 127 stay as they are, so the comparison covers
    // plain letters alone.
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : byte;
  });
  return result;
}

void checkValidation(std::string_view name) {
  const Parsed parsed = parse(name);
  // Runs before the early return, so refused names must also be refused alike in lower case.
  require(sameOutcome(parsed, parse(lowerCase(name))), "letters are taken as capitals");
  if (!parsed.path.has_value()) {
    return;
  }
  const DosPath &path = *parsed.path;
  require(!path.absolute || path.parentSteps == 0, "no .. climbs above the root");
  require(fullPathLength(path) <= runtime::kMaxFullPathLength,
          "the full path is 129 characters at most");
  for (const std::string &component : path.components) {
    requireValidComponent(component);
  }
  // Without components nameOf would yield only a backslash, steps upward or nothing at all, so the
  // round trip is asked only of paths that name something.
  if (!path.components.empty()) {
    require(sameOutcome(parsed, parse(nameOf(path))), "a validated name validates to itself");
  }
}

void checkCodePageBridge(std::string_view bytes) {
  std::string back;
  // The conversion must succeed before `back` is compared, so a failed conversion and changed
  // bytes are reported as different broken properties.
  require(runtime::utf8ToCp437(runtime::cp437ToUtf8(bytes), '\x1a', back),
          "every code page byte has a UTF-8 character");
  require(back == bytes, "code page bytes come back from UTF-8 unchanged");
}

} // namespace
} // namespace tagshift::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  // Both checks get the whole input, and a refused name still goes on to the bridge check.
  tagshift::fuzz::checkValidation(bytes);
  tagshift::fuzz::checkCodePageBridge(bytes);
  return 0;
}
