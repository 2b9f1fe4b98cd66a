// The print setup window offscreen: the group it opens on, saving several
// groups at once, refusing values out of range with the field marked.
#include "controller/FormDriver.h"
#include "core/OptionsClient.h"
#include "print/Print.h"
#include "support/QtApp.h"
#include "ui/PrintSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// Edits print options through the setup window's own fields and then reads the stored rows to see
// what was saved. TSetupWindow fills the options with defaults, opens the window for one model
// code and collects message texts in `boxes`. Row() ties a line of the group list to its stored
// options, so a test can compare selected and unselected groups. Saving goes through the button or
// through btnSaveClick(), whose result tells whether the values were accepted.
ORVENT_TEST_APPLICATION(QApplication)

namespace {

// The defaults are set before the window is created, because it fills its fields from these
// options.
struct TSetupWindow {
  TClientOptions options;
  TFormDriverClient controller;
  QStringList boxes;
  TfrmPrintSetup *window = nullptr;
  explicit TSetupWindow(quint8 code) {
    options.SetDefault();
    controller.SetOptions(&options);
    window = TCoreForm::ShowSingle<TfrmPrintSetup>(nullptr, &controller, code);
    window->SetMessageBoxShow([this](QMessageBox::Icon, const QString &text) { boxes << text; });
  }
  ~TSetupWindow() { delete window; }
  template <class T> T *Find(const char *name) { return window->findChild<T *>(QLatin1String(name)); }
  // A list line is an index into DevicesGroups(), and the ID found there picks the stored row. The
  // result is a reference, so a caller that needs the earlier values must copy them. A group
  // without a row throws, which fails the test.
  const TOptionsPrint &Row(int line) {
    for (const TOprtionsPrintForDevice &r : options.Print())
      if (r.DeviceType == DevicesGroups()[static_cast<size_t>(line)].ID)
        return r.OptionsPrint;
    throw std::runtime_error("no row");
  }
};

TEST(PrintSetupWindow, OpensOnTheMetersGroupAndSavesEverySelectedGroup) {
  TSetupWindow w(22);
  EXPECT_EQ(w.window->windowTitle(), QStringLiteral("Настройка печати"));
  auto *list = w.Find<QListWidget>("lstDevices");
  ASSERT_EQ(list->count(), 12);
  const int line = list->currentRow();
  ASSERT_GE(line, 0);
  // The selected line is checked by what its group contains, so reordering the groups does not
  // break this.
  EXPECT_TRUE(DevicesGroups()[static_cast<size_t>(line)].Contains(22));
  EXPECT_EQ(w.Find<QLineEdit>("lbledtZoom")->text(), QStringLiteral("95"));
  EXPECT_EQ(w.Find<QComboBox>("cbbOrientation")->currentText(), QStringLiteral("Книжная ориентация"));

  // Ctrl+click two more groups, clear the zoom, landscape, save.
  for (int other : {0, 5})
    list->selectionModel()->select(list->model()->index(other, 0), QItemSelectionModel::Select);
  // A cleared zoom is saved as 100, not as the 95 shown at the start.
  w.Find<QLineEdit>("lbledtZoom")->clear();
  // The stored orientation is the list index plus one: index 1 becomes 2, and the default at index
  // 0 is 1.
  w.Find<QComboBox>("cbbOrientation")->setCurrentIndex(1);
  QTest::mouseClick(w.Find<QToolButton>("btnSpCopiesUp"), Qt::LeftButton);
  QTest::mouseClick(w.Find<QPushButton>("btnSave"), Qt::LeftButton);
  EXPECT_TRUE(w.boxes.isEmpty()) << w.boxes.join("\n").toStdString();
  for (int g : {0, 5, line}) {
    EXPECT_EQ(w.Row(g).Zoom, 100) << g;
    EXPECT_EQ(w.Row(g).Orientation, 2) << g;
    EXPECT_EQ(w.Row(g).CountOfCopy, 2) << g;
  }
  // Holds only while model 22 is outside group 1, since the window's own group is saved as well.
  EXPECT_EQ(w.Row(1).Orientation, 1) << "not selected";

  // Reset selects the meter's group again and shows what is stored.
  QTest::mouseClick(w.Find<QPushButton>("btnReset"), Qt::LeftButton);
  // Three groups were selected before the reset; now only the one for model 22 remains.
  EXPECT_EQ(list->selectedItems().size(), 1);
  EXPECT_EQ(w.Find<QLineEdit>("lbledtZoom")->text(), QStringLiteral("100"));
  w.window->grab().save(QDir::temp().filePath("orvent-print-setup.png"));
}

TEST(PrintSetupWindow, ValuesOutOfRangeAreMarkedAndNotSaved) {
  TSetupWindow w(22);
  const int line = w.Find<QListWidget>("lstDevices")->currentRow();
  // A copy, so that it keeps the old values whatever the save does.
  const TOptionsPrint before = w.Row(line);
  w.Find<QLineEdit>("lbledtCountOfCopy")->setText("0");
  w.Find<QLineEdit>("lbledtMarginsLeft")->setText("12");
  EXPECT_FALSE(w.window->btnSaveClick());
  // Two bad fields give one message, not two.
  ASSERT_EQ(w.boxes.size(), 1);
  EXPECT_TRUE(w.boxes[0].startsWith(QStringLiteral("Настройки не сохранены")));
  EXPECT_FALSE(w.Find<QLineEdit>("lbledtCountOfCopy")->styleSheet().isEmpty());
  EXPECT_FALSE(w.Find<QLineEdit>("lbledtMarginsLeft")->styleSheet().isEmpty());
  EXPECT_TRUE(w.Find<QLineEdit>("lbledtZoom")->styleSheet().isEmpty());
  // Compares the whole row, so a save that stored only part of the values would show up.
  EXPECT_EQ(w.Row(line), before);

  w.Find<QLineEdit>("lbledtCountOfCopy")->setText("1");
  // An empty margin is accepted and stored as 1, unlike 12, which was refused.
  w.Find<QLineEdit>("lbledtMarginsLeft")->setText("");
  EXPECT_TRUE(w.window->btnSaveClick());
  EXPECT_TRUE(w.Find<QLineEdit>("lbledtCountOfCopy")->styleSheet().isEmpty()) << "the mark goes once fixed";
  EXPECT_EQ(w.Row(line).Margins.Left, 1);
}

TEST(PrintSetupWindow, AModelInNoGroupSelectsNothingUntilAGroupIsClicked) {
  // No group contains model 10, so there is no row to show or to save into.
  TSetupWindow w(10);
  auto *list = w.Find<QListWidget>("lstDevices");
  EXPECT_TRUE(list->selectedItems().isEmpty());
  EXPECT_TRUE(w.Find<QLineEdit>("lbledtZoom")->text().isEmpty());
  EXPECT_FALSE(w.window->btnSaveClick()) << "nothing to save into";
  list->setCurrentRow(2);
  // Moving the current row from code is not a click, so the handler is called by hand.
  w.window->lstDevicesClick();
  EXPECT_EQ(w.Find<QLineEdit>("lbledtZoom")->text(), QStringLiteral("95"));
  QTest::mouseClick(w.Find<QPushButton>("btnClose"), Qt::LeftButton);
  EXPECT_FALSE(w.window->isVisible());
}

} // namespace
