#pragma once
// The print framework. A layout (one per meter family) names the template
// and decides what goes into which cell; TPrint runs the sequence: open a
// copy of the template, page setup, fill the data sheet, lock, output, close.
// Output is a PDF: shown in a preview, saved where the operator says, or
// sent to a CUPS queue.
#include "core/Guarded.h"
#include "core/Object.h"
#include "core/OptionsClient.h"
#include "core/SelfRegister.h"
#include "core/Types.h"
#include "print/SpreadsheetEngine.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class TLogs;
class TClientOptions;

// What a print needs from the windows: a file name and a preview.
class IPrintOutput {
public:
  virtual ~IPrintOutput() = default;
  // The file a print to file goes to; false when the operator cancelled.
  // Its suffix (.pdf, .xlsx, .ods) says what is written.
  virtual bool ChooseFile(const QString &defaultName, QString &path) = 0;
  // Shows the PDF and returns when the operator closed the preview. The
  // preview may print it itself; `options` give the printer and copies.
  virtual void ShowPreview(const QString &pdfPath, const QString &title, const TOptionsPrint &options) = 0;
  // A layout's Yes/No question before it fills the template (volume or
  // mass, detailed abnormal situations...); "No" when nobody can answer.
  virtual bool AskYesNo(const QString &question) {
    (void)question;
    return false;
  }
};

// Makes the spreadsheet engine of one print; null with `error` set when none.
using TPrintEngineFactory = std::function<std::unique_ptr<ISpreadsheetEngine>(QString &error)>;

// The templates folder: $ORVENT_TEMPLATES_DIR, else $ORVENT_DATA_DIR/templates,
// else data/templates beside the executable, in the installed share folder
// or in the source tree the program was built from.
QString DefaultTemplatesPath();

// The file a layout's template name stands for under `templatesPath`. The
// name may use '\' and may start with "templates\" (the folder itself). An
// operator's own workbook of the name (.xls, .xlsx, .ods) wins over ours
// (.fods). Empty when there is none.
QString ResolveTemplate(const QString &templatesPath, const QString &name);

// A layout's template name: `file` in the template folder of the report's
// meter model, of model `code` when the report has no meter.
QString ModelTemplate(const TReport &report, quint8 code, const QString &file);
// `file` in the template folder of model `code`.
QString ModelTemplate(quint8 code, const QString &file);

// The print options of the meter model's print group; the defaults (one
// copy, 95 %, portrait, 1 cm margins, default printer) when the model is in
// no group or the options have no row for its group.
TOptionsPrint PrintOptionsForDevice(const TClientOptions *options, quint8 deviceType);
TOptionsPrint DefaultPrintOptions();
// The ranges a print accepts; the print setup window refuses values outside.
constexpr qint32 kMinCopies = 1, kMaxCopies = 999;
constexpr qint32 kMinZoom = 10, kMaxZoom = 400;
constexpr qint32 kMinMarginCm = 0, kMaxMarginCm = 10;
// `stored` with every value a print cannot use replaced by the default; a
// row that was never set (all zeros) gives the defaults with its printer.
TOptionsPrint UsablePrintOptions(const TOptionsPrint &stored);

// One sheet of the open workbook addressed as the layouts count: (row,
// column), both from 1. Every failure throws Exception with the engine's text.
class TSheet {
public:
  TSheet(ISpreadsheetEngine &engine, const QString &name) : FEngine(engine), FName(name) {}

  const QString &Name() const { return FName; }
  ISpreadsheetEngine &Engine() const { return FEngine; }
  // Another sheet of the same workbook.
  TSheet Sheet(const QString &name) const { return TSheet(FEngine, name); }

  // Literal text: never read as a formula, number or date.
  void SetText(int row, int column, const QString &text);
  // The shown text after recalculation.
  QString Text(int row, int column);
  // Deletes the block; the cells below move up.
  void DeleteUp(int row1, int column1, int row2, int column2);
  // Deletes the block; the cells to its right move left.
  void DeleteLeft(int row1, int column1, int row2, int column2);

private:
  void Check(bool ok, int row, int column);
  void Delete(int row1, int column1, int row2, int column2, TDeleteShift shift);

  ISpreadsheetEngine &FEngine;
  QString FName;
};

class TPrint : public TObject {
  ORVENT_OBJECT(TPrint, "uCore.Print")
public:
  static QString DataSheet();  // "Datas": written by the layouts, hidden
  static QString PrintSheet(); // "Лист1": the printed page

  explicit TPrint(QObject *handle = nullptr);
  ~TPrint() override;
  TPrint(const TPrint &) = delete;
  TPrint &operator=(const TPrint &) = delete;

