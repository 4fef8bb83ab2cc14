/*
 * Keeps one configuration of the programs to run and builds from it the words and environment
 * entries that start them. The configuration begins as the Linux build; takeProgramUnderTest edits
 * a copy, has it checked and only then puts it in place. The functions that build commands read it
 * at each call, so the command line must be taken first, or they describe the Linux build. The
 * functions that look into the wine prefix go by the process environment instead.
 */
#include "program_under_test.h"

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

namespace tagshift::e2e {

namespace {

namespace fs = std::filesystem;

// The equals sign belongs to each prefix, so cutting the prefix off leaves just the value, and an
// option typed without it is refused as unknown.
constexpr std::string_view kProgramOption = "--program=";
constexpr std::string_view kLauncherOption = "--launcher=";
constexpr std::string_view kHelpersOption = "--windows-helpers=";
constexpr std::string_view kBatchProgramOption = "--batch-program=";
constexpr const char *kTailStarter = "start_with_tail.exe";
constexpr const char *kTailVariable = "TAGSHIFT_COMMAND_TAIL";
// wine's prefixes show the Linux root as drive Z:.
constexpr std::string_view kLinuxRootDrive = "Z:";

ProgramUnderTest &configured() {
  static ProgramUnderTest program = [] {
    ProgramUnderTest linuxBuild;
    linuxBuild.program = TAGSHIFT_BINARY;
    linuxBuild.batchProgram = TAGSHIFT_BATCH_BINARY;
    return linuxBuild;
  }();
  return program;
}

// Whether the file is a Windows (or DOS) executable: those begin with "MZ".
bool isWindowsExecutable(const fs::path &file) {
  // A file that cannot be opened or is shorter than two bytes fails the read and counts as no
  // Windows executable; a missing program is left for checked() to report.
  std::ifstream stream(file, std::ios::binary);
  char magic[2] = {};
  return stream.read(magic, sizeof magic) && magic[0] == 'M' && magic[1] == 'Z';
}

// The arguments as one line, each after a blank, as typed after the
// program's name.
std::string typedTail(const std::vector<std::string> &arguments) {
  // Nothing is quoted, so argument boundaries are lost as they are at a prompt: {"LF", ""} and
  // {"LF "} both give " LF ".
  std::string tail;
  for (const std::string &argument : arguments) {
    tail += ' ';
    tail += argument;
  }
  return tail;
}

std::optional<std::string> checked(const ProgramUnderTest &program) {
  // With an error code, a path that cannot be examined yields false and so a message here, not an
  // exception.
  std::error_code error;
  if (!fs::is_regular_file(program.program, error)) {
    return "no program at " + program.program.string();
  }
  if (!program.launcher.empty() && !program.launcher.is_absolute()) {
    return "the launcher must be given by its full path: " + program.launcher.string();
  }
  if (!program.batchProgram.empty()) {
    if (!fs::is_regular_file(program.batchProgram, error)) {
      return "no program at " + program.batchProgram.string() + " (--batch-program)";
    }
    // Relies on program.windows having been set from the program file beforehand.
    if (isWindowsExecutable(program.batchProgram) != program.windows) {
      return "tagshift and tagshift-batch must be built for the same system: " +
             program.program.string() + ", " + program.batchProgram.string();
    }
  }
  if (!program.windows) {
    return std::nullopt;
  }
  if (program.launcher.empty()) {
    return program.program.string() + " is a Windows program: give --launcher (wine)";
  }
  for (const char *helper : {kTailStarter, "hold_file.exe"}) {
    if (!fs::is_regular_file(program.windowsHelpers / helper, error)) {
      return "no " + std::string(helper) + " in " + program.windowsHelpers.string() +
             " (--windows-helpers)";
    }
  }
  return std::nullopt;
}

} // namespace

const ProgramUnderTest &programUnderTest() {
  return configured();
}

std::optional<std::string> takeProgramUnderTest(int argc, char **argv) {
  // Work on a copy: a command line that is refused leaves the configuration in use unchanged.
  ProgramUnderTest program = configured();
  bool batchProgramNamed = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option.starts_with(kBatchProgramOption)) {
      // Made absolute now because a run may start in another working directory, where a relative
      // path would name a different file.
      program.batchProgram = fs::absolute(option.substr(kBatchProgramOption.size()));
      batchProgramNamed = true;
    } else if (option.starts_with(kProgramOption)) {
      program.program = fs::absolute(option.substr(kProgramOption.size()));
    } else if (option.starts_with(kLauncherOption)) {
      // Kept as typed, so that a bare "wine" is refused by checked() rather than turned into a
      // path in the current directory.
      program.launcher = option.substr(kLauncherOption.size());
    } else if (option.starts_with(kHelpersOption)) {
      program.windowsHelpers = fs::absolute(option.substr(kHelpersOption.size()));
    } else {
      return "unknown option " + std::string(option);
    }
  }
  // Judged after the loop, so the options may come in any order.
  program.windows = isWindowsExecutable(program.program);
  // The Linux build's tagshift-batch is no counterpart of a Windows tagshift.
  if (program.windows && !batchProgramNamed) {
    program.batchProgram.clear();
  }
  if (std::optional<std::string> problem = checked(program)) {
    return problem;
  }
  configured() = program;
  return std::nullopt;
}

