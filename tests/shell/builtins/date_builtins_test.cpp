// The date builtins: creation and its normalisation, validity, increments,
// the field and of-year getters, comparisons, text forms and the time-zone
// setting. Most cases run in UTC so that they hold on any machine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "builtin_set.h"
#include "event_env.h"
#include "shell/builtins/misc_builtins.h"
#include "world/variables/global_variables.h"

namespace {

class DateBuiltinsTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    static BuiltinSet builtins{[] { Date_RegisterBuiltins(); }};
    builtins.Ensure();
    Date_UseUtc() = true;
  }
  void TearDown() override {
    Date_UseUtc() = false;
    EventTest::TearDown();
  }
  double R(const char* name, std::initializer_list<RValue> args) { return Call(name, args).real; }
  double Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return R("date_create_datetime", {RValue(y), RValue(mo), RValue(d), RValue(h), RValue(mi), RValue(s)});
  }
  double Field(const char* name, double value) { return R(name, {RValue(value)}); }
  std::string Text(const char* name, double value) {
    RValue r = Call(name, {RValue(value)});
    return r.Kind() == VALUE_STRING && r.str ? r.str->text : "(not a string)";
  }
};

TEST_F(DateBuiltinsTest, CreationNormalisesAndHalfSecondRoundTrips) {
  double epoch = Make(1970, 1, 1);
  EXPECT_DOUBLE_EQ(epoch, 25569.0 + 0.5 / 86400);
  EXPECT_EQ(Field("date_get_year", 25569), 1970);
  EXPECT_EQ(Field("date_get_weekday", 25569), 4);
  // 30 February 2024 rolls over into 1 March; month 13 is next January.
  double march = Make(2024, 2, 30, 10, 20, 30);
  EXPECT_EQ(Field("date_get_month", march), 3);
  EXPECT_EQ(Field("date_get_day", march), 1);
  EXPECT_EQ(Field("date_get_hour", march), 10);
  EXPECT_EQ(Field("date_get_minute", march), 20);
  EXPECT_EQ(Field("date_get_second", march), 30);
  double january = Make(2023, 13, 1);
  EXPECT_EQ(Field("date_get_year", january), 2024);
  EXPECT_EQ(Field("date_get_month", january), 1);
}

