// The report view's logic behind fake views: system captions and the way
// back from a caption, period pickers, the report and abnormal-situation
// lists, red rows, the column chooser and failed loads.
#include "controller/FormDriver.h"
#include "controller/Labels.h"
#include "controller/ReportViews.h"
#include "core/FormatSettings.h"
#include "driver/DriverClient.h"
#include "support/Records.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Records what the controller lays out so that the tests can compare it. It checks nothing itself:
// a group number or a cell count is stored as given. Groups, items and columns are numbered from 0
// in the order of adding.
struct TFakeList : IReportList {
  struct TItem {
    int group;
    QString caption;
    QStringList sub;
  };
  QStringList columns;
  std::vector<std::pair<QString, bool>> groups;
  std::vector<TItem> items;
  bool groupView = false;
  int depth = 0, fits = 0, repaints = 0;

  void BeginUpdate() override { ++depth; }
  void EndUpdate() override { --depth; }
  // groupView and the counters survive a Clear, so a test sees the last value passed to
  // SetGroupView, and the calls of earlier fills add up.
  void Clear() override {
    columns.clear();
    groups.clear();
    items.clear();
  }
  void SetGroupView(bool on) override { groupView = on; }
  bool GroupView() const override { return groupView; }
  int AddColumn(const QString &caption) override {
    columns << caption;
    return int(columns.size()) - 1;
  }
  int AddGroup(const QString &header, bool collapsible) override {
    groups.emplace_back(header, collapsible);
    return int(groups.size()) - 1;
  }
  // caption is the text of the first column and sub holds the cells after it, so sub[0] stands
  // under columns[1].
  int AddItem(int group, const QString &caption, const QStringList &sub) override {
    items.push_back({group, caption, sub});
    return int(items.size()) - 1;
  }
  int ItemCount() const override { return int(items.size()); }
  int ColumnCount() const override { return int(columns.size()); }
  void FitColumns() override { ++fits; }
  // The shift is far larger than the points passed in the tests, so a point that was not converted
  // shows at once: (30, 4) must come back as (1030, 2004).
  QPoint ClientToScreen(const QPoint &p) const override { return p + QPoint(1000, 2000); }
  void Repaint() override { ++repaints; }

  QStringList Captions() const {
    QStringList out;
    for (const TItem &i : items)
      out << i.caption;
    return out;
  }
};

struct TFakeCombo : IComboBox {
  QStringList items;
  int index = -1;
  void Clear() override {
    items.clear();
    index = -1;
  }
  void AddItem(const QString &caption) override { items << caption; }
  int Count() const override { return int(items.size()); }
  int ItemIndex() const override { return index; }
  void SetItemIndex(int i) override { index = i; }
  QString Text() const override { return items.value(index); }
};

struct TFakePicker : IDateTimePicker {
  QString name;
  bool visible = true;
  // A text that no test expects from the controller tells a format that was not set from one reset
  // to the empty string.
  QString format = QStringLiteral("unset");
  double value = 0;
  // The controller receives the pickers' changes through one method and tells them apart by this
  // name.
  explicit TFakePicker(const QString &n) : name(n) {}
  QString Name() const override { return name; }
  void SetVisible(bool v) override { visible = v; }
  void SetDisplayFormat(const QString &f) override { format = f; }
  double Value() const override { return value; }
  void SetValue(double days) override { value = days; }
};

struct TFakeLabel : ILabel {
  bool visible = true;
  QString caption = QStringLiteral("unset");
  void SetVisible(bool v) override { visible = v; }
  void SetCaption(const QString &c) override { caption = c; }
};

struct TFakeMenu : IPopupMenu {
  QStringList entries; // "check:name:caption:1", "-", "item:name:caption"
  TClick click;
  // Stays empty until Popup is called, so a chooser that refuses to open can be told from one
  // opened at point (0, 0).
  std::optional<QPoint> shownAt;
  void Clear() override { entries.clear(); }
  void AddCheckItem(const QString &name, const QString &caption, bool checked) override {
    entries << QStringLiteral("check:%1:%2:%3").arg(name, caption).arg(int(checked));
  }
  void AddSeparator() override { entries << QStringLiteral("-"); }
  void AddItem(const QString &name, const QString &caption) override {
    entries << QStringLiteral("item:%1:%2").arg(name, caption);
  }
  void SetOnClick(TClick onClick) override { click = std::move(onClick); }
  void Popup(const QPoint &p) override { shownAt = p; }
};

