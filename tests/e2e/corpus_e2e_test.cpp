// Real display files from public BBS packages through the whole program.
// The expected destination is built here from the file's bytes by a plain
// model of the line and code rules, kept apart from the program's code.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tagshift::e2e {
namespace {

using e2e::PrintTo;
namespace fs = std::filesystem;

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kCtrlZ = '\x1a';
constexpr char kNul = '\0';

// The lines of a display file: the text ends at the first Ctrl-Z; NULs are
// dropped; a CR ends the line unless the line so far ends in an LF; one LF
// right after the ending CR belongs to the line end; bytes after the last
// line end form one more line.
std::vector<std::string> modelLines(std::string_view file) {
  const std::string_view text = file.substr(0, file.find(kCtrlZ));
  std::vector<std::string> lines;
  std::string line;
  std::size_t nextLineStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char byte = text[i];
    if (byte == kNul) {
      continue;
    }
    if (byte != kCarriageReturn || (!line.empty() && line.back() == kLineFeed)) {
      line += byte;
      continue;
    }
    lines.push_back(line);
    line.clear();
    if (i + 1 < text.size() && text[i + 1] == kLineFeed) {
      ++i;
    }
    nextLineStart = i + 1;
  }
  if (nextLineStart < text.size()) {
    lines.push_back(line);
  }
  return lines;
}

using CodeMap = std::map<std::string, std::string>;

bool isCodeByte(char byte) {
  return byte == '\x06' || byte == '\x0b';
}

// A line with each known code replaced; unset when it holds another code.
std::optional<std::string> modelTranslation(const std::string &line, const CodeMap &codes) {
  std::string result;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (!isCodeByte(line[i])) {
      result += line[i];
      continue;
    }
    const auto macro = codes.find(line.substr(i, 2));
    if (macro == codes.end()) {
      return std::nullopt;
    }
    result += macro->second;
    ++i;
  }
  return result;
}

struct ModelResult {
  std::string destination;
  bool translationFailed = false;
};

ModelResult modelConversion(std::string_view file, const CodeMap &codes) {
  ModelResult result;
  for (const std::string &line : modelLines(file)) {
    const std::optional<std::string> converted = modelTranslation(line, codes);
    if (!converted.has_value()) {
      result.translationFailed = true;
      break;
    }
    result.destination += *converted + "\r\n";
  }
  return result;
}

// A fact about the result that holds for the file on its own, checked
// besides the model.
enum class Property {
  None,
  SameAsSource,        // CR LF lines, no codes, no Ctrl-Z
  SourcePlusCrLf,      // LF-only lines: one line, ended by CR LF
  NoSauce,             // the SAUCE record after the Ctrl-Z is not copied
  TranslationFails,    // a code the table lacks, after lines that stay
  NothingBeforeFailing // a code the table lacks on its first line
};

struct CorpusCase {
  const char *rule;
  const char *file;
  MacroForm form;
  CodeMap codes;
  Property property;
};

const CorpusCase kCorpusCases[] = {
    {"CrLfFileWithoutCodesIsCopied", "pb-MAIN.ANS", MacroForm::Long, {}, Property::SameAsSource},
    {"CrLfFileWithoutCodesIsCopiedInShortForm",
     "pb-LOGOFF.ANS",
     MacroForm::Short,
     {},
     Property::SameAsSource},
    {"LargestFileIsCopied", "x84-m0-cccp.asc", MacroForm::Long, {}, Property::SameAsSource},
    {"MixedLineEndsWithBareCr", "ftnd-en-main.ans", MacroForm::Long, {}, Property::None},
    {"LfOnlyFileIsOneLine", "sbbs-synch.ans", MacroForm::Long, {}, Property::SourcePlusCrLf},
    {"CodesWithoutCounterpart",
     "ftnd-en-files.ans",
     MacroForm::Long,
     {{"\x06H", "--"}, {"\x06I", "--"}},
     Property::None},
    {"CodesWithoutCounterpartInShortForm",
     "ftnd-en-files.ans",
     MacroForm::Short,
     {{"\x06H", "--"}, {"\x06I", "--"}},
     Property::None},
    {"CtrlKCodesWithoutCounterpart",
     "ftnd-en-internet.ans",
     MacroForm::Long,
     {{"\x0bN", "--"}, {"\x0bO", "--"}, {"\x0bP", "--"}},
     Property::None},
    {"CtrlKTimeAndDate",
     "ftnd-en-msgs.ans",
     MacroForm::Long,
     {{"\x0bI", "@CURRTIME@"}, {"\x0bJ", "@CURRDATE@"}, {"\x0bL", "--"}, {"\x0bM", "--"}},
     Property::None},
    {"CtrlKTimeAndDateInShortForm",
     "ftnd-en-msgs.ans",
     MacroForm::Short,
     {{"\x0bI", "@EHWN@"}, {"\x0bJ", "@AMPT@"}, {"\x0bL", "--"}, {"\x0bM", "--"}},
     Property::None},
    {"SignSelector",
     "ftnd-en-setup.ans",
     MacroForm::Long,
     {{"\x06!", "@TOTALMINUTES@"}},
     Property::None},
    {"SignSelectorInShortForm",
     "ftnd-en-setup.ans",
     MacroForm::Short,
     {{"\x06!", "@BBJV@"}},
     Property::None},
    {"PaddedCodeConvertsItsFirstTwoBytes",
     "pb-INTRO.ANS",
     MacroForm::Long,
     {{"\x0b%", "@LIMIT_LEFT@"}},
     Property::None},
    {"LfOnlyFileWithCodesIsOneLongLine",
     "pbrel-INTRO.ANS",
     MacroForm::Short,
     {{"\x0b%", "@AWCN@"}},
     Property::None},
    {"CodeMissingFromTheTableKeepsTheLinesBefore",
     "pb-SETUP.ANS",
     MacroForm::Long,
     {},
     Property::TranslationFails},
    {"LowerCaseSelectorKeepsTheLinesBefore",
     "ftnd-es-welcome.ans",
     MacroForm::Long,
     {},
     Property::TranslationFails},
    {"LfOnlyFileWithMissingCodeWritesNothing",
     "pbrel-SETUP.ANS",
     MacroForm::Long,
     {},
     Property::NothingBeforeFailing},
    {"LowerCaseSelectorsInLfOnlyFile",
     "ftnd-en-news.ans",
     MacroForm::Short,
     {},
     Property::NothingBeforeFailing},
    {"CtrlZBeforeSauce", "x84-logoff.ans", MacroForm::Long, {}, Property::NoSauce},
    {"NulBytesBeforeCtrlZAndSauce",
     "ansilove-bs-alove.ans",
     MacroForm::Long,
     {},
     Property::NoSauce},
    {"CtrlZMidFileEndsTheText",
     "moebius-controlcharacters.ans",
     MacroForm::Long,
     {},
     Property::NoSauce},
    {"CtrlZFollowedByLineEnds", "ftnd-de-logo.ans", MacroForm::Long, {}, Property::None},
    {"CodeByteInsideSauceIsNeverRead", "enigma-CHANGE.ANS", MacroForm::Long, {}, Property::NoSauce},
    {"BareCrAndSauce", "enigma-MMENU.ANS", MacroForm::Short, {}, Property::NoSauce},
    {"DenseCodePageBytes", "x84-avg-anti.ans", MacroForm::Long, {}, Property::NoSauce},
};