TEST_F(DateBuiltinsTest, DatesBefore1970FailWithTheirValues) {
  EXPECT_EQ(ErrorOf([&] { Make(1850, 6, 1); }),
            "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
  EXPECT_EQ(ErrorOf([&] { Make(1969, 12, 31, 23, 59, 59); }),
            "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
  double before = 25568.5;
  EXPECT_EQ(Field("date_get_year", before), -1);
  EXPECT_EQ(Field("date_date_of", before), -1);
  EXPECT_EQ(R("date_inc_day", {RValue(before), RValue(1)}), -1);
  EXPECT_EQ(Field("date_get_day_of_year", before), 0);
  EXPECT_EQ(Field("date_days_in_month", before), 0);
  EXPECT_EQ(Field("date_days_in_year", before), 365);
  EXPECT_EQ(Field("date_leap_year", before), 0);
  EXPECT_EQ(std::string(Text("date_date_string", before)), "invalid time");
  // Values no conversion can carry fail the same way.
  EXPECT_EQ(Field("date_get_year", 1e300), -1);
  EXPECT_EQ(Field("date_get_year", NAN), -1);
}

TEST_F(DateBuiltinsTest, Validity) {
  struct Case {
    int y, mo, d, h, mi, s;
    double valid;
  } cases[] = {
      {2024, 2, 30, 0, 0, 0, 0},  {2024, 2, 29, 23, 59, 59, 1}, {2023, 2, 29, 0, 0, 0, 0},
      {1969, 12, 31, 0, 0, 0, 0}, {2000, 13, 1, 0, 0, 0, 0},    {2000, 1, 1, 24, 0, 0, 0},
      {2000, 1, 1, 0, 60, 0, 0},  {2000, 1, 1, 0, 0, 60, 0},    {2000, 1, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(R("date_valid_datetime",
                {RValue(c.y), RValue(c.mo), RValue(c.d), RValue(c.h), RValue(c.mi), RValue(c.s)}),
              c.valid)
        << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
}

TEST_F(DateBuiltinsTest, IncrementsCarryIntoLargerUnits) {
  double jan31 = Make(2023, 1, 31);
  double next = R("date_inc_month", {RValue(jan31), RValue(1)});
  EXPECT_EQ(Field("date_get_month", next), 3);
  EXPECT_EQ(Field("date_get_day", next), 3);
  double leap = R("date_inc_month", {RValue(Make(2024, 1, 31)), RValue(1)});
  EXPECT_EQ(Field("date_get_day", leap), 2);
  double day = R("date_inc_hour", {RValue(Make(2023, 12, 31, 12)), RValue(24)});
  EXPECT_EQ(Field("date_get_year", day), 2024);
  EXPECT_EQ(Field("date_get_day", day), 1);
  EXPECT_DOUBLE_EQ(R("date_inc_week", {RValue(jan31), RValue(2)}),
                   R("date_inc_day", {RValue(jan31), RValue(14)}));
  EXPECT_EQ(Field("date_get_year", R("date_inc_year", {RValue(jan31), RValue(-3)})), 2020);
  // Moving before 1970 gives the failure second converted like any other.
  EXPECT_DOUBLE_EQ(R("date_inc_year", {RValue(Make(1971, 1, 1)), RValue(-5)}), (-1 + 0.5) / 86400 + 25569);
  // A huge amount saturates instead of overflowing the field.
  R("date_inc_second", {RValue(jan31), RValue(2147483647)});
}

TEST_F(DateBuiltinsTest, OfYearGettersAndWeekBoundaries) {
  EXPECT_EQ(Field("date_get_day_of_year", Make(2023, 1, 1)), 1);
  EXPECT_EQ(Field("date_get_day_of_year", Make(2024, 12, 31)), 366);
  EXPECT_EQ(Field("date_get_hour_of_year", Make(2023, 1, 1, 5, 30)), 5);
  EXPECT_EQ(Field("date_get_minute_of_year", Make(2023, 1, 1, 5, 30)), 330);
  EXPECT_EQ(Field("date_get_second_of_year", Make(2023, 1, 2, 0, 0, 7)), 86407);
  EXPECT_EQ(Field("date_get_week", Make(2023, 1, 6, 23, 59)), 0);
  EXPECT_EQ(Field("date_get_week", Make(2023, 1, 7)), 1);
  EXPECT_EQ(Field("date_days_in_year", Make(2000, 6, 1)), 366);
  EXPECT_EQ(Field("date_days_in_year", Make(2100, 6, 1)), 365);
  EXPECT_EQ(Field("date_days_in_month", Make(2024, 2, 10)), 29);
  EXPECT_EQ(Field("date_leap_year", Make(2024, 2, 10)), 1);
}

TEST_F(DateBuiltinsTest, SpansAndComparisons) {
  double a = Make(2023, 3, 1), b = Make(2024, 3, 1, 12);
  EXPECT_DOUBLE_EQ(R("date_month_span", {RValue(a), RValue(b)}),
                   R("date_day_span", {RValue(b), RValue(a)}) / 30.4375);
  EXPECT_GT(R("date_month_span", {RValue(b), RValue(a)}), 0);
  EXPECT_DOUBLE_EQ(R("date_hour_span", {RValue(a), RValue(b)}), 366 * 24 + 12);
  double milli = 0.001 / 86400;
  EXPECT_EQ(R("date_compare_datetime", {RValue(a), RValue(a + milli)}), -1);
  EXPECT_EQ(R("date_compare_datetime", {RValue(a + milli), RValue(a)}), 1);
  double late = Make(2023, 3, 1, 23, 59);
  EXPECT_EQ(R("date_compare_date", {RValue(a), RValue(late)}), 0);
  EXPECT_EQ(R("date_compare_date", {RValue(Make(2023, 2, 28)), RValue(a)}), -1);
  EXPECT_EQ(R("date_compare_time", {RValue(late), RValue(Make(2020, 1, 1, 23, 59))}), 0);
  EXPECT_EQ(R("date_compare_time", {RValue(late), RValue(a)}), 1);
}

TEST_F(DateBuiltinsTest, DateOfAndTimeOf) {
  double v = Make(2023, 5, 17, 13, 45, 10);
  EXPECT_DOUBLE_EQ(Field("date_date_of", v), Make(2023, 5, 17));
  double t = Field("date_time_of", v);
  EXPECT_EQ(Field("date_get_year", t), 1970);
  EXPECT_EQ(Field("date_get_hour", t), 13);
  EXPECT_EQ(Field("date_get_second", t), 10);
}

TEST_F(DateBuiltinsTest, TimeZoneSettingDecidesHowHoursRead) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "EST5", 1);
  tzset();
  double noonUtc = Make(2023, 6, 1, 12);
  EXPECT_EQ(R("date_get_timezone", {}), 1);
  EXPECT_EQ(Field("date_get_hour", noonUtc), 12);
  EXPECT_EQ(R("date_set_timezone", {RValue(0)}), 0);
  EXPECT_EQ(R("date_get_timezone", {}), 0);
  EXPECT_EQ(Field("date_get_hour", noonUtc), 7);
  R("date_set_timezone", {RValue(5)});
  EXPECT_EQ(R("date_get_timezone", {}), 1);
  EXPECT_EQ(Date_GetCurrentTm().tm_gmtoff, 0);
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(DateBuiltinsTest, TextFormsAndToday) {
  double v = Make(2023, 5, 17, 13, 45, 10);
  std::string text = Text("date_datetime_string", v);
  EXPECT_NE(text.find("2023"), std::string::npos) << text;
  EXPECT_NE(Text("date_time_string", v).find("45"), std::string::npos);
  EXPECT_EQ(Field("date_is_today", R("date_current_datetime", {})), 1);
  EXPECT_EQ(Field("date_is_today", v), 0);
}

}  // namespace