  QObject *Handle() const { return FHandle; }
  TLogs *Logs() const { return FLogs; }
  void SetLogs(TLogs *logs) { FLogs = logs; }
  bool Preview() const { return FPrintPreview; }
  void SetPreview(bool value) { FPrintPreview = value; }
  bool PrintToFile() const { return FPrintToFile; }
  void SetPrintToFile(bool value) { FPrintToFile = value; }
  TOptionsPrint &Options() { return FOptions; }
  void SetOptions(const TOptionsPrint &options) { FOptions = options; }
  IPrintOutput *Output() const { return FOutput; }
  void SetOutput(IPrintOutput *output) { FOutput = output; }
  // Where the office keeps its profile and the print its temporary PDFs.
  QString WorkFolder() const { return FWorkFolder; }
  void SetWorkFolder(const QString &folder) { FWorkFolder = folder; }
  // Replaces the office engine (tests, other engines).
  void SetEngineFactory(TPrintEngineFactory factory) { FEngineFactory = std::move(factory); }
  // Why the last Print failed (also in the work log).
  const QString &LastError() const { return FLastError; }
  // The file a print to file wrote; empty for any other print or when the
  // operator cancelled the file dialog.
  const QString &SavedFile() const { return FSavedFile; }

  // The output's answer to a layout's question; "No" without an output.
  bool AskYesNo(const QString &question) { return FOutput && FOutput->AskYesNo(question); }
  // The engine of this print, made on first use; throws when none.
  ISpreadsheetEngine *Excel();
  // Whether the office engine can be started on this system.
  static bool CheckFoxExcel();

  // "<object type> <object name> (<address>)"; the terminal's label without an
  // address; empty without a terminal.
  static QString GetTerminalAddress(const TTerminal *terminal);
  // The file name offered for a print to file: model, serial and period.
  static QString DefaultFileName(const TReport &report);
  // A throw-away password: a random integer 0..2147483646 as text.
  static QString RandomPassword();

  // The template name relative to the templates folder; empty when this
  // layout cannot print the report.
  virtual QString GetTemplate(const TReport &report) = 0;
  virtual bool AddErrors(const TReportDayErrors &errors, TSheet &sheet) = 0;
  virtual bool AddDevInfo(const TReport &report, TSheet &sheet) = 0;
  virtual bool AddInfo(const TReport &report, TSheet &sheet) = 0;
  virtual bool AddReport(const TReport &report, TSheet &sheet) = 0;
  // Whether the controller fetches the meter's parameters and last readings
  // before printing (every layout but the summary report's).
  virtual bool NeedsMeterData() const { return true; }

  // The whole sequence; false with LastError on any failure, the workbook
  // closed in every case and the template never written.
  virtual bool Print(const TReport &report, const TReportDayErrors &errors, const QString &templatesPath);

protected:
  // Runs a layout step: exceptions are logged and give false.
  template <class F> bool Step(F &&f);
  void Check(bool ok);
  // Prints the report with the table layout (no template of the family).
  bool PrintAsTable(const TReport &report, const TReportDayErrors &errors, const QString &templatesPath);
  // Writes `file` (print to file, chosen already) or prints or previews.
  void Output(const TReport &report, const QString &file);

  QObject *FHandle = nullptr;
  TLogs *FLogs = nullptr;
  bool FPrintToFile = false;
  QString FSavedFile;
  bool FPrintPreview = false;
  bool FVisible = false;
  TOptionsPrint FOptions;
  IPrintOutput *FOutput = nullptr;
  QString FWorkFolder;
  TPrintEngineFactory FEngineFactory;
  std::unique_ptr<ISpreadsheetEngine> FExcel;
  QString FLastError;
  // The office part of the running print (the preview is not part of it).
  std::optional<TOfficeOperation> FOfficeWork;
};

// Makes a layout object with the owner window for its questions.
using TPrintClass = std::function<std::unique_ptr<TPrint>(QObject *handle)>;

// The layout registry by device type code: the class name of the family's
// layout and its maker. Each layout's source registers itself with
// ORVENT_PRINT_LAYOUT; a code without a layout has no entry.
struct TPrintLayout {
  QString ClassName;
  TPrintClass Create;
};
void RegisterPrintLayout(std::initializer_list<quint8> codes, const TPrintLayout &layout);
const TPrintLayout *FindPrintLayout(quint8 deviceType);
// Every code with a layout, ascending.
std::vector<quint8> RegisteredPrintLayouts();
// The summary report's layout (TGeneralPrint).
const TPrintLayout &GeneralPrintLayout();
// The table layout (TGenericPrint) of reports without a family template.
const TPrintLayout &GenericPrintLayout();

template <class F> bool TPrint::Step(F &&f) {
  return guardedWith(false, this, FLogs, std::forward<F>(f),
                     [this](const std::exception &e) { FLastError = ExceptionMessage(e); });
}

// Put once in a layout's source: ORVENT_PRINT_LAYOUT(TVzljotPrint, 9, 10, 17, 22)
// registers the layout for those device type codes.
#define ORVENT_PRINT_LAYOUT(Class, ...)                                        \
  ORVENT_AT_STARTUP(RegisterPrintLayout(                                       \
      {__VA_ARGS__}, {QStringLiteral(#Class), [](QObject *handle) -> std::unique_ptr<TPrint> { \
                        return std::make_unique<Class>(handle);                \
                      }}))
