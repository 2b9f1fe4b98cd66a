// The core window, the form frame and the tiles offscreen.
#include "category/WaitCursor.h"
#include "controller/FormDriver.h"
#include "core/OptionsClient.h"
#include "support/QtApp.h"
#include "ui/BusyGuard.h"
#include "ui/CoreForm.h"
#include "ui/FormFrame.h"
#include "ui/PrintPreview.h"
#include "ui/Tiles.h"
#include "ui/Updates.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

// Tests the base classes that windows are built on: how a TCoreForm is activated, closed, kept
// single, placed from the options and blocked while busy, and how wait cursors, form frames, tiles
// and the held-key filter behave. Small subclasses expose what the tests need, one counting
// activations and choosing the close action, another binding its bounds and a splitter panel to an
// options entry. Closed windows are deleted later through the event queue, so tests call Settle
// before they look for the result. The cursor tests read QApplication's override cursor, which is
// shared by the whole process.
ORVENT_TEST_APPLICATION(QApplication)

namespace {

class TCountingForm : public TCoreForm {
public:
  using TCoreForm::TCoreForm;
  int activations = 0;
  // What FormClose answers; a test sets it before closing the window.
  TCloseAction choice = caFree;
  void FormActivate() override { ++activations; }

protected:
  void FormClose(TCloseAction &action) override {
    // The base class must offer caFree to begin with, so a window that decides nothing is freed.
    EXPECT_EQ(action, caFree) << "preset before the handlers run";
    action = choice;
  }
};

// A window that keeps its place and its left panel in `entry`.
class TPlacedForm : public TCoreForm {
  Q_OBJECT
public:
  explicit TPlacedForm(TOptionsForm *entry) : TCoreForm(nullptr, nullptr) {
    // This minimum is also the size expected later, when a stored place is too small to use.
    setMinimumSize(300, 200);
    auto *layout = new QVBoxLayout(this);
    splitter = new QSplitter(Qt::Horizontal, this);
    left = new QWidget(splitter);
    left->setMinimumWidth(50);
    auto *right = new QWidget(splitter);
    right->setMinimumWidth(100);
    layout->addWidget(splitter);
    // The form keeps addresses inside entry and writes its bounds back on closing, so entry has to
    // outlive the form.
    SetLayoutEntry(&entry->Windows);
    AddLayoutPanel(splitter, left, &entry->LeftPanel.Width, 100);
    SetWorkingPanel(right);
    working = right;
  }
  QSplitter *splitter;
  QWidget *left;
  QWidget *working;
};

// A second kind without an options entry, used to show that single instances are tracked by class
// and as a plain window for boxes.
class TOtherForm : public TCoreForm {
  Q_OBJECT
public:
  TOtherForm() : TCoreForm(nullptr, nullptr) {}
};

void Settle() {
  QApplication::processEvents();
  // processEvents called outside a running event loop does not carry out deleteLater, so the
  // pending deletions are delivered explicitly, here for all objects.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(CoreForm, IsItsOwnTopLevelWindowActivatedOnceAndFreedWithItsOwner) {
  TFormDriverClient driver;
  auto owner = std::make_unique<QWidget>();
  // The QPointer turns null when the form is deleted, which lets the test see a deletion it did
  // not make itself.
  QPointer<TCountingForm> form = new TCountingForm(owner.get(), &driver);
  EXPECT_EQ(form->FormDriver(), &driver);
  EXPECT_TRUE(form->isWindow());
  EXPECT_EQ(form->parentWidget(), nullptr) << "no owner window";

  QWidget other;
  form->show();
  other.show();
  // The form is activated twice with another window in between, yet the counter must stay at 1.
  for (QWidget *w : {static_cast<QWidget *>(form.data()), &other, static_cast<QWidget *>(form.data())}) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  }
  EXPECT_EQ(form->activations, 1) << "switching back does not run the activation again";

  // The form has no parent widget, but the owner's destruction must still take it along, and at
  // once, without Settle.
  owner.reset();
  EXPECT_TRUE(form.isNull());
}