Invocation invocationOf(const std::vector<std::string> &arguments,
                        const std::vector<std::string> &driveDirectories) {
  const ProgramUnderTest &program = programUnderTest();
  Invocation invocation;
  if (!program.launcher.empty()) {
    invocation.words.push_back(program.launcher.string());
  }
  if (!program.windows) {
    invocation.words.push_back(program.program.string());
    invocation.words.insert(invocation.words.end(), arguments.begin(), arguments.end());
    return invocation;
  }
  invocation.words.push_back((program.windowsHelpers / kTailStarter).string());
  // The launcher gets the helper by its Linux path, but the program's path is an argument to a
  // Windows program and needs the Windows form.
  invocation.words.push_back(windowsPathOf(program.program));
  invocation.words.insert(invocation.words.end(), driveDirectories.begin(), driveDirectories.end());
  invocation.environment.push_back(std::string(kTailVariable) + "=" + typedTail(arguments));
  return invocation;
}

std::vector<std::string> batchInvocationOf(const std::vector<std::string> &arguments) {
  const ProgramUnderTest &program = programUnderTest();
  std::vector<std::string> words;
  if (!program.launcher.empty()) {
    words.push_back(program.launcher.string());
  }
  // Callers must first see that batchProgram is not empty, or this word is empty too.
  words.push_back(program.batchProgram.string());
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

std::string windowsPathOf(const fs::path &linuxPath) {
  // Made absolute first so that a slash follows the drive: /tmp/a.exe becomes Z:\tmp\a.exe, while
  // a relative path would give Z:a.exe, which depends on the drive's current directory.
  std::string path = std::string(kLinuxRootDrive) + fs::absolute(linuxPath).string();
  for (char &byte : path) {
    if (byte == '/') {
      byte = '\\';
    }
  }
  return path;
}

fs::path winePrefix() {
  // A WINEPREFIX that is set but empty counts as unset.
  if (const char *prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') {
    return prefix;
  }
  const char *home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : "/") / ".wine";
}

fs::path driveCFolder() {
  // Resolves the link behind the drive to a real folder and throws when the prefix has no drive
  // C:.
  return fs::canonical(winePrefix() / "dosdevices" / "c:");
}

char absentDriveLetter() {
  const fs::path devices = winePrefix() / "dosdevices";
  // Tries D to Y and returns a null character when all are mapped. The link itself is examined, so
  // a dangling one still counts as mapped.
  for (char letter = 'D'; letter < 'Z'; ++letter) {
    const std::string lower(1, static_cast<char>(letter - 'A' + 'a'));
    std::error_code error;
    // A drive is mapped by "x:", its raw device by "x::".
    if (!fs::exists(fs::symlink_status(devices / (lower + ":"), error)) &&
        !fs::exists(fs::symlink_status(devices / (lower + "::"), error))) {
      return letter;
    }
  }
  return '\0';
}

std::vector<std::string> windowsHelperCommand(const std::string &helper,
                                              const std::vector<std::string> &arguments) {
  const ProgramUnderTest &program = programUnderTest();
  // The launcher goes in unconditionally, so this needs a Windows configuration, for which
  // checked() demands one. Arguments pass unchanged; paths among them must already be in Windows
  // form.
  std::vector<std::string> words{program.launcher.string(),
                                 (program.windowsHelpers / helper).string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

} // namespace tagshift::e2e
