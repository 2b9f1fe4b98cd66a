#pragma once
// A small metering network for the terminal-tree tests, and a tree view that
// records what the category asks of it.
//
//   Башкортостан / г. Уфа / Советский / ул. Ленина, 5   <- T1 (1204)
//                                     / ул. Ленина, 5а  <- T2 (1100, offline)
//                                     / ул. Ленина, 5/1 <- T3 (1300)
//                          / Кировский / ул. Мира, 10   (no terminal)
//                / пос. Чишмы / Центр / ул. Школьная, 3 <- T5 (1500)
//   T4 (1400) has no address (AddressRID 0).
//
//   Providers: "УК Север" (phone) T1 T2 T3; "УК Юг" (blank phone) T3 T4 T5 and
//   an entry for an unknown terminal. Groups: "Жилфонд" (RID 10, count 3):
//   T1 T2 T5; "Образование" (RID 20, count 1): T3 T4.
#include "category/Category.h"
#include "category/CategoryAddressTree.h"
#include "category/CategoryObjectsGroups.h"
#include "category/CategorySimple.h"
#include "category/CategoryModel.h"
#include "category/UIARMfrmMain.h"
#include "core/Types.h"
#include "support/Records.h"

#include <QString>

#include <memory>
#include <vector>

namespace treefixture {

// Meters of this network are on bus address 1 unless said otherwise.
inline TDevice Meter(qint32 rid, quint8 code, TDeviceGroup group, const QString &serial, int network = 1) {
  return records::Meter(rid, code, group, serial, network);
}

inline TPulseChannel Channel(const QString &channelName, const QString &name, TPulseDeviceType type,
                             const QString &serial, qint32 pulseRid) {
  TPulseChannel c;
  c.ChannelName = channelName;
  c.Name = name;
  c.PulseDevice.RID = pulseRid;
  c.PulseDevice.Type = type;
  c.PulseDevice._Type = type == pdtWaterMeter ? QStringLiteral("Счетчик ХВС") : QStringLiteral("Счетчик газа");
  c.PulseDevice.Name = type == pdtWaterMeter ? QStringLiteral("ВСХ-15") : QStringLiteral("ВК-G4");
  c.PulseDevice.Serial = serial;
  return c;
}

struct TNetwork {
  TDirectoryLists lists;
  TTerminal *T1 = nullptr, *T2 = nullptr, *T3 = nullptr, *T4 = nullptr, *T5 = nullptr;

  TTerminal *AddTerminal(qint32 rid, qint32 serial, const QString &type, const QString &name, qint32 address,
                         qint32 group, TTerminalOperatorType op, bool online, std::vector<TDevice> devices) {
    TTerminal t;
    t.RID = rid;
    t.Serial = serial;
    t._Object.RID = rid + 100;
    t._Object._Type = type;
    t._Object.Name = name;
    t._Object.AddressRID = address;
    t._ObjectGroup.RID = group;
    t._Operator.SetSelf(op);
    t.Status = online;
    t.Model._Type = QStringLiteral("ТСД-GSM");
    t.Model.Num = QStringLiteral("03");
    t.Firmware = QStringLiteral("3.1.2");
    return records::AddTerminal(lists.Terminals, t, std::move(devices));
  }

