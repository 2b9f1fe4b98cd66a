/*
 * Builds the window where the bounds of a report's values are edited beside a list of the values
 * outside them. The presenter holds the bounds; the window shows its rows and hands edits back by
 * parameter ID. A reload goes through the presenter into FillGrid, while a typed cell goes through
 * CellChanged to the presenter and returns as the number to show. FFilling is shared by both
 * paths, to tell the code's own writes to the grid from the user's.
 */
#include "ui/Boundary.h"

#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "driver/DriverClient.h"
#include "ui/RecordParts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// A colour of the window's resources, stored as 0x00BBGGRR.
QColor FromBgr(quint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// QString::number writes a point in every locale, so replacing it is enough: with a comma as
// separator 1.5 becomes "1,500".
QString NumberText(double v) {
  QString text = QString::number(v, 'f', 3);
  text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
  return text;
}
} // namespace

// 16771037 is 0xFFE7DD; the lowest byte is red, which gives red 221, green 231, blue 255, a pale
// blue.
const QColor TfrmBoundary::kBelowColor = FromBgr(16771037);
// 14671871 is 0xDFDFFF, so red 255, green 223, blue 223, a pale red.
const QColor TfrmBoundary::kAboveColor = FromBgr(14671871);

TfrmBoundary::TfrmBoundary(QWidget *owner, TFormDriverClient *formDriver, const TReport &report,
                           IBoundaryCommands *commands)
    : TCoreForm(owner, formDriver) {
  setObjectName(QStringLiteral("frmBoundary"));
  setWindowTitle(QStringLiteral("Анализ отчетных данных"));
  // Commands passed in stay the caller's and must outlive the window. Its own are kept in
  // FOwnCommands, declared before FPresenter and so destroyed after it.
  if (!commands) {
    FOwnCommands = std::make_unique<TDriverBoundaryCommands>(formDriver ? formDriver->DriverClient() : nullptr);
    commands = FOwnCommands.get();
  }
  FPresenter = std::make_unique<TBoundaryPresenter>(*commands, report);
  FAsk = [this](const QString &text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("ОРВЕНТ"), text, QMessageBox::Ok | QMessageBox::Cancel, this);
    return box.exec() == QMessageBox::Ok;
  };

  auto *layout = new QVBoxLayout(this);
  auto *split = new QSplitter(Qt::Horizontal, this);
  dbgrdBoundary = new QTableWidget(0, 3, split);
  dbgrdBoundary->setObjectName(QStringLiteral("dbgrdBoundary"));
  dbgrdBoundary->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Min"), QStringLiteral("Max")});
  dbgrdBoundary->verticalHeader()->hide();
  lvDeviations = new QTreeWidget(split);
  lvDeviations->setObjectName(QStringLiteral("lvDeviations"));
  lvDeviations->setHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Значение"), QStringLiteral("Разница")});
  split->setStretchFactor(1, 1);
  layout->addWidget(split, 1);

  auto *legend = new QHBoxLayout;
  for (const auto &[color, text] : {std::pair{kBelowColor, QStringLiteral("Ниже минимального")},
                                    std::pair{kAboveColor, QStringLiteral("Выше максимального")}}) {
    auto *swatch = new QLabel(this);
    swatch->setFixedSize(16, 16);
    swatch->setAutoFillBackground(true);
    QPalette pal = swatch->palette();
    pal.setColor(QPalette::Window, color);
    swatch->setPalette(pal);
    legend->addWidget(swatch);
    legend->addWidget(new QLabel(text, this));
  }
  legend->addStretch(1);
  layout->addLayout(legend);
  lblStatus = AddStatusLine(layout, this);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnReload = AddButton(buttons, this, "btnReload", QStringLiteral("Перезагрузить"));
  btnSave = AddButton(buttons, this, "btnSave", QStringLiteral("Сохранить"));
  btnCheck = AddButton(buttons, this, "btnCheck", QStringLiteral("Расчет"));
  layout->addLayout(buttons);
  connect(btnReload, &QPushButton::clicked, this, &TfrmBoundary::btnReloadClick);
  connect(btnSave, &QPushButton::clicked, this, &TfrmBoundary::btnSaveClick);
  connect(btnCheck, &QPushButton::clicked, this, &TfrmBoundary::btnCheckClick);
  // cellChanged also fires for items set by code, so each such write after this connection has to
  // be made with FFilling raised.
  connect(dbgrdBoundary, &QTableWidget::cellChanged, this, &TfrmBoundary::CellChanged);
  resize(760, 480);
  FillGrid();
}

TfrmBoundary::~TfrmBoundary() = default;

TfrmBoundary *TfrmBoundary::Open(QWidget *owner, TFormDriverClient *formDriver, const TReport &report) {
  // A window over an older report gives way to one over this report.
  if (TfrmBoundary *old = Instance())
    old->close();
  auto *window = TCoreForm::ShowSingle<TfrmBoundary>(owner, formDriver, report);
  // The constructor shows only what a new presenter holds, so the first load is made here.
  window->btnReloadClick();
  return window;
}

