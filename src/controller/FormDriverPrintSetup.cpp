/*
 * Carries print settings between the options and the text fields of a setup window. Load fills the
 * fields from the row of a meter group, or from the defaults, and picks a printer that exists.
 * Store runs Check first and then writes one set of values to each chosen group, adding a row
 * where a group has none. Groups are passed as indexes into DevicesGroups(), while rows are
 * matched by the group's ID.
 */
#include "controller/FormDriverPrintSetup.h"

#include "print/Print.h"

namespace {
// An empty field means the default; anything else must be a whole number in range.
bool ReadField(const QString &text, qint32 empty, qint32 low, qint32 high, qint32 &value) {
  // On false, value may hold 0 or the number out of range, so it is to be used only after a true
  // result.
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    value = empty;
    return true;
  }
  bool ok = false;
  value = t.toInt(&ok);
  return ok && value >= low && value <= high;
}
// A step stops at a limit; a typed value beyond it moves back towards the range.
int Step(int value, int delta, int low, int high) {
  if ((delta < 0 && value <= low) || (delta > 0 && value >= high))
    return value;
  const int next = value + delta;
  // In a range of 1 to 10, 9 with a step of 3 stops at 10. A typed 15 with a step of -2 becomes
  // 13, not 10, and with a step of 1 it stays at 15.
  return value >= low && value <= high ? qBound(low, next, high) : next;
}
} // namespace

TFormDriverPrintSetup::TFormDriverPrintSetup(TClientOptions *options, quint8 deviceType, const QStringList &printers,
                                             const QString &defaultPrinter)
    : FOptions(options), FDeviceType(deviceType), FPrinters(printers), FDefaultPrinter(defaultPrinter) {}

// The names keep the order of DevicesGroups(), so a position in this list is the index that Load
// and Store expect.
QStringList TFormDriverPrintSetup::GroupNames() const {
  QStringList names;
  for (const TDevicesGroup &g : DevicesGroups())
    names << g.Name;
  return names;
}

int TFormDriverPrintSetup::InitialGroup() const {
  if (FDeviceType == 0)
    return -1; // no meter selected
  // The index of the first group that contains the type; -1 also stands for a type that is in no
  // group.
  const auto &groups = DevicesGroups();
  for (size_t i = 0; i < groups.size(); ++i)
    if (groups[i].Contains(FDeviceType))
      return static_cast<int>(i);
  return -1;
}

// The default printer counts only if it is in the list; otherwise the first one is taken, and an
// empty name means there are no printers.
QString TFormDriverPrintSetup::FallbackPrinter() const {
  if (FPrinters.contains(FDefaultPrinter))
    return FDefaultPrinter;
  return FPrinters.isEmpty() ? QString() : FPrinters.first();
}

// The pointer leads into the options' own rows, so what is written through it changes the options.
// Adding a row may move the others and make it invalid.
TOprtionsPrintForDevice *TFormDriverPrintSetup::Row(quint8 groupId) {
  if (!FOptions)
    return nullptr;
  for (TOprtionsPrintForDevice &row : FOptions->Print())
    if (row.DeviceType == groupId)
      return &row;
  return nullptr;
}

TPrintSetupFields TFormDriverPrintSetup::Load(int group, QString &note) const {
  note.clear();
  const auto &groups = DevicesGroups();
  // The defaults remain for an index out of range, missing options or a group without a row, so
  // the fields are filled in each case.
  TOptionsPrint stored = DefaultPrintOptions();
  if (group >= 0 && group < static_cast<int>(groups.size()) && FOptions)
    for (const TOprtionsPrintForDevice &row : FOptions->Print())
      if (row.DeviceType == groups[static_cast<size_t>(group)].ID)
        stored = UsablePrintOptions(row.OptionsPrint);
  TPrintSetupFields f;
  f.Copies = QString::number(stored.CountOfCopy);
  f.Zoom = QString::number(stored.Zoom);
  // The options count orientations from 1, the control from 0: a stored 2 becomes item 1. Store
  // adds the 1 back.
  f.Orientation = stored.Orientation - 1;
  f.Top = QString::number(stored.Margins.Top);
  f.Left = QString::number(stored.Margins.Left);
  f.Bottom = QString::number(stored.Margins.Bottom);
  f.Right = QString::number(stored.Margins.Right);
  if (FPrinters.contains(stored.PrinterName)) {
    f.Printer = stored.PrinterName;
  } else {
    f.Printer = FallbackPrinter();
    // The operator is told only when a named printer is gone; an empty stored name takes the
    // fallback without a note.
    if (!stored.PrinterName.isEmpty())
      note = f.Printer.isEmpty()
                 ? QStringLiteral("Принтер \"%1\" не найден, в системе нет принтеров.").arg(stored.PrinterName)
                 : QStringLiteral("Принтер \"%1\" не найден, выбран принтер \"%2\".").arg(stored.PrinterName, f.Printer);
  }
  return f;
}

