#include "convert/macro_table.h"

#include "convert/translate.h"
#include "translated.h"

#include <gtest/gtest.h>

#include <string>

namespace tagshift::convert {
namespace {

constexpr char F = kCtrlF;
constexpr char K = kCtrlK;

struct Row {
  char codeByte;
  char selector;
  const char *longForm;
  const char *shortForm;

  std::string key() const { return {codeByte, selector}; }
};

// The table as the macro documentation lists it, entry 1 first.
// clang-format off
constexpr Row kExpected[] = {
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
    {F, '\"', "@TYPE_READMSG_DESC@", "@BJF@"},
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
    {K, '\"', "@MAREA_NUM@", "@BBPM@"},
    {K, '#', "@FAREA_NUM@", "@EOSX@"},
    {K, '%', "@LIMIT_LEFT@", "@AWCN@"},
    {K, '&', "@DOOR_NAME@", "@ENMT@"},
    {K, '/', "@DOOR_NUM@", "@MASO@"},
    {K, '-', "@TAGFILES_COUNT@", "@AGXF@"},
    {K, '?', "@TAGFILES_SIZE@", "@OSSM@"},
};
// clang-format on
static_assert(std::size(kExpected) == kMacroCount);

TEST(MacroTable, EveryCodeHasBothForms) {
  for (std::size_t i = 0; i < std::size(kExpected); ++i) {
    const Row &row = kExpected[i];
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    EXPECT_EQ(translated(row.key(), MacroForm::Long), row.longForm);
    EXPECT_EQ(translated(row.key(), MacroForm::Short), row.shortForm);
  }
}

TEST(MacroTable, EveryCodeMissingFromTheTableFailsTheTranslation) {
  for (const char codeByte : {kCtrlF, kCtrlK}) {
    for (int selector = 0; selector < 256; ++selector) {
      const std::string code{codeByte, static_cast<char>(selector)};
      bool listed = false;
      for (const Row &row : kExpected) {
        listed = listed || code == row.key();
      }
      if (listed) {
        continue;
      }
      for (const MacroForm form : {MacroForm::Long, MacroForm::Short}) {
        EXPECT_THROW(translated("x" + code + "y", form), TranslationError) << selector;
      }
    }
  }
}

} // namespace
} // namespace tagshift::convert
