// The model table against the published tables: names, groups, print groups,
// chooser labels, system captions in each place, column choice, missing
// markers, the report request rules and the print checks, for every code.
#include "core/Models.h"
#include "driver/DriverClient.h"

#include <gtest/gtest.h>

#include <map>

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// Captions in the chooser, the record and the hint: '-' empty, 'n' the name,
// 'u' the name and the operator's kind (or the server's), 'k' the name and
// the server's kind.
struct TExpected {
  const char *name;
  const char *family;
  TDeviceGroup group;
  // Id of the print group in DevicesGroups(), or -1 for a code in none. The member lists in
  // PrintGroupsListTheirMembersAsPublished repeat this link from the other side, so moving a model
  // means changing both.
  int printGroup;
  const char *chooser;
  // One letter per place, in the order of the contexts array in the first test. "unn" gives the
  // kind in the chooser and the bare name in the record and the hint.
  const char *captions;
  bool columnChoice;
  // Picks which of two missing-value numbers the model must have; see the MissingMarker check.
  bool electricMarker;
  bool printNeedsLastData;
  bool fromMidnight;
  const char *lastWord;
  TLastDataPeriod lastPeriod;
  bool systemsCommand;
};

const char *const kHeatInput = "Выбор теплового ввода:";
const char *const kSystem = "Выбор системы:";
const char *const kSource = "Источник показаний:";
const char *const kHeatSystem = "Теплосистема: ";
const char *const kHourly = "Часовой";
const char *const kFinal = "Итоговый архив";
const auto H = dvgHeatMeter, E = dvgElectricMeter, P = dvgPulseMeter, N = dvgNone;

// Written from the tables of model names, device groups, chooser labels,
// system captions, decoder classes and the report request rules.
const std::map<int, TExpected> &Expected() {
  // Built on the first call and kept, so the row references and iterators taken by the tests stay
  // valid. The code is the key because names repeat: 15 and 16 share one, and 2 and 25 are both
  // "ТЭМ-104" with different families. Codes with no row here, such as 19, 20 and 26 to 254, are
  // checked against kUnknown.
  static const std::map<int, TExpected> rows = {
      // code  name                 family         grp print chooser     capt   cols   elec   last   midn   word    period            systems
      {0, {"Неизвестно", "", N, 0, "", "--n", false, false, false, false, kHourly, ldpToday, false}},
      {1, {"ВКТ-7", "Teplocom", H, 1, kHeatInput, "nnn", true, false, false, true, kFinal, ldpReport, true}},
      {2, {"ТЭМ-104", "Tem", H, 3, kSystem, "uuu", false, false, true, false, kHourly, ldpToday, true}},
      {3, {"ТЭМ-106", "Tem", H, 3, kSystem, "uuu", false, false, true, false, kHourly, ldpToday, true}},
      {4, {"ИМ2300", "Im2300", H, 7, kHeatInput, "nnn", true, false, false, false, "", ldpToday, true}},
      {5, {"Меркурий", "Mercury", E, 8, kSource, "nnn", true, true, false, false, kHourly, ldpToday, false}},
      {6, {"Aswega 94/1", "Aswega", H, 4, kSystem, "nnn", false, false, false, false, kHourly, ldpToday, false}},
      {7, {"СПТ941", "Logika", H, 6, kSource, "kkk", false, false, false, false, kHourly, ldpToday, false}},
      {8, {"СПТ941.10", "Logika", H, 6, kSource, "kkk", false, false, false, false, kHourly, ldpToday, false}},
      {9, {"Взлет ТСРВ-034", "Vzljot", H, 5, kHeatSystem, "nnn", false, false, false, false, kHourly, ldpToday, false}},
      {10, {"Взлет ТСРВ-026", "Vzljot", H, -1, kHeatSystem, "nnn", false, false, false, false, kHourly, ldpToday, false}},
      {11, {"Энергомера CE-301", "Ce301", E, 9, kSource, "nnn", true, true, false, false, kHourly, ldpToday, false}},
      {12, {"Аксион СР-01.16", "Axion", P, 10, kSystem, "nnn", false, false, false, false, kHourly, ldpToday, false}},
      {13, {"Термотроник ТВ7", "Termotronic", H, 2, kHeatInput, "nnn", true, false, false, false, kFinal,
            ldpFromDayBefore, false}},
      {14, {"Aswega 94/2", "Aswega", H, 4, kSystem, "nnn", false, false, false, false, kHourly, ldpToday, false}},
      {15, {"Aswega 94/2M", "Aswega", H, 4, kSystem, "nnn", false, false, false, false, kHourly, ldpToday, false}},
      {16, {"Aswega 94/2M", "Aswega", H, 4, kSystem, "nnn", false, false, false, false, kHourly, ldpToday, false}},
      {17, {"Взлет ТСРВ-024", "Vzljot", H, 5, kHeatSystem, "nnn", false, false, false, true, kHourly,
            ldpFromDayBefore, false}},
      {18, {"СПТ943", "Logika", H, -1, kSource, "kkk", false, false, false, false, kHourly, ldpToday, false}},
      {21, {"ВКТ-9", "Teplocom", H, -1, "", "nnn", false, false, false, false, kHourly, ldpToday, false}},
      {22, {"Взлет ТСРВ-042", "Vzljot", H, 5, kHeatSystem, "kkn", false, false, false, false, kHourly, ldpToday, false}},
      {23, {"Пульсар 10", "Pulsar", P, 10, kSystem, "nnn", false, false, false, false, kHourly, ldpToday, false}},
      {24, {"ТЭМ-104М", "Tem", H, 3, kSystem, "unn", false, false, false, false, kHourly, ldpToday, false}},
      {25, {"ТЭМ-104", "Tesmart", H, 3, kSystem, "unn", false, false, false, false, kHourly, ldpToday, false}},
      {255, {"Сводный отчет", "General", N, 11, kSystem, "nnn", false, false, false, false, kHourly, ldpToday, false}},
  };
  return rows;
}