// The controller with its fill steps reachable.
struct TController : TFormDriverClient {
  using TFormDriverClient::FillErrorsList;
  using TFormDriverClient::FillReportList;
};

using records::Column;
using records::Row;
using records::System;

// A terminal with a full label, one meter and the report's shape.
struct ReportViewList : ::testing::Test {
  TAddress root{QStringLiteral("root")};
  TTerminal terminal;
  TDevice *device = nullptr;
  TController controller;
  TFakeList list;

  // Builds four address levels, 0 to 3, from the region down to the house. device is taken after
  // SetDevicesCount, as there is no meter to point to before it.
  void SetUp() override {
    TAddress *region = root.AddChild(QStringLiteral("Башкортостан"), 0);
    TAddress *place = region->AddChild(QStringLiteral("Уфа"), 1);
    TAddress *area = place->AddChild(QStringLiteral("Кировский р-н"), 2);
    terminal.Address = area->AddChild(QStringLiteral("Ленина, 5"), 3);
    terminal._Object._Type = QStringLiteral("Жилой дом");
    terminal._Object.Name = QStringLiteral("№5");
    terminal.Serial = 1204;
    terminal.SetDevicesCount(1);
    device = &terminal.Devices[0];
    // For code 9 a system's caption is its bare name, so headers end in W1 without the kind in
    // brackets. Tests that need another caption or a column choice change the code.
    device->_Type = 9;
    device->Terminal = &terminal;
    device->Systems.Name = QStringLiteral("Выбор системы:");
    device->Systems.Items = {System(QStringLiteral("W1"), QStringLiteral("Отопление"))};
  }
  QString Label() const { return GetTerminalAddressSerialToStr(&terminal); }

  // An hourly report of 05.03.2024: rows 01:00 .. 24:00.
  TReport &Hours() {
    // Fills the controller's own report, which IsReportItemRed and the column chooser also read.
    // Columns are replaced but rows are appended, so a test that calls this twice gets further
    // rows unless it assigns Items.
    TReport &r = controller.Report();
    r.Device = device;
    r.System = &device->Systems.Items[0];
    r._Type = rtHour;
    r.Up = EncodeDateTime(2024, 3, 5);
    r.Down = r.Up + 1;
    r.Columns = {Column(QStringLiteral("Дата")), Column(QStringLiteral("Q"), QStringLiteral("Гкал")),
                 Column(QStringLiteral("t1"), QStringLiteral("°C")), Column(QStringLiteral("Hidden"), {}, false),
                 Column(QStringLiteral("Код"))};
    // The 24th row is 00:00 of the same day plus one, that is midnight of 6 March, because h % 24
    // is 0. Rows have four cells for the four columns after the date, so x belongs to Hidden.
    // Hours 5, 10, 15 and 20 lack data, which are rows 4, 9, 14 and 19.
    for (int h = 1; h <= 24; ++h)
      r.Items.push_back(Row(EncodeDateTime(2024, 3, 5, h % 24) + (h == 24 ? 1 : 0),
                            {QString::number(h), QStringLiteral("70.5"), QStringLiteral("x"), QStringLiteral("0")},
                            h % 5 == 0 ? rdsNoData : rdsNormal));
    return r;
  }
};

} // namespace

// ---------------------------------------------------------------- systems

