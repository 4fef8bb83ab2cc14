// Runs the built program in a pseudo-terminal of its own, as a user's shell
// would in a terminal window: the terminal is the program's controlling
// terminal, its keyboard and (unless redirected) its screen. Everything the
// program writes there goes through a TerminalModel; keys are typed into it.
#pragma once

#include "support/child_process.h"
#include "terminal_model.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace tagshift::terminal {

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

struct PtyOptions {
  std::filesystem::path workingDirectory;
  TerminalSize size;
  // The pseudo-terminal's size never set, as on a serial line: it reports
  // 0 rows by 0 columns, while the model keeps `size`.
  bool sizeNeverSet = false;
  // Standard output to a file instead of the terminal, which stays the
  // keyboard, standard error and controlling terminal.
  bool redirectStandardOutput = false;
  // Standard input from /dev/null instead of the terminal.
  bool inputFromNull = false;
  // Keys typed into the terminal before the program starts.
  std::string typedAhead;
  // The terminal's output held before the program starts, by Ctrl-S, as a
  // slow line holds it: a write to the terminal waits until Ctrl-Q is
  // typed.
  bool outputHeld = false;
  // Started as a job of an interactive shell: in a process group of its
  // own, which the session leader, standing in for the shell, puts in the
  // terminal's foreground and takes it out again, as fg, bg and Ctrl-Z do.
  bool jobControl = false;
  // Started as a background job (as by "tagshift LF NAME &"): a job whose
  // shell keeps the foreground. Implies jobControl.
  bool background = false;
  // Started as by "(tagshift LF NAME </dev/tty &)": in the background, in a
  // process group that is orphaned, one in which no member's parent is in
  // another group of the terminal's session, so that no shell can bring it
  // to the foreground or continue it after a stop. The group is the
  // session leader's, whose parent is the test; the leader waits for the
  // program and ends as it did, while a process of another group holds
  // the foreground, as the shell does. Not with jobControl.
  bool orphaned = false;
  // TERM as a terminal window sets it; nullopt leaves it unset.
  std::optional<std::string> term = "xterm";
  // NO_COLOR; nullopt leaves it unset.
  std::optional<std::string> noColor;
};

// How the program ended.
struct Ending : test_support::Ending {
  // A job that stopped while it was waited for is killed: it would never
  // end by itself. The signal that stopped it.
  int stopSignal = 0;
};

inline constexpr auto kPatience = std::chrono::seconds(20);

class PtyRun {
public:
  // Starts the program; the screen model starts with what was on the
  // terminal before (`previousScreen`, fed to the model only).
  PtyRun(const std::filesystem::path &binary, const std::vector<std::string> &arguments,
         const PtyOptions &options, std::string_view previousScreen = {});
  ~PtyRun();
  PtyRun(const PtyRun &) = delete;
  PtyRun &operator=(const PtyRun &) = delete;

  // Reads what the program writes until `condition` holds of the screen;
  // false if it did not within the time given.
  bool waitUntil(const std::function<bool(const TerminalModel &)> &condition,
                 std::chrono::milliseconds patience = kPatience);
  bool waitForText(std::string_view text, std::chrono::milliseconds patience = kPatience);
  // Reads what arrives in the time given.
  void readFor(std::chrono::milliseconds time);
  // Waits for the end, reading all that the program wrote; the program is
  // killed when it does not end in time.
  Ending waitForEnd(std::chrono::milliseconds patience = kPatience);

  // Types bytes at the keyboard, as the terminal sends them.
  void type(std::string_view keys) const;
  // To the program, or to the job's whole process group, as a shell sends
  // signals.
  void sendSignal(int signalNumber) const;
  bool isRunning();

  // The window takes a new size: the terminal model first shows what the
  // program wrote before, then the pseudo-terminal gets the size, and the
  // program SIGWINCH.
  void resize(TerminalSize size);

  // The shell's part for a job (jobControl): the signal that stopped the
  // job, or 0 when it did not stop in the time given; the shell then takes
  // the terminal's foreground back, as a shell does.
  int waitForStop(std::chrono::milliseconds patience = kPatience);
  // Whether the stopped job was continued in the time given.
  bool waitForContinue(std::chrono::milliseconds patience = kPatience);
  // Whether the job is stopped now and still is after `patience`, as the
  // system shows its state: a job that was sent SIGCONT is then stuck.
  bool staysStopped(std::chrono::milliseconds patience);
  // fg: the job gets the foreground, then SIGCONT.
  void resumeInForeground();
  // bg: SIGCONT, and the shell keeps the foreground.
  void resumeInBackground() const;

  const TerminalModel &screen() const { return screen_; }
  // Every byte the terminal received from the program since it started.
  const std::string &received() const { return received_; }
  // What went to standard output when it was redirected.
  std::string redirectedOutput() const;
  // The terminal's mode as the next program would find it.
  termios mode() const;
  // Bytes typed but not yet read by anyone.
  int unreadKeys() const;

private:
  bool readAvailable(std::chrono::milliseconds wait);
  void typeAhead(std::string_view keys);
  void reap(bool block);
  void readJobEvents();
  bool waitForJob(const std::function<bool()> &condition, std::chrono::milliseconds patience);
  void killEverything();

  TerminalModel screen_;
  std::string received_;
  int master_ = -1;
  int slave_ = -1; // kept open so the terminal outlives the program
  std::unique_ptr<test_support::AnonymousFile> outputFile_; // when standard output is redirected
  int nullInput_ = -1;                                      // when standard input is /dev/null
  pid_t child_ = -1;
  bool ended_ = false;
  Ending ending_;
  // With jobControl: the pipes to and from the shell's stand-in, and what
  // it told.
  int shellCommands_ = -1;
  int shellEvents_ = -1;
  pid_t jobGroup_ = -1;
  int stops_ = 0;
  int continues_ = 0;
  int commandsDone_ = 0;
  int lastStopSignal_ = 0;
  bool stopped_ = false;
};

// Writes all the bytes to a descriptor that may take them in parts; throws
// std::system_error, saying `what` failed.
void writeEverything(int fd, std::string_view bytes, const char *what);

// The mode a terminal window's shell hands to the programs it starts:
// canonical input with echo, Ctrl-C and Ctrl-\ as signals, CR LF output.
termios shellTerminalMode();

} // namespace tagshift::terminal
