// The core window, the form frame and the tiles offscreen.
#include "controller/FormDriver.h"
#include "support/QtApp.h"
#include "ui/CoreForm.h"
#include "ui/FormFrame.h"
#include "ui/Tiles.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

ORVENT_TEST_APPLICATION(QApplication)

namespace {

class TCountingForm : public TCoreForm {
public:
  using TCoreForm::TCoreForm;
  int activations = 0;
  TCloseAction choice = caFree;
  void FormActivate() override { ++activations; }

protected:
  void FormClose(TCloseAction &action) override {
    EXPECT_EQ(action, caFree) << "preset before the handlers run";
    action = choice;
  }
};

void Settle() {
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(CoreForm, IsItsOwnTopLevelWindowActivatedOnceAndFreedWithItsOwner) {
  TFormDriverClient driver;
  auto owner = std::make_unique<QWidget>();
  QPointer<TCountingForm> form = new TCountingForm(owner.get(), &driver);
  EXPECT_EQ(form->FormDriver(), &driver);
  EXPECT_TRUE(form->isWindow());
  EXPECT_EQ(form->parentWidget(), nullptr) << "no owner window";

  QWidget other;
  form->show();
  other.show();
  for (QWidget *w : {static_cast<QWidget *>(form.data()), &other, static_cast<QWidget *>(form.data())}) {
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  }
  EXPECT_EQ(form->activations, 1) << "switching back does not run the activation again";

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
    if (form) {
      EXPECT_EQ(form->isVisible(), c.visible);
      EXPECT_EQ(form->Action(), c.choice);
      delete form;
    }
  }
}

TEST(FormFrame, TellsOfItsCreationAndDestruction) {
  TFormDriverClient driver;
  QWidget owner;
  std::vector<TFormFrame *> created, destroyed;
  auto *frame = new TFormFrame(&owner, &driver, [&](TFormFrame *f) { created.push_back(f); });
  frame->SetOnDestroy([&](TFormFrame *f) { destroyed.push_back(f); });
  EXPECT_EQ(created, std::vector<TFormFrame *>{frame});
  EXPECT_EQ(frame->FormDriver(), &driver);
  EXPECT_EQ(frame->parentWidget(), &owner);
  delete frame;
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
  EXPECT_EQ(assay->pos(), QPoint(20, 20 + 150 + 20));
  EXPECT_EQ(reports->size(), QSize(400, 150));
  const QLabel *picture = reports->findChild<QLabel *>(QStringLiteral("imgPicture"));
  EXPECT_FALSE(picture->pixmap().isNull());
  EXPECT_EQ(picture->size(), picture->pixmap().size()) << "sized to its picture";

  QPointer<TfrmTile> gone = reports;
  panel.DestroyTiles();
  EXPECT_TRUE(panel.Tiles().empty());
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

  QTest::mouseMove(tile, QPoint(5, 140));
  EXPECT_TRUE(tile->Selected());
  EXPECT_EQ(entered.count(), 1);
  QTest::mouseMove(caption, QPoint(2, 2));
  EXPECT_TRUE(tile->Selected()) << "still on the tile";
  EXPECT_EQ(left.count(), 0);
  QTest::mouseMove(tile, QPoint(5, 140));
  EXPECT_EQ(entered.count(), 1) << "back from the caption is no new entry";

  QTest::mouseMove(&host, QPoint(590, 490));
  EXPECT_FALSE(tile->Selected());
  EXPECT_EQ(left.count(), 1);

  QTest::mouseClick(caption, Qt::LeftButton, {}, QPoint(2, 2));
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked.at(0).at(0).value<QObject *>(), caption) << "the clicked part is the sender";
  auto *box = panel.findChild<QMessageBox *>();
  ASSERT_NE(box, nullptr) << "the panel acknowledges the click";
  EXPECT_TRUE(box->text().contains(QStringLiteral("Отчеты")));
  box->close();
}
