/*
 * Checks the wording of a batch run's report: result lines, closing counts, reasons, warnings and
 * the block that a check prints. Whole strings are compared, so punctuation and plurals count too.
 * The facts of a check are built in steps: plainFacts gives a base, a test feeds lines to its
 * census and sets other fields, and checkBlock turns them into a list of lines.
 */
#include "frontend/batch_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tagshift::frontend {
namespace {

TEST(BatchReport, WritesOneLinePerFile) {
  const struct {
    FileResult result;
    std::string line;
  } cases[] = {
      {{FileOutcome::Converted, "art/WELCOME.ANS", {}, {}, 1}, "converted: art/WELCOME.ANS"},
      {{FileOutcome::Converted, "MENU.ANS", {}, {"a"}, 1}, "converted: MENU.ANS (warning: a)"},
      {{FileOutcome::Converted, "MENU.ANS", {}, {"a", "b", "c"}, 1},
       "converted: MENU.ANS (warnings: a; b; c)"},
      {{FileOutcome::Stopped, "art/NEWS.ANS", "why", {}, 1}, "stopped: art/NEWS.ANS: why"},
      {{FileOutcome::Failed, "GONE.ANS", "why", {}, 1}, "failed: GONE.ANS: why"},
      {{FileOutcome::Skipped, "art", "why", {}, 2}, "skipped: art: why"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(resultLine(c.result), c.line);
  }
}

TEST(BatchReport, CountsWhatHappenedLeavingOutTheNoughts) {
  // The counts are converted, stopped, failed and skipped, in that order. Converted is shown even
  // at zero, the others only above it: {1, 0, 2, 0} gives "1 converted, 2 failed".
  const struct {
    BatchCounts counts;
    bool check;
    std::string line;
  } cases[] = {
      {{0, 0, 0, 0}, false, "0 converted"},
      {{31, 8, 0, 1}, false, "31 converted, 8 stopped, 1 skipped"},
      {{1, 0, 2, 0}, false, "1 converted, 2 failed"},
      {{1234, 1, 1, 1}, false, "1,234 converted, 1 stopped, 1 failed, 1 skipped"},
      {{3, 1, 0, 0}, true, "3 would convert, 1 would stop"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(countLine(c.counts, c.check), c.line);
  }
  BatchCounts counts;
  // A result's last field is how much it adds to its count, so this single skipped entry adds 5.
  counts.add({FileOutcome::Skipped, "art", "", {}, 5});
  counts.add({FileOutcome::Converted, "X", "", {}, 1});
  EXPECT_EQ(countLine(counts, false), "1 converted, 5 skipped");
}

TEST(BatchReport, NamesCodesByTheirBytes) {
  // A selector is shown as itself from '!' (33) to '~' (126) and by number outside that range.
  // '\xff' must give 255, so the byte has to be read as unsigned even where char is signed.
  const struct {
    char codeByte;
    bool hasSelector;
    char selector;
    const char *text;
  } cases[] = {
      {convert::kCtrlK, true, 'k', "Ctrl-K k"},
      {convert::kCtrlF, true, 'A', "Ctrl-F A"},
      {convert::kCtrlF, true, '!', "Ctrl-F !"},
      {convert::kCtrlF, true, '~', "Ctrl-F ~"},
      {convert::kCtrlK, true, ' ', "Ctrl-K byte 32"},
      {convert::kCtrlK, true, '\x7f', "Ctrl-K byte 127"},
      {convert::kCtrlK, true, '\x07', "Ctrl-K byte 7"},
      {convert::kCtrlF, true, '\xff', "Ctrl-F byte 255"},
      {convert::kCtrlF, false, 0, "Ctrl-F at the end of the line"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(codeDescription(c.codeByte, c.hasSelector, c.selector), c.text);
  }
}

TEST(BatchReport, SaysWhyAFileStoppedFailedOrWasSkipped) {
  EXPECT_EQ(missingCodeReason({{4, 17}, convert::kCtrlK, true, 'k'}),
            "line 4, column 17: Ctrl-K k has no macro");
  EXPECT_EQ(missingCodeReason({{9, 80}, convert::kCtrlF, false, 0}),
            "line 9, column 80: Ctrl-F at the end of the line has no macro");
  EXPECT_EQ(missingCodeReason({{1, 1943}, convert::kCtrlK, true, '\x01'}),
            "line 1, column 1,943: Ctrl-K byte 1 has no macro");
  EXPECT_EQ(longLineReason(1, true),
            "line 1 is 32,767 bytes or longer (its lines end in LF alone: try --lf)");
  EXPECT_EQ(longLineReason(12, false), "line 12 is 32,767 bytes or longer");
  EXPECT_EQ(failureReason("writing", "art/converted/MAIN.ANS", "No space left on device"),
            "writing art/converted/MAIN.ANS: No space left on device");
  // Extensions are lowercased, listed once and sorted, but the number counts files: "TXT", "txt"
  // and "" are 3 files with two entries.
  EXPECT_EQ(otherFilesReason(2, {"txt", "msg"}), "2 other files (.msg, .txt)");
  EXPECT_EQ(otherFilesReason(3, {"TXT", "txt", ""}), "3 other files ((none), .txt)");
  EXPECT_EQ(otherFilesReason(1, {"Md"}), "1 other file (.md)");
  EXPECT_EQ(sameOutputReason("out/X.ANS", "a/X.ANS"), "out/X.ANS is the output of a/X.ANS already");
}

TEST(BatchReport, WordsTheFailuresTheProgramFindsItself) {
  using runtime::ErrorNumber;
  const struct {
    ErrorNumber number;
    const char *message;
  } cases[] = {
      {ErrorNumber::DiskFull, "the disk is full"},                      // a write that took nothing
      {ErrorNumber::PermissionDenied, "another program is writing it"}, // its lock
      {ErrorNumber::PathFileAccessError, "not a plain file"},
      {ErrorNumber::DeviceIoError, "the file was cut short while it was read"},
      {ErrorNumber::DeviceFault, "run-time error 25"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ownFailureMessage(c.number), c.message);
  }
}

TEST(BatchReport, WordsTheWarnings) {
  EXPECT_EQ(lineFeedWarning(12), "12 lines end in LF alone, try --lf");
  EXPECT_EQ(lineFeedWarning(1), "1 line ends in LF alone, try --lf");
  EXPECT_EQ(avatarWarning({3, 5}), "Avatar command byte (22) before the code at line 3, column 5");
}

TEST(BatchReport, GroupsTheThousands) {
  const struct {
    std::uint64_t number;
    const char *text;
  } cases[] = {{0, "0"},          {999, "999"},           {1000, "1,000"},
               {32767, "32,767"}, {1234567, "1,234,567"}, {100000, "100,000"}};
  for (const auto &c : cases) {
    EXPECT_EQ(groupedNumber(c.number), c.text);
  }
}

// The line end counts are CR LF, CR alone, LF alone and none, here adding up to the 3 lines. The
// census stays empty, so a test starts without codes.
CheckFacts plainFacts() {
  CheckFacts facts;
  facts.name = "art/MENU.ANS";
  facts.lines = 3;
  facts.lineEnds = {2, 0, 0, 1};
  return facts;
}

TEST(BatchReport, ShowsWhatCheckFoundInOneBlock) {
  CheckFacts facts = plainFacts();
  // The literals are split because a hex escape takes all the hex digits that follow: "\x06A"
  // would be one escape, not Ctrl-F and 'A'.
  facts.census.addLine("\x06"
                       "A\x0b"
                       "H\x06"
                       "A",
                       1);
  facts.census.addLine("a\nb", 2);
  facts.nulBytes = 2;
  facts.ctrlZ = CtrlZPlace{1234, {3, 7}, 129};
  // Byte 0x84 is an a with diaeresis in code page 437; the block must show it in UTF-8, as C3 A4.
  facts.sauce = convert::SauceRecord{"Main \x84", "Sysop"};
  const std::vector<std::string> expected = {
      "check: art/MENU.ANS",
      "  lines: 3 (2 CR LF, 0 CR alone, 1 without a line end)",
      "  LF alone within lines: 1",
      "  code Ctrl-F A: 2 times, becomes @NAME@",
      "  code Ctrl-K H: 1 time, becomes @SYSTEM_USERS@",
      "  NUL bytes: 2",
      "  Ctrl-Z: byte 1,234 (line 3, column 7), 129 bytes after it",
      "  SAUCE: title \"Main \xC3\xA4\", author \"Sysop\"",
      "  result: would convert",
  };
  EXPECT_EQ(checkBlock(facts), expected);
}

TEST(BatchReport, CheckShowsTheShortFormAndWhatStopsAFile) {
  CheckFacts facts = plainFacts();
  facts.form = convert::MacroForm::Short;
  facts.lineFeedEnds = true;
  // With lineFeedEnds set, a lone LF is a line end and is counted among the lines, so the entry
  // for LF within lines is gone.
  facts.lineEnds = {1, 1, 1, 0};
  facts.census.addLine("\x06"
                       "B\x06H",
                       1);
  // The x is column 1, byte 22 (\x16) column 2 and Ctrl-K column 3. Both entries about this line
  // give column 3, the place of the code and not of the Avatar byte.
  facts.census.addLine("x\x16\x0b"
                       "k",
                       2);
  // This text is set by hand and ends up in the result line, while the entry for the first code
  // without a macro comes from the census.
  facts.stopReason = "line 2, column 3: Ctrl-K k has no macro";
  const std::vector<std::string> expected = {
      "check: art/MENU.ANS",
      "  lines: 3 (1 CR LF, 1 CR alone, 1 LF alone, 0 without a line end)",
      "  code Ctrl-F B: 1 time, becomes @MLB@",
      "  code Ctrl-F H: 1 time, becomes --",
      "  first code without a macro: line 2, column 3: Ctrl-K k",
      "  Avatar command byte (22) before a code: line 2, column 3",
      "  NUL bytes: 0",
      "  Ctrl-Z: none",
      "  SAUCE: none",
      "  result: would stop: line 2, column 3: Ctrl-K k has no macro",
  };
  EXPECT_EQ(checkBlock(facts), expected);
  EXPECT_EQ(checkBlock(plainFacts())[3], "  codes: none");
}

} // namespace
} // namespace tagshift::frontend