TEST(ReportViewSystems, CaptionByModelCode) {
  TFormDriverClient c;
  // plain has no third argument and named has one. The cases show what becomes of it: codes 3 and
  // 25 put it in the brackets, 7, 18 and 22 keep the kind there, and 9 adds no brackets. Code 0
  // and a null system give an empty caption.
  const TDeviceSystem plain = System(QStringLiteral("Система 1"), QStringLiteral("Отопление"));
  const TDeviceSystem named = System(QStringLiteral("Система 2"), QStringLiteral("ГВС"), QStringLiteral("ГВС корпус Б"));
  struct {
    int code;
    const TDeviceSystem *system;
    QString caption;
  } cases[] = {
      {0, &plain, {}},
      {2, &plain, QStringLiteral("Система 1 (Отопление)")},
      {3, &named, QStringLiteral("Система 2 (ГВС корпус Б)")},
      {24, &plain, QStringLiteral("Система 1 (Отопление)")},
      {25, &named, QStringLiteral("Система 2 (ГВС корпус Б)")},
      {7, &named, QStringLiteral("Система 2 (ГВС)")},
      {8, &plain, QStringLiteral("Система 1 (Отопление)")},
      {18, &named, QStringLiteral("Система 2 (ГВС)")},
      {22, &named, QStringLiteral("Система 2 (ГВС)")},
      {9, &named, QStringLiteral("Система 2")},
      {1, &plain, QStringLiteral("Система 1")},
      {2, nullptr, {}},
  };
  for (auto &k : cases)
    EXPECT_EQ(c.GetSystemCaption(k.system, k.code), k.caption) << k.code;
}

TEST(ReportViewSystems, ChooserListsCaptionsAndFindSystemMapsThemBack) {
  TDevice tem;
  tem._Type = 2; // ТЭМ-104
  tem.Systems.Name = QStringLiteral("Выбор системы:");
  tem.Systems.Items = {System(QStringLiteral("Система 1"), QStringLiteral("Отопление")),
                       System(QStringLiteral("Система 10"), QStringLiteral("ГВС"), QStringLiteral("Душевые")),
                       System(QString(), QString())};
  TFormDriverClient c;
  TFakeCombo combo;
  combo.items = {QStringLiteral("old")};
  QString caption;
  // UpdateSystems also sets the meter that FindSystem searches, since FindSystem takes a caption
  // alone. It must therefore run before the lookups below.
  ASSERT_TRUE(c.UpdateSystems(&tem, &combo, caption));
  EXPECT_EQ(caption, QStringLiteral("Выбор системы:"));
  // The nameless system's caption " ()" is not blank, so it stays listed.
  EXPECT_EQ(combo.items, (QStringList{QStringLiteral("Система 1 (Отопление)"), QStringLiteral("Система 10 (Душевые)"),
                                      QStringLiteral(" ()")}));
  EXPECT_EQ(combo.index, 0);
  // Comparing addresses shows that the result points into the meter's own list and is not a copy,
  // so it must not be used after Systems.Items changes.
  EXPECT_EQ(c.FindSystem(QStringLiteral("Система 1 (Отопление)")), &tem.Systems.Items[0]);
  EXPECT_EQ(c.FindSystem(QStringLiteral("Система 10 (Душевые)")), &tem.Systems.Items[1])
      << "an exact caption wins over a shorter name inside it";
  EXPECT_EQ(c.FindSystem(QStringLiteral("Система 1")), &tem.Systems.Items[0]);
  EXPECT_EQ(c.FindSystem(QStringLiteral("Система 3 (ГВС)")), nullptr);
  EXPECT_EQ(c.FindSystem(QString()), nullptr);

  // A model without captions lists nothing but still succeeds; no meter fails.
  tem._Type = 0;
  ASSERT_TRUE(c.UpdateSystems(&tem, &combo, caption));
  EXPECT_TRUE(combo.items.isEmpty());
  EXPECT_EQ(combo.index, -1);
  combo.items = {QStringLiteral("old")};
  // Without a meter the call returns false but still empties the combo box, and the earlier meter
  // is forgotten: the name found a few lines above no longer gives a system.
  EXPECT_FALSE(c.UpdateSystems(nullptr, &combo, caption));
  EXPECT_TRUE(combo.items.isEmpty());
  EXPECT_EQ(c.FindSystem(QStringLiteral("Система 1")), nullptr);
}

// ---------------------------------------------------------------- period pickers

