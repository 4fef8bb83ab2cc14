/*
 * Table-driven tests for the two steps from a raw command tail to a conversion: readCommandTail
 * trims, cuts and raises the text, and decideCommand turns a tail into a request, a macro form and
 * two file names. The steps are not chained here: the second table holds tails already in
 * capitals, so a fault in the first step cannot show up in the second test.
 */
#include "frontend/command_line.h"

#include <gtest/gtest.h>

namespace tagshift::frontend {
namespace {

using convert::MacroForm;

TEST(ReadCommandTail, SkipsBlanksOnlyEndsAtReturnOrNulAndRaisesAToZ) {
  struct Case {
    // Not a C string, because one row has a NUL inside: without its explicit length of 8 the text
    // would end at "lf ab" and the row would prove nothing.
    std::string raw;
    std::string tail;
  } const cases[] = {
      {"", ""},
      {"    ", ""},
      {"   lf welcome", "LF WELCOME"},
      {"\tlf x", "\tLF X"},                   // a tab ends the skipping and stays
      {"lf x  \t", "LF X  \t"},               // trailing blanks and tabs stay
      {"lf ab\rcd", "LF AB"},                 // ends at CR
      {std::string("lf ab\0cd", 8), "LF AB"}, // and at NUL
      {"sf m\x81ll", "SF M\x81LL"},           // only a to z change
      {"lf \xe4z", "LF \xe4Z"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(readCommandTail(c.raw), c.tail) << testing::PrintToString(c.raw);
  }
}

// The rows also pin the order of the checks: A.B.C.D.E.F has 11 characters, yet its dots are
// reported, not its length. Without dots, 8 characters pass and 9 are refused. WELCOME alone has
// 7, but C:\TMP\WELCOME has 14 and is refused, so the directory counts too.
TEST(DecideCommand, ChoosesTheRequestTheFormAndTheNames) {
  struct Case {
    const char *tail;
    Request request;
    MacroForm form;
    const char *source;
    const char *destination;
  } const cases[] = {
      {"", Request::Usage, MacroForm::Long, "", ""},
      {"/?", Request::Help, MacroForm::Long, "", ""},
      {"?", Request::Help, MacroForm::Long, "", ""},
      {"HELP", Request::Help, MacroForm::Long, "", ""},
      {"/HELP", Request::Help, MacroForm::Long, "", ""},
      {"-HELP", Request::Help, MacroForm::Long, "", ""},
      {"LF ANYHELP", Request::Help, MacroForm::Long, "", ""}, // help comes before the form
      {"SF NAME?", Request::Help, MacroForm::Long, "", ""},
      {"ELP", Request::Usage, MacroForm::Long, "", ""}, // shorter than HELP: no match
      {"/? ", Request::Usage, MacroForm::Long, "", ""}, // the blank is the last character
      {"LF", Request::Usage, MacroForm::Long, "", ""},
      {"SF", Request::Usage, MacroForm::Long, "", ""},
      {"LFX", Request::Usage, MacroForm::Long, "", ""},
      {"XF NAME", Request::Usage, MacroForm::Long, "", ""},
      {"\tLF NAME", Request::Usage, MacroForm::Long, "", ""},
      {"LF\tNAME", Request::Usage, MacroForm::Long, "", ""},
      {"LF WELCOME", Request::Convert, MacroForm::Long, "WELCOME.ANS", "WELCOME.CVT"},
      {"SF WELCOME", Request::Convert, MacroForm::Short, "WELCOME.ANS", "WELCOME.CVT"},
      {"LF  X", Request::Convert, MacroForm::Long, " X.ANS",
       " X.CVT"}, // second blank is the name's
      {"LF WELCOME ", Request::Convert, MacroForm::Long, "WELCOME .ANS", "WELCOME .CVT"},
      {"LF ", Request::Convert, MacroForm::Long, ".ANS", ".CVT"}, // fails when it is opened
      {"SF MAIN.ANS", Request::ExtensionError, MacroForm::Short, "", ""},
      {"LF ..\\X", Request::ExtensionError, MacroForm::Long, "", ""}, // dot test comes first
      {"LF A.B.C.D.E.F", Request::ExtensionError, MacroForm::Long, "", ""},
      {"LF ABCDEFGHI", Request::PathError, MacroForm::Long, "", ""},
      {"LF ABCDEFGH", Request::Convert, MacroForm::Long, "ABCDEFGH.ANS", "ABCDEFGH.CVT"},
      {"LF C:\\WEL", Request::Convert, MacroForm::Long, "C:\\WEL.ANS", "C:\\WEL.CVT"},
      {"LF C:\\TMP\\WELCOME", Request::PathError, MacroForm::Long, "", ""},
  };
  for (const auto &c : cases) {
    // Names the row in every failure below, as the checks themselves print only the values.
    SCOPED_TRACE(c.tail);
    const CommandDecision decision = decideCommand(c.tail);
    EXPECT_EQ(decision.request, c.request);
    // Form and names are compared for conversions only; in the other rows they just fill the
    // table, as Long does for "SF NAME?".
    if (c.request == Request::Convert) {
      EXPECT_EQ(decision.form, c.form);
      EXPECT_EQ(decision.sourceName, c.source);
      EXPECT_EQ(decision.destinationName, c.destination);
    }
  }
}

} // namespace
} // namespace tagshift::frontend
