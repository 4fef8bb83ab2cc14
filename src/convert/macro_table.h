// The macro table: each control code of the old display files with the
// macro that replaces it, in the long and in the short form.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tagshift::convert {

// Chooses which of an entry's two texts replaces a code: Ctrl-F B becomes @CITY@ in the long form
// and @MLB@ in the short one. The code that picks a text tests for Long and takes any other value
// as Short, so a third form added here would give short macros until those tests are changed too.
enum class MacroForm { Long, Short };

// Each of the two code bytes has its own set of selectors: Ctrl-F A is @NAME@, Ctrl-K A is
// @SYSTEM_CALLS@. A third code byte would need more than new rows, because the scans name these
// two directly and the slot formula treats whatever is not Ctrl-K as Ctrl-F.
inline constexpr char kCtrlF = '\x06';
inline constexpr char kCtrlK = '\x0B';

// The first two fields together form the key. The texts are views of string literals in the table,
// so copying an entry copies no text.
struct MacroEntry {
  char codeByte; // Ctrl-F or Ctrl-K
  // Compared as an exact byte, so case counts: no row has a lower-case letter, and Ctrl-F a is a
  // missing code.
  char selector;
  // Inserted as it stands, the @ signs included.
  std::string_view longForm;
  // Can equal the long form, as for @NAME@ and @AGE@.
  std::string_view shortForm;
};

// Must match the number of rows: more rows do not compile, fewer leave blank entries at the end.
// It also sizes the census's counters, and has to stay below 256 because entry numbers are stored
// in one byte.
inline constexpr std::size_t kMacroCount = 86;