TEST(ReportViewPeriod, PickersAndLabelsByReportType) {
  // labelUp "unset" for rtErrors means that the label's caption is left as it was, while its
  // picker stays visible and gets its format. An empty format replaces the fake's "unset", so it
  // is a reset and not an omission.
  struct {
    TReportType type;
    QString labelUp, upFormat;
    bool downShown;
  } cases[] = {
      {rtHour, QStringLiteral("Выбор суток:"), QString(), false},
      {rtDaily, QStringLiteral("Выбор месяца:"), QStringLiteral("MM.yyyy"), false},
      {rtMonthly, QStringLiteral("Выбор года:"), QStringLiteral("yyyy"), false},
      {rtAny, QStringLiteral("Начала отсчета:"), QString(), true},
      {rtErrors, QStringLiteral("unset"), QString(), false},
  };
  TFormDriverClient c;
  TFakePicker up(QStringLiteral("DTPUp")), down(QStringLiteral("DTPDown")), other(QStringLiteral("DTPOther"));
  // The remembered period comes from the pickers' change reports.
  up.value = EncodeDateTime(2024, 2, 10, 13);
  down.value = EncodeDateTime(2024, 3, 1);
  // Reported last, so its 1999 date would overwrite a remembered one if the controller did not
  // check the picker's name.
  other.value = EncodeDateTime(1999, 1, 1);
  c.OnDateTimePickerChange(&up);
  c.OnDateTimePickerChange(&down);
  c.OnDateTimePickerChange(&other);
  for (auto &k : cases) {
    // New controls for each type start with value 0 and texts "unset", so what is checked was
    // written by this very call.
    TFakePicker u(QStringLiteral("DTPUp")), d(QStringLiteral("DTPDown"));
    TFakeLabel lu, ld;
    ASSERT_TRUE(c.UpdataDateTime(k.type, &u, &d, &lu, &ld));
    EXPECT_EQ(lu.caption, k.labelUp) << k.type;
    EXPECT_TRUE(lu.visible && u.visible);
    EXPECT_EQ(u.format, k.upFormat) << k.type;
    EXPECT_EQ(d.format, QString());
    EXPECT_EQ(d.visible, k.downShown) << k.type;
    EXPECT_EQ(ld.visible, k.downShown) << k.type;
    if (k.downShown) {
      EXPECT_EQ(ld.caption, QStringLiteral("Конец отсчета:"));
    }
    // up was set to 13:00, so the time of day has to survive along with the date, whatever the
    // report type. The comparison is by the second because the values are fractions of a day.
    EXPECT_TRUE(SameSecond(u.value, up.value)) << k.type;
    EXPECT_TRUE(SameSecond(d.value, down.value)) << k.type;
  }
  TFakePicker u(QStringLiteral("DTPUp"));
  TFakeLabel l;
  EXPECT_FALSE(c.UpdataDateTime(rtHour, &u, nullptr, &l, &l)) << "a missing control is an error, not a crash";
}

// ---------------------------------------------------------------- report list

TEST_F(ReportViewList, HourlyReportCaptionsColumnsAndHeader) {
  ASSERT_FALSE(Label().isEmpty());
  TReport &r = Hours();
  ASSERT_TRUE(controller.FillReportList(&list, &r));
  EXPECT_EQ(list.depth, 0);
  EXPECT_TRUE(list.groupView);
  ASSERT_EQ(list.groups.size(), 1u);
  EXPECT_EQ(list.groups[0].first, Label() + QStringLiteral(". Отчетные данные за 05.03.2024, W1"));
  // Units in brackets right after the name; a unit-less column by its name;
  // hidden columns are left out.
  EXPECT_EQ(list.columns, (QStringList{QStringLiteral("Дата"), QStringLiteral("Q(Гкал)"), QStringLiteral("t1(°C)"),
                                       QStringLiteral("Код")}));
  ASSERT_EQ(list.items.size(), 24u);
  EXPECT_EQ(list.items[0].caption, QStringLiteral("01:00:00"));
  EXPECT_EQ(list.items[22].caption, QStringLiteral("23:00:00"));
  // This row holds midnight of 6 March, yet it is shown as the end of the day it closes and not as
  // 00:00:00.
  EXPECT_EQ(list.items[23].caption, QStringLiteral("24:00:00"));
  EXPECT_EQ(list.items[0].group, 0);
  // Three cells remain of four: the x under Hidden is dropped with its column, so cells and
  // columns stay in step.
  EXPECT_EQ(list.items[0].sub, (QStringList{QStringLiteral("1"), QStringLiteral("70.5"), QStringLiteral("0")}));
  EXPECT_GE(list.fits, 1);

  // Rows without data are red, only while a report is shown.
  for (int i = 0; i < 24; ++i)
    EXPECT_EQ(controller.IsReportItemRed(i), (i + 1) % 5 == 0) << i;
  EXPECT_FALSE(controller.IsReportItemRed(-1));
  EXPECT_FALSE(controller.IsReportItemRed(24));
  // r refers to the controller's own report, so the change of type reaches IsReportItemRed without
  // another fill. Row 4 was red a moment ago.
  r._Type = rtNone;
  EXPECT_FALSE(controller.IsReportItemRed(4));
}

