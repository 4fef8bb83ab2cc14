/*
 * Starts tagshift-batch for the tests and turns what it leaves behind, its report and its files,
 * into plain values that can be compared. Expected text is built with the same host differences
 * that the program shows, such as the path separator, while the reading side removes them: line
 * ends are dropped and tree paths use forward slashes. The settings come from programUnderTest(),
 * so a test should ask batchProgramMissing() before it starts a run.
 */
#include "batch_support.h"

#include <system_error>

namespace tagshift::e2e {

namespace fs = std::filesystem;

const char *batchProgramMissing() {
  if (!programUnderTest().batchProgram.empty()) {
    return nullptr;
  }
  if (programUnderTest().windows) {
    return "the Windows run names no tagshift-batch.exe (--batch-program)";
  }
  return "this build tree has no tagshift-batch";
}

ProgramRun runTheBatch(const std::vector<std::string> &arguments, const RunOptions &options) {
  return runProgram(batchInvocationOf(arguments), options);
}

ProgramRun runTheBatchIn(const fs::path &directory, const std::vector<std::string> &arguments) {
  RunOptions options;
  options.workingDirectory = directory;
  return runTheBatch(arguments, options);
}

// "a\r\nb\n" gives "a" and "b": a final line end adds no empty line, though an empty line in the
// middle is kept. Only one CR is removed from each line.
std::vector<std::string> reportLines(std::string_view output) {
  std::vector<std::string> lines;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    lines.emplace_back(line);
    // Without this break, npos + 1 would wrap to 0, nothing would be removed, and the loop would
    // never end.
    if (end == std::string_view::npos) {
      break;
    }
    output.remove_prefix(end + 1);
  }
  return lines;
}

std::string shownPath(const std::vector<std::string_view> &parts) {
  const char separator = programUnderTest().windows ? '\\' : '/';
  std::string path;
  for (const std::string_view part : parts) {
    if (!path.empty()) {
      path += separator;
    }
    path += part;
  }
  return path;
}

// The converted count is shown even at zero, the others only when not zero: countLine(0, 0, 3)
// gives "0 converted, 3 failed".
std::string countLine(int converted, int stopped, int failed, int skipped) {
  std::string line = std::to_string(converted) + " converted";
  const std::pair<int, const char *> others[] = {
      {stopped, "stopped"}, {failed, "failed"}, {skipped, "skipped"}};
  for (const auto &[count, kind] : others) {
    if (count != 0) {
      line += ", " + std::to_string(count) + " " + kind;
    }
  }
  return line;
}

Tree treeOf(const fs::path &folder) {
  Tree tree;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).generic_string();
    // symlink_status looks at the entry itself, so a link to a file or folder is recorded as a
    // link and not as its target.
    const fs::file_type type = entry.symlink_status().type();
    if (type == fs::file_type::symlink) {
      tree[name] = "<link>";
    } else if (type == fs::file_type::directory) {
      tree[name] = "<folder>";
    } else if (type == fs::file_type::regular) {
      tree[name] = readFile(entry.path());
    } else {
      tree[name] = "<other>";
    }
  }
  return tree;
}

std::vector<std::string> temporaryFilesIn(const fs::path &folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a folder that cannot be opened, such as one never made, gives an empty
  // list and no exception.
  for (const fs::directory_entry &entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".tagshift-")) {
      names.push_back(name);
    }
  }
  return names;
}

void putFile(const fs::path &file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  writeFile(file, bytes);
}

} // namespace tagshift::e2e