// The entries in search order: entry number n is element n - 1.
inline constexpr std::array<MacroEntry, kMacroCount> kMacroTable{{
    {kCtrlF, 'A', "@NAME@", "@NAME@"},
    {kCtrlF, 'B', "@CITY@", "@MLB@"},
    {kCtrlF, 'C', "@PASSWORD@", "@AGXM@"},
    {kCtrlF, 'D', "@DATA@", "@DATA@"},
    {kCtrlF, 'E', "@VOICE@", "@BQJN@"},
    {kCtrlF, 'F', "@LASTTIME_D@", "@AEWT@"},
    {kCtrlF, 'G', "@LASTTIME_T@", "@GZQL@"},
    {kCtrlF, 'H', "--", "--"},
    {kCtrlF, 'I', "--", "--"},
    {kCtrlF, 'J', "--", "--"},
    {kCtrlF, 'K', "--", "--"},
    {kCtrlF, 'L', "--", "--"},
    {kCtrlF, 'M', "@MSGS@", "@VU@"},
    {kCtrlF, 'N', "@LASTREADPTR@", "@EHBE@"},
    {kCtrlF, 'O', "@SECLVL@", "@AJHR@"},
    {kCtrlF, 'P', "@TIMESCALLED@", "@JVYB@"},
    {kCtrlF, 'Q', "@UPTIMES@", "@EDPG@"},
    {kCtrlF, 'R', "@UPK@", "@UPK@"},
    {kCtrlF, 'S', "@DOWNTIMES@", "@CKEI@"},
    {kCtrlF, 'T', "@DOWNK@", "@JQH@"},
    {kCtrlF, 'U', "--", "--"},
    {kCtrlF, 'V', "@SCREENLEN@", "@ACGO@"},
    {kCtrlF, 'W', "@FIRSTNAME@", "@URP@"},
    {kCtrlF, 'X', "@COLORS@", "@BATN@"},
    {kCtrlF, 'Y', "@MORE@", "@MORE@"},
    {kCtrlF, 'Z', "@CLSSCR@", "@DQWI@"},
    {kCtrlF, '0', "@SYSOPCMNT@", "@HSQ@"},
    {kCtrlF, '1', "@EDITOR_NAME@", "@ALCV@"},
    {kCtrlF, '2', "@AGE@", "@AGE@"},
    {kCtrlF, '3', "@BIRTHDAY@", "@EWWN@"},
    {kCtrlF, '4', "@FIRSTTIME_T@", "@BFAC@"},
    {kCtrlF, '5', "@FIRSTTIME_D@", "@BFAS@"},
    {kCtrlF, '6', "@MAILCHK@", "@BKAJ@"},
    {kCtrlF, '7', "@RATIOK@", "@BITP@"},
    {kCtrlF, '8', "@RATIO@", "@SQLU@"},
    {kCtrlF, '9', "@FILECHK@", "@GFWF@"},
    {kCtrlF, '!', "@TOTALMINUTES@", "@BBJV@"},
    {kCtrlF, '"', "@TYPE_READMSG_DESC@", "@BJF@"},
    {kCtrlF, '#', "@EXPIRATION@", "@AMOV@"},
    {kCtrlF, '$', "@EXPIR_DAYS@", "@SNP@"},
    {kCtrlF, '%', "--", "--"},
    {kCtrlF, '&', "@PROTO_NAME@", "@MNSC@"},
    {kCtrlF, '/', "@HOTKEYS@", "@EDAD@"},
    {kCtrlK, 'A', "@SYSTEM_CALLS@", "@EDLL@"},
    {kCtrlK, 'B', "@LAST_NAME@", "@EGGZ@"},
    {kCtrlK, 'C', "--", "--"},
    {kCtrlK, 'D', "--", "--"},
    {kCtrlK, 'E', "--", "--"},
    {kCtrlK, 'F', "@PAGES@", "@EOVQ@"},
    {kCtrlK, 'G', "@WEEKDAY@", "@GDRV@"},
    {kCtrlK, 'H', "@SYSTEM_USERS@", "@FARA@"},
    {kCtrlK, 'I', "@CURRTIME@", "@EHWN@"},
    {kCtrlK, 'J', "@CURRDATE@", "@AMPT@"},
    {kCtrlK, 'K', "--", "--"},
    {kCtrlK, 'L', "--", "--"},
    {kCtrlK, 'M', "--", "--"},
    {kCtrlK, 'N', "--", "--"},
    {kCtrlK, 'O', "--", "--"},
    {kCtrlK, 'P', "--", "--"},
    {kCtrlK, 'Q', "@LIMIT_TIME@", "@BFTJ@"},
    {kCtrlK, 'R', "@BPSRATE@", "@TYB@"},
    {kCtrlK, 'S', "--", "--"},
    {kCtrlK, 'T', "@LIMIT_DLKB@", "@EZV@"},
    {kCtrlK, 'U', "@EVENT_MINUTES@", "@BOQB@"},
    {kCtrlK, 'V', "@NEXT_EVENT@", "@BOZI@"},
    {kCtrlK, 'Y', "@LIMIT_RATIOK@", "@ETVP@"},
    {kCtrlK, 'Z', "@LIMIT_RATIO@", "@BECG@"},
    {kCtrlK, '0', "@LNG_DESC@", "@FPU@"},
    {kCtrlK, '1', "--", "--"},
    {kCtrlK, '2', "--", "--"},
    {kCtrlK, '3', "@LIMIT_DESC@", "@LBW@"},
    {kCtrlK, '4', "@FAREA_NAME@", "@BOYL@"},
    {kCtrlK, '5', "@MAREA_NAME@", "@GMPT@"},
    {kCtrlK, '6', "@ALIAS@", "@EPRN@"},
    {kCtrlK, '7', "@TIMEINBANK@", "@LKJ@"},
    {kCtrlK, '8', "@TODAYCALLS@", "@DJUU@"},
    {kCtrlK, '9', "@MAREA_MAX@", "@BADX@"},
    {kCtrlK, '!', "@NODISTURB@", "@LQM@"},
    {kCtrlK, '.', "@NODENUMBER@", "@EJUA@"},
    {kCtrlK, '"', "@MAREA_NUM@", "@BBPM@"},
    {kCtrlK, '#', "@FAREA_NUM@", "@EOSX@"},
    {kCtrlK, '%', "@LIMIT_LEFT@", "@AWCN@"},
    {kCtrlK, '&', "@DOOR_NAME@", "@ENMT@"},
    {kCtrlK, '/', "@DOOR_NUM@", "@MASO@"},
    {kCtrlK, '-', "@TAGFILES_COUNT@", "@AGXF@"},
    {kCtrlK, '?', "@TAGFILES_SIZE@", "@OSSM@"},
}};

} // namespace tagshift::convert
