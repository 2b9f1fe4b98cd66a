#pragma once
// The spreadsheet operations the print layouts need, independent of the
// office behind them. One engine object works on one document at a time.
// Cells are (sheet, column, row), zero-based, or A1 names ("B3", "A1:T6").
// Every operation returns false on failure and leaves the Russian text in
// LastError(); nothing throws across this interface.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TLogs;

struct TCellRange {
  int Column1 = 0;
  int Row1 = 0;
  int Column2 = 0;
  int Row2 = 0;
};

// Parses "B3" (column 1, row 2) or "A1:T6"; false for anything else.
bool ParseCellName(const QString &name, int &column, int &row);
bool ParseRangeName(const QString &name, TCellRange &range);
// "B3" for column 1, row 2.
QString CellName(int column, int row);

// Page setup of the printed sheet; margins in centimetres.
struct TPageSetup {
  double TopCm = 1;
  double LeftCm = 1;
  double BottomCm = 1;
  double RightCm = 1;
  int Orientation = 1; // 1 portrait, 2 landscape
  int Zoom = 100;      // percent
};

enum class TDeleteShift { Left, Up };

class ISpreadsheetEngine {
public:
  virtual ~ISpreadsheetEngine() = default;

  virtual QString LastError() const = 0;

  // Opens a copy of the template: the file itself is never written back.
  virtual bool Open(const QString &templatePath) = 0;
  // Discards the document; true when nothing is open.
  virtual bool Close() = 0;
  virtual bool IsOpen() const = 0;

  virtual bool SheetNames(QStringList &names) = 0;
  virtual bool SetSheetVisible(const QString &sheet, bool visible) = 0;

  // Literal text: "=1+1" or "05.03" stay text.
  virtual bool SetText(const QString &sheet, int column, int row, const QString &text) = 0;
  virtual bool SetNumber(const QString &sheet, int column, int row, double value) = 0;
  // The displayed text after recalculation ("" for an empty cell).
  virtual bool GetText(const QString &sheet, int column, int row, QString &text) = 0;

  virtual bool DeleteCells(const QString &sheet, const TCellRange &range, TDeleteShift shift) = 0;
  // Inserts empty cells over `range`, moving the cells below down, and fills
  // the new rows with the formulas and formats of the row that moved down.
  virtual bool InsertCellsDown(const QString &sheet, const TCellRange &range) = 0;
  virtual bool AlignLeft(const QString &sheet, const TCellRange &range) = 0;
  // Sorts the rows of `range` by the sheet column `keyColumn`; no header row.
  virtual bool SortRows(const QString &sheet, const TCellRange &range, int keyColumn,
                        bool ascending) = 0;

  virtual bool ProtectSheet(const QString &sheet, const QString &password) = 0;
  virtual bool ProtectWorkbook(const QString &password) = 0;

  virtual bool SetPageSetup(const QString &sheet, const TPageSetup &setup) = 0;
  // The width of a sheet column, for sheets laid out by the program rather
  // than by their template; an engine without widths keeps the template's.
  virtual bool SetColumnWidth(const QString &sheet, int column, double widthCm) {
    (void)sheet, (void)column, (void)widthCm;
    return true;
  }
  // A page starts at the column when the sheet is printed.
  virtual bool SetColumnPageBreak(const QString &sheet, int column) {
    (void)sheet, (void)column;
    return true;
  }
  // Writes the visible sheets as PDF.
  virtual bool ExportPdf(const QString &path) = 0;
  // Writes the whole workbook as an editable spreadsheet in the format the
  // suffix names: ".xlsx" or ".ods" (see SpreadsheetFormatOf).
  virtual bool SaveSpreadsheet(const QString &path) = 0;

  // A1 forms of the cell operations.
  bool SetText(const QString &sheet, const QString &cell, const QString &text);
  bool SetNumber(const QString &sheet, const QString &cell, double value);
  bool GetText(const QString &sheet, const QString &cell, QString &text);
  bool DeleteCells(const QString &sheet, const QString &range, TDeleteShift shift);
  bool InsertCellsDown(const QString &sheet, const QString &range);
  bool AlignLeft(const QString &sheet, const QString &range);

protected:
  // Keeps the text of a bad A1 name; the implementation's LastError shows it.
  virtual void SetError(const QString &text) = 0;
};

// What a print to file writes, told by the file's suffix (any case).
enum class TFileFormat { Pdf, Xlsx, Ods };
TFileFormat FileFormatOf(const QString &path);
QString FileFormatSuffix(TFileFormat format); // "pdf", "xlsx", "ods"
// "pdf", "xlsx" or "ods" (any case); false for anything else.
bool ParseFileFormat(const QString &name, TFileFormat &format);

// Whether the office engine can be started on this system.
bool CheckFoxExcel();

// Where the engine's calls into the office run. The windows give one (the
// same object that runs the server commands, made once before the login
// window) that runs each call on the background thread and waits without
// freezing the window; without one the calls run on the caller's thread.
class IOfficeRunner {
public:
  virtual ~IOfficeRunner() = default;
  // Runs `call` (it throws nothing) and returns when it ended; false with
  // `error` when it could not run or the operator cancelled meanwhile.
  virtual bool Call(const std::function<void()> &call, QString &error) = 0;
  // Work of many calls (a print) begins and ends, nested allowed: `what`
  // is told to the operator while it takes long.
  virtual void BeginOperation(const QString &what) = 0;
  virtual void EndOperation() = 0;
};
// The one runner of the process: set by its maker, cleared (null) when it
// goes. Setting a second one while the first is there is refused (false):
// two runners would be two threads for one office.
bool SetOfficeRunner(IOfficeRunner *runner);
void ClearOfficeRunner(IOfficeRunner *runner); // only when it is the one set
IOfficeRunner *OfficeRunner();

// The office work of one print, for the runner's progress.
class TOfficeOperation {
public:
  explicit TOfficeOperation(const QString &what);
  ~TOfficeOperation();
  TOfficeOperation(const TOfficeOperation &) = delete;
  TOfficeOperation &operator=(const TOfficeOperation &) = delete;

private:
  IOfficeRunner *FRunner;
};

// A new engine whose office profile and temporary files live under
// `workFolder`; null with `error` set when no engine is available.
std::unique_ptr<ISpreadsheetEngine> CreateSpreadsheetEngine(const QString &workFolder, TLogs *logs,
                                                            QString &error);
