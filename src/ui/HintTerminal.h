#pragma once
// The hint over a terminal: its model and serial, link state, error, signal,
// last contact, traffic, address and the list of its meters.
#include "category/HintContent.h"
#include "ui/HintForm.h"

class QFrame;

class TfrmHintTerminal : public TFormHint, public ITerminalHintWindow {
  Q_OBJECT
public:
  static constexpr int FOldWidth = 222;
  static constexpr int FOldHeight = 194;

  TfrmHintTerminal();

  const TTerminal *Terminal() const { return FTerminal; }
  void SetTerminal(const TTerminal *terminal) override { FTerminal = terminal; }
  void ActivateHint(const QRect &screenRect) override { TFormHint::ActivateHint(screenRect); }
  void Hide() override { HideHint(); }
  // Height of one line of the meter list.
  int ListLineHeight() const;
  // Fills the form from the terminal (run before every showing).
  void FormShow();

private:
  void Relayout();

  const TTerminal *FTerminal = nullptr;
  QFrame *FTitle = nullptr;
  QLabel *imgOperator = nullptr;
  QLabel *lblCaption = nullptr;
  QLabel *imgPingSignal = nullptr;
  THintRow FStatus, FError, FPing, FPingDateTime, FSent, FReceived, FAddress, FDevicesCount;
  QFrame *FLine = nullptr;
  QLabel *lblDevicesList = nullptr;
  int FDevicesLines = 0;
};

// Shared pieces of the two hint forms.
namespace HintLayout {
constexpr int kTitleHeight = 26;
constexpr int kRowHeight = 17;
constexpr int kMargin = 6;
// The title panel's colour.
QColor TitleColor();
QColor ValueColor(THintColor color);
THintRow MakeRow(QWidget *parent, const QString &caption, const QString &valueName);
void ApplyValue(const THintRow &row, const THintValue &value);
// Puts a row at y; the value starts after the caption (and `gap` more pixels).
void PlaceRow(const THintRow &row, int y, int width, int gap = 0);
QFrame *MakeTitle(QWidget *parent);
} // namespace HintLayout