class CorpusFiles : public ::testing::TestWithParam<CorpusCase>, public ProgramTest {};

std::size_t occurrences(std::string_view text, std::string_view word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string_view::npos;
       at = text.find(word, at + 1)) {
    ++count;
  }
  return count;
}

void checkProperty(const CorpusCase &testCase, const std::string &source,
                   const std::string &destination) {
  switch (testCase.property) {
  case Property::None:
    break;
  case Property::TranslationFails:
    EXPECT_FALSE(destination.empty()) << "the lines before the failing one are lost";
    break;
  case Property::SameAsSource:
    EXPECT_TRUE(sameBytes(source, destination));
    break;
  case Property::SourcePlusCrLf:
    EXPECT_TRUE(sameBytes(source + "\r\n", destination));
    break;
  case Property::NoSauce: {
    // Art may show the word itself; only the record at the end must go.
    const std::string_view text = std::string_view(source).substr(0, source.find(kCtrlZ));
    ASSERT_NE(source.rfind("SAUCE00"), std::string::npos) << "the case does not fit the file";
    EXPECT_EQ(occurrences(destination, "SAUCE00"), occurrences(text, "SAUCE00"));
    EXPECT_EQ(destination.find(kCtrlZ), std::string::npos);
    break;
  }
  case Property::NothingBeforeFailing:
    EXPECT_TRUE(destination.empty());
    break;
  }
}

TEST_P(CorpusFiles, ConvertAsTheLineAndCodeRulesSay) {
  const CorpusCase &testCase = GetParam();
  if (!fs::is_directory(kCorpus)) {
    GTEST_SKIP() << "no corpus of display files at " << kCorpus;
  }
  const fs::path original = kCorpus / testCase.file;
  ASSERT_TRUE(fs::is_regular_file(original)) << original << " is missing from the corpus";
  const std::string source = readFile(original);
  // A copy in the test's own directory: the program works in the current
  // directory, and the corpus stays out of its reach.
  put("CORPUS.ANS", source);
  const ProgramRun run = this->run({formArgument(testCase.form), "CORPUS"});

  const ModelResult expected = modelConversion(source, testCase.codes);
  const bool failing = testCase.property == Property::TranslationFails ||
                       testCase.property == Property::NothingBeforeFailing;
  ASSERT_EQ(expected.translationFailed, failing) << "the case does not fit the file";
  if (failing) {
    EXPECT_TRUE(endedWith(run, kTranslationFailed));
    EXPECT_TRUE(
        sameBytes(screen::translationError("CORPUS.ANS", "CORPUS.CVT"), run.standardOutput));
  } else {
    EXPECT_TRUE(endedWith(run, kDone));
    EXPECT_TRUE(sameBytes(screen::conversionDone("CORPUS.ANS", "CORPUS.CVT"), run.standardOutput));
  }
  const std::string destination = contents("CORPUS.CVT");
  EXPECT_TRUE(sameBytes(expected.destination, destination));
  checkProperty(testCase, source, destination);
  EXPECT_TRUE(sameBytes(source, contents("CORPUS.ANS")));
}

INSTANTIATE_TEST_SUITE_P(e2e, CorpusFiles, ::testing::ValuesIn(kCorpusCases),
                         [](const auto &info) { return std::string(info.param.rule); });

} // namespace
} // namespace tagshift::e2e
