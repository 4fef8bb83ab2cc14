// The command line of tagshift-batch, in today's manner: short and long
// options, "--" to end them, files and folders after them.
#pragma once

#include "convert/macro_table.h"
#include "runtime/host_paths.h"

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tagshift::frontend {

// In the order in which one wins over another when both are asked for.
enum class BatchAction : std::uint8_t { Convert, Check, Version, Help };

struct BatchRequest {
  BatchAction action = BatchAction::Convert;
  convert::MacroForm form = convert::MacroForm::Long;
  bool lineFeedEnds = false;
  std::optional<runtime::HostPath> outputFolder;
  std::vector<runtime::HostPath> operands; // empty: the current folder
};

// What the user got wrong, without the program's name before it.
struct BatchUsageError {
  std::string message;
  bool operator==(const BatchUsageError &) const = default;
};

// The request that the arguments (after the program's name) make, or the
// usage error in them.
std::variant<BatchRequest, BatchUsageError>
parseBatchCommandLine(std::span<const runtime::HostPath> arguments);

inline constexpr std::string_view kBatchProgramName = "tagshift-batch";

// The lines that --help shows.
std::span<const std::string_view> batchHelpLines();

} // namespace tagshift::frontend
