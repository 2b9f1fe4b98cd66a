/*
 * Declares plain value structs for the groups of settings and the class that holds them. The zeros
 * in the structs are not the working defaults; the constructor of TClientOptions applies those
 * through SetDefault. Callers edit most settings in place through references, while the ping
 * interval has a setter that enforces its minimum. Changes stay in memory until Write puts them
 * into the document.
 */
#pragma once
// The workstation's own settings on top of TOptions: window layouts, printing
// options per meter model, the ping interval and the search fields.
#include "core/Options.h"

// The order of the members matters: OptionsClient.cpp fills this struct by position, with Height
// before Width.
struct TOptionsWindows {
  qint32 Left = 0;
  qint32 Top = 0;
  qint32 Height = 0;
  qint32 Width = 0;
  quint8 State = 0; // as the owning window stores it
  bool operator==(const TOptionsWindows &) const = default;
};

struct TOptionsLeftPanel {
  qint32 Width = 0;
  bool operator==(const TOptionsLeftPanel &) const = default;
};

// Written and read for frmMain only.
struct TOptionsBottomPanel {
  qint32 Height = 0;
  bool operator==(const TOptionsBottomPanel &) const = default;
};

// A window with a left panel and a bottom panel.
struct TOptionsForm {
  TOptionsWindows Windows;
  TOptionsLeftPanel LeftPanel;
  TOptionsBottomPanel BottomPanel;
  bool operator==(const TOptionsForm &) const = default;
};

// A window that keeps only its place.
struct TOptionsFormWindow {
  TOptionsWindows Windows;
  bool operator==(const TOptionsFormWindow &) const = default;
};

// A window added here also needs a branch in ReadForms, an element in Write and a value in
// SetDefault, as each of them names the members one by one.
struct TOptionsForms {
  TOptionsForm frmMain;
  TOptionsForm frmGeneralReport;
  TOptionsForm frmAnalysis;
  TOptionsForm frmMassPrinting;
  TOptionsFormWindow frmAssay;
  TOptionsFormWindow frmMessages; // place and size
  bool operator==(const TOptionsForms &) const = default;
};

struct TOptionsMargins {
  qint32 Top = 0;
  qint32 Left = 0;
  qint32 Bottom = 0;
  qint32 Right = 0;
  bool operator==(const TOptionsMargins &) const = default;
};

struct TOptionsPrint {
  QString PrinterName;
  qint32 CountOfCopy = 0;
  qint32 Zoom = 0; // per cent
  // Optional in the file, unlike the copies and the zoom.
  qint32 Orientation = 0;
  TOptionsMargins Margins;
  bool operator==(const TOptionsPrint &) const = default;
};

struct TOprtionsPrintForDevice {
  quint8 DeviceType = 0;
  QString DeviceName;
  TOptionsPrint OptionsPrint;
  bool operator==(const TOprtionsPrintForDevice &) const = default;
};

using TOprtionsPrintForDevices = QList<TOprtionsPrintForDevice>;

// SetDefault fills the flags by position, so a new one needs its value there as well as its lines
// in Write and ReadTerminalFilter.
struct TOptionsTerminalFilter {
  bool BySerial = false;
  bool ByAddress = false;
  bool ByObjectName = false;
  bool ByObjectType = false;
  bool ByObjectServiceProvider = false;
  bool ByDeviceSerial = false;
  bool ByDeviceType = false;
  bool ByDeviceGroup = false;
  bool ByOperatorName = false;
  bool operator==(const TOptionsTerminalFilter &) const = default;
};

// The map window's services and drawing.
struct TOptionsMap {
  QString TileUrl;
  QString TileAttribution;
  QString GeocoderUrl;
  QString HomeCity;
  // ReadMap accepts 1 to 19; the 0 stands until DefaultMap is assigned.
  qint32 HomeScale = 0;
  QStringList ExcludedSettlements;
  // Write uses this comparison with DefaultMap to decide whether the Map element is saved at all.
  bool operator==(const TOptionsMap &) const = default;
};

class TClientOptions : public TOptions {
  ORVENT_OBJECT(TClientOptions, "uCore.Options.Client")
public:
  static constexpr qint32 kDefaultPingsInterval = 60000;
  // A shorter ping interval would flood the server; smaller values are raised.
  static constexpr qint32 kMinPingsInterval = 1000;

  explicit TClientOptions(TLogs *logs = nullptr);
  ~TClientOptions() override;

  bool Read(const QDomElement &root) override;
  bool Write(QDomElement &root) override;
  bool SetDefault() override;

  TOptionsForms &Forms() { return FForms; }
  const TOptionsForms &Forms() const { return FForms; }
  // ReadPrint resizes this list and SetDefault rebuilds it, so a reference to one entry must not
  // be kept across either call.
  TOprtionsPrintForDevices &Print() { return FPrint; }
  const TOprtionsPrintForDevices &Print() const { return FPrint; }
  qint32 PingsInterval() const { return FPingsInterval; }
  void SetPingsInterval(qint32 interval);
  TOptionsMap &Map() { return FMap; }
  const TOptionsMap &Map() const { return FMap; }
  static TOptionsMap DefaultMap();
  TOptionsTerminalFilter &TerminalFilter() { return FTerminalFilter; }
  const TOptionsTerminalFilter &TerminalFilter() const { return FTerminalFilter; }

private:
  void ReadForms(const QDomElement &forms);
  void ReadPrint(const QDomElement &print);
  void ReadTerminalFilter(const QDomElement &filter);
  void ReadMap(const QDomElement &map);
  void WriteForm(QDomElement &forms, const QString &name, const TOptionsForm &form, bool bottomPanel);

  TOptionsForms FForms;
  TOprtionsPrintForDevices FPrint;
  qint32 FPingsInterval = 0;
  TOptionsTerminalFilter FTerminalFilter;
  TOptionsMap FMap;
};
