#pragma once
// The logic of the print setup window: which device print groups it edits,
// loading a group's print options into the fields and storing the fields
// into the selected groups, with the ranges a print accepts. No widgets.
#include "core/OptionsClient.h"
#include "core/Types.h"

#include <QString>
#include <QStringList>

#include <vector>

class TLogs;

// The window's fields as the operator sees them.
struct TPrintSetupFields {
  QString Copies;
  QString Zoom;
  int Orientation = 0; // list index: 0 portrait, 1 landscape
  QString Top;
  QString Left;
  QString Bottom;
  QString Right;
  QString Printer;
  bool operator==(const TPrintSetupFields &) const = default;
};

// The fields that fail their range, by name: "Copies", "Zoom", "Top"...
using TPrintSetupErrors = QStringList;

class TFormDriverPrintSetup {
public:
  // `printers`: the system's queues; `defaultPrinter` the system default
  // ("" when none is set).
  TFormDriverPrintSetup(TClientOptions *options, quint8 deviceType, const QStringList &printers,
                        const QString &defaultPrinter);

  // The group names in table order (the list's lines).
  QStringList GroupNames() const;
  // The line of the opener's meter, -1 when no group holds its code.
  int InitialGroup() const;
  const QStringList &Printers() const { return FPrinters; }
  // The printer chosen when the stored one is gone or none is stored.
  QString FallbackPrinter() const;

  // The fields of group line `group`; `note` tells when the stored printer
  // no longer exists and another was chosen.
  TPrintSetupFields Load(int group, QString &note) const;
  // Checks the fields: copies 1-999, zoom 10-400, margins 0-10 cm, an empty
  // zoom meaning 100, empty copies or margin 1. False with the bad fields
  // and the operator's text.
  static bool Check(const TPrintSetupFields &fields, TPrintSetupErrors &bad, QString &error);
  // Stores the fields into every group line of `groups` (a missing options
  // row is added); nothing is stored when a field is out of range.
  bool Store(const std::vector<int> &groups, const TPrintSetupFields &fields, TPrintSetupErrors &bad,
             QString &error);

  // The spin buttons: copies +-1 (not below 1), zoom +-5 within 10..400;
  // a typed value beyond stays until stepped back.
  static QString CopiesStep(const QString &text, int delta);
  static QString ZoomStep(const QString &text, int delta);

private:
  TOprtionsPrintForDevice *Row(quint8 groupId);

  TClientOptions *FOptions = nullptr;
  quint8 FDeviceType = 0;
  QStringList FPrinters;
  QString FDefaultPrinter;
};
