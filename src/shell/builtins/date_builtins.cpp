// The date builtins: a date-time is a real counting days since 30 December
// 1899, with the time of day as its fraction. Values are taken apart and
// built again through the C library in local time or UTC, as the process-wide
// time-zone setting says.
#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "shell/builtins/misc_builtins.h"
#include "world/variables/global_variables.h"

namespace {

constexpr double kUnixEpochDay = 25569.0;
constexpr double kSecondsPerDay = 86400.0;

bool IsLeap(int64_t year) {
  return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
}

int32_t DaysInMonth(int64_t year, int32_t month0) {
  static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month0 < 0 || month0 > 11) return 0;
  return kDays[month0] + (month0 == 1 && IsLeap(year) ? 1 : 0);
}

double FromSeconds(int64_t s) {
  return (static_cast<double>(s) + 0.5) / kSecondsPerDay + kUnixEpochDay;
}

// Seconds before 1970 count as a failed conversion: the C library here would
// convert them, but the builtins' failure values are defined by that limit.
bool BreakDown(double value, std::tm* out) {
  double s = (value - kUnixEpochDay) * kSecondsPerDay;
  if (!(s >= 0) || s >= 9.0e18) return false;
  std::time_t t = static_cast<std::time_t>(static_cast<int64_t>(s));
  *out = std::tm{};
  return (Date_UseUtc() ? gmtime_r(&t, out) : localtime_r(&t, out)) != nullptr;
}

// The zone's normalisation; -1 when it fails or lands before 1970.
int64_t Normalise(std::tm* tm) {
  tm->tm_isdst = -1;
  std::time_t t = Date_UseUtc() ? timegm(tm) : mktime(tm);
  return t < 0 ? -1 : static_cast<int64_t>(t);
}

int SaturatedAdd(int field, int64_t amount) {
  int64_t sum = int64_t{field} + amount;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int>(sum);
}

int64_t SecondsOfYear(const std::tm& tm, int32_t dayShift) {
  return Date_SecondsOfYear(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday + dayShift, tm.tm_hour, tm.tm_min,
                            tm.tm_sec);
}

// ---- Creation and validation ----

void F_CurrentDatetime(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, FromSeconds(static_cast<int64_t>(Date_Now())));
}

void F_CreateDatetime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm tm{};
  int32_t year = Arg_GetInt32(args, 0);
  tm.tm_year = year - 1900 < 0 ? 0 : year - 1900;
  tm.tm_mon = SaturatedAdd(Arg_GetInt32(args, 1), -1);
  tm.tm_mday = Arg_GetInt32(args, 2);
  tm.tm_hour = Arg_GetInt32(args, 3);
  tm.tm_min = Arg_GetInt32(args, 4);
  tm.tm_sec = Arg_GetInt32(args, 5);
  int64_t s = Normalise(&tm);
  if (s == -1) {
    Error_Report("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    return;
  }
  RValue_AssignReal(&result, FromSeconds(s));
}

void F_ValidDatetime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t year = Arg_GetInt32(args, 0), month = Arg_GetInt32(args, 1), day = Arg_GetInt32(args, 2);
  int32_t hour = Arg_GetInt32(args, 3), minute = Arg_GetInt32(args, 4), second = Arg_GetInt32(args, 5);
  bool valid = year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month - 1) &&
               hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
  RValue_AssignReal(&result, valid ? 1 : 0);
}

// ---- Increments ----

template <int std::tm::*Field, int Scale>
void F_Increment(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm tm;
  if (!BreakDown(Arg_GetReal(args, 0), &tm)) {
    RValue_AssignReal(&result, -1);
    return;
  }
  tm.*Field = SaturatedAdd(tm.*Field, int64_t{Arg_GetInt32(args, 1)} * Scale);
  RValue_AssignReal(&result, FromSeconds(Normalise(&tm)));
}

// ---- Fields ----

template <int (*Read)(const std::tm&)>
void F_Get(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm tm;
  RValue_AssignReal(&result, BreakDown(Arg_GetReal(args, 0), &tm) ? Read(tm) : -1);
}

