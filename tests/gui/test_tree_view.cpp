// The terminal tree in real widgets, offscreen: the tree over the demo
// server (load, search box with its pause, header sorting, pings, hints) and
// the hint windows' sizes and timing.
#include "category/CategoryModel.h"
#include "category/UIARMfrmMain.h"
#include "core/FormatSettings.h"
#include "core/Options.h"
#include "driver/DriverClient.h"
#include "proto/ParseClient.h"
#include "proto/Proto.h"
#include "support/QtApp.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/TestSupport.h"
#include "ui/HintDevice.h"
#include "ui/HintTerminal.h"
#include "ui/TreeView.h"
#include "../unit/test_tree_fixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace treefixture;

// Drives the hint windows and the terminal tree as real Qt widgets and checks what an operator
// would see: sizes, label texts, rows, sorting and timing. The hint tests fill a hint window
// straight from the TNetwork fixture and, where timing counts, replace its pointer, foreground or
// clock source with lambdas. The tree test starts a demo server, connects a driver session and
// lets a presenter fill a QTreeView through TTreeView; typing, clicks and pointer moves then
// travel back through the same view to the presenter and its category. Its steps share one window
// and build on each other, so their order matters.
ORVENT_TEST_APPLICATION(QApplication)

namespace {


// A missing label is recorded as a failure but does not stop the test, so the null pointer must
// not be dereferenced. The empty string returned then could satisfy a check for an empty text; in
// that case only the EXPECT_NE reports the problem.
QString LabelText(QWidget &w, const char *name) {
  auto *label = w.findChild<QLabel *>(QLatin1String(name));
  EXPECT_NE(label, nullptr) << name;
  return label ? label->text() : QString();
}

} // namespace

// ---- hint windows ----

TEST(TreeViewHints, TerminalHintSizeFollowsItsContent) {
  TNetwork net;
  TSimpleTerminalCategory category;
  net.Attach(category);
  category.TransformTerminals();
  TfrmHintTerminal hint;

  hint.SetTerminal(net.T4); // no meters, no address
  hint.FormShow();
  EXPECT_EQ(hint.height(), TfrmHintTerminal::FOldHeight);
  EXPECT_GE(hint.width(), TfrmHintTerminal::FOldWidth);
  EXPECT_EQ(LabelText(hint, "lblDevicesCount"), QStringLiteral("0"));
  EXPECT_EQ(LabelText(hint, "lblDevicesList"), QString());
  EXPECT_EQ(LabelText(hint, "lblPingDateTime"), QStringLiteral("Нет данных"));

  hint.SetTerminal(net.T1); // three meters
  hint.FormShow();
  // The list adds one line per meter and 6 pixels once. With a line height of 16, for example,
  // three meters make the window 3 * 16 + 6 = 54 pixels taller than designed.
  EXPECT_EQ(hint.height(), TfrmHintTerminal::FOldHeight + 3 * hint.ListLineHeight() + 6);
  EXPECT_EQ(LabelText(hint, "lblAddress"), QStringLiteral("г. Уфа, ул. Ленина, 5"));
  // Kept as the lower bound for the error case below, because a long error may widen the window
  // but must not narrow it.
  const int oneLine = hint.width();

  // A several-line error widens the window to its widest line.
  net.T1->Errors = true;
  // The second line is the longer one, so a hint that measured only the first line, or only the
  // line with the prefix, would come out too narrow.
  net.T1->ErrorText = QStringLiteral("Короткая\r\nОчень длинная строка с описанием неисправности терминала связи");
  // The terminal object was changed in place, so showing again without another SetTerminal must
  // pick up the new error.
  hint.FormShow();
  auto *error = hint.findChild<QLabel *>(QStringLiteral("lblError"));
  ASSERT_NE(error, nullptr);
  // The prefix stands before the first line only.
  const int widest = QFontMetrics(error->font()).horizontalAdvance(
      QStringLiteral("Очень длинная строка с описанием неисправности терминала связи"));
  // The text gets 10 and 30 pixels of room around it. If oneLine were 300, a text 420 wide would
  // give 460, while one 200 wide would give 240 and leave 300 standing. The next check makes sure
  // that the text really was the deciding part.
  EXPECT_EQ(hint.width(), std::max(oneLine, 10 + widest + 30));
  EXPECT_GT(hint.width(), oneLine);

  // The next filling starts again from the designed size.
  hint.SetTerminal(net.T4);
  hint.FormShow();
  EXPECT_EQ(hint.height(), TfrmHintTerminal::FOldHeight);
}