// What a code without a model reads as.
const TExpected kUnknown = {"Неизвестно", "", N, -1, "", "nnn", false, false, false, false, kHourly, ldpToday, false};

// Works out the expected caption apart from SystemCaption, so the two can disagree. Under 'u' an
// empty UserType falls back to _Type: the name "Система 2" with _Type "ГВС" reads "Система 2
// (ГВС)".
QString Caption(char rule, const TDeviceSystem &s) {
  switch (rule) {
  case '-': return QString();
  case 'u': return s.Name + S(" (") + (s.UserType.isEmpty() ? s._Type : s.UserType) + S(")");
  case 'k': return s.Name + S(" (") + s._Type + S(")");
  default: return s.Name;
  }
}

TEST(Models, EveryCodeReadsAsItsPublishedRow) {
  // Two systems, one with the last text filled and one without, so both branches of the 'u' rule
  // are run.
  const TDeviceSystem named{S("Система 1"), S("ЦО"), S("Отопление"), 0};
  const TDeviceSystem unnamed{S("Система 2"), S("ГВС"), QString(), 0};
  // Covers the whole range of a quint8, so codes without a model are tested as well as the known
  // ones.
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const auto it = Expected().find(code);
    // Code 0 has a row of its own although it shares the unknown name: its print group is 0 where
    // kUnknown has -1, and its captions are empty outside the hint.
    const TExpected &e = it == Expected().end() ? kUnknown : it->second;
    const TModel &m = ModelOf(code);

    EXPECT_EQ(m.Name, S(e.name));
    EXPECT_EQ(DeviceTypeToStr(static_cast<quint8>(code)), S(e.name));
    EXPECT_EQ(m.Family, S(e.family));
    EXPECT_EQ(m.Group, e.group);
    EXPECT_EQ(m.PrintGroup, e.printGroup);
    EXPECT_EQ(DeviceChooserLabel(static_cast<quint8>(code)), S(e.chooser));
    EXPECT_EQ(m.ColumnChoice, e.columnChoice);
    // The largest unsigned and the largest signed 32-bit numbers. The first does not fit a signed
    // 32-bit integer, so the comparison is made in 64 bits.
    EXPECT_EQ(m.MissingMarker, e.electricMarker ? 4294967295LL : 2147483647LL);
    EXPECT_EQ(m.PrintNeedsLastData, e.printNeedsLastData);
    EXPECT_EQ(m.ReportFromMidnight, e.fromMidnight);
    EXPECT_EQ(m.LastDataWord, S(e.lastWord));
    EXPECT_EQ(m.LastDataPeriod, e.lastPeriod);
    EXPECT_EQ(m.SystemsCommand, e.systemsCommand);

    // The order must match the letters of captions, since k indexes both.
    const TSystemCaptionContext contexts[] = {sccChooser, sccRecord, sccHint};
    for (int k = 0; k < 3; ++k)
      for (const TDeviceSystem *s : {&named, &unnamed})
        EXPECT_EQ(SystemCaption(*s, code, contexts[k]), Caption(e.captions[k], *s)) << "context " << k;

    TDevice device;
    device._Type = static_cast<quint8>(code);
    // SystemToStr has to give the record's caption. The enum value is used directly as an index
    // here, so sccRecord must stay 1, the place of the record's letter.
    EXPECT_EQ(device.SystemToStr(named), Caption(e.captions[sccRecord], named));
  }
}

