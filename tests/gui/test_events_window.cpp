// The window "События системы" offscreen over the events of a small network.
#include "../unit/test_events_fixture.h"
#include "controller/FormDriver.h"
#include "core/OptionsClient.h"
#include "driver/Driver.h"
#include "support/QtApp.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

// Runs the system events window over a small fixture network with a fixed clock, so dates and day
// counts can be compared as exact text. TWindow builds the chain: the network is turned into
// messages by the driver, and the window lists those messages as top-level nodes with their
// records as children. The tests then open events by call, by expansion or by mouse and read back
// captions, cells and selection. The window is a single shared instance, so a test has to close or
// delete it before the next one starts. The last test builds its own driver, because it needs
// client options and no events.
ORVENT_TEST_APPLICATION(QApplication)

using namespace eventsfixture;

namespace {

// A session of the given login kind.
class TLoggedIn : public TDriver {
public:
  explicit TLoggedIn(TLoginType type) { FLogin._Type = type; }
};

// Owns the whole setup of one test. The members are declared before the window is created and
// outlive it: the destructor body deletes the window first, and only then are the driver, the
// login and the network destroyed.
struct TWindow {
  TNetwork net;
  TLoggedIn login;
  TFormDriverClient driver;
  TfrmMessages *window;
  QTreeWidget *tree;

  explicit TWindow(TLoginType type = ltUser, const std::function<void(TNetwork &)> &change = {}) : login(type) {
    // The change has to come before UpdateMessages, because the events are worked out from the
    // network at that moment. A later change shows up only after another update and a reload of
    // the window.
    if (change)
      change(net);
    driver.SetDriver(&login);
    // A fixed moment in place of the real time keeps texts such as "Прошло дней" the same on
    // whatever day the tests run.
    driver.SetEventsClock([] { return kNow; });
    // The news is added before the events are computed, and the tests rely on finding it as the
    // first message and the first node.
    TORVENTMessage news;
    news.Text = QStringLiteral("Плановые работы");
    driver.Messages()->Add(news);
    EXPECT_TRUE(driver.UpdateMessages(nullptr, &net.terminals));
    window = TfrmMessages::ShowSingle(nullptr, &driver);
    window->resize(900, 500);
    // Sizes and item rectangles are read later, so the window has to be exposed and laid out
    // before a test begins.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    tree = window->List();
  }
  // A test that lets the window close itself must set the pointer to null first, otherwise this
  // would delete it twice.
  ~TWindow() { delete window; }

  // Returns the first local event of the group, or null if there is none. The type check keeps a
  // news message from matching by its group value. The result points into the driver's own message
  // list, which is also what ShowMessage is given.
  const TORVENTMessage *Event(TMessageGroup group) {
    for (const TORVENTMessage &m : driver.Messages()->Items)
      if (m.Group == group && m._Type == mtLocalEvent)
        return &m;
    return nullptr;
  }
  // Looks among the top-level nodes by the group stored in the node data, not by position, and
  // gives null when the event is not listed.
  QTreeWidgetItem *Node(TMessageGroup group) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (TUIfrmMessages::NodeData(tree->topLevelItem(i)).Group == group)
        return tree->topLevelItem(i);
    return nullptr;
  }
  // Hidden columns become "<hidden>", so the result has kColumns entries and a hidden column can
  // be told from a visible one with an empty caption.
  QStringList Captions() {
    QStringList out;
    for (int c = 0; c < TUIfrmMessages::kColumns; ++c)
      out << (tree->isColumnHidden(c) ? QStringLiteral("<hidden>") : tree->headerItem()->text(c));
    return out;
  }
  QStringList Column(QTreeWidgetItem *node, int column) {
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
      out << node->child(i)->text(column);
    return out;
  }
  // Pending events are handled first so that the section positions are up to date. The point lies
  // 5 pixels inside the section, in the coordinates of the header's viewport.
  void ClickHeader(int column) {
    QApplication::processEvents();
    QHeaderView *h = tree->header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 5, 5));
  }
  void DoubleClick(QTreeWidgetItem *node) {
    // A row outside the visible part has a rectangle beyond the viewport, where a click would miss
    // it. So the row is scrolled into sight and the layout settled before its centre is taken.
    tree->scrollToItem(node);
    QApplication::processEvents();
    // As the window system sends it: a click, then the second press as a double-click.
    const QPoint at = tree->visualItemRect(node).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  }
};

} // namespace