TEST(CoreForm, ClosingFreesTheWindowUnlessAHandlerChoosesOtherwise) {
  struct {
    TCloseAction choice;
    bool freed, visible;
  } const cases[] = {{caFree, true, false}, {caHide, false, false}, {caNone, false, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.choice));
    QPointer<TCountingForm> form = new TCountingForm(nullptr, nullptr);
    form->choice = c.choice;
    form->show();
    form->close();
    Settle();
    EXPECT_EQ(form.isNull(), c.freed);
    // A hidden or still open form remains the test's to delete; a freed one must not be touched.
    if (form) {
      EXPECT_EQ(form->isVisible(), c.visible);
      EXPECT_EQ(form->Action(), c.choice);
      delete form;
    }
  }
}

TEST(CoreForm, OneWindowOfAKindAtATime) {
  TOptionsForm entry;
  TPlacedForm *first = TCoreForm::ShowSingle<TPlacedForm>(&entry);
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(first->FirstCreateForm()) << "given its content at once";
  // A second request returns the window that is already open instead of creating another.
  EXPECT_EQ(TCoreForm::ShowSingle<TPlacedForm>(&entry), first);
  EXPECT_EQ(TCoreForm::Instance<TPlacedForm>(), first);
  EXPECT_EQ(TCoreForm::Instance<TOtherForm>(), nullptr) << "each kind on its own";
  TOtherForm *other = TCoreForm::ShowSingle<TOtherForm>();
  EXPECT_NE(static_cast<QWidget *>(other), static_cast<QWidget *>(first));

  first->close();
  // The closed window is given up as the current instance right away, so a request made before its
  // deletion would not get a dying window.
  EXPECT_EQ(TCoreForm::Instance<TPlacedForm>(), nullptr) << "closed, though not deleted yet";
  Settle();
  TPlacedForm *second = TCoreForm::ShowSingle<TPlacedForm>(&entry);
  // Compared with the registered instance and not with first, which is freed by now and whose
  // address may have been used again.
  EXPECT_EQ(TCoreForm::Instance<TPlacedForm>(), second);
  EXPECT_EQ(TCoreForm::Instance<TOtherForm>(), other);
  delete second;
  delete other;
  EXPECT_EQ(TCoreForm::Instance<TPlacedForm>(), nullptr);
}

TEST(CoreForm, KeepsItsPlaceAndPanelInTheOptions) {
  TOptionsForm entry;
  // The checks below show the order of the fields: left, top, height, width, state. So {50, 60,
  // 300, 500, 0} becomes a window at (50, 60) that is 500 wide and 300 high, and a state of 2
  // means maximised.
  entry.Windows = TOptionsWindows{50, 60, 300, 500, 0};
  entry.LeftPanel.Width = 150;
  QPointer<TPlacedForm> form = TCoreForm::ShowSingle<TPlacedForm>(&entry);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  EXPECT_EQ(form->geometry(), QRect(50, 60, 500, 300));
  // Some tolerance is left because the splitter shares out the real width between its panels and
  // the handle.
  EXPECT_NEAR(form->left->width(), 150, 8);

  // Moved and resized, then maximised and closed: the last normal bounds stay.
  form->setGeometry(70, 80, 520, 310);
  // Waits until the new bounds have arrived; maximising earlier could leave the old ones as the
  // last normal bounds.
  QTRY_COMPARE(form->geometry(), QRect(70, 80, 520, 310));
  form->splitter->setSizes({200, 300});
  form->showMaximized();
  QTRY_VERIFY(form->isMaximized());
  form->close();
  Settle();
  EXPECT_TRUE(form.isNull());
  // The stored size is 520 by 310 from before maximising, not that of the screen, and only the
  // state records the maximising.
  EXPECT_EQ(entry.Windows, (TOptionsWindows{70, 80, 310, 520, 2}));
  EXPECT_GT(entry.LeftPanel.Width, 0);

  // Reopened maximised, with those bounds to come back to.
  form = TCoreForm::ShowSingle<TPlacedForm>(&entry);
  QTRY_VERIFY(form->isMaximized());
  EXPECT_EQ(form->NormalBounds(), QRect(70, 80, 520, 310));
  delete form;

  // A place on no screen comes back on the primary one, at least as large as
  // the window may be.
  entry.Windows = TOptionsWindows{100000, 100000, 10, 10, 0};
  // No screen contains (100000, 100000), so the window goes to the top left of the available area,
  // and its stored 10 by 10 grows to the minimum of 300 by 200.
  form = TCoreForm::ShowSingle<TPlacedForm>(&entry);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(form->geometry().topLeft(), screen.topLeft());
  EXPECT_EQ(form->geometry().size(), QSize(300, 200));
  delete form;
}

