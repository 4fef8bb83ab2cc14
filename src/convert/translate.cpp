#include "convert/translate.h"

#include "runtime/byte_scan.h"
#include "runtime/run_time_error.h"

#include <algorithm>
#include <cstring>

namespace tagshift::convert {

namespace {

// Copies the bytes up to the next code byte to `out` and returns where that
// code byte lies, or `end`. `line` is where the line starts.
const char *copyUpToCode(const char *line, const char *source, const char *end, char *&out,
                         const char *limit) {
  const auto room = static_cast<std::size_t>(limit - out);
  const auto left = static_cast<std::size_t>(end - source);
  if (left <= room) {
    // All that is left fits, so the block copies may run past the code
    // byte. The last bytes of a line of kTailWidth or more are copied as the
    // block that ends the line; the bytes that it rewrites before `out` lie
    // in the buffer, since every macro is at least as long as its code.
    const bool tail =
        left < runtime::kTailWidth && static_cast<std::size_t>(end - line) >= runtime::kTailWidth;
    const char *const code = tail ? runtime::copyTailUntilFirstOf<kCtrlF, kCtrlK>(source, end, out)
                                  : runtime::copyUntilFirstOf<kCtrlF, kCtrlK>(source, end, out);
    out += code - source;
    return code;
  }
  const char *const code = runtime::findFirstOf<kCtrlF, kCtrlK>(source, end);
  const auto count = static_cast<std::size_t>(code - source);
  if (count > room) {
    runtime::raiseRunTimeError(runtime::ErrorNumber::IllegalFunctionCall,
                               runtime::ErrorSite::JoinText);
  }
  std::memcpy(out, source, count);
  out += count;
  return code;
}

} // namespace

std::string_view translateLine(std::string_view line, MacroForm form, TranslationBuffer &buffer) {
  const MacroSpellings &spellings = macroSpellings(form);
  const char *source = line.data();
  const char *const end = line.data() + line.size();
  char *out = buffer.begin();
  const char *const limit = buffer.limit();
  for (;;) {
    const char *const code = copyUpToCode(line.data(), source, end, out, limit);
    if (code == end) {
      break;
    }
    // A code byte at the end of the line has no selector to pair with.
    if (code + 1 == end) {
      throw TranslationError();
    }
    const PaddedMacro &macro = spellings.of(code[0], code[1]);
    if (macro.length == 0) {
      throw TranslationError();
    }
    if (macro.length > limit - out) {
      runtime::raiseRunTimeError(runtime::ErrorNumber::IllegalFunctionCall,
                                 runtime::ErrorSite::JoinText);
    }
    // The whole padded block: the buffer has room behind the longest string.
    std::memcpy(out, macro.bytes.data(), macro.bytes.size());
    out += macro.length;
    source = code + 2;
  }
  return {buffer.begin(), static_cast<std::size_t>(out - buffer.begin())};
}

} // namespace tagshift::convert
