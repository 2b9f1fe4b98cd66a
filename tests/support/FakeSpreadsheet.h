#pragma once
// A spreadsheet engine in memory for the print tests: the workbook lives in
// a TBook the test keeps, so it sees every cell written and every operation
// in order, and can make one operation fail.
#include "print/Print.h"
#include "print/SpreadsheetEngine.h"

#include <QString>
#include <QStringList>

#include <map>
#include <utility>

struct TBook {
  // Cells by (row, column) from 1.
  std::map<QString, std::map<std::pair<int, int>, QString>> Cells;
  QStringList Sheets = {QStringLiteral("Datas"), QString::fromUtf8("Лист1")};
  QStringList Ops;
  QStringList Passwords;
  TPageSetup Setup;
  QString Opened;
  QString FailOn; // an operation name that fails
  int Engines = 0;

  QString &At(const QString &sheet, int row, int column) { return Cells[sheet][{row, column}]; }
  QString Get(const QString &sheet, int row, int column) const;
};

class TFakeEngine : public ISpreadsheetEngine {
public:
  explicit TFakeEngine(TBook &book) : FBook(book) {}
  QString LastError() const override { return FError; }
  bool Open(const QString &path) override;
  bool Close() override;
  bool IsOpen() const override { return FOpen; }
  bool SheetNames(QStringList &names) override;
  bool SetSheetVisible(const QString &sheet, bool visible) override;
  bool SetText(const QString &sheet, int column, int row, const QString &text) override;
  bool SetNumber(const QString &sheet, int column, int row, double value) override;
  bool GetText(const QString &sheet, int column, int row, QString &text) override;
  // Up: the cells below the block in its columns move up by its height;
  // Left: the cells right of it in its rows move left by its width.
  bool DeleteCells(const QString &sheet, const TCellRange &r, TDeleteShift shift) override;
  // The cells at and below the block in its columns move down by its
  // height; the new cells are empty.
  bool InsertCellsDown(const QString &sheet, const TCellRange &r) override;
  bool AlignLeft(const QString &sheet, const TCellRange &r) override;
  // Sorts the rows of the block by the texts of the key column (zero-based,
  // within the block), stable.
  bool SortRows(const QString &sheet, const TCellRange &r, int keyColumn, bool ascending) override;
  bool ProtectSheet(const QString &sheet, const QString &password) override;
  bool ProtectWorkbook(const QString &password) override;
  bool SetPageSetup(const QString &sheet, const TPageSetup &setup) override;
  bool ExportPdf(const QString &path) override;
  // Writes the book's cells as "sheet!A1=text" lines.
  bool SaveSpreadsheet(const QString &path) override;

protected:
  void SetError(const QString &text) override { FError = text; }

private:
  // Logs the operation (unless `log` is false) and fails it when the book
  // says so.
  bool Op(const QString &name, bool log = true);

  TBook &FBook;
  QString FError;
  bool FOpen = false;
};

// Engines on `book`, counted in book.Engines.
TPrintEngineFactory FakeEngineFactory(TBook &book);
