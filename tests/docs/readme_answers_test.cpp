// Every text the program can show when something goes wrong has its answer
// in the README's section "When something goes wrong": the command line's
// messages, the translation error, the key prompt and the text of every
// run-time error, each as the program has it today. The README holds them
// as UTF-8, the program as code page 437. The command that the section gives
// for finding the code behind a translation error finds exactly the codes
// that the program lacks.
#include "convert/translate.h"
#include "e2e/program_runner.h"
#include "frontend/command_line.h"
#include "runtime/run_time_error.h"
#include "terminal/pty_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tagshift {
namespace {

const std::filesystem::path kProgram = TAGSHIFT_BINARY;
const std::filesystem::path kBatchProgram = TAGSHIFT_BATCH_PROGRAM;
constexpr std::string_view kSectionHeading = "## When something goes wrong";

// The code page's letters that the German texts use, from the code page
// chart; any other byte above 127 is reported, not guessed.
struct CodePageLetter {
  unsigned char byte;
  std::string_view utf8;
};
constexpr CodePageLetter kGermanLetters[] = {
    {0x81, "ü"}, {0x84, "ä"}, {0x94, "ö"}, {0x9A, "Ü"}, {0xE1, "ß"},
};

std::string asUtf8(std::string_view codePage) {
  std::string utf8;
  for (const char byte : codePage) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x80) {
      utf8 += byte;
      continue;
    }
    const CodePageLetter *letter =
        std::find_if(std::begin(kGermanLetters), std::end(kGermanLetters),
                     [value](const CodePageLetter &candidate) { return candidate.byte == value; });
    if (letter != std::end(kGermanLetters)) {
      utf8 += letter->utf8;
    } else {
      ADD_FAILURE() << "no UTF-8 known for code page byte " << int{value} << " in " << codePage;
    }
  }
  return utf8;
}

// The README from a section's heading to the next heading of its level.
std::string readmeSection(std::string_view heading) {
  std::ifstream in(TAGSHIFT_README);
  std::string line;
  std::string section;
  bool inSection = false;
  while (std::getline(in, line)) {
    if (line.starts_with("## ")) {
      inSection = line == heading;
    }
    if (inSection) {
      section += line + '\n';
    }
  }
  return section;
}

std::string answersSection() {
  return readmeSection(kSectionHeading);
}

// The last line with text, of text whose lines end in CR LF or LF.
std::string lastLineOf(std::string_view text) {
  std::string last;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (!line.empty()) {
      last = line;
    }
  }
  return last;
}

// What the screen shows for a code that the table lacks: the program's
// last line on redirected output.
std::string translationErrorText() {
  const e2e::TemporaryDirectory directory;
  e2e::writeFile(directory.path() / "MENU.ANS", "first\r\n\x0bW\r\n");
  e2e::RunOptions options;
  options.workingDirectory = directory.path();
  const e2e::ProgramRun run = e2e::runProgram(kProgram, {"LF", "MENU"}, options);
  return lastLineOf(run.standardOutput);
}

// The prompt of the key wait, which only a terminal gets: the screen's last
// row with text once the program has written four such rows (credit line,
// names, report, prompt).
std::string keyPromptText() {
  const e2e::TemporaryDirectory directory;
  terminal::PtyOptions options;
  options.workingDirectory = directory.path();
  terminal::PtyRun run(kProgram, {"LF", "MISSING"}, options);
  std::string prompt;
  const auto fourRowsWithText = [&prompt](const terminal::TerminalModel &screen) {
    int rowsWithText = 0;
    for (int row = 1; row <= screen.rows(); ++row) {
      if (!screen.text(row).empty()) {
        ++rowsWithText;
        prompt = screen.text(row);
      }
    }
    return rowsWithText >= 4;
  };
  EXPECT_TRUE(run.waitUntil(fourRowsWithText)) << "no prompt came";
  // The prompt's last bytes, if still on the way, and the pause before the
  // wait, during which a key typed is thrown away.
  run.readFor(std::chrono::milliseconds(800));
  fourRowsWithText(run.screen());
  run.type("x");
  const terminal::Ending ending = run.waitForEnd();
  EXPECT_TRUE(ending.exited && ending.exitStatus == 3) << ending << "; the prompt read: " << prompt;
  return prompt;
}

