#include "screen_picture.h"

#include <array>
#include <string>

namespace tagshift::terminal {

namespace {

// One cell of the grid, in pixels, and where a glyph's base line lies in it.
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 18;
constexpr int kBaseLine = 14;
constexpr int kFontSize = 15;
// Fonts whose glyphs fill a 9 by 18 cell at that size and that hold the
// code page's line drawing; the browser takes the first it has.
constexpr std::string_view kFonts = "'DejaVu Sans Mono', Consolas, 'Liberation Mono', "
                                    "'Courier New', monospace";

// The PC text palette as a VGA card shows it, in the terminal's colour
// order (ANSI: black, red, green, yellow, blue, magenta, cyan, white, then
// the bright ones), which is how the terminal model numbers colours.
constexpr std::array<std::string_view, 16> kPalette{
    "#000000", "#AA0000", "#00AA00", "#AA5500", "#0000AA", "#AA00AA", "#00AAAA", "#AAAAAA",
    "#555555", "#FF5555", "#55FF55", "#FFFF55", "#5555FF", "#FF55FF", "#55FFFF", "#FFFFFF",
};
constexpr int kLightGrey = 7;
constexpr int kBlack = 0;

std::string_view fill(Colour colour, int defaultColour) {
  const int index = colour.index == Colour::kDefault ? defaultColour : colour.index;
  return kPalette[static_cast<std::size_t>(index & 15)];
}

void appendEscaped(std::string &out, char32_t glyph) {
  switch (glyph) {
  case U'&':
    out += "&amp;";
    return;
  case U'<':
    out += "&lt;";
    return;
  case U'>':
    out += "&gt;";
    return;
  default:
    appendUtf8(out, glyph);
  }
}

// UTF-8 text: the bytes of other characters are copied as they are.
void appendEscaped(std::string &out, std::string_view text) {
  for (const char byte : text) {
    if (byte == '&' || byte == '<' || byte == '>') {
      appendEscaped(out, static_cast<char32_t>(byte));
    } else {
      out += byte;
    }
  }
}

bool sameColours(const Cell &a, const Cell &b) {
  return a.foreground == b.foreground && a.background == b.background;
}

// The cells from `first` to `last` of a row, all in one pair of colours.
struct Span {
  int row;
  int first;
  int last;
};

void drawBackground(std::string &out, const TerminalModel &screen, Span span) {
  const std::string_view colour = fill(screen.cell(span.row, span.first).background, kBlack);
  if (colour == kPalette[kBlack]) {
    return;
  }
  out += "<rect x=\"" + std::to_string((span.first - 1) * kCellWidth) + "\" y=\"" +
         std::to_string((span.row - 1) * kCellHeight) + "\" width=\"" +
         std::to_string((span.last - span.first + 1) * kCellWidth) + "\" height=\"" +
         std::to_string(kCellHeight) + "\" fill=\"" + std::string(colour) + "\"/>\n";
}

// Every glyph gets its own x, so that the text keeps to the grid whatever
// the font's own advance.
void drawText(std::string &out, const TerminalModel &screen, Span span) {
  while (span.first <= span.last && screen.cell(span.row, span.first).glyph == U' ') {
    ++span.first;
  }
  while (span.last >= span.first && screen.cell(span.row, span.last).glyph == U' ') {
    --span.last;
  }
  if (span.first > span.last) {
    return;
  }
  std::string positions;
  std::string glyphs;
  for (int column = span.first; column <= span.last; ++column) {
    if (!positions.empty()) {
      positions += ' ';
    }
    positions += std::to_string((column - 1) * kCellWidth);
    appendEscaped(glyphs, screen.cell(span.row, column).glyph);
  }
  out += "<text x=\"" + positions + "\" y=\"" +
         std::to_string((span.row - 1) * kCellHeight + kBaseLine) + "\" fill=\"" +
         std::string(fill(screen.cell(span.row, span.first).foreground, kLightGrey)) + "\">" +
         glyphs + "</text>\n";
}

void drawRow(std::string &backgrounds, std::string &texts, const TerminalModel &screen, int row) {
  int first = 1;
  while (first <= screen.columns()) {
    int last = first;
    while (last < screen.columns() &&
           sameColours(screen.cell(row, last + 1), screen.cell(row, first))) {
      ++last;
    }
    drawBackground(backgrounds, screen, {row, first, last});
    drawText(texts, screen, {row, first, last});
    first = last + 1;
  }
}

} // namespace

std::string screenPicture(const TerminalModel &screen, std::string_view title) {
  const std::string width = std::to_string(screen.columns() * kCellWidth);
  const std::string height = std::to_string(screen.rows() * kCellHeight);
  std::string backgrounds;
  std::string texts;
  for (int row = 1; row <= screen.rows(); ++row) {
    drawRow(backgrounds, texts, screen, row);
  }
  std::string picture = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width +
                        "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
                        "\" role=\"img\" aria-labelledby=\"title\">\n";
  picture += "<title id=\"title\">";
  appendEscaped(picture, title);
  picture += "</title>\n";
  picture += "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"" +
             std::string(kPalette[kBlack]) + "\"/>\n";
  picture += backgrounds;
  picture += "<g font-family=\"" + std::string(kFonts) + "\" font-size=\"" +
             std::to_string(kFontSize) + "\" xml:space=\"preserve\">\n";
  picture += texts;
  picture += "</g>\n</svg>\n";
  return picture;
}

} // namespace tagshift::terminal
