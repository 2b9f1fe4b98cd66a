// The contract window offscreen over a fake driver: loading, the failure
// paths and saving.
#include "support/QtApp.h"
#include "support/RecordFakes.h"
#include "support/Windows.h"
#include "ui/Contract.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

// Opens the contract window on a fake command object that supplies a stored contract, records what
// is saved and can be told to fail. Setting the terminal triggers the load; the tests then edit
// fields by widget name, press the real buttons and look at the fake's Sent list, the status label
// and the collected boxes. A refused save must leave Sent empty, and a failed one must leave the
// input in place.
ORVENT_TEST_APPLICATION(QApplication)

namespace {

// Construction and Open() are separate so that a test can set the fake's failure flags before the
// load.
struct TContractWindow {
  TFakeContractCommands fake;
  TTerminal terminal;
  TfrmContract *window = nullptr;
  QStringList boxes;

  TContractWindow() {
    terminal.RID = 10001;
    terminal._Object.RID = 40003;
    terminal.Model = {QStringLiteral("ТСД"), QStringLiteral("03")};
  }
  // Runs before the members are destroyed, so the window never outlives the fake and the terminal
  // it points to.
  ~TContractWindow() { delete window; }
  void Open() {
    window = new TfrmContract(nullptr, nullptr, &fake);
    // Has to come before SetTerminal(), since a failed load already reports through a box.
    window->SetMessageBoxShow([this](QMessageBox::Icon, const QString &text) { boxes << text; });
    window->show();
    window->SetTerminal(&terminal);
  }
  QPushButton *Save() { return Find<QPushButton>(window, "btnSave"); }
};

TEST(ContractWindow, ShowsTheContractAndSavesTheEdits) {
  TContractWindow w;
  w.Open();
  // The caption joins both parts of the model with a hyphen.
  EXPECT_EQ(Find<QLabel>(w.window, "lblTerminal")->text(), QStringLiteral("ТСД-03"));
  auto *user = Find<QLineEdit>(w.window, "lbledtUser");
  EXPECT_EQ(user->text(), w.fake.Stored.User);
  EXPECT_EQ(Find<QComboBox>(w.window, "cbbTempSchedule")->currentText(), QStringLiteral("130/70"));
  auto *grid = Find<QTableWidget>(w.window, "dbgrdQ");
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("Февраль"));
  ASSERT_TRUE(w.Save()->isEnabled());

  user->setText(QStringLiteral("Новый потребитель"));
  // A comma is accepted as the decimal separator; the value sent below is 80.5.
  Find<QLineEdit>(w.window, "lbledtTmax")->setText(QStringLiteral("80,5"));
  grid->item(0, 2)->setText(QStringLiteral("4"));
  QTest::mouseClick(w.Save(), Qt::LeftButton);
  ASSERT_EQ(w.fake.Sent.size(), 1u);
  EXPECT_EQ(w.fake.Sent[0].User, QStringLiteral("Новый потребитель"));
  EXPECT_DOUBLE_EQ(w.fake.Sent[0].Tmax, 80.5);
  EXPECT_EQ(w.fake.Sent[0].Q[0].HW, QStringLiteral("4"));
  // Editing a month's cell must not lose the row's RID, by which the saved row is still
  // identified.
  EXPECT_EQ(w.fake.Sent[0].Q[0].RID, 4000301);
  EXPECT_EQ(Find<QLabel>(w.window, "lblStatus")->text(), QStringLiteral("Договор сохранен."));
  EXPECT_TRUE(w.boxes.isEmpty());
}

