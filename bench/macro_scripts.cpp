// Prints the macro table as the sed script or the perl script that an
// operator might write instead of the converter:
//   tagshift_bench_scripts sed|perl LF|SF
// Both are made from the program's own table, so they cannot drift from it.
//
// Both apply the converter's rules where a line-oriented tool can: NULs are
// dropped, the text ends at the first Ctrl-Z, and every code of the table is
// replaced. They read lines up to LF, so they agree with the converter on
// files of CR LF lines. They differ on lone CR or LF line ends, on a last
// line without a line end (the converter adds CR LF), and on an empty file.
// On a code the table lacks, the perl script stops with status 2 as the
// converter does, after writing the lines before it; sed leaves it as it is.
#include "convert/macro_table.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

using tagshift::convert::MacroEntry;
using tagshift::convert::MacroForm;

std::string_view replacement(const MacroEntry &entry, MacroForm form) {
  return form == MacroForm::Long ? entry.longForm : entry.shortForm;
}

std::string hexByte(char byte) {
  static constexpr std::string_view kDigits = "0123456789abcdef";
  const auto value = static_cast<unsigned char>(byte);
  return std::string("\\x") + kDigits[value >> 4U] + kDigits[value & 15U];
}

// A selector as a basic regular expression matches it: the signs that mean
// something there, and the delimiter, get a backslash.
std::string sedLiteral(char selector) {
  static constexpr std::string_view kSpecial = ".[]\\*^$/";
  if (kSpecial.find(selector) != std::string_view::npos) {
    return std::string("\\") + selector;
  }
  return std::string(1, selector);
}

// A selector inside a perl double-quoted string.
std::string perlLiteral(char selector) {
  static constexpr std::string_view kSpecial = "\"\\$@";
  if (kSpecial.find(selector) != std::string_view::npos) {
    return std::string("\\") + selector;
  }
  return std::string(1, selector);
}

void printSed(MacroForm form) {
  std::string script = "# Generated from the converter's macro table. Run with LC_ALL=C.\n"
                       "# A Ctrl-Z at the start of a line ends the text before it.\n"
                       "/^\\x1a/Q\n"
                       "s/\\x00//g\n"
                       "# A Ctrl-Z inside a line ends it; the mark goes after the codes.\n"
                       "s/\\x1a.*/\\r\\x1a/\n";
  for (const MacroEntry &entry : tagshift::convert::kMacroTable) {
    script += "s/" + hexByte(entry.codeByte) + sedLiteral(entry.selector) + "/" +
              std::string(replacement(entry, form)) + "/g\n";
  }
  script += "/\\x1a$/{\n"
            "s/\\x1a$//\n"
            "q\n"
            "}\n";
  std::fputs(script.c_str(), stdout);
}

void printPerl(MacroForm form) {
  std::string script = "#!/usr/bin/perl\n"
                       "# Generated from the converter's macro table.\n"
                       "use strict;\n"
                       "use warnings;\n"
                       "my %macro = (\n";
  for (const MacroEntry &entry : tagshift::convert::kMacroTable) {
    script += "  \"" + hexByte(entry.codeByte) + perlLiteral(entry.selector) + "\" => '" +
              std::string(replacement(entry, form)) + "',\n";
  }
  script += ");\n"
            "sub unknown {\n"
            "  print STDERR \"ERROR in translation table, please inform author\\n\";\n"
            "  exit 2;\n"
            "}\n"
            "open(my $in, '<:raw', $ARGV[0]) or die \"$ARGV[0]: $!\\n\";\n"
            "binmode STDOUT;\n"
            "while (my $line = <$in>) {\n"
            "  last if $line =~ /^\\x1a/;\n"
            "  $line =~ tr/\\0//d;\n"
            "  my $ended = $line =~ s/\\x1a.*/\\r\\n/s;\n"
            "  $line =~ s{([\\x06\\x0b].)}{$macro{$1} // unknown()}gse;\n"
            "  print $line;\n"
            "  last if $ended;\n"
            "}\n";
  std::fputs(script.c_str(), stdout);
}

} // namespace

int main(int argc, char **argv) {
  const std::string_view tool = argc == 3 ? argv[1] : "";
  const std::string_view formName = argc == 3 ? argv[2] : "";
  if ((tool != "sed" && tool != "perl") || (formName != "LF" && formName != "SF")) {
    std::fputs("usage: tagshift_bench_scripts sed|perl LF|SF\n", stderr);
    return 1;
  }
  const MacroForm form = formName == "LF" ? MacroForm::Long : MacroForm::Short;
  if (tool == "sed") {
    printSed(form);
  } else {
    printPerl(form);
  }
  return 0;
}