TEST_F(ReportViewList, HeaderAndRowCaptionsByReportType) {
  // Daily and monthly headers take the period from Up: the monthly case ends in December 2024 and
  // still reads 2023. rtAny names both ends. Row captions follow the type too, cut to the month
  // for rtMonthly and to the time for rtHour.
  struct {
    TReportType type;
    double up, down, row;
    QString period, caption;
  } cases[] = {
      {rtDaily, EncodeDateTime(2024, 3, 1), EncodeDateTime(2024, 3, 31), EncodeDateTime(2024, 3, 7),
       QStringLiteral("03.2024"), QStringLiteral("07.03.2024")},
      {rtMonthly, EncodeDateTime(2023, 1, 1), EncodeDateTime(2024, 12, 31), EncodeDateTime(2023, 11, 1),
       QStringLiteral("2023"), QStringLiteral("11.2023")},
      {rtAny, EncodeDateTime(2024, 2, 28), EncodeDateTime(2024, 3, 2), EncodeDateTime(2024, 2, 29),
       QStringLiteral("период с 28.02.2024 по 02.03.2024"), QStringLiteral("29.02.2024")},
      {rtHour, EncodeDateTime(2024, 3, 5), EncodeDateTime(2024, 3, 6), EncodeDateTime(2024, 3, 5, 1),
       QStringLiteral("05.03.2024"), QStringLiteral("01:00:00")},
  };
  device->_Type = 22; // a model whose caption carries the kind
  for (auto &k : cases) {
    TReport &r = Hours();
    r._Type = k.type;
    r.Up = k.up;
    r.Down = k.down;
    r.Items = {Row(k.row, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")})};
    ASSERT_TRUE(controller.FillReportList(&list, &r));
    ASSERT_EQ(list.groups.size(), 1u);
    EXPECT_EQ(list.groups[0].first, Label() + QStringLiteral(". Отчетные данные за ") + k.period +
                                        QStringLiteral(", W1 (Отопление)"));
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].caption, k.caption);
  }
  // Without a meter nothing is laid out, and the old rows are gone.
  TReport empty;
  // A default report has no meter. The fill fails, but the list has been cleared by then, so rows
  // of another report do not stay behind.
  EXPECT_FALSE(controller.FillReportList(&list, &empty));
  EXPECT_TRUE(list.items.empty() && list.columns.isEmpty() && list.groups.empty());
}

// The headers are the operator's: channels by the names given them, the
// meters' Latin field names in Russian; the report keeps the server's names.
TEST_F(ReportViewList, HeadersShowTheOperatorsNames) {
  device->PulseChannels.resize(2);
  // ChannelName is the name the server's column carries and Name is the operator's. The second
  // channel has no Name set, so its column keeps the received text.
  device->PulseChannels[0].ChannelName = QStringLiteral("Канал 1");
  device->PulseChannels[0].Name = QStringLiteral("ГВС обратка");
  device->PulseChannels[1].ChannelName = QStringLiteral("Канал 2"); // not named
  TReport &r = Hours();
  const QStringList received = {"Канал 1", "Канал 2", "MeanT3", "PowerFlagPR1", "WorkTimeOT", "StateWord",
                                "HSFlags", "ControlData", "WorkStatusTS", "MeanTx", "n"};
  const QStringList shown = {"ГВС обратка(м3)", "Канал 2(м3)", "Tср.взв.3(°C)", "Питание ПР1", "Наработка ОТ(ч)",
                             "Слово состояния", "Флаги НС", "Контроль", "Состояние ТС", "MeanTx", "n(ч)"};
  r.Columns = {Column(QStringLiteral("Дата"))};
  for (const QString &name : received) {
    const QString unit = name.startsWith(u'К') ? QStringLiteral("м3")
                         : name.startsWith(QLatin1String("MeanT3")) ? QStringLiteral("°C")
                         : name == QLatin1String("WorkTimeOT") || name == QLatin1String("n") ? QStringLiteral("ч")
                                                                                              : QString();
    r.Columns.push_back(Column(name, unit));
  }
  ASSERT_TRUE(controller.FillReportList(&list, &r));
  EXPECT_EQ(list.columns, QStringList{QStringLiteral("Дата")} + shown);
  // Columns[0] is the date, hence the + 1. The translated header goes to the list and must not be
  // written back into the report.
  for (int j = 0; j < received.size(); ++j)
    EXPECT_EQ(r.Columns[size_t(j) + 1].Name, received[j]);
}