// The text of every run-time error number, and the text of a number
// without one: the report's line up to " in Modul ".
std::set<std::string> runTimeErrorTexts() {
  std::set<std::string> texts;
  for (int number = 0; number <= std::numeric_limits<std::uint8_t>::max(); ++number) {
    const runtime::RunTimeError error(static_cast<runtime::ErrorNumber>(number),
                                      runtime::ErrorSite::OpenSource);
    const std::string line = runtime::reportLine(error);
    texts.insert(line.substr(0, line.find(" in Modul ")));
  }
  return texts;
}

struct Message {
  std::string what;
  std::string text; // UTF-8
};

std::vector<Message> everyMessage() {
  std::vector<Message> messages = {
      {"usage line", asUtf8(frontend::kUsageLine)},
      {"name with a dot", asUtf8(frontend::kExtensionMessage)},
      {"name of 9 or more characters", asUtf8(frontend::kPathMessage)},
      {"code the table lacks", asUtf8(translationErrorText())},
      // The terminal shows the code page's letters as UTF-8 already.
      {"key prompt after a report", keyPromptText()},
  };
  for (const std::string &text : runTimeErrorTexts()) {
    messages.push_back({"run-time error text", asUtf8(text)});
  }
  return messages;
}

TEST(ReadmeAnswers, EveryMessageAndRunTimeErrorTextStandsInWhenSomethingGoesWrong) {
  const std::string section = answersSection();
  ASSERT_FALSE(section.empty()) << "no section \"" << kSectionHeading << "\" in "
                                << TAGSHIFT_README;
  for (const Message &message : everyMessage()) {
    SCOPED_TRACE(message.what);
    ASSERT_FALSE(message.text.empty());
    EXPECT_NE(section.find(message.text), std::string::npos)
        << "\"" << message.text << "\" is not in the README's \"" << kSectionHeading.substr(3)
        << "\"";
  }
}

// The README's command that names the code the table lacks, as it stands
// there: the line of the section that starts it.
std::string translationErrorCommand() {
  std::istringstream section(answersSection());
  std::string line;
  while (std::getline(section, line)) {
    if (line.starts_with("perl ")) {
      return line;
    }
  }
  return "";
}

// What the command says of a source whose second line holds `code`
// between other bytes: nothing, or "line 2: ...".
std::string commandVerdict(const std::string &command, std::string_view code) {
  const e2e::TemporaryDirectory directory;
  e2e::writeFile(directory.path() / "NAME.ANS", "first\r\nab" + std::string(code) + "cd\r\n");
  e2e::RunOptions options;
  options.workingDirectory = directory.path();
  const e2e::ProgramRun run = e2e::runProgram({"/bin/sh", "-c", command}, options);
  EXPECT_TRUE(run.exited && run.exitStatus == 0) << run;
  return run.standardOutput;
}

// The command holds its own copy of which selectors the table has: it must
// stop at exactly the codes that stop the program, every code byte with
// every selector, and at a code byte that ends its line.
TEST(ReadmeAnswers, TheTranslationErrorCommandFindsExactlyTheCodesTheTableLacks) {
  const std::string command = translationErrorCommand();
  ASSERT_FALSE(command.empty()) << "no perl command in the README's section";
  auto buffer = std::make_unique<convert::TranslationBuffer>();
  for (const char codeByte : {'\x06', '\x0b'}) {
    for (int selector = 0; selector <= 255; ++selector) {
      // NUL is dropped and Ctrl-Z ends the text before a line is made of
      // them; CR and LF end or stay in the line as the reading rules say.
      if (selector == 0 || selector == '\r' || selector == '\n' || selector == 0x1a) {
        continue;
      }
      const std::string code = {codeByte, static_cast<char>(selector)};
      bool lacked = false;
      try {
        convert::translateLine("ab" + code + "cd", convert::MacroForm::Long, *buffer);
      } catch (const convert::TranslationError &) {
        lacked = true;
      }
      const std::string verdict = commandVerdict(command, code);
      EXPECT_EQ(verdict.starts_with("line 2: Ctrl-"), lacked)
          << "code byte " << int{codeByte} << ", selector " << selector << ": " << verdict;
    }
  }
  EXPECT_TRUE(commandVerdict(command, "\x0b").starts_with("line 2: Ctrl-K"));
}

// tagshift-batch's report as the README's "Converting many files"
// explains it: a folder made so that the program writes the very lines
// that the section shows, each of which must stand there as written.

constexpr std::string_view kBatchSectionHeading = "## Converting many files";

std::string repeated(std::string_view text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) {
    result += text;
  }
  return result;
}

