#include "runtime/run_time_error.h"

#include <array>

namespace tagshift::runtime {

namespace {

struct ErrorTextRow {
  ErrorNumber number;
  std::string_view text;
};

// Code page 437: \x84 is a-umlaut, \x81 u-umlaut. A hex escape is closed by
// splitting the literal where a hex digit follows it.
constexpr std::array kErrorTexts{
    ErrorTextRow{ErrorNumber::IllegalFunctionCall, "Unzul\x84ssiger Funktionsaufruf"},
    ErrorTextRow{ErrorNumber::OutOfStringSpace, "Platz f\x81r Zeichenkette nicht ausreichend"},
    ErrorTextRow{ErrorNumber::DeviceFault, "Ger\x84tefehler"},
    ErrorTextRow{ErrorNumber::FileNotFound, "Datei nicht gefunden"},
    ErrorTextRow{ErrorNumber::DeviceIoError, "Ger\x84te-E/A-Fehler"},
    ErrorTextRow{ErrorNumber::DiskFull, "Diskette/Festplatte voll"},
    ErrorTextRow{ErrorNumber::InputPastEnd, "Eingabe nach Dateiende"},
    ErrorTextRow{ErrorNumber::BadFileName, "Unzul\x84ssiger Dateiname"},
    ErrorTextRow{ErrorNumber::TooManyFiles, "Zu viele Dateien"},
    ErrorTextRow{ErrorNumber::DeviceUnavailable, "Ger\x84t nicht verf\x81gbar"},
    ErrorTextRow{ErrorNumber::PermissionDenied, "Zugriff nicht gestattet"},
    ErrorTextRow{ErrorNumber::DiskNotReady, "Diskette nicht bereit"},
    ErrorTextRow{ErrorNumber::DiskMediaError, "Datentr\x84gerfehler"},
    ErrorTextRow{ErrorNumber::PathFileAccessError, "Pfad-/Datei-Zugriffsfehler"},
    ErrorTextRow{ErrorNumber::PathNotFound, "Pfad nicht gefunden"},
};

constexpr std::string_view kNoText = "Fehler kann nicht ausgegeben werden";
constexpr std::string_view kModuleName = "TAGSHIFT";

// Segment and offset of each failing operation. The segment is the module's
// code segment; the offsets are spaced like the calls in it.
constexpr std::uint16_t kCodeSegment = 0x1F3A;

constexpr std::uint16_t offsetOf(ErrorSite site) {
  switch (site) {
  case ErrorSite::ResolveName:
    return 0x0126;
  case ErrorSite::OpenSource:
    return 0x0152;
  case ErrorSite::OpenDestination:
    return 0x0178;
  case ErrorSite::ReadSource:
    return 0x01C4;
  case ErrorSite::WriteDestination:
    return 0x0236;
  case ErrorSite::CloseSource:
    return 0x02A0;
  case ErrorSite::CloseDestination:
    return 0x02AC;
  case ErrorSite::ReadLine:
    return 0x01D8;
  case ErrorSite::JoinText:
    return 0x0412;
  case ErrorSite::StringSpace:
    return 0x0430;
  case ErrorSite::ListFolder:
    return 0x0452;
  case ErrorSite::MakeFolder:
    return 0x0476;
  case ErrorSite::CreateTemporary:
    return 0x049A;
  case ErrorSite::FlushDestination:
    return 0x04BE;
  case ErrorSite::ReplaceDestination:
    return 0x04E2;
  }
  return 0;
}

void appendHex4(std::string &out, std::uint16_t value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) {
    out += kDigits[(value >> shift) & 0xF];
  }
}

std::string_view errorText(ErrorNumber number) {
  for (const auto &row : kErrorTexts) {
    if (row.number == number) {
      return row.text;
    }
  }
  return kNoText;
}

std::string errorLocation(ErrorSite site) {
  std::string location;
  appendHex4(location, kCodeSegment);
  location += ':';
  appendHex4(location, offsetOf(site));
  return location;
}

} // namespace

void raiseRunTimeError(ErrorNumber number, ErrorSite site, int hostError) {
  throw RunTimeError(number, site, hostError);
}

std::string reportLine(const RunTimeError &error) {
  std::string line(errorText(error.number()));
  line += " in Modul ";
  line += kModuleName;
  line += " an Adresse ";
  line += errorLocation(error.site());
  return line;
}

} // namespace tagshift::runtime
