// Which program the end-to-end tests run and how it is started: the Linux
// build, exec'd itself, unless the runner's command line names another, such
// as the Windows build started by wine.
//
//   tagshift_e2e_tests [GoogleTest flags] [--program=FILE] [--launcher=FILE]
//                      [--windows-helpers=FOLDER] [--batch-program=FILE]
//
// A Windows program (a file that begins with "MZ") runs under the launcher
// (wine), through the helper start_with_tail.exe from FOLDER, in the wine
// prefix that WINEPREFIX names. The batch converter (--batch-program, the
// Linux build's tagshift-batch by default) is started by the same launcher
// with its arguments as they are; against a Windows tagshift, only a
// tagshift-batch that is named is run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tagshift::e2e {

struct ProgramUnderTest {
  std::filesystem::path program;
  // Exec'd with the program's path as its first argument; empty: the
  // program is exec'd itself.
  std::filesystem::path launcher;
  // Where start_with_tail.exe and hold_file.exe lie, for a Windows program.
  std::filesystem::path windowsHelpers;
  bool windows = false;
  // tagshift-batch; empty: there is none to run.
  std::filesystem::path batchProgram;
};

// The Linux build until takeProgramUnderTest has read a command line.
const ProgramUnderTest &programUnderTest();

// Reads the options above from what GoogleTest left of the command line;
// unset when they were all fine, else what is wrong with them.
std::optional<std::string> takeProgramUnderTest(int argc, char **argv);

// The words that start the program under test with `arguments` as a user
// types them, and the environment entries (NAME=value) that come with them.
// For the Windows program the arguments become one command tail, as cmd
// hands over what is typed at its prompt; each of `driveDirectories` (such
// as C:\BOARD) is then the current directory of its drive, as cmd keeps
// one for each drive.
struct Invocation {
  std::vector<std::string> words;
  std::vector<std::string> environment;
};
Invocation invocationOf(const std::vector<std::string> &arguments,
                        const std::vector<std::string> &driveDirectories = {});

// The words that start tagshift-batch with `arguments`, each handed over
// as one argument.
std::vector<std::string> batchInvocationOf(const std::vector<std::string> &arguments);

// What a Windows program is started with under wine, which shows the Linux
// root as drive Z:.
std::string windowsPathOf(const std::filesystem::path &linuxPath);
// The wine prefix: WINEPREFIX, else wine's own default.
std::filesystem::path winePrefix();
// The Linux folder that wine shows as drive C:.
std::filesystem::path driveCFolder();
// A drive letter that the wine prefix does not map.
char absentDriveLetter();

// The wine launcher and a helper program beside the Windows build, to
// start a second Windows program under the same wineserver.
std::vector<std::string> windowsHelperCommand(const std::string &helper,
                                              const std::vector<std::string> &arguments);

} // namespace tagshift::e2e
