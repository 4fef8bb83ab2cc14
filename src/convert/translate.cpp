#include "convert/translate.h"

#include "runtime/run_time_error.h"
#include "runtime/text.h"

#include <cstring>

namespace tagshift::convert {

namespace {

void appendChecked(std::string &out, const char *bytes, std::size_t count) {
  if (out.size() + count > runtime::kMaxTextLength) {
    throw runtime::RunTimeError(runtime::ErrorNumber::IllegalFunctionCall,
                                runtime::ErrorSite::JoinText);
  }
  out.append(bytes, count);
}

const char *findCodeByte(const char *begin, const char *end) {
  while (begin != end && *begin != kCtrlF && *begin != kCtrlK) {
    ++begin;
  }
  return begin;
}

} // namespace

void translateLine(std::string_view line, MacroForm form, std::string &out) {
  out.clear();
  const char *position = line.data();
  const char *const end = line.data() + line.size();
  while (position != end) {
    const char *code = findCodeByte(position, end);
    appendChecked(out, position, static_cast<std::size_t>(code - position));
    if (code == end) {
      return;
    }
    // A code byte at the end of the line has no selector to pair with.
    if (code + 1 == end) {
      throw TranslationError();
    }
    const std::string_view macro = macroFor(code[0], code[1], form);
    if (macro.empty()) {
      throw TranslationError();
    }
    appendChecked(out, macro.data(), macro.size());
    position = code + 2;
  }
}

} // namespace tagshift::convert