TEST_F(ReportViewList, PulseChannelShowsTheDateAndItsReading) {
  TPulseChannel channel;
  channel.ChannelName = QStringLiteral("Канал 1");
  channel.Name = QStringLiteral("Подъезд 1");
  channel.PulseDevice._Type = QStringLiteral("ВСХ-15");
  channel.PulseDevice.Name = QStringLiteral("Водосчетчик");
  channel.PulseDevice.Serial = QStringLiteral("77");
  // A selected pulse channel narrows the report to the date and that channel's column. channel is
  // local to the test, so the pointer is good just until the test ends.
  device->SelectedPulseChannel = &channel;
  const QString label = GetPulseChannelName(&channel);
  ASSERT_FALSE(label.isEmpty());

  struct {
    const char *name;
    QString channelColumn;
  } cases[] = {{"named by the full channel label", label}, {"named by the channel alone", QStringLiteral("Канал 1")}};
  // The channel's column is third, so its cell is the second one, b. a and c belong to the
  // neighbouring channels and must go with their columns, and the header reads Расход whichever
  // name the column came under.
  for (auto &k : cases) {
    TReport &r = Hours();
    r.Columns = {Column(QStringLiteral("Дата")), Column(QStringLiteral("Канал 0"), QStringLiteral("м3")),
                 Column(k.channelColumn, QStringLiteral("м3")), Column(QStringLiteral("Канал 2"), QStringLiteral("м3"))};
    r.Items = {Row(EncodeDateTime(2024, 3, 5, 1), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})};
    ASSERT_TRUE(controller.FillReportList(&list, &r)) << k.name;
    EXPECT_EQ(list.columns, (QStringList{QStringLiteral("Дата"), QStringLiteral("Расход(м3)")})) << k.name;
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].sub, QStringList{QStringLiteral("b")}) << k.name;
    // The report keeps its own names and choice: they are what the server stores.
    EXPECT_EQ(r.Columns[2].Name, k.channelColumn);
    EXPECT_TRUE(r.Columns[1].Show && r.Columns[3].Show);
  }
}

// ---------------------------------------------------------------- abnormal situations