TEST(EventsWindow, ShowsEveryMessageAsANodeWithItsRecordsBelow) {
  TWindow t;
  EXPECT_EQ(TfrmMessages::Instance(), t.window);
  EXPECT_EQ(t.window->windowTitle(), QStringLiteral("События системы"));
  EXPECT_EQ(t.window->findChild<QLabel *>(QStringLiteral("LCaption"))->text(),
            QStringLiteral("Форма просмотра событий, возникающих в системе ОРВЕНТ"));
  // One news line and five events.
  ASSERT_EQ(t.tree->topLevelItemCount(), 6);
  QTreeWidgetItem *news = t.tree->topLevelItem(0);
  EXPECT_EQ(news->childCount(), 0);
  QTreeWidgetItem *silent = t.Node(mgTerminalsDisabled);
  ASSERT_NE(silent, nullptr);
  EXPECT_EQ(silent->text(0), QStringLiteral("15.12.2026 12:00:00   Обнаружены ТСД не на связи (1)"));
  EXPECT_TRUE(silent->font(0).bold());
  EXPECT_FALSE(silent->icon(0).isNull());
  ASSERT_EQ(silent->childCount(), 1);
  EXPECT_FALSE(silent->child(0)->font(0).bold());
  EXPECT_EQ(silent->child(0)->text(0), QStringLiteral("Школа №12 (Уфа, Мира, 10) [№1100]"));
  EXPECT_EQ(silent->child(0)->text(2), QStringLiteral("15.12.2026 10:00:00"));
  EXPECT_EQ(silent->child(0)->text(3), QString()) << "provider only for an administrator";
  EXPECT_EQ(t.Node(mgDevicesVerificationExperied)->childCount(), 2) << "a meter and a pulse device";
}

