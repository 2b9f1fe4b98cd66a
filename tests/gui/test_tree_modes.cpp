// The terminal tree over the demo server in real widgets, offscreen: terminals
// without an address in every display mode, the totals of the address mode,
// and the keyboard's type-ahead reaching collapsed nodes.
#include "category/CategoryAddressTree.h"
#include "category/CategoryModel.h"
#include "category/UIARMfrmMain.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/QtApp.h"
#include "ui/TreeView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

ORVENT_TEST_APPLICATION(QApplication)

namespace {

// A tree window over one logged-in session of the demo server.
struct TTreeWindow {
  TDemoServer server{{QStringLiteral("--terminals"), QStringLiteral("300")}};
  TDriverSession session{server.Address(), QStringLiteral("admin")};
  QWidget window;
  QTreeView *tree = new QTreeView(&window);
  TTreeView *view = new TTreeView(tree);
  TUIARMfrmMain presenter;

  TTreeWindow() {
    window.resize(900, 700);
    tree->setGeometry(0, 0, 900, 700);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  bool Load(TTreeShowDisplayFilter mode) {
    if (!server.Ok() || !session.Connect(QStringLiteral("admin")))
      return false;
    presenter.SetLogs(&session.logs);
    presenter.SetDriver(&session.driver);
    presenter.SelectCategory(mode);
    return presenter.LoadvstList(view);
  }
  QAbstractItemModel *Model() const { return tree->model(); }
  TNodeId NodeOf(const QModelIndex &index) const { return index.data(TCategoryModel::NodeRole).toInt(); }
  const TCategoryNodeData &Data(const QModelIndex &index) const {
    return presenter.CurrentCategory()->Store().Data(NodeOf(index));
  }
  // Every row of the model (expanded or not), parents first.
  void ForEachRow(const std::function<void(const QModelIndex &)> &visit, const QModelIndex &parent = {}) const {
    for (int r = 0; r < Model()->rowCount(parent); ++r) {
      const QModelIndex index = Model()->index(r, 0, parent);
      visit(index);
      ForEachRow(visit, index);
    }
  }
};

// Types text as a keyboard does, letters of any alphabet included.
void Type(QWidget *widget, const QString &text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &release);
  }
}

} // namespace

TEST(TreeModes, TerminalsWithoutAnAddressAreNamedAndGroupedInEveryMode) {
  TTreeWindow w;
  ASSERT_TRUE(w.Load(tsfServiceProviders)) << w.presenter.LastError().toStdString();
  int withoutAddress = 0;
  for (const TTerminal &t : *w.presenter.Terminals())
    withoutAddress += t.Address ? 0 : 1;
  ASSERT_GT(withoutAddress, 0) << "the demo network has terminals without an address";

  // Simple mode: every terminal row has a name, none starts with a separator.
  int unnamed = 0, labelled = 0;
  w.ForEachRow([&](const QModelIndex &index) {
    const TTerminal *t = w.Data(index).Terminal();
    if (!t)
      return;
    const QString text = index.data().toString();
    unnamed += text.trimmed().isEmpty() || text.startsWith(QLatin1Char(',')) ? 1 : 0;
    if (!t->Address) {
      ++labelled;
      EXPECT_EQ(text.right(int(QStringLiteral("(адрес не указан)").size())), QStringLiteral("(адрес не указан)"));
      EXPECT_TRUE(text.contains(QStringLiteral("ТСД №") + QString::number(t->Serial))) << text.toStdString();
    }
  });
  EXPECT_EQ(unnamed, 0);
  EXPECT_EQ(labelled, withoutAddress);

  // Address mode: they form the last group; "Всего" counts terminals at every
  // level, so the top level adds up to the whole list.
  w.presenter.SelectCategory(tsfDefault);
  ASSERT_TRUE(w.presenter.LoadvstList(w.view));
  QAbstractItemModel *m = w.Model();
  const int roots = m->rowCount();
  ASSERT_GT(roots, 1);
  int sum = 0;
  for (int r = 0; r < roots; ++r)
    sum += m->index(r, 2).data().toInt();
  EXPECT_EQ(sum, w.presenter.Terminals()->Count());
  const QModelIndex group = m->index(roots - 1, 0);
  EXPECT_EQ(group.data().toString(), TAddressTreeTerminalCategory::NoAddressCaption());
  EXPECT_EQ(m->rowCount(group), withoutAddress);
  EXPECT_EQ(m->index(roots - 1, 2).data().toInt(), withoutAddress);
  // A settlement counts more terminals than it has districts below it.
  bool someSettlementCountsTerminals = false;
  for (int r = 0; r < roots - 1; ++r)
    someSettlementCountsTerminals |= m->index(r, 2).data().toInt() > m->rowCount(m->index(r, 0));
  EXPECT_TRUE(someSettlementCountsTerminals);
}

TEST(TreeModes, TypeAheadOpensTheTreeToACollapsedNode) {
  TTreeWindow w;
  ASSERT_TRUE(w.Load(tsfServiceProviders)) << w.presenter.LastError().toStdString();
  // A terminal with meters whose serial starts no other serial, so exactly
  // one terminal fits.
  const TTerminals &terminals = *w.presenter.Terminals();
  QString serial;
  for (int i = terminals.Count() / 2; i < terminals.Count() && serial.isEmpty(); ++i) {
    if (terminals.Items(i)->DevicesCount() == 0)
      continue;
    const QString candidate = QString::number(terminals.Items(i)->Serial);
    bool unique = true;
    for (const TTerminal &t : terminals)
      unique = unique && (&t == terminals.Items(i) || !QString::number(t.Serial).startsWith(candidate));
    if (unique)
      serial = candidate;
  }
  ASSERT_FALSE(serial.isEmpty());
  for (int r = 0; r < w.Model()->rowCount(); ++r)
    ASSERT_FALSE(w.tree->isExpanded(w.Model()->index(r, 0))); // providers collapsed

  w.tree->setFocus();
  Type(w.tree, serial);
  const QModelIndex current = w.tree->currentIndex();
  ASSERT_TRUE(current.isValid());
  const TTerminal *found = w.Data(current).Terminal();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(QString::number(found->Serial), serial);
  EXPECT_TRUE(w.tree->isExpanded(current.parent()));
  EXPECT_TRUE(w.tree->selectionModel()->isSelected(current));

  // '+' still opens the current node; after a pause a new word starts, and
  // the words of a name work as well.
  QTest::qWait(QApplication::keyboardInputInterval() + 100);
  EXPECT_FALSE(w.tree->isExpanded(current));
  QTest::keyClick(w.tree, Qt::Key_Plus);
  EXPECT_EQ(w.tree->currentIndex(), current);
  EXPECT_TRUE(w.tree->isExpanded(current));
  QTest::qWait(QApplication::keyboardInputInterval() + 100);
  const QString name = found->AddressToStr().left(4);
  Type(w.tree, name);
  ASSERT_TRUE(w.tree->currentIndex().isValid());
  EXPECT_TRUE(w.tree->currentIndex().data().toString().startsWith(name, Qt::CaseInsensitive));
}
