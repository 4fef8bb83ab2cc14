/*
 * Feeds lists of words to parseBatchCommandLine and compares the outcome as text. outcomeOf turns
 * either result, a request or an error, into one string, so a case needs just its words and the
 * string they should give. One table holds the command lines that are accepted, the other those
 * that are refused, where the whole message must match. The words are the arguments alone, with no
 * program name in front.
 */
#include "frontend/batch_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tagshift::frontend {
namespace {

using runtime::HostPath;

// A request in one line, for a table: the action, the form, "lf" when a
// lone LF ends lines, "-o DIR", then ":" and the operands; or the error.
std::string outcomeOf(const std::vector<std::string> &words) {
  std::vector<HostPath> arguments;
  arguments.reserve(words.size());
  for (const std::string &word : words) {
    arguments.emplace_back(word);
  }
  const auto parsed = parseBatchCommandLine(arguments);
  if (const auto *error = std::get_if<BatchUsageError>(&parsed)) {
    return "error: " + error->message;
  }
  const auto &request = std::get<BatchRequest>(parsed);
  // The action's numeric value is the index here, so the names must stay in the order of the
  // enum's values. An action added to the enum needs its name here too, or the lookup reads past
  // the array.
  constexpr const char *kActions[] = {"convert", "check", "version", "help"};
  std::string text = kActions[static_cast<int>(request.action)];
  text += request.form == convert::MacroForm::Short ? " short" : " long";
  text += request.lineFeedEnds ? " lf" : "";
  text += request.outputFolder ? " -o " + request.outputFolder->native() : "";
  text += ":";
  for (const HostPath &operand : request.operands) {
    text += " " + operand.native();
  }
  return text;
}

TEST(BatchCommandLine, ReadsOptionsAndOperands) {
  // Short options can share a word, and -o takes what is left of it as the folder: "-soout" is -s,
  // then folder "out". A long option is split at its first "=", so "--output=a=b" names the folder
  // "a=b".
  const struct {
    std::vector<std::string> words;
    const char *request;
  } cases[] = {
      {{}, "convert long:"},
      {{"art", "X.ANS"}, "convert long: art X.ANS"},
      {{"-s"}, "convert short:"},
      {{"--short", "art"}, "convert short: art"},
      {{"--lf"}, "convert long lf:"},
      {{"--check", "art"}, "check long: art"},
      {{"-o", "out"}, "convert long -o out:"},
      {{"-oout"}, "convert long -o out:"},
      {{"--output", "out"}, "convert long -o out:"},
      {{"--output=out"}, "convert long -o out:"},
      {{"--output=a=b"}, "convert long -o a=b:"},
      {{"-so", "out", "art"}, "convert short -o out: art"},
      {{"-soout"}, "convert short -o out:"},
      {{"-o", "out", "--output=out"}, "convert long -o out:"}, // the same folder twice
      {{"-o", "-s"}, "convert long -o -s:"},                   // -o takes the next word as it is
      {{"art", "-s"}, "convert short: art"},                   // options after the operands too
      {{"--", "-s", "--lf"}, "convert long: -s --lf"},
      {{"--", "--"}, "convert long: --"},
      {{"-"}, "convert long: -"}, // a file named "-"
      {{"-h"}, "help long:"},
      {{"--help", "--version"}, "help long:"},
      {{"--version", "--check"}, "version long:"},
      {{"--check", "--lf", "-s"}, "check short lf:"},
      {{"-sh"}, "help short:"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    EXPECT_EQ(outcomeOf(c.words), c.request);
  }
}

TEST(BatchCommandLine, RefusesWhatItCannotRead) {
  // A bad letter in a group is named alone, so "-sx" reports '-x'. Long names must be complete:
  // "--shor" is not taken for "--short".
  const struct {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"-x"}, "unknown option '-x'"},
      {{"-sx"}, "unknown option '-x'"},
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--shor"}, "unknown option '--shor'"},
      {{"--lf=yes"}, "option '--lf' takes no value"},
      {{"-o"}, "option '-o' needs a folder"},
      {{"art", "--output"}, "option '--output' needs a folder"},
      {{"--output="}, "option '--output' needs a folder, not an empty name"},
      {{"-o", "a", "-o", "b"}, "option '-o' is given twice, with different folders"},
      {{"--output=a", "-ob"}, "option '-o' is given twice, with different folders"},
      {{"art", ""}, "an empty name is no file or folder"},
      {{"--", ""}, "an empty name is no file or folder"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    EXPECT_EQ(outcomeOf(c.words), "error: " + c.error);
  }
}

} // namespace
} // namespace tagshift::frontend
