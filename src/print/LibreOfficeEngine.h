#pragma once
// The spreadsheet engine over a private headless office reached through UNO.
// The office process is shared by all engine objects and started on first
// use; each engine works on its own document. No UNO types in this header.
#include "core/Object.h"
#include "print/SpreadsheetEngine.h"

#include <memory>

class TLibreOfficeEngine : public TObject, public ISpreadsheetEngine {
  ORVENT_OBJECT(TLibreOfficeEngine, "uCore.Print.LibreOffice")
public:
  // `workFolder` holds the office profile and its temporary files.
  TLibreOfficeEngine(const QString &workFolder, TLogs *logs);
  ~TLibreOfficeEngine() override;

  TLogs *Logs() const { return FLogs; }
  QString LastError() const override { return FLastError; }

  using ISpreadsheetEngine::AlignLeft;
  using ISpreadsheetEngine::DeleteCells;
  using ISpreadsheetEngine::GetText;
  using ISpreadsheetEngine::InsertCellsDown;
  using ISpreadsheetEngine::SetNumber;
  using ISpreadsheetEngine::SetText;

  bool Open(const QString &templatePath) override;
  bool Close() override;
  bool IsOpen() const override;
  bool SheetNames(QStringList &names) override;
  bool SetSheetVisible(const QString &sheet, bool visible) override;
  bool SetText(const QString &sheet, int column, int row, const QString &text) override;
  bool SetNumber(const QString &sheet, int column, int row, double value) override;
  bool GetText(const QString &sheet, int column, int row, QString &text) override;
  bool DeleteCells(const QString &sheet, const TCellRange &range, TDeleteShift shift) override;
  bool InsertCellsDown(const QString &sheet, const TCellRange &range) override;
  bool AlignLeft(const QString &sheet, const TCellRange &range) override;
  bool SortRows(const QString &sheet, const TCellRange &range, int keyColumn,
                bool ascending) override;
  bool ProtectSheet(const QString &sheet, const QString &password) override;
  bool ProtectWorkbook(const QString &password) override;
  bool SetPageSetup(const QString &sheet, const TPageSetup &setup) override;
  bool SetColumnWidth(const QString &sheet, int column, double widthCm) override;
  bool SetColumnPageBreak(const QString &sheet, int column) override;
  bool ExportPdf(const QString &path) override;
  bool SaveSpreadsheet(const QString &path) override;

  // Inspection for tests and diagnostics.
  bool IsSheetProtected(const QString &sheet, bool &on);
  bool IsWorkbookProtected(bool &on);
  bool GetPageSetup(const QString &sheet, TPageSetup &setup, double &widthCm, double &heightCm);
  bool GetColumnWidth(const QString &sheet, int column, double &widthCm);

  // The shared office: its pid (-1 when not running), time-outs for start
  // and for each call, and the shut-down at program end (also run at exit).
  static int OfficePid();
  static void SetTimeouts(int startMs, int callMs);
  static void ShutdownOffice();

protected:
  void SetError(const QString &text) override;

private:
  struct TImpl;
  template <class F> bool Run(const QString &what, F &&f);

  TLogs *FLogs = nullptr;
  QString FWorkFolder;
  QString FLastError;
  std::unique_ptr<TImpl> FImpl;
};
