/*
 * Engine calls give zero-based column and row, while the book's maps are keyed by (row, column)
 * from 1, so every cell access converts. Operations that a test can make fail pass through Op,
 * which logs the call in the book, unless told not to, and then compares it with FailOn. Block
 * edits rework the sheet's map at once, so the test sees the result in the book straight away. The
 * engine holds the book by reference, so the book must outlive it.
 */
#include "support/FakeSpreadsheet.h"

#include <algorithm>
#include <vector>

#include <QFile>

// Looks up with find, so reading a sheet or cell that was never written gives an empty string and
// adds nothing to the maps, unlike At.
QString TBook::Get(const QString &sheet, int row, int column) const {
  auto s = Cells.find(sheet);
  if (s == Cells.end())
    return {};
  auto it = s->second.find({row, column});
  return it == s->second.end() ? QString() : it->second;
}

bool TFakeEngine::Open(const QString &path) {
  FBook.Opened = path;
  FOpen = true;
  return Op(QStringLiteral("Open"));
}

// Only a Close that ends an open state is logged, so closing twice leaves one entry.
bool TFakeEngine::Close() {
  if (FOpen)
    FBook.Ops << QStringLiteral("Close");
  FOpen = false;
  return true;
}

bool TFakeEngine::SheetNames(QStringList &names) {
  names = FBook.Sheets;
  return true;
}

bool TFakeEngine::SetSheetVisible(const QString &sheet, bool visible) {
  return Op(QStringLiteral("Visible %1 %2").arg(sheet).arg(visible));
}

bool TFakeEngine::SetText(const QString &sheet, int column, int row, const QString &text) {
  // Not logged, but a FailOn of "SetText" still stops it here, before the cell changes.
  if (!Op(QStringLiteral("SetText"), false))
    return false;
  FBook.At(sheet, row + 1, column + 1) = text;
  return true;
}

bool TFakeEngine::SetNumber(const QString &sheet, int column, int row, double value) {
  FBook.At(sheet, row + 1, column + 1) = QString::number(value);
  return true;
}

bool TFakeEngine::GetText(const QString &sheet, int column, int row, QString &text) {
  text = FBook.Get(sheet, row + 1, column + 1);
  return true;
}

namespace {
// The cells of the block's columns from its first row down move by `rows`;
// moving up (a deletion), the block's own cells go.
void Shift(std::map<std::pair<int, int>, QString> &cells, const TCellRange &r, int rows) {
  // A new map is filled because moving within the old one could overwrite cells still to be read.
  // With Row1 = 2 and Row2 = 3, rows = 2 takes row 2 to row 4; rows = -2 drops rows 2 and 3 and
  // takes row 4 to row 2.
  std::map<std::pair<int, int>, QString> moved;
  for (auto &[at, text] : cells) {
    const int row = at.first - 1, column = at.second - 1;
    if (column < r.Column1 || column > r.Column2 || row < r.Row1)
      moved[at] = text;
    else if (rows > 0 || row > r.Row2)
      moved[{at.first + rows, at.second}] = text;
  }
  cells = std::move(moved);
}

// The cells right of the block in its rows move left by its width; the
// block's own cells go.
void ShiftLeft(std::map<std::pair<int, int>, QString> &cells, const TCellRange &r) {
  // Both ends belong to the block: columns 1 to 2 give a width of 2, and column 3 lands on column
  // 1.
  const int width = r.Column2 - r.Column1 + 1;
  std::map<std::pair<int, int>, QString> moved;
  for (auto &[at, text] : cells) {
    const int row = at.first - 1, column = at.second - 1;
    if (row < r.Row1 || row > r.Row2 || column < r.Column1)
      moved[at] = text;
    else if (column > r.Column2)
      moved[{at.first, at.second - width}] = text;
  }
  cells = std::move(moved);
}
} // namespace

bool TFakeEngine::DeleteCells(const QString &sheet, const TCellRange &r, TDeleteShift shift) {
  if (!Op(QStringLiteral("Delete %1!%2:%3 %4")
              .arg(sheet, CellName(r.Column1, r.Row1), CellName(r.Column2, r.Row2),
                   shift == TDeleteShift::Up ? QStringLiteral("up") : QStringLiteral("left"))))
    return false;
  if (shift == TDeleteShift::Left)
    ShiftLeft(FBook.Cells[sheet], r);
  else
    Shift(FBook.Cells[sheet], r, -(r.Row2 - r.Row1 + 1));
  return true;
}

