// The macro table of the manual page is the program's own, row by row.
#include "convert/macro_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace tagshift::convert {
namespace {

struct ManPageRow {
  std::string code;
  std::string longForm;
  std::string shortForm;
};

// The text a roff cell shows: \- a minus, \e a backslash, \(dq a double
// quote, \& nothing.
std::string shown(std::string_view cell) {
  std::string text;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    if (cell.substr(i).starts_with("\\-")) {
      text += '-';
      ++i;
    } else if (cell.substr(i).starts_with("\\e")) {
      text += '\\';
      ++i;
    } else if (cell.substr(i).starts_with("\\(dq")) {
      text += '"';
      i += 3;
    } else if (cell.substr(i).starts_with("\\&")) {
      ++i;
    } else {
      text += cell[i];
    }
  }
  return text;
}

std::vector<std::string> cellsOf(const std::string &line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
    cells.push_back(shown(std::string_view(line).substr(start, tab - start)));
    start = tab + 1;
  }
  cells.push_back(shown(std::string_view(line).substr(start)));
  return cells;
}

// The rows of the page's one table, without its heading row.
std::vector<ManPageRow> tableOf(const char *page) {
  std::ifstream in(page);
  std::string line;
  while (std::getline(in, line) && line != ".TS") {
  }
  // The format lines end with the one that ends in a dot; then the heading.
  while (std::getline(in, line) && !line.ends_with('.')) {
  }
  std::getline(in, line);
  std::vector<ManPageRow> rows;
  while (std::getline(in, line) && line != ".TE") {
    const std::vector<std::string> cells = cellsOf(line);
    if (cells.size() != 3) {
      ADD_FAILURE() << "not a row of three cells: " << line;
      continue;
    }
    rows.push_back({cells[0], cells[1], cells[2]});
  }
  return rows;
}

std::string codeName(const MacroEntry &entry) {
  return std::string(entry.codeByte == kCtrlF ? "Ctrl-F " : "Ctrl-K ") + entry.selector;
}

TEST(ManPage, ListsTheMacroTableInBothFormsInTheOrderOfTheSearch) {
  const std::vector<ManPageRow> rows = tableOf(TAGSHIFT_MAN_PAGE);
  const auto &table = kMacroTable;
  ASSERT_EQ(rows.size(), table.size()) << "in " << TAGSHIFT_MAN_PAGE;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    EXPECT_EQ(rows[i].code, codeName(table[i]));
    EXPECT_EQ(rows[i].longForm, table[i].longForm);
    EXPECT_EQ(rows[i].shortForm, table[i].shortForm);
  }
}

} // namespace
} // namespace tagshift::convert
