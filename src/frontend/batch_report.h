// The report of tagshift-batch: one line per file as it finishes, the
// blocks of --check, and the count at the end. Plain text work on results,
// UTF-8 throughout.
#pragma once

#include "convert/code_census.h"
#include "convert/macro_table.h"
#include "convert/sauce_record.h"
#include "convert/text_conversion.h"
#include "runtime/run_time_error.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tagshift::frontend {

enum class FileOutcome : std::uint8_t { Converted, Stopped, Failed, Skipped };

// What became of one file (or, skipped, of the files a folder held besides
// the screens).
struct FileResult {
  FileOutcome outcome = FileOutcome::Converted;
  std::string name;                  // as shown
  std::string reason;                // after the name, but for Converted
  std::vector<std::string> warnings; // Converted only
  std::uint64_t files = 1;           // the files the line stands for
};

// "converted: NAME (warning: ...)", "stopped: NAME: REASON", ...
std::string resultLine(const FileResult &result);

struct BatchCounts {
  std::uint64_t converted = 0;
  std::uint64_t stopped = 0;
  std::uint64_t failed = 0;
  std::uint64_t skipped = 0;
  void add(const FileResult &result);
};

// "31 converted, 8 stopped, 1 skipped"; --check's "would convert",
// "would stop".
std::string countLine(const BatchCounts &counts, bool check);

// A number with its thousands grouped: "32,767".
std::string groupedNumber(std::uint64_t number);

// ---- The reasons

// "Ctrl-K k", "Ctrl-K byte 7", "Ctrl-F at the end of the line".
std::string codeDescription(char codeByte, bool hasSelector, char selector);
// "line 4, column 17: Ctrl-K k has no macro".
std::string missingCodeReason(const convert::MissingCode &code);
// "line 1 is 32,767 bytes or longer", with the hint at --lf.
std::string longLineReason(std::uint64_t line, bool lineFeedsInIt);
// A line that would outgrow the longest string once converted.
std::string longResultReason(std::uint64_t line);
inline constexpr std::string_view kNoTextReason =
    "holds no text (it is empty, or begins with Ctrl-Z)";
// "writing art/converted/MAIN.ANS: No space left on device".
std::string failureReason(std::string_view operation, std::string_view file,
                          std::string_view message);
// The words for a failure that the program found itself, with no error
// code of the system's behind it.
std::string ownFailureMessage(runtime::ErrorNumber number);
// "2 other files (.msg, .txt)", from the extensions as found.
std::string otherFilesReason(std::uint64_t count, const std::vector<std::string> &extensions);
inline constexpr std::string_view kNotFileOrFolderReason = "not a file or folder";
// "art/converted/X.ANS is the output of art/X.ANS already".
std::string sameOutputReason(std::string_view output, std::string_view firstSource);

// ---- The warnings

std::string lineFeedWarning(std::uint64_t lineFeeds);
std::string avatarWarning(const convert::TextPlace &code);
inline constexpr std::string_view kSauceWarning = "the SAUCE record after the Ctrl-Z is not copied";

// ---- --check

// Where a Ctrl-Z ended the text.
struct CtrlZPlace {
  std::uint64_t offset = 0;
  convert::TextPlace place;
  std::uint64_t bytesAfter = 0;
};

// What --check found of one file.
struct CheckFacts {
  std::string name;
  convert::MacroForm form = convert::MacroForm::Long;
  bool lineFeedEnds = false;
  std::uint64_t lines = 0;
  std::array<std::uint64_t, 4> lineEnds{}; // by runtime::LineEnd
  convert::CodeCensus census;
  std::uint64_t nulBytes = 0;
  std::optional<CtrlZPlace> ctrlZ;
  std::optional<convert::SauceRecord> sauce;
  std::optional<std::string> stopReason; // none: it would convert
};

std::vector<std::string> checkBlock(const CheckFacts &facts);

} // namespace tagshift::frontend