void TfrmBoundary::FillGrid() {
  FFilling = true;
  const std::vector<TBoundaryRow> rows = FPresenter->Rows();
  dbgrdBoundary->setRowCount(static_cast<int>(rows.size()));
  for (int i = 0; i < dbgrdBoundary->rowCount(); ++i) {
    const TBoundaryRow &r = rows[static_cast<size_t>(i)];
    auto *name = new QTableWidgetItem(r.Name);
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    // The ID is kept on the name item, so CellChanged finds the parameter without relying on the
    // row's position in the presenter.
    name->setData(Qt::UserRole, r.ID);
    name->setToolTip(r.Name);
    dbgrdBoundary->setItem(i, 0, name);
    dbgrdBoundary->setItem(i, 1, new QTableWidgetItem(NumberText(r.Min)));
    dbgrdBoundary->setItem(i, 2, new QTableWidgetItem(NumberText(r.Max)));
  }
  FFilling = false;
  FitGrid();
  btnSave->setEnabled(FPresenter->Loaded());
  btnCheck->setEnabled(FPresenter->Loaded());
}

void TfrmBoundary::FitGrid() {
  // Every column, "Max" last, shows whole: the splitter may not narrow the
  // grid below them. Very long parameter names are cut, with a hint.
  constexpr int kMaxNameWidth = 280;
  dbgrdBoundary->resizeColumnsToContents();
  if (dbgrdBoundary->columnWidth(0) > kMaxNameWidth)
    dbgrdBoundary->setColumnWidth(0, kMaxNameWidth);
  // The scroll bar is counted even while hidden, so "Max" stays whole when it appears. With a
  // frame of 1, a bar of 16 and columns of 280, 60 and 60 the minimum is 2 + 16 + 400 = 418.
  int width = 2 * dbgrdBoundary->frameWidth() + dbgrdBoundary->verticalScrollBar()->sizeHint().width();
  for (int c = 0; c < dbgrdBoundary->columnCount(); ++c)
    width += dbgrdBoundary->columnWidth(c);
  dbgrdBoundary->setMinimumWidth(width);
}

void TfrmBoundary::CellChanged(int row, int column) {
  if (FFilling || column < 1)
    return;
  const int id = dbgrdBoundary->item(row, 0)->data(Qt::UserRole).toInt();
  double shown = 0;
  // Column 2 is the maximum, column 1 the minimum. The cell is rewritten from `shown` whatever the
  // result, so the typed text gives way to the presenter's number.
  const TBoundaryChange change =
      FPresenter->ChangeBoundary(id, column == 2, dbgrdBoundary->item(row, column)->text(), FAsk, shown);
  // Without the flag, a setText that changes the text would call this handler again and put the
  // same edit through the presenter twice.
  FFilling = true;
  dbgrdBoundary->item(row, column)->setText(NumberText(shown));
  FFilling = false;
  if (change == bcRefused)
    lblStatus->setText(QStringLiteral("Значение должно быть числом."));
  else if (change == bcInvalid)
    lblStatus->setText(QStringLiteral("Минимальное значение больше максимального: такие границы не сохранятся."));
  else
    lblStatus->clear();
}

void TfrmBoundary::btnReloadClick() {
  bool ok = false;
  {
    auto busy = Busy();
    ok = FPresenter->UpdateBoundary();
  }
  // Done after a failure too: the grid and the buttons then follow what the presenter still holds.
  // The deviations are dropped, since they were found with the earlier bounds.
  FillGrid();
  lvDeviations->clear();
  lblStatus->setText(ok ? QString() : QStringLiteral("Не удалось загрузить границы: ") + FPresenter->LastError());
}

void TfrmBoundary::btnSaveClick() {
  bool ok = false;
  {
    // The inner block ends the busy state before the result is shown, so the error box below does
    // not open under it.
    auto busy = Busy();
    ok = FPresenter->SaveBoundary();
  }
  lblStatus->setText(ok ? QStringLiteral("Границы сохранены.") : FPresenter->LastError());
  if (!ok)
    MessageBox(QMessageBox::Critical, FPresenter->LastError());
}

void TfrmBoundary::btnCheckClick() {
  // The list is a snapshot: editing a bound later does not update it until this runs again.
  lvDeviations->clear();
  const std::vector<TDeviationGroup> groups = FPresenter->CheckBoundary();
  for (const TDeviationGroup &g : groups) {
    auto *group = new QTreeWidgetItem(lvDeviations, {g.Header});
    // A span can be set only on an item already in the tree, which passing lvDeviations as the
    // parent has ensured.
    group->setFirstColumnSpanned(true);
    for (const TDeviation &d : g.Items) {
      auto *item = new QTreeWidgetItem(group, {d.Date, d.Value, d.Difference});
      for (int c = 0; c < 3; ++c)
        item->setBackground(c, d.Above ? kAboveColor : kBelowColor);
    }
    group->setExpanded(true);
  }
  for (int c = 0; c < 3; ++c)
    lvDeviations->resizeColumnToContents(c);
  lblStatus->setText(groups.empty() ? QStringLiteral("Все значения отчета в пределах границ.") : QString());
}