// Whatever event is open, every caption fits its column, and every object
// has a label without doubled blanks, also a terminal without an address.
TEST(EventsWindow, CaptionsFitAndEveryObjectIsNamed) {
  // The change strips an address and an object name, the two parts from which the object labels
  // are put together, and the administrator login brings in the provider column as well.
  TWindow t(ltAdmin, [](TNetwork &net) {
    net.T2->Address = nullptr;      // silent, its meters' verification passed
    net.T1->_Object.Name.clear();   // a house without a name, its meter abnormal
  });
  // A narrow window grows to show every column of the open event.
  t.window->resize(420, 400);
  QApplication::processEvents();
  QHeaderView *header = t.tree->header();
  const QFontMetrics metrics(header->font());
  // The style's header margin is counted on both sides of the caption, so the width is checked
  // against the measured text as well as against the header's own size hint.
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  for (TMessageGroup group : {mgTerminalsDisabled, mgTerminalsHasDisabledDevices, mgDevicesVerificationFailed,
                              mgDevicesVerificationExperied, mgDevicesHasHC}) {
    SCOPED_TRACE(int(group));
    const TORVENTMessage *event = t.Event(group);
    ASSERT_NE(event, nullptr);
    // Opening an event changes the captions and the set of visible columns, so the widths are
    // measured anew for the five groups in turn.
    ASSERT_TRUE(t.window->ShowMessage(event));
    QApplication::processEvents();
    for (int c = 0; c < TUIfrmMessages::kColumns; ++c) {
      if (t.tree->isColumnHidden(c))
        continue;
      const QString caption = t.tree->headerItem()->text(c);
      EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << caption.toStdString();
      EXPECT_GE(header->sectionSize(c), metrics.horizontalAdvance(caption) + 2 * margin) << caption.toStdString();
    }
    EXPECT_EQ(t.tree->horizontalScrollBar()->maximum(), 0) << "every column in sight";
    QTreeWidgetItem *node = t.Node(group);
    for (int i = 0; i < node->childCount(); ++i)
      for (int c = 0; c < TUIfrmMessages::kColumns - 1; ++c) { // the provider column may be empty
        const QString text = node->child(i)->text(c);
        // An empty cell is a failure only in a visible column; a hidden one may have nothing to
        // show.
        EXPECT_FALSE(text.trimmed().isEmpty() && !t.tree->isColumnHidden(c)) << "row " << i << " column " << c;
        // Doubled blanks and a leading ". " or ", " are the traces left when an empty part is
        // joined into a label with its separator.
        EXPECT_FALSE(text.contains(QStringLiteral("  "))) << text.toStdString();
        EXPECT_FALSE(text.startsWith(QStringLiteral(". ")) || text.startsWith(QStringLiteral(", ")));
      }
  }
  QTreeWidgetItem *silent = t.Node(mgTerminalsDisabled);
  ASSERT_EQ(silent->childCount(), 1);
  // Without an address the label takes another form: the terminal number moves out of the
  // brackets, and the brackets state that the address is missing.
  EXPECT_EQ(silent->child(0)->text(0), QStringLiteral("Школа №12, ТСД №1100 (адрес не указан)"));
  // The cleared name is replaced by a general word for a house, while address and number stay as
  // usual.
  EXPECT_EQ(t.Column(t.Node(mgDevicesHasHC), 1), QStringList{QStringLiteral("Жилой дом (Уфа, Ленина, 5) [№1204]")});
}

TEST(EventsWindow, PassedEventOpensWithItsCaptionsInDateOrderAndSortsByHeader) {
  TWindow t;
  ASSERT_TRUE(t.window->ShowMessage(t.Event(mgDevicesVerificationFailed)));
  QTreeWidgetItem *passed = t.Node(mgDevicesVerificationFailed);
  EXPECT_TRUE(passed->isExpanded());
  EXPECT_EQ(t.tree->currentItem(), passed);
  EXPECT_EQ(t.Captions(), (QStringList{"Дата поверки", "Прибор", "Объект", "Прошло дней", "<hidden>"}));
  EXPECT_EQ(t.Column(passed, 0), (QStringList{"05.12.2026", "14.12.2026"})) << "earliest first";
  EXPECT_EQ(t.Column(passed, 1),
            (QStringList{"Теплосчетчик ТЭМ-104 [№15, 2]", "Теплосчетчик ТЭМ-104 [№7, 1]"}));
  // The days count back from 15 December 2026, the date in the silent terminals' caption: 5
  // December gives 10 and 14 December gives 1.
  EXPECT_EQ(t.Column(passed, 3), (QStringList{"10", "1"}));

  // "Прибор": the other direction, then back.
  t.ClickHeader(1);
  // The rows after this click stand as they did in date order, so the indicator is what shows that
  // the click was taken. The second click then visibly reverses them.
  EXPECT_EQ(t.tree->header()->sortIndicatorSection(), 1);
  EXPECT_EQ(t.Column(passed, 1),
            (QStringList{"Теплосчетчик ТЭМ-104 [№15, 2]", "Теплосчетчик ТЭМ-104 [№7, 1]"}));
  t.ClickHeader(1);
  EXPECT_EQ(t.Column(passed, 1),
            (QStringList{"Теплосчетчик ТЭМ-104 [№7, 1]", "Теплосчетчик ТЭМ-104 [№15, 2]"}));
  // The rows stood at 1, 10 after the last click, so 10, 1 proves that this click sorted them
  // again.
  t.ClickHeader(3);
  EXPECT_EQ(t.Column(passed, 3), (QStringList{"10", "1"})) << "descending by days passed";
  // Sorting by a header reorders the records below an event; the news must still be the first
  // top-level node.
  EXPECT_EQ(TUIfrmMessages::NodeData(t.tree->topLevelItem(0)).MessageType, quint8(mtNews))
      << "the events keep their order";
}