  TNetwork() {
    TAddress &root = lists.Address;
    const QString region = QStringLiteral("Башкортостан");
    const QString ufa = QStringLiteral("г. Уфа");
    const QString sov = QStringLiteral("Советский");
    root.AddToTree(501, region, ufa, sov, QStringLiteral("ул. Ленина"), QStringLiteral("5"));
    root.AddToTree(502, region, ufa, sov, QStringLiteral("ул. Ленина"), QStringLiteral("5а"));
    root.AddToTree(503, region, ufa, sov, QStringLiteral("ул. Ленина"), QStringLiteral("5/1"));
    root.AddToTree(505, region, ufa, QStringLiteral("Кировский"), QStringLiteral("ул. Мира"), QStringLiteral("10"));
    root.AddToTree(506, region, QStringLiteral("пос. Чишмы"), QStringLiteral("Центр"), QStringLiteral("ул. Школьная"),
                   QStringLiteral("3"));
    root.CheckParent();

    TDevice pulse = Meter(31, 23, dvgPulseMeter, QStringLiteral("777"));
    pulse.PulseChannels.push_back(
        Channel(QStringLiteral("Канал 2"), QString(), pdtGasMeter, QStringLiteral("G-55"), 902));
    pulse.PulseChannels.push_back(
        Channel(QStringLiteral("Канал 1"), QStringLiteral("Подъезд 1"), pdtWaterMeter, QStringLiteral("W-11"), 901));
    TDevice abnormal = Meter(51, 2, dvgHeatMeter, QStringLiteral("4242"));
    abnormal.Error = true;
    abnormal.ErrorText = QStringLiteral("Возникла нештатная ситуация");

    T1 = AddTerminal(1, 1204, QStringLiteral("Жилой дом"), QStringLiteral("№5"), 501, 10, toMTS, true,
                     {Meter(11, 5, dvgElectricMeter, QStringLiteral("20")),
                      Meter(12, 5, dvgElectricMeter, QStringLiteral("3")),
                      Meter(13, 2, dvgHeatMeter, QStringLiteral("318"))});
    T2 = AddTerminal(2, 1100, QStringLiteral("Жилой дом"), QStringLiteral("№10"), 502, 10, toMegafon, false,
                     {Meter(21, 1, dvgHeatMeter, QStringLiteral("123456"))});
    T3 = AddTerminal(3, 1300, QStringLiteral("Школа"), QStringLiteral("№2"), 503, 20, toBeeline, true, {pulse});
    T4 = AddTerminal(4, 1400, QStringLiteral("Жилой дом"), QStringLiteral("№12/3"), 0, 20, toWiFi, true, {});
    T5 = AddTerminal(5, 1500, QStringLiteral("Детский сад"), QStringLiteral("№7"), 506, 10, toNone, true, {abnormal});

    TServiceProvider north;
    north.RID = 1;
    north.Name = QStringLiteral("УК Север");
    north.Phone = QStringLiteral("+7 (347) 200-00-01");
    north.Terminals = {{1, nullptr}, {2, nullptr}, {3, nullptr}};
    TServiceProvider south;
    south.RID = 2;
    south.Name = QStringLiteral("УК Юг");
    south.Phone = QStringLiteral("   ");
    south.Terminals = {{3, nullptr}, {4, nullptr}, {5, nullptr}, {99, nullptr}};
    lists.Providers = {north, south};

    TGroupObject housing;
    housing.RID = 10;
    housing.Name = QStringLiteral("Жилфонд");
    housing.SetTerminalsCount(3);
    TGroupObject schools;
    schools.RID = 20;
    schools.Name = QStringLiteral("Образование");
    schools.SetTerminalsCount(1);
    lists.ObjectsGroups = {housing, schools};
  }

  // Points a category at the lists.
  void Attach(TARMClientCategory &category) {
    category.SetTerminals(&lists.Terminals);
    category.SetAddress(&lists.Address);
    category.SetProviders(&lists.Providers);
    category.SetObjectsGroups(&lists.ObjectsGroups);
  }
};

// A tree view without a display: remembers selection, scrolls and fits.
class TFakeTree : public ITreeView {
public:
  TCategoryModel *model = nullptr;
  TNodeId focused = kNoNode;
  TNodeId selected = kNoNode;
  std::vector<TNodeId> scrolled;
  std::vector<int> fitted;
  int updates = 0;
  int repaints = 0;
  int columnsInHeader = 0;
  Qt::SortOrder indicatorOrder = Qt::AscendingOrder;
  int indicatorColumn = -1;
  QObject *popup = nullptr;
  TNodeId nodeAt = kNoNode;

