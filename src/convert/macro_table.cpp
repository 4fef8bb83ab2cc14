/*
 * Holds the table of codes and turns it at compile time into lookup arrays, so that a macro is
 * found by array reads instead of a search. A key index maps code byte and selector to an entry
 * number, and that number picks the text. Both forms are built from the same index and so agree on
 * which codes exist.
 */
#include "convert/macro_table.h"

#include <algorithm>
#include <cstdint>

namespace tagshift::convert {

namespace {

constexpr char F = kCtrlF;
constexpr char K = kCtrlK;

// A row of "--" is a code that the table has and that yields two hyphens, not a missing one.
// Ctrl-K has no row for W or X, so these two are missing codes.
constexpr std::array<MacroEntry, kMacroCount> kTable{{
    {F, 'A', "@NAME@", "@NAME@"},
    {F, 'B', "@CITY@", "@MLB@"},
    {F, 'C', "@PASSWORD@", "@AGXM@"},
    {F, 'D', "@DATA@", "@DATA@"},
    {F, 'E', "@VOICE@", "@BQJN@"},
    {F, 'F', "@LASTTIME_D@", "@AEWT@"},
    {F, 'G', "@LASTTIME_T@", "@GZQL@"},
    {F, 'H', "--", "--"},
    {F, 'I', "--", "--"},
    {F, 'J', "--", "--"},
    {F, 'K', "--", "--"},
    {F, 'L', "--", "--"},
    {F, 'M', "@MSGS@", "@VU@"},
    {F, 'N', "@LASTREADPTR@", "@EHBE@"},
    {F, 'O', "@SECLVL@", "@AJHR@"},
    {F, 'P', "@TIMESCALLED@", "@JVYB@"},
    {F, 'Q', "@UPTIMES@", "@EDPG@"},
    {F, 'R', "@UPK@", "@UPK@"},
    {F, 'S', "@DOWNTIMES@", "@CKEI@"},
    {F, 'T', "@DOWNK@", "@JQH@"},
    {F, 'U', "--", "--"},
    {F, 'V', "@SCREENLEN@", "@ACGO@"},
    {F, 'W', "@FIRSTNAME@", "@URP@"},
    {F, 'X', "@COLORS@", "@BATN@"},
    {F, 'Y', "@MORE@", "@MORE@"},
    {F, 'Z', "@CLSSCR@", "@DQWI@"},
    {F, '0', "@SYSOPCMNT@", "@HSQ@"},
    {F, '1', "@EDITOR_NAME@", "@ALCV@"},
    {F, '2', "@AGE@", "@AGE@"},
    {F, '3', "@BIRTHDAY@", "@EWWN@"},
    {F, '4', "@FIRSTTIME_T@", "@BFAC@"},
    {F, '5', "@FIRSTTIME_D@", "@BFAS@"},
    {F, '6', "@MAILCHK@", "@BKAJ@"},
    {F, '7', "@RATIOK@", "@BITP@"},
    {F, '8', "@RATIO@", "@SQLU@"},
    {F, '9', "@FILECHK@", "@GFWF@"},
    {F, '!', "@TOTALMINUTES@", "@BBJV@"},
    {F, '"', "@TYPE_READMSG_DESC@", "@BJF@"},
    {F, '#', "@EXPIRATION@", "@AMOV@"},
    {F, '$', "@EXPIR_DAYS@", "@SNP@"},
    {F, '%', "--", "--"},
    {F, '&', "@PROTO_NAME@", "@MNSC@"},
    {F, '/', "@HOTKEYS@", "@EDAD@"},
    {K, 'A', "@SYSTEM_CALLS@", "@EDLL@"},
    {K, 'B', "@LAST_NAME@", "@EGGZ@"},
    {K, 'C', "--", "--"},
    {K, 'D', "--", "--"},
    {K, 'E', "--", "--"},
    {K, 'F', "@PAGES@", "@EOVQ@"},
    {K, 'G', "@WEEKDAY@", "@GDRV@"},
    {K, 'H', "@SYSTEM_USERS@", "@FARA@"},
    {K, 'I', "@CURRTIME@", "@EHWN@"},
    {K, 'J', "@CURRDATE@", "@AMPT@"},
    {K, 'K', "--", "--"},
    {K, 'L', "--", "--"},
    {K, 'M', "--", "--"},
    {K, 'N', "--", "--"},
    {K, 'O', "--", "--"},
    {K, 'P', "--", "--"},
    {K, 'Q', "@LIMIT_TIME@", "@BFTJ@"},
    {K, 'R', "@BPSRATE@", "@TYB@"},
    {K, 'S', "--", "--"},
    {K, 'T', "@LIMIT_DLKB@", "@EZV@"},
    {K, 'U', "@EVENT_MINUTES@", "@BOQB@"},
    {K, 'V', "@NEXT_EVENT@", "@BOZI@"},
    {K, 'Y', "@LIMIT_RATIOK@", "@ETVP@"},
    {K, 'Z', "@LIMIT_RATIO@", "@BECG@"},
    {K, '0', "@LNG_DESC@", "@FPU@"},
    {K, '1', "--", "--"},
    {K, '2', "--", "--"},
    {K, '3', "@LIMIT_DESC@", "@LBW@"},
    {K, '4', "@FAREA_NAME@", "@BOYL@"},
    {K, '5', "@MAREA_NAME@", "@GMPT@"},
    {K, '6', "@ALIAS@", "@EPRN@"},
    {K, '7', "@TIMEINBANK@", "@LKJ@"},
    {K, '8', "@TODAYCALLS@", "@DJUU@"},
    {K, '9', "@MAREA_MAX@", "@BADX@"},
    {K, '!', "@NODISTURB@", "@LQM@"},
    {K, '.', "@NODENUMBER@", "@EJUA@"},
    {K, '"', "@MAREA_NUM@", "@BBPM@"},
    {K, '#', "@FAREA_NUM@", "@EOSX@"},
    {K, '%', "@LIMIT_LEFT@", "@AWCN@"},
    {K, '&', "@DOOR_NAME@", "@ENMT@"},
    {K, '/', "@DOOR_NUM@", "@MASO@"},
    {K, '-', "@TAGFILES_COUNT@", "@AGXF@"},
    {K, '?', "@TAGFILES_SIZE@", "@OSSM@"},
}};

// The entry number of each two-byte key, indexed by the code byte's set
// (Ctrl-F 0, Ctrl-K 1) and the selector. Built once, at compile time, by the
// same first-match walk that a search from entry 1 makes.
using KeyIndex = std::array<std::uint8_t, 2 * MacroSpellings::kSelectorCount>;

// Takes the formula from MacroSpellings, so that entries are filed by the same rule that the
// lookup uses; a second formula here could put them where no lookup finds them.
constexpr std::size_t keySlot(char codeByte, char selector) {
  return MacroSpellings::slot(codeByte, selector);
}

constexpr KeyIndex buildKeyIndex() {
  // Starts as zeros: a slot that no row claims keeps 0, which means no entry. That is why entry
  // numbers begin at 1.
  KeyIndex index{};
  // Runs from the last row to the first, so that the lowest number is written last and stays: a
  // key in entries 3 and 9 would get 9, then 3. The test comes before the decrement, so the
  // unsigned counter gives the body 85 down to 0 without wrapping.
  for (std::size_t i = kTable.size(); i-- > 0;) {
    // One byte holds the number as long as the table has at most 255 rows. Ctrl-K A is element 43,
    // so its slot gets 44.
    index[keySlot(kTable[i].codeByte, kTable[i].selector)] = static_cast<std::uint8_t>(i + 1);
  }
  return index;
}

constexpr KeyIndex kKeyIndex = buildKeyIndex();

constexpr PaddedMacro padded(std::string_view text) {
  // The zero fill gives the bytes behind the text a defined value, so the whole block can be
  // copied whatever the length.
  PaddedMacro macro{};
  for (std::size_t i = 0; i < text.size(); ++i) {
    macro.bytes[i] = text[i];
  }
  macro.length = static_cast<std::uint8_t>(text.size());
  return macro;
}

constexpr MacroSpellings buildSpellings(MacroForm form) {
  // Element 0 is never filled below and keeps length 0, the answer for a key without an entry.
  MacroSpellings spellings{};
  spellings.numberBySlot = kKeyIndex;
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    const MacroEntry &entry = kTable[i];
    spellings.byNumber[i + 1] = padded(form == MacroForm::Long ? entry.longForm : entry.shortForm);
  }
  return spellings;
}

// Tests both forms, because either can fill a block. The longest text, @TYPE_READMSG_DESC@, has 19
// characters.
constexpr bool fitsPadded(const MacroEntry &entry) {
  return entry.longForm.size() <= PaddedMacro::kWidth &&
         entry.shortForm.size() <= PaddedMacro::kWidth;
}
static_assert(std::all_of(kTable.begin(), kTable.end(), fitsPadded));

constexpr MacroSpellings kLongSpellings = buildSpellings(MacroForm::Long);
constexpr MacroSpellings kShortSpellings = buildSpellings(MacroForm::Short);

} // namespace

const std::array<MacroEntry, kMacroCount> &macroTable() {
  return kTable;
}

// Both results are constants that last as long as the program, so a caller may keep the reference.
const MacroSpellings &macroSpellings(MacroForm form) {
  return form == MacroForm::Long ? kLongSpellings : kShortSpellings;
}

} // namespace tagshift::convert
