/*
 * Checks the one-line report of a run-time error: a German message, the module's name and a
 * location, which reportLine builds from an error number and the operation that failed. Two
 * helpers cut the line at the module part, so that the text can be compared per error number and
 * the location per operation. The tests pin the texts byte by byte, the line's length, and the
 * location's form and uniqueness.
 */
#include "runtime/run_time_error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace tagshift::runtime {
namespace {

constexpr std::string_view kModulePart = " in Modul TAGSHIFT an Adresse ";

// The report line's text and location, split where the module is named.
std::string textOf(const std::string &line) {
  // Without the module part find gives npos and the whole line comes back, so the failed
  // comparison shows the report in full.
  return line.substr(0, line.find(kModulePart));
}

std::string locationOf(const std::string &line) {
  const std::size_t module = line.find(kModulePart);
  return module == std::string::npos ? "" : line.substr(module + kModulePart.size());
}

TEST(RunTimeErrorReport, TextsAreTheGermanOnesInCodePageBytes) {
  struct Case {
    int number;
    // In code page 437, \x84 is ä and \x81 is ü. A hex escape takes in every hex digit that
    // follows, so a text with a to f right after one needs its literal split there.
    const char *text;
  } const cases[] = {
      {5, "Unzul\x84ssiger Funktionsaufruf"},
      {14, "Platz f\x81r Zeichenkette nicht ausreichend"},
      {25, "Ger\x84tefehler"},
      {53, "Datei nicht gefunden"},
      {57, "Ger\x84te-E/A-Fehler"},
      {61, "Diskette/Festplatte voll"},
      {62, "Eingabe nach Dateiende"},
      {64, "Unzul\x84ssiger Dateiname"},
      {67, "Zu viele Dateien"},
      {68, "Ger\x84t nicht verf\x81gbar"},
      {70, "Zugriff nicht gestattet"},
      {71, "Diskette nicht bereit"},
      {72, "Datentr\x84gerfehler"},
      {75, "Pfad-/Datei-Zugriffsfehler"},
      {76, "Pfad nicht gefunden"},
      {99, "Fehler kann nicht ausgegeben werden"},
  };
  for (const auto &c : cases) {
    const RunTimeError error(static_cast<ErrorNumber>(c.number), ErrorSite::OpenSource);
    EXPECT_EQ(textOf(reportLine(error)), c.text) << c.number;
  }
}

TEST(RunTimeErrorReport, LineNamesTheModuleAndAFixedLocation) {
  const RunTimeError missing(ErrorNumber::FileNotFound, ErrorSite::OpenSource);
  const std::string line = reportLine(missing);
  const std::string prefix = "Datei nicht gefunden in Modul TAGSHIFT an Adresse ";
  ASSERT_TRUE(line.starts_with(prefix)) << line;
  EXPECT_EQ(line.size(), prefix.size() + 9) << line;
}

TEST(RunTimeErrorReport, LocationsAreUpperCaseHexAndDifferPerOperation) {
  const ErrorSite sites[] = {ErrorSite::ResolveName,      ErrorSite::OpenSource,
                             ErrorSite::OpenDestination,  ErrorSite::ReadSource,
                             ErrorSite::WriteDestination, ErrorSite::CloseSource,
                             ErrorSite::CloseDestination, ErrorSite::ReadLine,
                             ErrorSite::JoinText,         ErrorSite::StringSpace};
  std::set<std::string> seen;
  for (const ErrorSite site : sites) {
    const std::string location =
        locationOf(reportLine(RunTimeError(ErrorNumber::FileNotFound, site)));
    // Stops the test on a wrong length, since the next check reads index 4: four digits, a colon
    // and four digits make 9.
    ASSERT_EQ(location.size(), 9U);
    EXPECT_EQ(location[4], ':');
    EXPECT_EQ(location.find_first_not_of("0123456789ABCDEF:"), std::string::npos) << location;
    EXPECT_TRUE(seen.insert(location).second) << location;
  }
}

} // namespace
} // namespace tagshift::runtime