// Goes through all the fields instead of stopping at the first bad one, so the window can mark
// them together. The numbers read into v are thrown away, and empty fields pass because they mean
// the default.
bool TFormDriverPrintSetup::Check(const TPrintSetupFields &fields, TPrintSetupErrors &bad, QString &error) {
  bad.clear();
  error.clear();
  qint32 v = 0;
  QStringList texts;
  if (!ReadField(fields.Copies, 1, kMinCopies, kMaxCopies, v)) {
    bad << QStringLiteral("Copies");
    texts << QStringLiteral("число копий от %1 до %2").arg(kMinCopies).arg(kMaxCopies);
  }
  if (!ReadField(fields.Zoom, 100, kMinZoom, kMaxZoom, v)) {
    bad << QStringLiteral("Zoom");
    texts << QStringLiteral("масштаб от %1 до %2 %").arg(kMinZoom).arg(kMaxZoom);
  }
  bool margins = true;
  const std::pair<const char *, const QString *> edges[] = {
      {"Top", &fields.Top}, {"Left", &fields.Left}, {"Bottom", &fields.Bottom}, {"Right", &fields.Right}};
  // Each bad margin is marked by its own name, but the four share one limit and so one phrase in
  // the error text.
  for (const auto &[name, text] : edges)
    if (!ReadField(*text, 1, kMinMarginCm, kMaxMarginCm, v)) {
      bad << QLatin1String(name);
      margins = false;
    }
  if (!margins)
    texts << QStringLiteral("поля от %1 до %2 см").arg(kMinMarginCm).arg(kMaxMarginCm);
  // Also refuses -1, an orientation that was not chosen.
  if (fields.Orientation != 0 && fields.Orientation != 1) {
    bad << QStringLiteral("Orientation");
    texts << QStringLiteral("ориентация страницы");
  }
  if (bad.isEmpty())
    return true;
  error = QStringLiteral("Настройки не сохранены. Проверьте значения: %1.").arg(texts.join(QStringLiteral(", ")));
  return false;
}

bool TFormDriverPrintSetup::Store(const std::vector<int> &groups, const TPrintSetupFields &fields,
                                  TPrintSetupErrors &bad, QString &error) {
  // Nothing is written unless every field passes, so a refusal leaves the options as they were.
  if (!Check(fields, bad, error))
    return false;
  if (!FOptions) {
    error = QStringLiteral("Настройки программы недоступны.");
    return false;
  }
  TOptionsPrint o;
  // The results need no test: Check has just accepted the same texts with the same limits. These
  // calls also turn empty fields into defaults, 100 for the zoom and 1 for the others.
  ReadField(fields.Copies, 1, kMinCopies, kMaxCopies, o.CountOfCopy);
  ReadField(fields.Zoom, 100, kMinZoom, kMaxZoom, o.Zoom);
  ReadField(fields.Top, 1, kMinMarginCm, kMaxMarginCm, o.Margins.Top);
  ReadField(fields.Left, 1, kMinMarginCm, kMaxMarginCm, o.Margins.Left);
  ReadField(fields.Bottom, 1, kMinMarginCm, kMaxMarginCm, o.Margins.Bottom);
  ReadField(fields.Right, 1, kMinMarginCm, kMaxMarginCm, o.Margins.Right);
  o.Orientation = fields.Orientation + 1;
  o.PrinterName = fields.Printer;
  const auto &table = DevicesGroups();
  for (int g : groups) {
    // An index outside the table is skipped, and the other groups are still written.
    if (g < 0 || g >= static_cast<int>(table.size()))
      continue;
    const TDevicesGroup &group = table[static_cast<size_t>(g)];
    TOprtionsPrintForDevice *row = Row(group.ID);
    if (!row) {
      // A shortened options file: the group gets its row now.
      FOptions->Print().append(TOprtionsPrintForDevice{group.ID, group.Name, {}});
      // Taken after the append, which may have moved the rows in memory.
      row = &FOptions->Print().last();
    }
    row->OptionsPrint = o;
  }
  return true;
}

// Text that is not a whole number, an empty field included, starts again from the minimum, and the
// step is not applied to it.
QString TFormDriverPrintSetup::CopiesStep(const QString &text, int delta) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok)
    return QString::number(kMinCopies);
  return QString::number(Step(v, delta, kMinCopies, kMaxCopies));
}

// Works like CopiesStep, but unreadable text goes to 100, the value an empty zoom field stands for
// in Check and Store.
QString TFormDriverPrintSetup::ZoomStep(const QString &text, int delta) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok)
    return QStringLiteral("100");
  return QString::number(Step(v, delta, kMinZoom, kMaxZoom));
}