TEST_F(ReportViewList, ErrorListGroupsPerDayAndStopsRedRows) {
  // The hourly report stays in the controller beside the errors; the checks of row 4 at the end
  // look at its fifth row, an hour without data.
  Hours();
  TReportErrors &e = controller.Errors();
  e.Device = device;
  e.System = &device->Systems.Items[0];
  e._Type = rtDaily;
  e.Up = EncodeDateTime(2024, 3, 1);
  e.Columns = {Column(QStringLiteral("Дата")), Column(QStringLiteral("Код"), {}, false),
               Column(QStringLiteral("Текст ошибки"))};
  // Days without errors have no entry and so no group: days 3 and 9 give two groups of two rows.
  // Rows 0 and 1 go to group 0, rows 2 and 3 to group 1.
  for (int day : {3, 9}) {
    TReportDayErrors d;
    d.Day = EncodeDateTime(2024, 3, day);
    d.Items = {Row(EncodeDateTime(2024, 3, day, 4, 30), {QStringLiteral("12"), QStringLiteral("Нет питания")}),
               Row(EncodeDateTime(2024, 3, day, 17), {QStringLiteral("3"), QStringLiteral("Обрыв датчика")})};
    e.Items.push_back(d);
  }
  ASSERT_TRUE(controller.FillErrorsList(&list, &e));
  EXPECT_EQ(list.columns, (QStringList{QStringLiteral("Дата"), QStringLiteral("Код"), QStringLiteral("Текст ошибки")}))
      << "every column, shown or not";
  EXPECT_TRUE(list.groupView);
  ASSERT_EQ(list.groups.size(), 2u);
  EXPECT_EQ(list.groups[1].first, Label() + QStringLiteral(". Нештатные ситуации за 09.03.2024"));
  EXPECT_TRUE(list.groups[0].second && list.groups[1].second) << "day groups collapse";
  ASSERT_EQ(list.items.size(), 4u);
  EXPECT_EQ(list.items[1].group, 0);
  EXPECT_EQ(list.items[2].group, 1);
  EXPECT_EQ(list.items[2].caption, QStringLiteral("04:30:00"));
  EXPECT_EQ(list.items[2].sub, (QStringList{QStringLiteral("12"), QStringLiteral("Нет питания")}));

  // Abnormal situations that did not come leave the report on screen with
  // its red rows.
  ASSERT_TRUE(controller.IsReportItemRed(4));
  TDriverClient offline;
  controller.SetDriver(&offline);
  EXPECT_FALSE(controller.UpdateReportErrors(&list, device, rtDaily, QStringLiteral("W1"), e.Up, e.Up));
  EXPECT_FALSE(controller.ReportError().isEmpty());
  EXPECT_TRUE(controller.IsReportItemRed(4));
}

TEST_F(ReportViewList, EmptyErrorListSaysSoInOneRow) {
  // period begins with the quote that closes the system's name, and its wording follows the type:
  // a day for rtHour, a month for rtDaily.
  struct {
    TReportType type;
    QString period;
  } cases[] = {{rtHour, QStringLiteral("\" за выбранный день (05.03.2024)")},
               {rtDaily, QStringLiteral("\" за выбранный месяц (03.2024)")}};
  for (auto &k : cases) {
    TReportErrors &e = controller.Errors();
    // Errors() returns the same object in both rounds, so what the last round left is dropped
    // before the fields are set again.
    e.Clear();
    e.Device = device;
    e.System = &device->Systems.Items[0];
    e._Type = k.type;
    e.Up = EncodeDateTime(2024, 3, 5);
    list.AddGroup(QStringLiteral("old"), false);
    // False means that there were no errors to list, although one row is written. Grouping is off
    // and the single column has no caption, so the row reads as a plain message.
    EXPECT_FALSE(controller.FillErrorsList(&list, &e));
    EXPECT_EQ(list.columns, QStringList{QString()});
    EXPECT_TRUE(list.groups.empty());
    EXPECT_FALSE(list.groupView);
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].caption, Label() + QStringLiteral(". У системы \"W1") + k.period +
                                         QStringLiteral(" на сервере отсутствуют нештатные ситуации"));
  }
}

// ---------------------------------------------------------------- column chooser

TEST_F(ReportViewList, ColumnChooserOnlyForModelsThatKeepAChoice) {
  for (quint8 code : {1, 4, 13, 5, 11, 2, 9}) {
    device->_Type = code;
    TReport &r = Hours();
    // The chooser takes no list, so it relies on the one filled last to turn the point into screen
    // coordinates. The fill must come first.
    ASSERT_TRUE(controller.FillReportList(&list, &r));
    TFakeMenu menu;
    const bool shown = controller.UpdateReportColumns(&menu, QPoint(30, 4));
    if (code == 2 || code == 9) {
      EXPECT_FALSE(shown) << int(code);
      EXPECT_FALSE(menu.shownAt) << int(code);
      EXPECT_TRUE(menu.entries.isEmpty()) << int(code);
      continue;
    }
    ASSERT_TRUE(shown) << int(code);
    // The date column is not offered, so it can't be hidden here. Names come without units, the
    // final digit is the column's Show, and a hidden column is listed so that it can be brought
    // back.
    EXPECT_EQ(menu.entries, (QStringList{QStringLiteral("check:Q:Q:1"), QStringLiteral("check:t1:t1:1"),
                                         QStringLiteral("check:Hidden:Hidden:0"), QStringLiteral("check:Код:Код:1"),
                                         QStringLiteral("-"), QStringLiteral("item:Reset:По умолчанию")}))
        << int(code);
    EXPECT_EQ(menu.shownAt, QPoint(1030, 2004)) << "the list's point, on the screen";
  }
  // Not while abnormal situations are shown.
  controller.Report()._Type = rtErrors;
  TFakeMenu menu;
  EXPECT_FALSE(controller.UpdateReportColumns(&menu, QPoint()));
}