TEST(TreeViewHints, MeterHintSizeFollowsItsContent) {
  TNetwork net;
  TfrmHintDevice hint;
  // The hint gets a pointer into the fixture's own list. As it is declared after net, it is
  // destroyed before the data it points to.
  hint.SetDevice(&net.T2->Devices[0]); // no systems
  hint.FormShow();
  EXPECT_EQ(hint.height(), TfrmHintDevice::FOldHeight);
  EXPECT_EQ(LabelText(hint, "lblDateTimeVerification"), QStringLiteral("Нет данных"));
  hint.SetDevice(&net.T3->Devices[0]); // two channels
  hint.FormShow();
  // Same rule as for the terminal hint: one line for each channel, and the 6 pixels once.
  EXPECT_EQ(hint.height(), TfrmHintDevice::FOldHeight + 2 * hint.ListLineHeight() + 6);
  EXPECT_EQ(LabelText(hint, "lblUses"), QStringLiteral("2"));
}

TEST(TreeViewHints, ShowsAfterThePauseOnlyWhileThePointerStays) {
  TNetwork net;
  TfrmHintTerminal hint;
  hint.SetTerminal(net.T1);
  hint.SetForegroundSource([] { return true; });
  // A fixed screen keeps the expected position independent of the machine the test runs on.
  hint.SetScreensSource([] { return std::vector<QRect>{QRect(0, 0, 1280, 1024)}; });
  QPoint pointer(150, 110);
  // The capture is by reference, so assigning to pointer later moves the cursor as the hint sees
  // it.
  hint.SetCursorSource([&] { return pointer; });
  // The row covers x 100 to 299 and y 100 to 117: the point (150, 110) lies on it and (150, 300)
  // well below it.
  const QRect rect(100, 100, 200, 18);

  // The pointer leaves during the wait: no hint.
  hint.ActivateHint(rect);
  EXPECT_EQ(hint.TimerMode(), TFormHint::tmShow);
  pointer = QPoint(150, 300);
  // Must outlast the whole wait. With a shorter pause the checks would pass simply because the
  // hint had not been due yet.
  QTest::qWait(1700);
  EXPECT_FALSE(hint.Showing());
  EXPECT_FALSE(hint.isVisible());

  // It stays: the hint comes after three hint pauses, 4 pixels below the row.
  pointer = QPoint(150, 110);
  QElapsedTimer clock;
  clock.start();
  hint.ActivateHint(rect);
  QTest::qWait(1000);
  hint.ActivateHint(rect); // a new activation restarts the wait
  QTRY_VERIFY_WITH_TIMEOUT(hint.Showing(), 4000);
  // The clock has run since the first activation, and 1000 ms passed before the second. At least
  // 2400 ms in total therefore means at least 1400 ms after the restart; had the first wait gone
  // on, the hint would have come about a second sooner.
  EXPECT_GE(clock.elapsed(), 2400);
  EXPECT_TRUE(hint.isVisible());
  // x is 100 + 4 = 104. The row ends at 100 + 18 = 118, so y is 118 + 4 = 122.
  EXPECT_EQ(hint.geometry().topLeft(), QPoint(104, 122));
  // Once the hint is up, the timer counts towards hiding it, and Hide must stop that count as
  // well.
  EXPECT_EQ(hint.TimerMode(), TFormHint::tmHide);
  EXPECT_TRUE(hint.TimerActive());
  hint.Hide();
  EXPECT_FALSE(hint.isVisible());
  EXPECT_FALSE(hint.TimerActive());
}