// A minimum above its maximum is named with both fields and nothing is sent.
TEST(ContractWindow, MinimumAboveItsMaximumIsRefused) {
  // Each case holds a pair of field names and the part of the message that quotes both captions.
  const struct {
    const char *min, *max;
    QString both;
  } cases[] = {
      {"lbledtFlowPmin", "lbledtFlowPmax",
       QStringLiteral("\"Давление в подающем трубопроводе, Pmin\" больше значения поля \"Давление в подающем "
                      "трубопроводе, Pmax\"")},
      {"lbledtTmin", "lbledtTmax",
       QStringLiteral("\"Температура в подающей линии, Tmin\" больше значения поля \"Температура в подающей "
                      "линии, Tmax\"")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.min);
    // A fresh window for each pair, so Sent and boxes start empty and the first pair's bad values
    // cannot cause the second refusal.
    TContractWindow w;
    w.Open();
    // 90 over 75 is wrong for either pair. The fields are filled one after the other and compared
    // only when Save is pressed.
    Find<QLineEdit>(w.window, c.min)->setText(QStringLiteral("90"));
    Find<QLineEdit>(w.window, c.max)->setText(QStringLiteral("75"));
    QTest::mouseClick(w.Save(), Qt::LeftButton);
    EXPECT_TRUE(w.fake.Sent.empty());
    ASSERT_EQ(w.boxes.size(), 1);
    EXPECT_TRUE(w.boxes[0].contains(c.both)) << w.boxes[0].toStdString();
  }
}

TEST(ContractWindow, FailedLoadKeepsTheFormReadOnly) {
  TContractWindow w;
  // Set before Open(), because the contract is requested there.
  w.fake.ContractFails = true;
  w.Open();
  EXPECT_FALSE(w.Save()->isEnabled());
  EXPECT_TRUE(Find<QLineEdit>(w.window, "lbledtUser")->isReadOnly());
  ASSERT_EQ(w.boxes.size(), 1);
  EXPECT_TRUE(w.boxes[0].contains(QStringLiteral("Ошибка при получении данных")));
}

TEST(ContractWindow, RefusedOrInvalidSaveIsShownAndTheInputStays) {
  TContractWindow w;
  w.Open();
  auto *deflex = Find<QLineEdit>(w.window, "lbledtTDeflexDay");
  // An empty tolerance is stopped in the window itself, before anything is sent.
  deflex->clear();
  QTest::mouseClick(w.Save(), Qt::LeftButton);
  EXPECT_EQ(w.boxes.value(0), QStringLiteral("Необходимо указать допустимое дневное отклонение температуры."));
  EXPECT_TRUE(w.fake.Sent.empty());

  deflex->setText(QStringLiteral("6"));
  Find<QLineEdit>(w.window, "lbledtUser")->setText(QStringLiteral("Мой ввод"));
  // Set after a successful load, so that only the save fails.
  w.fake.SaveFails = true;
  QTest::mouseClick(w.Save(), Qt::LeftButton);
  // The second box of this test. value() yields an empty string if it is missing, so the check
  // fails without reading past the list.
  EXPECT_EQ(w.boxes.value(1), QStringLiteral("Не удалось сохранить договор: Сервер не принял данные"));
  EXPECT_EQ(Find<QLineEdit>(w.window, "lbledtUser")->text(), QStringLiteral("Мой ввод"));
}

TEST(ContractWindow, ResetAsksAndReloadsOnlyOnYes) {
  TContractWindow w;
  w.Open();
  QStringList asked;
  // Captured by reference: changing it later changes the answer of the hook already installed.
  bool yes = false;
  w.window->SetQuestionShow([&](const QString &text) {
    asked << text;
    return yes;
  });
  auto *user = Find<QLineEdit>(w.window, "lbledtUser");
  user->setText(QStringLiteral("правка"));
  // Answering no must leave the edit; the second press, with yes, brings back the stored user.
  QTest::mouseClick(Find<QPushButton>(w.window, "btnReset"), Qt::LeftButton);
  EXPECT_EQ(asked.value(0), QStringLiteral("Вы действительно хотите отменить сделанные изменения?"));
  EXPECT_EQ(user->text(), QStringLiteral("правка"));
  yes = true;
  QTest::mouseClick(Find<QPushButton>(w.window, "btnReset"), Qt::LeftButton);
  EXPECT_EQ(user->text(), w.fake.Stored.User);
}

} // namespace