TEST_F(ReportViewList, UntickingAColumnHidesItAtOnce) {
  device->_Type = 4; // ИМ2300
  TReport &r = Hours();
  ASSERT_TRUE(controller.FillReportList(&list, &r));
  TFakeMenu menu;
  ASSERT_TRUE(controller.UpdateReportColumns(&menu, QPoint()));
  ASSERT_TRUE(menu.click);
  // No server here: storing the choice fails, but the list shows it.
  TDriverClient offline;
  controller.SetDriver(&offline);
  // Unticking must clear Show in the report and lay the list out again: the t1 header goes and so
  // does its cell 70.5, leaving 1 and 0.
  menu.click(QStringLiteral("t1"), false);
  EXPECT_FALSE(r.Columns[2].Show);
  EXPECT_EQ(list.columns, (QStringList{QStringLiteral("Дата"), QStringLiteral("Q(Гкал)"), QStringLiteral("Код")}));
  EXPECT_EQ(list.items[0].sub, (QStringList{QStringLiteral("1"), QStringLiteral("0")}));
  EXPECT_GE(list.repaints, 1);
  menu.click(QStringLiteral("Hidden"), true);
  EXPECT_EQ(list.columns, (QStringList{QStringLiteral("Дата"), QStringLiteral("Q(Гкал)"), QStringLiteral("Hidden"),
                                       QStringLiteral("Код")}));
  // An unknown name changes nothing.
  menu.click(QStringLiteral("Дата"), false);
  EXPECT_TRUE(r.Columns[0].Show);
}

// ---------------------------------------------------------------- failed loads

TEST_F(ReportViewList, FailedLoadKeepsTheReportOnScreenAndSaysWhy) {
  TDriverClient offline; // no connection: every command fails
  controller.SetDriver(&offline);
  // An empty why is part of any string, so the contains check passes for it and the separate
  // isEmpty check is the one that counts. The stems прибор and систем match whatever case ending
  // the message uses.
  struct {
    const char *name;
    TDevice *device;
    QString system;
    QString why; // a part of ReportError(); empty: any text
  } cases[] = {
      {"no meter", nullptr, QStringLiteral("W1"), QStringLiteral("прибор")},
      {"no system", device, QString(), QStringLiteral("систем")},
      {"unknown system", device, QStringLiteral("W7"), QStringLiteral("W7")},
      {"the server is not reached", device, QStringLiteral("W1"), QString()},
  };
  for (auto &k : cases) {
    TReport &r = Hours();
    ASSERT_TRUE(controller.FillReportList(&list, &r));
    // The fifth row is red before the load, so finding it red afterwards shows that the type and
    // rows of the report were kept, not just the list.
    ASSERT_TRUE(controller.IsReportItemRed(4));
    const size_t rows = list.items.size();
    const QStringList columns = list.columns;
    EXPECT_FALSE(controller.UpdateReport(&list, k.device, rtHour, k.system, r.Up, r.Up)) << k.name;
    EXPECT_EQ(list.items.size(), rows) << k.name;
    EXPECT_EQ(list.columns, columns) << k.name;
    EXPECT_TRUE(list.groupView);
    EXPECT_FALSE(controller.ReportError().isEmpty()) << k.name;
    EXPECT_TRUE(controller.ReportError().contains(k.why)) << k.name << ": " << controller.ReportError().toStdString();
    EXPECT_TRUE(controller.IsReportItemRed(4)) << k.name;
    // The "no meter" case passes a null device, which must not replace the meter of the report on
    // screen.
    EXPECT_EQ(controller.Report().Device, device) << "the report shown stays the controller's";
  }
}
