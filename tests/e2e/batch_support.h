// What the tests of tagshift-batch share: starting it, reading its report,
// the names it shows, and the trees of files that a run must leave as they
// were.
#pragma once

#include "e2e_support.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tagshift::e2e {

enum BatchStatus : int {
  kAllConverted = 0, // nothing stopped or failed
  kSomeNotConverted = 1,
  kUsageError = 2,
};

// Why tagshift-batch cannot be run here (null: it can).
const char *batchProgramMissing();

// Runs tagshift-batch with `arguments` in `options.workingDirectory`.
ProgramRun runTheBatch(const std::vector<std::string> &arguments, const RunOptions &options);
ProgramRun runTheBatchIn(const std::filesystem::path &directory,
                         const std::vector<std::string> &arguments);

// The lines of standard output, each without its line end (LF, or CR LF).
std::vector<std::string> reportLines(std::string_view output);

// A name as the report shows it: the parts joined with the host's separator.
std::string shownPath(const std::vector<std::string_view> &parts);

// The report's last line for these numbers of files.
std::string countLine(int converted, int stopped = 0, int failed = 0, int skipped = 0);

// Every entry under a folder, by its path relative to it: a file's bytes,
// "<folder>" or "<link>".
using Tree = std::map<std::string, std::string>;
Tree treeOf(const std::filesystem::path &folder);

// The entries of a folder whose name marks a temporary output file.
std::vector<std::string> temporaryFilesIn(const std::filesystem::path &folder);

// Writes the file, making the folders above it.
void putFile(const std::filesystem::path &file, std::string_view bytes);

} // namespace tagshift::e2e