bool TFakeEngine::InsertCellsDown(const QString &sheet, const TCellRange &r) {
  if (!Op(QStringLiteral("Insert %1!%2:%3").arg(sheet, CellName(r.Column1, r.Row1), CellName(r.Column2, r.Row2))))
    return false;
  Shift(FBook.Cells[sheet], r, r.Row2 - r.Row1 + 1);
  return true;
}

bool TFakeEngine::AlignLeft(const QString &sheet, const TCellRange &r) {
  return Op(QStringLiteral("AlignLeft %1!%2:%3").arg(sheet, CellName(r.Column1, r.Row1), CellName(r.Column2, r.Row2)));
}

bool TFakeEngine::SortRows(const QString &sheet, const TCellRange &r, int keyColumn, bool ascending) {
  if (!Op(QStringLiteral("Sort %1!%2:%3 by %4").arg(sheet, CellName(r.Column1, r.Row1), CellName(r.Column2, r.Row2),
                                                     CellName(keyColumn, r.Row1))))
    return false;
  if (keyColumn < r.Column1 || keyColumn > r.Column2)
    return false;
  auto &cells = FBook.Cells[sheet];
  // The block's cells are taken out of the sheet first, so a place left empty by the sort does not
  // keep its old text. Cells outside the block's columns stay where they are.
  std::vector<std::map<int, QString>> rows(size_t(r.Row2 - r.Row1 + 1));
  for (auto it = cells.begin(); it != cells.end();) {
    const int row = it->first.first - 1, column = it->first.second - 1;
    if (row >= r.Row1 && row <= r.Row2 && column >= r.Column1 && column <= r.Column2) {
      rows[size_t(row - r.Row1)][column] = it->second;
      it = cells.erase(it);
    } else {
      ++it;
    }
  }
  // A row without a key cell counts as an empty text, first when ascending and last when
  // descending. Both orders compare strictly, so rows with equal keys keep their order.
  std::stable_sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
    const QString ka = a.count(keyColumn) ? a.at(keyColumn) : QString();
    const QString kb = b.count(keyColumn) ? b.at(keyColumn) : QString();
    const int order = QString::compare(ka, kb, Qt::CaseInsensitive);
    return ascending ? order < 0 : order > 0;
  });
  for (size_t i = 0; i < rows.size(); ++i)
    for (const auto &[column, text] : rows[i])
      cells[{r.Row1 + int(i) + 1, column + 1}] = text;
  return true;
}

bool TFakeEngine::ProtectSheet(const QString &sheet, const QString &password) {
  // The password goes to its own list, not into the logged name, and is recorded even when Op then
  // fails.
  FBook.Passwords << password;
  return Op(QStringLiteral("ProtectSheet ") + sheet);
}

bool TFakeEngine::ProtectWorkbook(const QString &password) {
  FBook.Passwords << password;
  return Op(QStringLiteral("ProtectWorkbook"));
}

bool TFakeEngine::SetPageSetup(const QString &sheet, const TPageSetup &setup) {
  FBook.Setup = setup;
  return Op(QStringLiteral("PageSetup ") + sheet);
}

bool TFakeEngine::ExportPdf(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    return false;
  f.write("%PDF-1.4 fake");
  return Op(QStringLiteral("ExportPdf"));
}

bool TFakeEngine::SaveSpreadsheet(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    return false;
  // The maps are ordered, so lines come out by sheet, then row, then column, whatever order the
  // cells were written in.
  for (const auto &[sheet, cells] : FBook.Cells)
    for (const auto &[at, text] : cells)
      f.write((sheet + QLatin1Char('!') + CellName(at.second - 1, at.first - 1) + QLatin1Char('=') + text + QLatin1Char('\n')).toUtf8());
  return Op(QStringLiteral("SaveSpreadsheet"));
}

bool TFakeEngine::Op(const QString &name, bool log) {
  if (log)
    FBook.Ops << name;
  // A prefix match, made after logging: FailOn "Delete" fails every deletion, and the failed call
  // is still in Ops. An empty FailOn is excluded first, since every string starts with it.
  if (!FBook.FailOn.isEmpty() && name.startsWith(FBook.FailOn)) {
    FError = QStringLiteral("сбой: ") + name;
    return false;
  }
  return true;
}

TPrintEngineFactory FakeEngineFactory(TBook &book) {
  return [&book](QString &) -> std::unique_ptr<ISpreadsheetEngine> {
    ++book.Engines;
    return std::make_unique<TFakeEngine>(book);
  };
}
