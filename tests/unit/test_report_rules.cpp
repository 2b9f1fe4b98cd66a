// The report page's rules without a display: drill-down, the moment of a
// row, the system checks and the search options table.
#include "controller/ReportRules.h"
#include "core/FormatSettings.h"

#include <gtest/gtest.h>

#include <set>

// The function takes a plain int, so a value outside the enum such as -1 can arrive and must give
// nullopt. rtMonthly goes to rtDaily, while rtDaily and rtAny both go straight to rtHour.
TEST(ReportRules, DrillDownGoesOneLevelDownAndStopsAtHours) {
  const struct {
    int type;
    std::optional<TReportType> below;
  } cases[] = {
      {rtMonthly, rtDaily}, {rtDaily, rtHour}, {rtAny, rtHour}, {rtHour, std::nullopt},
      {rtErrors, std::nullopt}, {rtNone, std::nullopt}, {-1, std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(DrillDownType(c.type), c.below);
  }
}

TEST(ReportRules, RowMomentReadsDateTimesDatesAndMonths) {
  const struct {
    const char *text;
    bool ok;
    QDateTime moment;
  } cases[] = {
      {"05.03.2024 14:00:00", true, QDateTime(QDate(2024, 3, 5), QTime(14, 0))},
      {" 05.03.2024 ", true, QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
      {"03.2024", true, QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
      {"13.2024", false, {}},
      {"Итого", false, {}},
      {"", false, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at a value none of the dates below can give, so a RowMoment that returns true without
    // writing the moment fails the comparison.
    double days = -1;
    ASSERT_EQ(RowMoment(QString::fromUtf8(c.text), days), c.ok);
    if (c.ok) {
      // Moments are fractions of a day in a double, and 14:00 is 14/24 = 0.58333..., which has no
      // exact binary form. Rounding both sides to whole seconds, 86400 a day, keeps that out of
      // the comparison.
      EXPECT_EQ(llround(days * 86400), llround(DateTimeToDays(c.moment) * 86400));
    }
  }
}

TEST(ReportRules, SystemChecksRefuseReservedAndMissingSystems) {
  const QString label = QStringLiteral("Система:");
  EXPECT_FALSE(CheckReportSystem(QStringLiteral("Система 1"), 0, label));

  // Index 1 is a valid choice, so the refusal can come from the name alone.
  const auto reserved = CheckReportSystem(QStringLiteral("Система 2 (РЕЗЕРВ)"), 1, label);
  ASSERT_TRUE(reserved);
  EXPECT_TRUE(reserved->Warning);
  EXPECT_EQ(reserved->Text, QStringLiteral("Данная система неактивна!\r\nПожалуйста, выберите другую систему."));

  // Two ways of having no system: an empty name with a valid index, and a name with index -1.
  // Either is enough, and both give an error instead of a warning.
  for (const auto &[system, index] : {std::pair{QString(), 0}, std::pair{QStringLiteral("Система 1"), -1}}) {
    const auto missing = CheckReportSystem(system, index, label);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->Warning);
    EXPECT_EQ(missing->Text,
              QStringLiteral("Отсутствует список в поле \"Система:\"!\r\nОбратитесь в обслуживающую организацию."));
  }
}

TEST(ReportRules, EverySearchItemSwitchesItsOwnFlag) {
  const auto items = SearchFlagItems();
  ASSERT_EQ(items.size(), 9u);
  std::set<QString> names;
  TOptionsTerminalFilter all;
  for (const TSearchFlagItem &item : items) {
    SCOPED_TRACE(item.Name);
    names.insert(QLatin1String(item.Name));
    TOptionsTerminalFilter filter;
    bool *flag = SearchFlag(filter, QLatin1String(item.Name));
    ASSERT_EQ(flag, &(filter.*item.Flag));
    *flag = true;
    // Exactly one flag of the filter moved.
    TOptionsTerminalFilter only;
    only.*item.Flag = true;
    EXPECT_EQ(filter, only);
    all.*item.Flag = true;
  }
  // The loop set one flag per item in all; nine items and nine true flags mean that no flag is
  // missed or shared by two items.
  EXPECT_EQ(all, (TOptionsTerminalFilter{true, true, true, true, true, true, true, true, true})) << "every flag once";
  EXPECT_EQ(names.size(), items.size()) << "no item named twice";
  TOptionsTerminalFilter filter;
  EXPECT_EQ(SearchFlag(filter, QStringLiteral("mniNothing")), nullptr);
  EXPECT_EQ(QLatin1String(items[4].Name), QLatin1String("mniByTerminalOperator"));
  EXPECT_EQ(&(filter.*items[4].Flag), &filter.ByOperatorName) << "the operator item is the operator flag";
  EXPECT_TRUE(items[5].SeparatorBefore);
  EXPECT_TRUE(items[8].SeparatorBefore);
}