  ~TFakeTree() override {
    if (model)
      model->Category()->ForgetTree(this);
  }
  void SetModel(TCategoryModel *m) override { model = m; }
  void BeginUpdate() override {}
  void EndUpdate() override { ++updates; }
  void SetupHeader(const TCategoryColumns &columns, int sortColumn, Qt::SortOrder order, bool) override {
    columnsInHeader = columns.Count();
    indicatorColumn = sortColumn;
    indicatorOrder = order;
  }
  void SetSortIndicator(int column, Qt::SortOrder order) override {
    indicatorColumn = column;
    indicatorOrder = order;
  }
  void FitColumn(int column) override { fitted.push_back(column); }
  void SetColumnWidth(int, int) override {}
  int ColumnWidth(int) const override { return 50; }
  void SetExpandOnDoubleClick(bool) override {}
  TNodeId FocusedNode() const override { return focused; }
  TNodeId SelectedNode() const override { return selected; }
  void SelectNode(TNodeId node) override { focused = selected = node; }
  void ScrollToNode(TNodeId node) override { scrolled.push_back(node); }
  void Repaint() override { ++repaints; }
  int FontSize() const override { return 9; }
  void SetFontSize(int) override {}
  QObject *PopupMenu() const override { return popup; }
  void SetPopupMenu(QObject *menu) override { popup = menu; }
  TNodeId NodeAt(const QPoint &) const override { return nodeAt; }
  QRect NodeScreenRect(TNodeId node) const override { return QRect(10, 20 * node, 100, 18); }
};

// A search box that a test types into.
class TFakeBox : public ISearchBox {
public:
  QString text, placeholder;
  TCategory *category = nullptr;
  int selectAll = 0;
  ~TFakeBox() override {
    if (category)
      category->ForgetSearchComponent(this);
  }
  QString Text() const override { return text; }
  void SetText(const QString &t) override { text = t; }
  void SetPlaceholderText(const QString &t) override { placeholder = t; }
  void SetFocus() override {}
  void SelectAll() override { ++selectAll; }
  void Attach(TCategory *c) override { category = c; }
  void Type(const QString &more) {
    text += more;
    category->SearchComponentEdited();
  }
};

// Texts of the shown tree, one line per node: indentation by level, then
// the cells joined by " | " (trailing empty cells dropped). With
// `expandedOnly` the walk stops at collapsed nodes, as a view would show it.
inline QStringList ShownTree(const TCategory &category, bool expandedOnly = true) {
  QStringList lines;
  const TNodeStore &store = category.Store();
  const auto walk = [&](TNodeId parent, int depth, auto &&self) -> void {
    for (TNodeId n : store.Shown(parent)) {
      QStringList cells;
      for (int c = 0; c < category.Columns().Count(); ++c)
        cells << category.vstListGetText(n, c);
      while (cells.size() > 1 && cells.back().isEmpty())
        cells.removeLast();
      lines << QString(depth * 2, QLatin1Char(' ')) + cells.join(QStringLiteral(" | "));
      if (!expandedOnly || store.Node(n).Expanded)
        self(n, depth + 1, self);
    }
  };
  walk(kRootNode, 0, walk);
  return lines;
}

// The first node (depth first) whose column-0 text starts with `prefix`.
inline TNodeId FindNode(const TCategory &category, const QString &prefix) {
  TNodeId found = kNoNode;
  category.Store().ForEachBelow(kRootNode, [&](TNodeId n) {
    if (found == kNoNode && category.vstListGetText(n, 0).startsWith(prefix))
      found = n;
  });
  return found;
}

} // namespace treefixture

namespace treefixture {
// The first terminal node (depth first) of the terminal with this serial.
inline TNodeId FindTerminal(const TCategory &category, qint32 serial) {
  TNodeId found = kNoNode;
  category.Store().ForEachBelow(kRootNode, [&](TNodeId n) {
    const TTerminal *t = category.Store().Data(n).Terminal();
    if (found == kNoNode && t && t->Serial == serial)
      found = n;
  });
  return found;
}
} // namespace treefixture