TEST(EventsWindow, AdministratorSeesTheProviderColumn) {
  TWindow t(ltAdmin);
  t.window->ShowMessage(t.Event(mgDevicesHasHC));
  // The provider follows the event's own columns and has no fixed place: here it is the third
  // column, while for silent terminals, with three columns of their own, it is the fourth.
  EXPECT_EQ(t.Captions(), (QStringList{"Прибор", "Объект", "Обслуживающая организация", "<hidden>", "<hidden>"}));
  EXPECT_EQ(t.Column(t.Node(mgDevicesHasHC), 2), QStringList{"УК Север"});
}

TEST(EventsWindow, OneEventOpenAtATime) {
  TWindow t;
  QTreeWidgetItem *near = t.Node(mgDevicesVerificationExperied);
  QTreeWidgetItem *silent = t.Node(mgTerminalsDisabled);
  near->setExpanded(true);
  EXPECT_EQ(t.Captions()[0], QStringLiteral("Дата след. поверки"));
  // Opening a second event must close the first, since both share one header whose captions fit a
  // single event.
  silent->setExpanded(true);
  EXPECT_FALSE(near->isExpanded());
  EXPECT_EQ(t.Captions(), (QStringList{"Объект", "Дней не на связи", "Дата и время последнего пинга", "<hidden>",
                                       "<hidden>"}));
  // Double-clicking an event opens or closes it; all closed, no captions.
  t.DoubleClick(silent);
  EXPECT_FALSE(silent->isExpanded());
  // With everything closed the five columns stay visible with empty captions; they are not hidden.
  EXPECT_EQ(t.Captions(), QStringList(5, QString()));
  t.DoubleClick(near);
  EXPECT_TRUE(near->isExpanded());
}

// A news line has no records below it: showing it, or double-clicking it,
// leaves the columns as they are for a closed event.
TEST(EventsWindow, NewsLineShowsItsTextLikeAnyOther) {
  TWindow t;
  const TORVENTMessage *news = &t.driver.Messages()->Items.front();
  QTreeWidgetItem *node = t.tree->topLevelItem(0);
  ASSERT_EQ(TUIfrmMessages::NodeData(node).MessageType, quint8(mtNews));
  // The row must be wider than half the viewport, which tells a line spanning the list from text
  // cut off at the width of its first column.
  const auto shown = [&] {
    EXPECT_EQ(t.Captions(), QStringList(5, QString()));
    QApplication::processEvents();
    EXPECT_GT(t.tree->visualItemRect(node).width(), t.tree->viewport()->width() / 2) << "the line spans the list";
  };

  // Opened from another event.
  t.window->ShowMessage(t.Event(mgTerminalsDisabled));
  ASSERT_TRUE(t.window->ShowMessage(news));
  EXPECT_EQ(t.tree->currentItem(), node);
  EXPECT_FALSE(t.Node(mgTerminalsDisabled)->isExpanded());
  shown();
  t.DoubleClick(node);
  shown();
  t.DoubleClick(node);
  shown();
  node->setExpanded(true); // as the keyboard would
  // The expansion is undone at once, so the news cannot count as the open event and change the
  // header.
  EXPECT_FALSE(node->isExpanded());
  shown();
  // An event still opens with its captions afterwards.
  t.DoubleClick(t.Node(mgTerminalsDisabled));
  EXPECT_EQ(t.Captions()[0], QStringLiteral("Объект"));
}

