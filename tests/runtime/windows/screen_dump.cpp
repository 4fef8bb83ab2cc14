// Shows what a terminal displays after the bytes that script(1) recorded
// from it, read through the terminal tests' own model: each row's text and
// its colour runs, whether the bottom row ever got a glyph, the cursor, and
// every byte or sequence the model does not know. A native tool of the
// native build, which the Windows build's tests that run tagshift.exe on
// wine's console in a pseudo-terminal take from there.
//   screen_dump ROWS COLUMNS TYPESCRIPT
#include "terminal/terminal_model.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using tagshift::terminal::Colour;
using tagshift::terminal::TerminalModel;

// script(1) puts a line of its own before and after what it recorded.
std::string recorded(const std::string &typescript) {
  std::string bytes = typescript.substr(typescript.find('\n') + 1);
  const std::size_t trailer = bytes.rfind("\nScript done");
  if (trailer != std::string::npos) {
    bytes.resize(trailer);
  }
  return bytes;
}

std::string name(Colour colour) {
  return colour.index == Colour::kDefault ? "default" : std::to_string(colour.index);
}

void dump(const TerminalModel &screen) {
  for (int row = 1; row <= screen.rows(); ++row) {
    std::cout << row << ": " << screen.text(row) << '\n';
    for (const auto &run : screen.runs(row)) {
      if (run.foreground != Colour{} || run.background != Colour{}) {
        std::cout << "   " << name(run.foreground) << " on " << name(run.background) << ": "
                  << run.text << '\n';
      }
    }
  }
  std::cout << "bottom row written: " << (screen.glyphWasWrittenOn(screen.rows()) ? "yes" : "no")
            << '\n';
  std::cout << "cursor: row " << screen.cursorRow() << ", "
            << (screen.cursorVisible() ? "visible" : "hidden") << '\n';
  for (const std::string &unknown : screen.unexpected()) {
    std::cout << "unexpected: " << unknown << '\n';
  }
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::cerr << "usage: screen_dump ROWS COLUMNS TYPESCRIPT\n";
    return 2;
  }
  std::ifstream file(argv[3], std::ios::binary);
  std::stringstream typescript;
  typescript << file.rdbuf();
  if (!file) {
    std::cerr << "screen_dump: cannot read " << argv[3] << '\n';
    return 2;
  }
  TerminalModel screen(std::stoi(argv[1]), std::stoi(argv[2]));
  screen.feed(recorded(typescript.str()));
  dump(screen);
  return 0;
}