TEST(CoreForm, ClosedBeforeItWasPlacedLeavesTheStoredPlace) {
  TOptionsForm entry;
  entry.Windows = TOptionsWindows{60, 50, 300, 500, 2};
  // The form is never shown, so it still has its initial bounds. Saving those on closing would
  // overwrite the stored place.
  auto *form = new TPlacedForm(&entry);
  form->close();
  Settle();
  EXPECT_EQ(entry.Windows, (TOptionsWindows{60, 50, 300, 500, 2}));
}

TEST(CoreForm, BoxesAreTitledAsTheProgram) {
  TOtherForm form;
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // MessageBox blocks in its own event loop, so the check has to be queued beforehand; it runs
  // inside that loop, and closing the box lets the call return.
  QTimer::singleShot(0, [&] {
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
      title = box->windowTitle();
      icon = box->icon();
      box->close();
    }
  });
  form.MessageBox(QMessageBox::Critical, QStringLiteral("Сбой"));
  EXPECT_EQ(title, QStringLiteral("ОРВЕНТ"));
  EXPECT_EQ(icon, QMessageBox::Critical);

  QStringList heard;
  // With this function set, the text goes to it and no real box opens, so nothing has to be closed
  // here.
  form.SetMessageBoxShow([&](QMessageBox::Icon, const QString &text) { heard << text; });
  form.MessageBox(QMessageBox::Warning, QStringLiteral("Внимание"));
  EXPECT_EQ(heard, QStringList{QStringLiteral("Внимание")});
}