// The report of `tagshift-batch art` over one file of each kind, and of
// `tagshift-batch art/GONE.ANS`, line by line.
std::vector<std::string> batchReportLines() {
  const e2e::TemporaryDirectory directory;
  const std::filesystem::path art = directory.path() / "art";
  std::filesystem::create_directory(art);
  const std::string ctrlF = "\x06";
  const std::string ctrlK = "\x0b";
  const std::string ctrlV = "\x16";
  const std::string ctrlZ = "\x1a";
  e2e::writeFile(art / "WELCOME.ANS", "Welcome, " + ctrlF + "A!\r\n");
  // 12 lines that end in LF alone: one line for tagshift.
  e2e::writeFile(art / "MENU.ANS", repeated("menu\n", 12));
  // Ctrl-V right before the code: line 3, column 5.
  e2e::writeFile(art / "AVATAR.AVT", "one\r\ntwo\r\nabc" + ctrlV + ctrlF + "A\r\n");
  // A SAUCE record after the Ctrl-Z.
  e2e::writeFile(art / "LOGO.ANS", "logo\r\n" + ctrlZ + "SAUCE00" + std::string(121, ' '));
  // Ctrl-K k at line 4, column 17.
  e2e::writeFile(art / "NEWS.ANS", repeated("news\r\n", 3) + "0123456789abcdef" + ctrlK + "k\r\n");
  // Ctrl-F as the 80th and last byte of line 9.
  e2e::writeFile(art / "TAIL.ANS", repeated("tail\r\n", 8) + std::string(79, '-') + ctrlF + "\r\n");
  e2e::writeFile(art / "BIG.ANS", repeated(std::string(99, 'b') + "\n", 400));
  e2e::writeFile(art / "EMPTY.ANS", "");
  e2e::writeFile(art / "MAIN.msg", "not a screen\r\n");
  e2e::writeFile(art / "NOTES.txt", "not a screen\r\n");
  e2e::RunOptions options;
  options.workingDirectory = directory.path();
  std::string report = e2e::runProgram(kBatchProgram, {"art"}, options).standardOutput;
  report += e2e::runProgram(kBatchProgram, {"art/GONE.ANS"}, options).standardOutput;
  std::vector<std::string> lines;
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    lines.push_back(line);
  }
  return lines;
}

TEST(ReadmeAnswers, EveryLineOfTheBatchReportStandsInConvertingManyFiles) {
  const std::string section = readmeSection(kBatchSectionHeading);
  ASSERT_FALSE(section.empty()) << "no section \"" << kBatchSectionHeading << "\" in "
                                << TAGSHIFT_README;
  const std::vector<std::string> lines = batchReportLines();
  // Eight files, the skipped ones, the count; the missing file, its count.
  ASSERT_EQ(lines.size(), 12U);
  for (const std::string &line : lines) {
    SCOPED_TRACE(line);
    if (line.find(" converted") != std::string::npos && std::isdigit(line.front())) {
      continue; // the counts, below
    }
    // A warning may stand there alone, after "... ".
    const std::size_t warning = line.find(" (warning: ");
    const bool whole = section.find("`" + line + "`") != std::string::npos;
    const bool warningAlone =
        warning != std::string::npos &&
        section.find("`... " + line.substr(warning + 1) + "`") != std::string::npos;
    EXPECT_TRUE(whole || warningAlone)
        << "\"" << line << "\" is not in the README's \"" << kBatchSectionHeading.substr(3) << "\"";
  }
  EXPECT_EQ(lines[9], "4 converted, 4 stopped, 2 skipped");
  EXPECT_EQ(lines[11], "0 converted, 1 failed");
  EXPECT_NE(section.find("`31 converted, 8 stopped, 1 skipped`"), std::string::npos);
}

TEST(ReadmeAnswers, TheBatchUsageErrorStandsInConvertingManyFiles) {
  const std::string section = readmeSection(kBatchSectionHeading);
  const e2e::TemporaryDirectory directory;
  e2e::RunOptions options;
  options.workingDirectory = directory.path();
  const e2e::ProgramRun run = e2e::runProgram(kBatchProgram, {"--no-such-option"}, options);
  EXPECT_TRUE(run.exited && run.exitStatus == 2) << run;
  const std::string hint = lastLineOf(run.standardError);
  ASSERT_TRUE(hint.starts_with("Try ")) << run;
  EXPECT_NE(section.find("`" + hint + "`"), std::string::npos) << hint;
}

} // namespace
} // namespace tagshift
