// The logic of the window "Графики и анализ" without a server: the meter's
// systems, the refusals before a fetch, which system the fetch gets, the
// summary only after an analysis, and the terminal's label.
#include "controller/FormDriverAnalysis.h"
#include "core/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

// Answers with a small hourly report and a flat schedule of 70 °C ± 10 %.
class TFakeCommands : public IChartCommands {
public:
  // Stays null until a report is fetched, which lets a test prove that a refusal came before the
  // fetch.
  TDeviceSystem *AskedSystem = nullptr;
  bool GetReportForAnalysis(TDevice *, TReportType, TDeviceSystem *system, double, double, TReport *r) override {
    AskedSystem = system;
    r->_Type = rtHour;
    r->Columns = {{QStringLiteral("Дата"), {}, true}, {QStringLiteral("T1"), QStringLiteral("°C"), true}};
    // Four rows, from 00:00 to 03:00, with 70, 70, 70 and 95. The date is kept in DateTime, so the
    // single cell belongs to the second column, T1.
    for (int i = 0; i < 4; ++i) {
      TReportItem row;
      row.DateTime = EncodeDateTime(2024, 1, 10, i, 0);
      row.Strings = {i == 3 ? QStringLiteral("95") : QStringLiteral("70")};
      r->Items.push_back(row);
    }
    // The period's ends are the first and last rows, which is where the 00:00 and 03:00 in the
    // expected period text come from.
    r->Up = r->Items.front().DateTime;
    r->Down = r->Items.back().DateTime;
    return true;
  }
  bool GetReportTemperature(TReport *r) override {
    // Ten percent of 70 allows 63 to 77, so only the 95 at 03:00 is out of range, and the summary
    // has one value above.
    r->Temperature = {{EncodeDateTime(2024, 1, 10, 0, 0), 0, 0, 70}};
    r->TemperatureDeflex = 10;
    return true;
  }
  bool TemperatureRefused() const override { return false; }
  QString LastError() const override { return {}; }
};

// The blank name sits between the two real ones, so a place in the offered list differs from the
// index in Items: the offered 1 is Items[2].
TDevice HeatMeter() {
  TDevice d;
  d.Systems.Name = QStringLiteral("Источник показаний:");
  d.Systems.Items = {{QStringLiteral("Система 1")}, {QStringLiteral("  ")}, {QStringLiteral("Система 2")}};
  return d;
}

} // namespace

// Goes through the refusals one by one: no meter chosen, no such system, then an end before the
// start. Every call stops short of the driver.
TEST(AnalysisForm, RefusalsBeforeAnyFetch) {
  TFakeCommands commands;
  TFormDriverAnalysis logic(nullptr, &commands);
  TDevice device = HeatMeter();
  QString caption, error;
  EXPECT_FALSE(logic.Show(nullptr, 0, caption, 0, 1, false, false, error));
  EXPECT_EQ(error, QStringLiteral("Не выбран прибор для загрузки показаний!\r\n Пожалуйста, выберите прибор учета "
                                  "в левой части окна."));
  // A blank system is not offered.
  EXPECT_EQ(logic.SelectDevice(&device, {}, caption), QStringList({"Система 1", "Система 2"}));
  EXPECT_EQ(caption, QStringLiteral("Источник показаний:"));
  // Two systems are offered, so the valid places are 0 and 1; these are the nearest values outside
  // on either side.
  for (int index : {-1, 2}) {
    EXPECT_FALSE(logic.Show(nullptr, index, caption, 0, 1, false, false, error));
    EXPECT_EQ(error, QStringLiteral("Отсутствует список в группе \"Источник показаний:\"!\r\nОбратитесь в "
                                    "обслуживающую организацию."));
  }
  EXPECT_FALSE(logic.Show(nullptr, 0, caption, 2, 1, false, false, error));
  EXPECT_EQ(error, QStringLiteral("Дата конца показаний раньше даты начала."));
  EXPECT_EQ(commands.AskedSystem, nullptr);
  // The place in the list decides the kind: 0 is heating, 1 is hot water, and 2 is neither.
  EXPECT_TRUE(TFormDriverAnalysis::HeatingSystem(0) && TFormDriverAnalysis::HotWaterSystem(1));
  EXPECT_FALSE(TFormDriverAnalysis::HeatingSystem(2) || TFormDriverAnalysis::HotWaterSystem(2));
}

TEST(AnalysisForm, TheChosenSystemIsFetchedAndTheSummaryFollowsAnAnalysisOnly) {
  TFakeCommands commands;
  TFormDriverAnalysis logic(nullptr, &commands);
  TDevice device = HeatMeter();
  QString caption, error;
  logic.SelectDevice(&device, QStringLiteral("Школа [№7]"), caption);
  ASSERT_TRUE(logic.Show(nullptr, 1, caption, 0, 1, true, false, error)) << error.toStdString();
  // Compares addresses, so the fetch must get the meter's own record and not a copy of it.
  EXPECT_EQ(commands.AskedSystem, &device.Systems.Items[2]); // the second one offered
  const charts::TAnalysisTexts texts = logic.Texts();
  EXPECT_EQ(texts.Period, QStringLiteral("за период с 00:00 10.01.2024 по 03:00 10.01.2024"));
  EXPECT_TRUE(texts.Message.contains(QStringLiteral("выше заданной температуры — 1 раз(а)")));
  // The name's brackets and number sign must reach the subtitle unchanged.
  EXPECT_TRUE(logic.Charts()->Spec().Subtitle.contains(QStringLiteral("Школа [№7]")));

  // The same object is shown again with the analysis flag off, so the title and message of the
  // first run must be gone.
  ASSERT_TRUE(logic.Show(nullptr, 0, caption, 0, 1, false, false, error));
  EXPECT_EQ(logic.Texts().Title, QString());
  EXPECT_EQ(logic.Texts().Message, QString());
}

// Seconds are cut and not rounded: 07:45:59 gives 07:45.
TEST(AnalysisForm, MomentKeepsTheMinuteAndPlaceFallsBackWithoutAnAddress) {
  EXPECT_DOUBLE_EQ(TFormDriverAnalysis::Moment(QDate(2024, 1, 10), QTime(7, 45, 59)),
                   EncodeDateTime(2024, 1, 10, 7, 45));
  // No address is set, so the label says so in brackets after the object and the serial; a null
  // terminal gives an empty label.
  TTerminal t;
  t._Object._Type = QStringLiteral("Школа");
  t._Object.Name = QStringLiteral("№ 43");
  t.Serial = 200175;
  EXPECT_EQ(TFormDriverAnalysis::Place(&t), QStringLiteral("Школа № 43, ТСД №200175 (адрес не указан)"));
  EXPECT_EQ(TFormDriverAnalysis::Place(nullptr), QString());
}
