// translateLine against a plain model of its walk: the first byte picks the
// form, the rest is the line. The two must give the same bytes, or fail
// alike, and the result never outgrows the longest string.
#include "fuzz_check.h"

#include "convert/macro_table.h"
#include "convert/translate.h"
#include "runtime/run_time_error.h"
#include "runtime/text.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tagshift::fuzz {
namespace {

using convert::MacroForm;

enum class Ending { Converted, MissingCode, TooLong };

struct Outcome {
  Ending ending = Ending::Converted;
  std::string text;
};

bool isCodeByte(char byte) {
  return byte == convert::kCtrlF || byte == convert::kCtrlK;
}

// The first table entry, searched from entry 1, whose key is the piece.
const convert::MacroEntry *entryFor(std::string_view piece) {
  for (const convert::MacroEntry &entry : convert::kMacroTable) {
    if (piece.size() == 2 && piece[0] == entry.codeByte && piece[1] == entry.selector) {
      return &entry;
    }
  }
  return nullptr;
}

// The walk as the rules tell it: one piece at a time, a code byte taking
// the byte after it (if any) into its piece.
Outcome modelTranslation(std::string_view line, MacroForm form) {
  Outcome outcome;
  for (std::size_t p = 0; p < line.size(); ++p) {
    std::string_view piece = line.substr(p, 1);
    if (isCodeByte(line[p])) {
      piece = line.substr(p, 2);
      ++p;
      const convert::MacroEntry *entry = entryFor(piece);
      if (entry == nullptr) {
        return {Ending::MissingCode, {}};
      }
      piece = form == MacroForm::Long ? entry->longForm : entry->shortForm;
    }
    if (outcome.text.size() + piece.size() > runtime::kMaxTextLength) {
      return {Ending::TooLong, {}};
    }
    outcome.text += piece;
  }
  return outcome;
}

Outcome programTranslation(std::string_view line, MacroForm form) {
  // One buffer for every input, as the conversion run keeps one for every line.
  static const auto buffer = std::make_unique<convert::TranslationBuffer>();
  Outcome outcome;
  try {
    outcome.text = std::string(convert::translateLine(line, form, *buffer));
  } catch (const convert::TranslationError &) {
    return {Ending::MissingCode, {}};
  } catch (const runtime::RunTimeError &error) {
    require(error.number() == runtime::ErrorNumber::IllegalFunctionCall,
            "the only run-time error of a translation is 5");
    return {Ending::TooLong, {}};
  }
  require(outcome.text.size() <= runtime::kMaxTextLength,
          "a result beyond the longest string raises 5");
  return outcome;
}

bool holdsCodeByte(std::string_view line) {
  return line.find(convert::kCtrlF) != std::string_view::npos ||
         line.find(convert::kCtrlK) != std::string_view::npos;
}

} // namespace
} // namespace tagshift::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace tagshift::fuzz;
  // A form byte and a line, empty or not.
  if (size < 1) {
    return 0;
  }
  const MacroForm form = (data[0] & 1) != 0 ? MacroForm::Short : MacroForm::Long;
  const std::string_view line(reinterpret_cast<const char *>(data + 1), size - 1);
  const Outcome program = programTranslation(line, form);
  const Outcome model = modelTranslation(line, form);
  require(program.ending == model.ending,
          "translateLine fails where the walk fails, and only there");
  require(program.text == model.text, "translateLine gives the bytes of the walk");
  if (!holdsCodeByte(line) && line.size() <= tagshift::runtime::kMaxTextLength) {
    require(program.ending == Ending::Converted && program.text == line,
            "a line without code bytes comes back unchanged");
  }
  return 0;
}