TEST(CoreForm, BusyDisablesTheWorkingPanelUntilItEndsOnAnyPath) {
  TOptionsForm entry;
  TPlacedForm form(&entry);
  try {
    TBusyGuard busy = form.Busy();
    EXPECT_TRUE(form.BusyState()->Busy());
    EXPECT_FALSE(form.working->isEnabled());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    // Leaves the block by an exception, so only the guard's destructor can enable the panel again
    // and restore the cursor.
    throw std::runtime_error("server gone");
  } catch (const std::runtime_error &) {
  }
  EXPECT_FALSE(form.BusyState()->Busy());
  EXPECT_TRUE(form.working->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Every box and dialog the main window opens while a server command runs.
TEST(CoreForm, BoxesAndDialogsOverARunningCommandShowTheArrow) {
  TOtherForm form;
  TfrmUpdatesParams notice{QStringLiteral("1.0.0.1"), QStringLiteral("2.1.0.15"), QString(), nullptr};
  TPrintOutputUi output(&form);
  // Each entry opens a window that blocks until it is closed, so the loop below can treat them all
  // alike.
  const std::vector<std::pair<const char *, std::function<void()>>> opens = {
      {"titled box", [&] { form.MessageBox(QMessageBox::Critical, QStringLiteral("Сбой")); }},
      {"update notice", [&] { ShowUpdatesWindow(&notice, &form); }},
      {"save as", [&] {
         QString path;
         output.ChooseFile(QStringLiteral("report.pdf"), path);
       }},
      {"print preview", [&] { output.ShowPreview(QStringLiteral("/nonexistent.pdf"), QStringLiteral("Отчет"), {}); }},
  };
  const auto shape = [] {
    // The bitmap shape stands for "no override cursor", as neither the wait cursor nor the arrow
    // has that shape.
    return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BitmapCursor;
  };
  for (const auto &[name, open] : opens) {
    SCOPED_TRACE(name);
    Qt::CursorShape whileOpen = Qt::BitmapCursor;
    {
      TBusyGuard busy = form.Busy();
      ASSERT_EQ(shape(), Qt::WaitCursor);
      // Looks once the dialog is up, then closes it as the operator would.
      QTimer poll;
      // Repeats because a dialog may take a while to become the active modal widget, and a single
      // shot could fire too early and leave the test blocked.
      poll.setInterval(10);
      QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
          whileOpen = shape();
          dialog->reject();
        }
      });
      poll.start();
      open();
      // If the timer never met a dialog, whileOpen would still hold the bitmap shape and this
      // would fail.
      EXPECT_EQ(whileOpen, Qt::ArrowCursor);
      EXPECT_EQ(shape(), Qt::WaitCursor) << "the command still runs";
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  // A box outside any command leaves the cursor alone.
  QTimer::singleShot(0, [] {
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
      dialog->reject();
  });
  form.MessageBox(QMessageBox::Information, QStringLiteral("Готово"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(WaitCursor, ScopesEndingOutOfOrderGiveBackTheCursor) {
  // Qt keeps override cursors as a stack, and restoring removes the top one. If outer simply did
  // that while box is open, it would take away the arrow and leave the wait cursor behind. The
  // scopes must therefore undo their own entry, whatever the order in which they end.
  auto outer = std::make_unique<TWaitCursor>();
  auto box = std::make_unique<TNormalCursor>();
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
  {
    TWaitCursor inside; // a command started from the box
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
  outer.reset(); // the command ends while the box is still open
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Nothing is left to restore, so the last scope must end without disturbing the cursor.
  box.reset();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(FormFrame, TellsOfItsCreationAndDestruction) {
  TFormDriverClient driver;
  QWidget owner;
  std::vector<TFormFrame *> created, destroyed;
  // The creation callback runs during construction, before frame has its value, so it relies on
  // the pointer it is given.
  auto *frame = new TFormFrame(&owner, &driver, [&](TFormFrame *f) { created.push_back(f); });
  frame->SetOnDestroy([&](TFormFrame *f) { destroyed.push_back(f); });
  EXPECT_EQ(created, std::vector<TFormFrame *>{frame});
  EXPECT_EQ(frame->FormDriver(), &driver);
  EXPECT_EQ(frame->parentWidget(), &owner);
  delete frame;
  // Only the address is compared, as the frame itself no longer exists.
  EXPECT_EQ(destroyed, std::vector<TFormFrame *>{frame});
}

TEST(Tiles, StandInOneColumnWithTheirTexts) {
  QWidget host;
  host.resize(600, 500);
  TfrmTiles panel(&host, nullptr);
  panel.CreateTiles();
  ASSERT_EQ(panel.Tiles().size(), 2u);
  TfrmTile *reports = panel.Tiles()[0], *assay = panel.Tiles()[1];
  EXPECT_EQ(reports->objectName(), QStringLiteral("TileReports"));
  EXPECT_EQ(reports->Caption(), QStringLiteral("Отчеты"));
  EXPECT_TRUE(reports->Description().startsWith(QStringLiteral("Работа с данными")));
  EXPECT_EQ(assay->Caption(), QStringLiteral("Анализ"));
  EXPECT_EQ(reports->pos(), QPoint(20, 20));
  // The second tile starts below the first one and a gap: 20 + 150 + 20 = 190.
  EXPECT_EQ(assay->pos(), QPoint(20, 20 + 150 + 20));
  EXPECT_EQ(reports->size(), QSize(400, 150));
  const QLabel *picture = reports->findChild<QLabel *>(QStringLiteral("imgPicture"));
  EXPECT_FALSE(picture->pixmap().isNull());
  EXPECT_EQ(picture->size(), picture->pixmap().size()) << "sized to its picture";

  QPointer<TfrmTile> gone = reports;
  panel.DestroyTiles();
  EXPECT_TRUE(panel.Tiles().empty());
  // The tiles are gone as soon as DestroyTiles returns, with no pass through the event queue.
  EXPECT_TRUE(gone.isNull());
  panel.CreateTiles();
  EXPECT_EQ(panel.Tiles()[0]->pos(), QPoint(20, 20)) << "a new list starts at the top again";
}

TEST(Tiles, PointerOntoTheCaptionKeepsTheTileHighlighted) {
  QWidget host;
  host.resize(600, 500);
  TfrmTiles panel(&host, nullptr);
  panel.CreateTiles();
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  TfrmTile *tile = panel.Tiles()[0];
  QSignalSpy entered(tile, &TfrmTile::Enter), left(tile, &TfrmTile::Leave), clicked(tile, &TfrmTile::Click);
  QLabel *caption = tile->findChild<QLabel *>(QStringLiteral("lblCaption"));

  // A point near the lower left corner of the tile, away from the caption.
  QTest::mouseMove(tile, QPoint(5, 140));
  EXPECT_TRUE(tile->Selected());
  EXPECT_EQ(entered.count(), 1);
  // The caption is a child widget of the tile, so moving onto it changes the widget under the
  // pointer without leaving the tile's area.
  QTest::mouseMove(caption, QPoint(2, 2));
  EXPECT_TRUE(tile->Selected()) << "still on the tile";
  EXPECT_EQ(left.count(), 0);
  QTest::mouseMove(tile, QPoint(5, 140));
  EXPECT_EQ(entered.count(), 1) << "back from the caption is no new entry";

  // The tile covers x 20 to 419 and y 20 to 169 of the host, so this point is clearly outside it.
  QTest::mouseMove(&host, QPoint(590, 490));
  EXPECT_FALSE(tile->Selected());
  EXPECT_EQ(left.count(), 1);

  QTest::mouseClick(caption, Qt::LeftButton, {}, QPoint(2, 2));
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked.at(0).at(0).value<QObject *>(), caption) << "the clicked part is the sender";
  // Found straight after the click, so the panel shows the box without blocking and the test has
  // to close it.
  auto *box = panel.findChild<QMessageBox *>();
  ASSERT_NE(box, nullptr) << "the panel acknowledges the click";
  EXPECT_TRUE(box->text().contains(QStringLiteral("Отчеты")));
  box->close();
}

#include "test_window_bases.moc"

// A held Enter must not press a default button again and again, but a held
// Backspace still deletes in a field.
TEST(IgnoreHeldKeys, DropsRepeatsOfButtonKeysOnly) {
  QWidget window;
  auto *field = new QLineEdit(QStringLiteral("abc"), &window);
  auto *button = new QPushButton(QStringLiteral("OK"), &window);
  int pressed = 0, returns = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
  QObject::connect(field, &QLineEdit::returnPressed, [&] { ++returns; });
  window.show();
  // Sends a press and a release that both carry the auto-repeat flag, which is how Qt marks the
  // events of a held key.
  const auto send = [](QWidget *to, int key, bool repeat) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(to, &release);
  };
  {
    // The filter works for as long as this object lives, hence the inner block.
    TIgnoreHeldKeys ignore;
    send(field, Qt::Key_Backspace, true);
    EXPECT_EQ(field->text(), QStringLiteral("ab")) << "other keys repeat";
    send(field, Qt::Key_Return, true);
    EXPECT_EQ(returns, 0) << "a repeat of a held Enter";
    send(field, Qt::Key_Return, false);
    EXPECT_EQ(returns, 1) << "a fresh press";
    send(button, Qt::Key_Space, false);
    EXPECT_EQ(pressed, 1);
  }
  // The same repeated Return that was dropped inside the block now counts, taking returns from 1
  // to 2.
  send(field, Qt::Key_Return, true);
  EXPECT_EQ(returns, 2) << "repeats reach windows again once it is gone";
}