int ReadYear(const std::tm& tm) {
  return tm.tm_year + 1900;
}
int ReadMonth(const std::tm& tm) {
  return tm.tm_mon + 1;
}
int ReadDay(const std::tm& tm) {
  return tm.tm_mday;
}
int ReadHour(const std::tm& tm) {
  return tm.tm_hour;
}
int ReadMinute(const std::tm& tm) {
  return tm.tm_min;
}
int ReadSecond(const std::tm& tm) {
  return tm.tm_sec;
}
int ReadWeekday(const std::tm& tm) {
  return tm.tm_wday;
}
int ReadWeek(const std::tm& tm) {
  return static_cast<int>(std::floor(static_cast<double>(SecondsOfYear(tm, 1) / 86400) / 7.0));
}

// The of-year getters answer 0 on failure.
template <int32_t DayShift, int64_t Divisor>
void F_OfYear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm tm;
  double v =
      BreakDown(Arg_GetReal(args, 0), &tm) ? static_cast<double>(SecondsOfYear(tm, DayShift) / Divisor) : 0;
  RValue_AssignReal(&result, v);
}

// ---- Spans and comparisons ----

template <int Kind>
void F_Span(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  double d = std::fabs(Arg_GetReal(args, 0) - Arg_GetReal(args, 1));
  // Years, months and weeks divide; days and smaller units multiply.
  static const double kUnit[7] = {365.25, 30.4375, 7, 1, 24, 1440, 86400};
  RValue_AssignReal(&result, Kind <= 2 ? d / kUnit[Kind] : d * kUnit[Kind]);
}

int Sign(int64_t a, int64_t b) {
  return a == b ? 0 : (a > b ? 1 : -1);
}

void F_CompareDatetime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  double a = Arg_GetReal(args, 0), b = Arg_GetReal(args, 1);
  RValue_AssignReal(&result, a == b ? 0 : (a > b ? 1 : -1));
}

// A value that cannot be broken down compares as the all-zero record.
template <int64_t (*Key)(const std::tm&)>
void F_Compare(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm a{}, b{};
  if (!BreakDown(Arg_GetReal(args, 0), &a)) a = std::tm{};
  if (!BreakDown(Arg_GetReal(args, 1), &b)) b = std::tm{};
  RValue_AssignReal(&result, Sign(Key(a), Key(b)));
}

int64_t DateKey(const std::tm& tm) {
  return int64_t{tm.tm_year} * 366 + tm.tm_mon * 31 + tm.tm_mday;
}
int64_t TimeKey(const std::tm& tm) {
  return (int64_t{tm.tm_hour} * 60 + tm.tm_min) * 60 + tm.tm_sec;
}

// ---- Date and time of a value ----

void F_DateOf(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm tm;
  if (!BreakDown(Arg_GetReal(args, 0), &tm)) {
    RValue_AssignReal(&result, -1);
    return;
  }
  tm.tm_sec = tm.tm_min = tm.tm_hour = 0;
  RValue_AssignReal(&result, FromSeconds(Normalise(&tm)));
}

void F_TimeOf(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm tm;
  if (!BreakDown(Arg_GetReal(args, 0), &tm)) {
    RValue_AssignReal(&result, -1);
    return;
  }
  tm.tm_year = 70;
  tm.tm_mon = 0;
  tm.tm_mday = 1;
  tm.tm_wday = 4;
  tm.tm_yday = 0;
  RValue_AssignReal(&result, FromSeconds(Normalise(&tm)));
}

// ---- Text forms ----

// A locale object of our own: switching the process locale would change how
// other threads format numbers while they run.
locale_t UserLocale() {
  static locale_t locale = [] {
    locale_t l = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  }();
  return locale;
}

template <char Conversion>
void F_Text(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm tm;
  char text[1024];
  static const char kFormat[3] = {'%', Conversion, 0};
  if (!BreakDown(Arg_GetReal(args, 0), &tm) ||
      strftime_l(text, sizeof text, kFormat, &tm, UserLocale()) == 0) {
    RValue_SetString(&result, "invalid time");
    return;
  }
  RValue_SetString(&result, text);
}

// ---- Calendar questions ----

void F_DaysInMonth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm tm;
  RValue_AssignReal(&result,
                    BreakDown(Arg_GetReal(args, 0), &tm) ? DaysInMonth(tm.tm_year + 1900, tm.tm_mon) : 0);
}