TEST(TreeViewHints, QuickSecondActivationIsNotAnimated) {
  TNetwork net;
  TfrmHintDevice hint;
  hint.SetDevice(&net.T1->Devices[0]);
  hint.SetForegroundSource([] { return true; });
  hint.SetCursorSource([] { return QPoint(150, 110); });
  // A clock set by hand makes the gaps between activations exact, whatever the speed of the
  // machine.
  qint64 tick = 10000;
  hint.SetTickSource([&] { return tick; });
  // Qt reports an effect as enabled only while general effects are on too, so both are needed
  // before the first hint can be animated.
  QApplication::setEffectEnabled(Qt::UI_General, true);
  QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, true);
  hint.ActivateHintNow(QRect(100, 100, 200, 18));
  EXPECT_TRUE(hint.LastAnimated());
  tick += 100;
  // Only 100 ms after the previous activation, so the hint appears without animation. The 1000 ms
  // gap that follows is long enough for it to animate again.
  hint.ActivateHintNow(QRect(100, 100, 200, 18));
  EXPECT_FALSE(hint.LastAnimated());
  tick += 1000;
  hint.ActivateHintNow(QRect(100, 100, 200, 18));
  EXPECT_TRUE(hint.LastAnimated());
  // Not the foreground application: nothing is shown.
  hint.Hide();
  hint.SetForegroundSource([] { return false; });
  hint.ActivateHintNow(QRect(100, 100, 200, 18));
  EXPECT_FALSE(hint.Showing());
  // Nor over an open menu.
  hint.SetForegroundSource([] { return true; });
  QMenu menu;
  menu.addAction(QStringLiteral("Поверка..."));
  menu.popup(QPoint(120, 105));
  // The menu has to be the active popup before the hint is tried, otherwise the refusal would
  // prove nothing.
  QTRY_VERIFY(QApplication::activePopupWidget() == &menu);
  hint.ActivateHintNow(QRect(100, 100, 200, 18));
  EXPECT_FALSE(hint.Showing());
  menu.close();
  // The same call succeeds once the menu is closed, which shows that the menu was the cause of the
  // refusal.
  hint.ActivateHintNow(QRect(100, 100, 200, 18));
  EXPECT_TRUE(hint.Showing());
  hint.Hide();
  // The effect setting belongs to the whole application and would carry over into later tests.
  QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
}

// ---- the tree over the demo server ----

