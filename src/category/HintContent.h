#pragma once
// What the hint windows over the terminal tree show and where they go:
// pure functions, so the texts and the placement are tested without a display.
#include "core/Types.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

// The hint windows as the presenter drives them.
class IHintWindow {
public:
  virtual ~IHintWindow() = default;
  // Starts the wait for a hint over `screenRect` (screen coordinates).
  virtual void ActivateHint(const QRect &screenRect) = 0;
  virtual void Hide() = 0;
};

class ITerminalHintWindow : public IHintWindow {
public:
  // nullptr forgets the record.
  virtual void SetTerminal(const TTerminal *terminal) = 0;
};

class IDeviceHintWindow : public IHintWindow {
public:
  virtual void SetDevice(const TDevice *device) = 0;
};

// The monitor that holds the point, else the one nearest to it; an empty
// rectangle when there are none.
QRect NearestMonitor(const QPoint &point, const std::vector<QRect> &monitors);

// Where a hint of `size` goes for the hovered `rect` (screen coordinates):
// 4 pixels below the rectangle, or above it when there is no room below;
// shifted to stay inside the monitor, and cut to the monitor's size. None
// when the pointer is not strictly inside the rectangle.
std::optional<QRect> PlaceHint(const QRect &rect, const QPoint &cursor, const QSize &size,
                               const std::vector<QRect> &monitors);

enum THintColor : quint8 { hcDefault, hcGreen, hcRed, hcBlue, hcOlive };

// One labelled value of a hint: the caption label's text and the value.
struct THintValue {
  QString Prefix;
  QString Value;
  THintColor Color = hcDefault;
  bool Bold = false;
};

struct TTerminalHintContent {
  int OperatorImage = 0; // picture of the operator list
  QString Caption;
  THintValue Status;
  THintValue Error;
  int SignalImage = 1; // picture of the signal list
  THintValue Ping;
  THintValue PingDateTime;
  THintValue Sent;
  THintValue Received;
  THintValue Address;
  THintValue DevicesCount;
  QString DevicesList; // one line per meter, each ending in CR LF
  int DevicesLines = 0;
};

struct TDeviceHintContent {
  QString Caption;
  THintValue Error;
  THintValue Registration;
  THintValue Verification;
  THintValue Uses;
  QString UsesList;
  int UsesLines = 0;
};

TTerminalHintContent TerminalHintContent(const TTerminal &terminal);
TDeviceHintContent DeviceHintContent(const TDevice &device);
// The signal picture of a level bucket (10..31; 99 and others: no signal).
int SignalImageOfLevel(quint8 level);
