/*
 * Turns A1 cell and range names into zero-based indices and back, so that the engine's name-based
 * calls end in its index-based ones; a bad name is recorded through SetError and stops there. File
 * suffixes are mapped to output formats and back with one shared spelling. A process-wide runner
 * pointer is also kept here, and each operation object brackets its work with a begin and an end
 * on that runner.
 */
#include "print/SpreadsheetEngine.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {
// Columns up to "ZZZ" and rows up to the sheet limit of current offices.
constexpr int kMaxColumn = 18277;
// Both limits are zero-based: "ZZZ" is 26*26*26 + 26*26 + 26 = 18278, so its index is 18277.
constexpr int kMaxRow = 1048575;

QString BadName(const QString &name) {
  return QStringLiteral("Неверный адрес ячейки: \"%1\"").arg(name);
}
} // namespace

// Letters are read as base 26 with digits 1 to 26: "AA1" gives 1*26 + 1 = 27, hence column 26, row
// 0. The outputs are written only on success. Seven digits at most keep toInt within range.
bool ParseCellName(const QString &name, int &column, int &row) {
  static const QRegularExpression re(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})$"));
  const auto m = re.match(name.trimmed());
  if (!m.hasMatch())
    return false;
  int c = 0;
  for (QChar ch : m.captured(1))
    c = c * 26 + (ch.toUpper().unicode() - 'A' + 1);
  const int r = m.captured(2).toInt();
  if (r < 1 || r - 1 > kMaxRow || c - 1 > kMaxColumn)
    return false;
  column = c - 1;
  row = r - 1;
  return true;
}

// A single cell becomes a range of one. Corners must run from top left to bottom right, so "T6:A1"
// is refused; `range` stays untouched on failure.
bool ParseRangeName(const QString &name, TCellRange &range) {
  const QStringList parts = name.split(QLatin1Char(':'));
  if (parts.size() > 2)
    return false;
  TCellRange r;
  if (!ParseCellName(parts[0], r.Column1, r.Row1))
    return false;
  r.Column2 = r.Column1;
  r.Row2 = r.Row1;
  if (parts.size() == 2 && !ParseCellName(parts[1], r.Column2, r.Row2))
    return false;
  if (r.Column2 < r.Column1 || r.Row2 < r.Row1)
    return false;
  range = r;
  return true;
}

QString CellName(int column, int row) {
  QString letters;
  // There is no zero digit, hence the c - 1 at each step: column 26 starts as 27, gives "A", then
  // 1 gives "A" again, making "AA".
  for (int c = column + 1; c > 0; c = (c - 1) / 26)
    letters.prepend(QChar('A' + (c - 1) % 26));
  return letters + QString::number(row + 1);
}

bool ISpreadsheetEngine::SetText(const QString &sheet, const QString &cell, const QString &text) {
  int c, r;
  if (!ParseCellName(cell, c, r)) {
    SetError(BadName(cell));
    return false;
  }
  return SetText(sheet, c, r, text);
}

bool ISpreadsheetEngine::SetNumber(const QString &sheet, const QString &cell, double value) {
  int c, r;
  if (!ParseCellName(cell, c, r)) {
    SetError(BadName(cell));
    return false;
  }
  return SetNumber(sheet, c, r, value);
}

bool ISpreadsheetEngine::GetText(const QString &sheet, const QString &cell, QString &text) {
  int c, r;
  if (!ParseCellName(cell, c, r)) {
    SetError(BadName(cell));
    return false;
  }
  return GetText(sheet, c, r, text);
}

bool ISpreadsheetEngine::DeleteCells(const QString &sheet, const QString &range,
                                     TDeleteShift shift) {
  TCellRange r;
  if (!ParseRangeName(range, r)) {
    SetError(BadName(range));
    return false;
  }
  return DeleteCells(sheet, r, shift);
}

bool ISpreadsheetEngine::InsertCellsDown(const QString &sheet, const QString &range) {
  TCellRange r;
  if (!ParseRangeName(range, r)) {
    SetError(BadName(range));
    return false;
  }
  return InsertCellsDown(sheet, r);
}

bool ISpreadsheetEngine::AlignLeft(const QString &sheet, const QString &range) {
  TCellRange r;
  if (!ParseRangeName(range, r)) {
    SetError(BadName(range));
    return false;
  }
  return AlignLeft(sheet, r);
}

TFileFormat FileFormatOf(const QString &path) {
  TFileFormat format = TFileFormat::Pdf;
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  // A dot inside a folder name is no suffix: "/a.b/report" stays Pdf, as does an unknown suffix,
  // because ParseFileFormat leaves `format` alone when it fails.
  if (dot >= 0 && !path.mid(dot).contains(QLatin1Char('/')))
    ParseFileFormat(path.mid(dot + 1), format);
  return format;
}

QString FileFormatSuffix(TFileFormat format) {
  switch (format) {
  case TFileFormat::Xlsx:
    return QStringLiteral("xlsx");
  case TFileFormat::Ods:
    return QStringLiteral("ods");
  default:
    return QStringLiteral("pdf");
  }
}

bool ParseFileFormat(const QString &name, TFileFormat &format) {
  // A new format must be added to this list as well as to FileFormatSuffix, or its name is not
  // recognised.
  for (TFileFormat f : {TFileFormat::Pdf, TFileFormat::Xlsx, TFileFormat::Ods})
    if (name.compare(FileFormatSuffix(f), Qt::CaseInsensitive) == 0) {
      format = f;
      return true;
    }
  return false;
}

namespace {
IOfficeRunner *gOfficeRunner = nullptr;
} // namespace

bool SetOfficeRunner(IOfficeRunner *runner) {
  // Setting the same runner again is accepted, and null clears whichever one is set.
  if (gOfficeRunner && runner && gOfficeRunner != runner)
    return false;
  gOfficeRunner = runner;
  return true;
}

void ClearOfficeRunner(IOfficeRunner *runner) {
  if (gOfficeRunner == runner)
    gOfficeRunner = nullptr;
}

IOfficeRunner *OfficeRunner() { return gOfficeRunner; }

// The runner is remembered so that the end goes to the object that got the begin, even if the
// global one changes meanwhile.
TOfficeOperation::TOfficeOperation(const QString &what) : FRunner(OfficeRunner()) {
  if (FRunner)
    FRunner->BeginOperation(what);
}

// The runner that began it, unless it has gone meanwhile.
TOfficeOperation::~TOfficeOperation() {
  // Only the pointers are compared before the call, so a runner that was cleared is not
  // dereferenced.
  if (FRunner && FRunner == OfficeRunner())
    FRunner->EndOperation();
}