TEST(TreeView, TreeOverTheDemoServer) {
  TDemoServer server({QStringLiteral("--terminals"), QStringLiteral("300")});
  ASSERT_TRUE(server.Ok()) << server.Error().toStdString();

  TDriverSession session(server.Address(), QStringLiteral("admin"));
  ASSERT_TRUE(session.Connect(QStringLiteral("admin"))) << session.driver.LastError().toStdString();
  TLogs &logs = session.logs;
  TDriverClient &driver = session.driver;

  QWidget window;
  window.resize(900, 700);
  auto *tree = new QTreeView(&window);
  tree->setObjectName(QStringLiteral("vstList"));
  tree->setGeometry(0, 30, 900, 670);
  auto *edit = new QLineEdit(&window);
  edit->setGeometry(0, 0, 900, 28);
  auto *view = new TTreeView(tree);
  auto *box = new TSearchBox(edit);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // Declared after the session, so it is destroyed before the logs and the driver whose addresses
  // it receives.
  TUIARMfrmMain presenter;
  presenter.SetLogs(&logs);
  presenter.SetDriver(&driver);
  QStringList counters, found;
  presenter.UpdateCountersEvent = [&](const QString &text) { counters << text; };
  auto terminalHint = std::make_unique<TfrmHintTerminal>();
  // Taken before the ownership moves to the presenter; terminalHint is null after the move.
  TfrmHintTerminal *hint = terminalHint.get();
  presenter.SetHintWindows(std::move(terminalHint), std::make_unique<TfrmHintDevice>());

  ASSERT_TRUE(presenter.SelectCategory(tsfServiceProviders));
  TARMClientCategory *category = presenter.CurrentCategory();
  category->SetSearchComponent(box);
  category->UpdateSearchInfoEvent = [&](const QString &text) {
    // Empty texts are left out, so the size of found counts the searches that reported a result.
    if (!text.isEmpty())
      found << text;
  };
  view->AttachHints(&presenter);
  ASSERT_TRUE(presenter.LoadvstList(view)) << presenter.LastError().toStdString();
  // Checks the model's consistency on every change it signals and aborts on the first violation.
  // As a child of the model, it is freed together with it.
  new QAbstractItemModelTester(tree->model(), QAbstractItemModelTester::FailureReportingMode::Fatal, tree->model());

  // Providers at the top level, with the header of the simple mode.
  const int providers = int(presenter.Providers()->size());
  ASSERT_GT(providers, 0);
  EXPECT_EQ(tree->model()->rowCount(), providers);
  EXPECT_EQ(tree->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("№"));
  EXPECT_EQ(tree->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Всего"));
  EXPECT_EQ(edit->placeholderText(), QStringLiteral("Поиск"));
  ASSERT_EQ(counters.size(), 1);
  EXPECT_TRUE(counters[0].startsWith(QStringLiteral("Общее количество ТСД: 300;")));

  // Typing searches once, a second after the last key; ancestors open in the view.
  const TTerminal *target = presenter.Terminals()->Items(150);
  const QString serial = QString::number(target->Serial);
  QTest::keyClicks(edit, serial);
  EXPECT_TRUE(found.isEmpty());
  // One entry, however many digits were typed, shows that each key restarted the pause instead of
  // searching by itself.
  QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 3000);
  EXPECT_EQ(found[0], QStringLiteral("Найдено: 1"));
  ASSERT_EQ(tree->model()->rowCount(), 1);
  const QModelIndex provider = tree->model()->index(0, 0);
  EXPECT_TRUE(tree->isExpanded(provider));
  ASSERT_EQ(tree->model()->rowCount(provider), 1);
  const QModelIndex terminalIndex = tree->model()->index(0, 0, provider);
  EXPECT_EQ(tree->model()->index(0, 1, provider).data().toString(), serial);
  EXPECT_EQ(terminalIndex.data().toString(), target->AddressToStr());

  // The hint over the terminal row.
  const TNodeId terminalNode = terminalIndex.data(TCategoryModel::NodeRole).toInt();
  hint->SetForegroundSource([] { return true; });
  // Reads the rectangle at the moment of the call, so the pointer seems to rest on whichever row
  // the hint was activated for.
  hint->SetCursorSource([hint] { return hint->HintRect().center(); });
  const QPoint rowPos = tree->visualRect(terminalIndex).center();
  QMouseEvent move(QEvent::MouseMove, rowPos, tree->viewport()->mapToGlobal(rowPos), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(tree->viewport(), &move);
  EXPECT_EQ(presenter.HintingNode(), terminalNode);
  EXPECT_EQ(hint->Terminal(), target);
  QTRY_VERIFY_WITH_TIMEOUT(hint->Showing(), 4000);
  EXPECT_EQ(LabelText(*hint, "lblCaption").right(serial.size() + 1), QStringLiteral("№") + serial);
  // The row's right-click menu opens where the hint stands: the hint goes
  // (the event alone: the node's menu and its selection are not this step's).
  const Qt::ContextMenuPolicy policy = tree->contextMenuPolicy();
  tree->setContextMenuPolicy(Qt::NoContextMenu);
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, rowPos, tree->viewport()->mapToGlobal(rowPos));
  QApplication::sendEvent(tree->viewport(), &menuEvent);
  tree->setContextMenuPolicy(policy);
  EXPECT_FALSE(hint->Showing());
  EXPECT_FALSE(hint->isVisible());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(tree->viewport(), &leave);
  EXPECT_FALSE(hint->Showing());

  // Clearing the box shows every provider again, collapsed.
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  // Return searches at once: the rows are checked on the next line without waiting for the pause.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(tree->model()->rowCount(), providers);
  EXPECT_FALSE(tree->isExpanded(tree->model()->index(0, 0)));

  // Header clicks: the first sorts ascending, the next descending.
  const auto totals = [&] {
    QList<int> values;
    for (int r = 0; r < tree->model()->rowCount(); ++r)
      values << tree->model()->index(r, 3).data().toInt();
    return values;
  };
  QHeaderView *header = tree->header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(3) + 5, 5));
  QList<int> ascending = totals();
  EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(3) + 5, 5));
  QList<int> descending = totals();
  // Read from the back, a descending list is ascending. Equal totals may stand side by side in
  // both checks.
  EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

  // Expanding in the view is remembered by the store, and a click selects.
  tree->expand(tree->model()->index(0, 0));
  const TNodeId first = tree->model()->index(0, 0).data(TCategoryModel::NodeRole).toInt();
  EXPECT_TRUE(category->Store().Node(first).Expanded);
  QStringList clicked;
  category->OnTerminalClick = [&](const TTerminal &t, TVTNodeHitInfo &) { clicked << QString::number(t.Serial); };
  // After the descending sort the first provider has the largest total, and it was expanded above,
  // so its first child has a visible place to click.
  const QModelIndex child = tree->model()->index(0, 0, tree->model()->index(0, 0));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(child).center());
  ASSERT_EQ(clicked.size(), 1);
  EXPECT_EQ(clicked[0], child.siblingAtColumn(1).data().toString());
  EXPECT_EQ(tree->currentIndex().internalId(), child.internalId());

  // Pings refresh in place; a refill keeps the view usable.
  ASSERT_TRUE(presenter.UpdateTerminalsPing(view)) << presenter.LastError().toStdString();
  EXPECT_EQ(counters.size(), 2);
  ASSERT_TRUE(presenter.UpdatevstList(view)) << presenter.LastError().toStdString();
  EXPECT_EQ(tree->model()->rowCount(), providers);

  // The address mode in the same view.
  ASSERT_TRUE(presenter.SelectCategory(tsfDefault));
  ASSERT_TRUE(presenter.LoadvstList(view));
  // The provider mode had a column 3, so a count of 3 shows that the columns changed with the
  // category.
  EXPECT_EQ(tree->model()->columnCount(), 3);
  EXPECT_GT(tree->model()->rowCount(), 0);
}