void F_DaysInYear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm tm;
  bool leap = BreakDown(Arg_GetReal(args, 0), &tm) && IsLeap(tm.tm_year + 1900);
  RValue_AssignReal(&result, leap ? 366 : 365);
}

void F_LeapYear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm tm;
  RValue_AssignReal(&result, BreakDown(Arg_GetReal(args, 0), &tm) && IsLeap(tm.tm_year + 1900) ? 1 : 0);
}

void F_IsToday(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  std::tm tm;
  bool today = false;
  if (BreakDown(Arg_GetReal(args, 0), &tm)) {
    std::tm now = Date_GetCurrentTm();
    today = tm.tm_year == now.tm_year && tm.tm_mon == now.tm_mon && tm.tm_yday == now.tm_yday;
  }
  RValue_AssignReal(&result, today ? 1 : 0);
}

void F_SetTimezone(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Date_UseUtc() = Arg_GetInt32(args, 0) != 0;
  RValue_AssignReal(&result, 0);
}

void F_GetTimezone(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, Date_UseUtc() ? 1 : 0);
}

struct DateBuiltin {
  const char* name;
  TQL_BuiltinFunction function;
  int32_t argc;
};

const DateBuiltin kDateBuiltins[] = {
    {"date_current_datetime", F_CurrentDatetime, 0},
    {"date_create_datetime", F_CreateDatetime, 6},
    {"date_valid_datetime", F_ValidDatetime, 6},
    {"date_inc_year", F_Increment<&std::tm::tm_year, 1>, 2},
    {"date_inc_month", F_Increment<&std::tm::tm_mon, 1>, 2},
    {"date_inc_week", F_Increment<&std::tm::tm_mday, 7>, 2},
    {"date_inc_day", F_Increment<&std::tm::tm_mday, 1>, 2},
    {"date_inc_hour", F_Increment<&std::tm::tm_hour, 1>, 2},
    {"date_inc_minute", F_Increment<&std::tm::tm_min, 1>, 2},
    {"date_inc_second", F_Increment<&std::tm::tm_sec, 1>, 2},
    {"date_get_year", F_Get<ReadYear>, 1},
    {"date_get_month", F_Get<ReadMonth>, 1},
    {"date_get_week", F_Get<ReadWeek>, 1},
    {"date_get_day", F_Get<ReadDay>, 1},
    {"date_get_hour", F_Get<ReadHour>, 1},
    {"date_get_minute", F_Get<ReadMinute>, 1},
    {"date_get_second", F_Get<ReadSecond>, 1},
    {"date_get_weekday", F_Get<ReadWeekday>, 1},
    {"date_get_day_of_year", F_OfYear<1, 86400>, 1},
    {"date_get_hour_of_year", F_OfYear<0, 3600>, 1},
    {"date_get_minute_of_year", F_OfYear<0, 60>, 1},
    {"date_get_second_of_year", F_OfYear<0, 1>, 1},
    {"date_year_span", F_Span<0>, 2},
    {"date_month_span", F_Span<1>, 2},
    {"date_week_span", F_Span<2>, 2},
    {"date_day_span", F_Span<3>, 2},
    {"date_hour_span", F_Span<4>, 2},
    {"date_minute_span", F_Span<5>, 2},
    {"date_second_span", F_Span<6>, 2},
    {"date_compare_datetime", F_CompareDatetime, 2},
    {"date_compare_date", F_Compare<DateKey>, 2},
    {"date_compare_time", F_Compare<TimeKey>, 2},
    {"date_date_of", F_DateOf, 1},
    {"date_time_of", F_TimeOf, 1},
    {"date_datetime_string", F_Text<'c'>, 1},
    {"date_date_string", F_Text<'x'>, 1},
    {"date_time_string", F_Text<'X'>, 1},
    {"date_days_in_month", F_DaysInMonth, 1},
    {"date_days_in_year", F_DaysInYear, 1},
    {"date_leap_year", F_LeapYear, 1},
    {"date_is_today", F_IsToday, 1},
    {"date_set_timezone", F_SetTimezone, 1},
    {"date_get_timezone", F_GetTimezone, 0},
};

}  // namespace

void Date_RegisterBuiltins() {
  for (const DateBuiltin& b : kDateBuiltins) Code_Function_Add(b.name, b.function, b.argc);
}