TEST(EventsWindow, DoubleClickOnARecordSelectsItInTheMainTree) {
  TWindow t;
  const TDevice *device = nullptr;
  const TPulseDevice *pulse = nullptr;
  const TTerminal *terminal = nullptr;
  // The comma operator stores the record and then returns true, so each callback both notes what
  // was asked for and reports success.
  t.driver.SetSetDeviceInTree([&](const TDevice *d) { return device = d, true; });
  t.driver.SetSetPulseDeviceInTree([&](const TPulseDevice *p) { return pulse = p, true; });
  t.driver.SetSetTerminalInTree([&](const TTerminal *x) { return terminal = x, true; });

  t.window->ShowMessage(t.Event(mgDevicesVerificationExperied));
  QTreeWidgetItem *near = t.Node(mgDevicesVerificationExperied);
  t.DoubleClick(near->child(0));
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Serial, QStringLiteral("318"));
  EXPECT_EQ(device->Terminal, t.net.T1);
  // The same event holds a meter and a pulse device, so the choice of callback has to follow the
  // kind of the record and not the group of the event.
  t.DoubleClick(near->child(1));
  ASSERT_NE(pulse, nullptr);
  EXPECT_EQ(pulse->Serial, QStringLiteral("501"));

  t.window->ShowMessage(t.Event(mgTerminalsDisabled));
  t.DoubleClick(t.Node(mgTerminalsDisabled)->child(0));
  ASSERT_NE(terminal, nullptr);
  EXPECT_EQ(terminal->Serial, 1100);
}

TEST(EventsWindow, ReloadShowsTheLatestRefreshAndClosingForgetsTheWindow) {
  TWindow t;
  // A ping at the fixed current time brings the silent terminal back in touch, so its event drops
  // out and five of the six nodes remain.
  t.net.T2->Ping.DateTime = kNow;
  ASSERT_TRUE(t.driver.UpdateMessages(nullptr, &t.net.terminals));
  // UpdateMessages refreshes the driver's list; activating the form is what makes the window read
  // it again.
  t.window->FormActivate();
  EXPECT_EQ(t.Node(mgTerminalsDisabled), nullptr);
  EXPECT_EQ(t.tree->topLevelItemCount(), 5);

  EXPECT_EQ(TfrmMessages::ShowSingle(nullptr, &t.driver), t.window) << "a single events window";
  t.window->close();
  // The instance is forgotten on close itself, before the deferred deletion runs, so a new window
  // could be opened straight away.
  EXPECT_EQ(TfrmMessages::Instance(), nullptr);
  t.window = nullptr; // freed on close
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The first time: centred on the screen, within it; then where the operator
// left it, at the size he gave it, through the options.
TEST(EventsWindow, OpensCentredThenKeepsItsPlaceAndSize) {
  TClientOptions options;
  options.SetDefault();
  TLoggedIn login(ltUser);
  TFormDriverClient driver;
  driver.SetDriver(&login);
  driver.SetOptions(&options);
  auto *window = TfrmMessages::ShowSingle(nullptr, &driver);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  const QRect area = window->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(window->frameGeometry()));
  // Centres are whole pixels and the frame may be uneven, so a difference of up to 2 pixels is
  // accepted.
  EXPECT_LE(std::abs(window->geometry().center().x() - area.center().x()), 2);
  EXPECT_LE(std::abs(window->geometry().center().y() - area.center().y()), 2);
  window->setGeometry(210, 150, 640, 380);
  QTRY_COMPARE(window->geometry(), QRect(210, 150, 640, 380));
  window->close();
  // Lets the events posted by closing be handled before the options are read and a second window
  // is opened.
  QTest::qWait(0);
  // The stored order is left, top, height, width: the 640 by 380 window is kept as 380, 640.
  EXPECT_EQ(options.Forms().frmMessages.Windows, (TOptionsWindows{210, 150, 380, 640, 0}));

  window = TfrmMessages::ShowSingle(nullptr, &driver);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(window->geometry(), QRect(210, 150, 640, 380));
  delete window;
}
