// The line translation with a string for its result, for tables of the
// bytes in and the bytes out.
#pragma once

#include "convert/translate.h"

#include <memory>
#include <string>
#include <string_view>

namespace tagshift::convert {

inline std::string translated(std::string_view line, MacroForm form) {
  const auto buffer = std::make_unique<TranslationBuffer>();
  return std::string(translateLine(line, form, *buffer));
}

} // namespace tagshift::convert