TEST(Models, ListHoldsEveryModelOnceInCodeOrder) {
  const auto &models = Models();
  // With code 0 left out, 24 of the 25 rows remain; code 255 counts as a model.
  ASSERT_EQ(models.size(), Expected().size() - 1); // code 0 is no model
  // Starting from 0 and demanding a strictly greater code rules out code 0, duplicates and
  // disorder in one check.
  int previous = 0;
  for (const TModel &m : models) {
    EXPECT_GT(m.Code, previous);
    // Compares addresses: ModelOf must return the list's own element, not an equal copy.
    EXPECT_EQ(&ModelOf(m.Code), &m);
    previous = m.Code;
  }
  // Codes outside a byte share the object that the gap code 19 gets. Cut down to a byte, -1 would
  // become 255 and 256 would become 0, and both of those have rows of their own.
  EXPECT_EQ(&ModelOf(-1), &ModelOf(19));
  EXPECT_EQ(&ModelOf(256), &ModelOf(19));
}

TEST(Models, PrintGroupsListTheirMembersAsPublished) {
  struct {
    int id;
    const char *name;
    std::vector<quint8> members;
  } groups[] = {
      {0, "По умолчанию", {0}},
      {1, "Теплоком ВКТ-7", {1}},
      {2, "Термотроник ТВ7", {13}},
      {3, "ТЭМ-104, ТЭМ-104М, ТЭМ-106", {2, 3, 24, 25}},
      {4, "Aswega 94, 94/2, 94/2M", {6, 14, 15, 16}},
      {5, "Взлет ТСРВ-024, ТСРВ-034, ТСРВ-042", {9, 17, 22}},
      {6, "Логика СПТ 941, СПТ 941.10", {7, 8}},
      {7, "Маяк ИМ2300", {4}},
      {8, "Меркурий 230", {5}},
      {9, "Энергомера CE-301", {11}},
      {10, "Axion SR-01.16, Пульсар 10", {12, 23}},
      {11, "Сводный отчет", {255}},
  };
  const auto &table = DevicesGroups();
  // An ASSERT, because the loop indexes groups by the size of table; a longer table would read
  // past the end.
  ASSERT_EQ(table.size(), std::size(groups));
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].ID, groups[i].id);
    EXPECT_EQ(table[i].Name, S(groups[i].name));
    EXPECT_EQ(table[i].DeviceTypes, groups[i].members) << groups[i].id;
    for (quint8 code : groups[i].members)
      EXPECT_EQ(FindDevicesGroup(code), &table[i]) << int(code);
  }
  // Codes 10, 18 and 21 are known models without a print group, the others are no models. Both get
  // null and not the default group 0, so callers have to handle null.
  for (int code : {10, 18, 19, 21, 26, 254})
    EXPECT_EQ(FindDevicesGroup(static_cast<quint8>(code)), nullptr) << code;
}

} // namespace
