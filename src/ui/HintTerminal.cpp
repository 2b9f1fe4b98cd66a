/*
 * Shows what is known of one terminal in a tooltip: a titled panel with caption and value rows, a
 * signal picture and a list of meters. The constructor builds the labels once and hands FormShow
 * to the base class as OnShowHint. FormShow goes back to the designed size, asks
 * TerminalHintContent for the texts, grows the window to hold them and ends with Relayout, which
 * places everything from the final size. The HintLayout functions make, colour and place one row
 * at a time. The terminal is a borrowed pointer read at showing time, so its holder must reset it
 * before the terminal goes.
 */
#include "ui/HintTerminal.h"

#include "category/Icons.h"

#include <QFrame>
#include <QLabel>

namespace HintLayout {

QColor TitleColor() { return QColor(0xC2, 0xE0, 0xFF); }

QColor ValueColor(THintColor color) {
  switch (color) {
  case hcGreen: return QColor(0, 128, 0);
  case hcRed: return QColor(255, 0, 0);
  case hcBlue: return QColor(0, 0, 255);
  case hcOlive: return QColor(128, 128, 0);
  case hcDefault: break;
  }
  // An invalid colour stands for "no colour of its own": ApplyValue tests isValid() and leaves the
  // inherited text colour.
  return QColor();
}

THintRow MakeRow(QWidget *parent, const QString &caption, const QString &valueName) {
  THintRow row;
  row.Caption = new QLabel(caption, parent);
  QFont bold = row.Caption->font();
  bold.setBold(true);
  row.Caption->setFont(bold);
  QPalette p = row.Caption->palette();
  p.setColor(QPalette::WindowText, QColor(64, 64, 64));
  row.Caption->setPalette(p);
  row.Value = new QLabel(parent);
  row.Value->setObjectName(valueName);
  return row;
}

void ApplyValue(const THintRow &row, const THintValue &value) {
  QFont font = row.Value->font();
  font.setBold(value.Bold);
  row.Value->setFont(font);
  // Starts from the parent's palette, not the label's own, so a red left by the previous showing
  // is gone when the value is plain again.
  QPalette p = row.Value->parentWidget()->palette();
  const QColor c = ValueColor(value.Color);
  if (c.isValid())
    p.setColor(QPalette::WindowText, c);
  row.Value->setPalette(p);
}

void PlaceRow(const THintRow &row, int y, int width, int gap) {
  const int captionWidth = QFontMetrics(row.Caption->font()).horizontalAdvance(row.Caption->text());
  row.Caption->setGeometry(kMargin, y, captionWidth + 2, kRowHeight - 1);
  const int x = kMargin + captionWidth + 2 + gap;
  // Two lines hold one line break: 1 + 1 = 2 lines, 2 * 16 = 32 pixels high. An empty text still
  // gets one line.
  const int lines = std::max<int>(1, row.Value->text().count(QLatin1Char('\n')) + 1);
  row.Value->setGeometry(x, y, std::max(10, width - x - 4), lines * (kRowHeight - 1));
}

QFrame *MakeTitle(QWidget *parent) {
  auto *title = new QFrame(parent);
  title->setFrameStyle(QFrame::Panel | QFrame::Raised);
  // Without this a child widget does not paint its Window colour, and the title would look like
  // the rest of the hint.
  title->setAutoFillBackground(true);
  QPalette p = title->palette();
  p.setColor(QPalette::Window, TitleColor());
  title->setPalette(p);
  return title;
}

} // namespace HintLayout

using namespace HintLayout;

TfrmHintTerminal::TfrmHintTerminal() : TFormHint(QSize(FOldWidth, FOldHeight)) {
  setObjectName(QStringLiteral("frmHintTerminal"));
  FTitle = MakeTitle(this);
  imgOperator = new QLabel(FTitle);
  imgOperator->setObjectName(QStringLiteral("imgOperator"));
  lblCaption = new QLabel(FTitle);
  lblCaption->setObjectName(QStringLiteral("lblCaption"));
  QFont bold = lblCaption->font();
  bold.setBold(true);
  lblCaption->setFont(bold);
  FStatus = MakeRow(this, QStringLiteral("статус: "), QStringLiteral("lblStatus"));
  FError = MakeRow(this, QStringLiteral("Ошибка: "), QStringLiteral("lblError"));
  FPing = MakeRow(this, QStringLiteral("посл. ур. сигнала: "), QStringLiteral("lblPing"));
  imgPingSignal = new QLabel(this);
  imgPingSignal->setObjectName(QStringLiteral("imgPingSignal"));
  FPingDateTime = MakeRow(this, QStringLiteral("последний сеанс: "), QStringLiteral("lblPingDateTime"));
  FSent = MakeRow(this, QStringLiteral("отправлено за день:"), QStringLiteral("lblSent"));
  FReceived = MakeRow(this, QStringLiteral("получено за день:"), QStringLiteral("lblReceived"));
  FAddress = MakeRow(this, QStringLiteral("адрес: "), QStringLiteral("lblAddress"));
  FLine = new QFrame(this);
  FLine->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  FDevicesCount = MakeRow(this, QStringLiteral("Подключено приборов:  "), QStringLiteral("lblDevicesCount"));
  lblDevicesList = new QLabel(this);
  lblDevicesList->setObjectName(QStringLiteral("lblDevicesList"));
  lblDevicesList->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  OnShowHint = [this] { FormShow(); };
  // Relayout reads the labels of the rows, so it can run only once they have been made.
  Relayout();
}

int TfrmHintTerminal::ListLineHeight() const { return QFontMetrics(lblDevicesList->font()).height(); }

void TfrmHintTerminal::FormShow() {
  // SetLabelText only widens the window; without this reset the width of a long earlier text would
  // stay.
  resize(FOldWidth, FOldHeight);
  FDevicesLines = 0;
  if (!FTerminal) {
    Relayout();
    return;
  }
  const TTerminalHintContent c = TerminalHintContent(*FTerminal);
  imgOperator->setPixmap(OperatorIcon(c.OperatorImage).pixmap(16, 16));
  imgPingSignal->setPixmap(SignalIcon(c.SignalImage).pixmap(16, 16));
  lblCaption->setText(c.Caption);
  // A 200 pixel caption asks for 10 + 200 + 50 = 260, and Relayout then gives its label 260 - 30 =
  // 230.
  const int captionNeeded = NeededWidth(lblCaption->font(), QString(), c.Caption, 50);
  if (width() < captionNeeded)
    resize(captionNeeded, height());
  const auto put = [this](const THintRow &row, const THintValue &value) {
    ApplyValue(row, value);
    SetLabelText(value.Value, value.Prefix, row.Value, value.Bold ? 50 : 30);
  };
  put(FStatus, c.Status);
  put(FError, c.Error);
  put(FPing, c.Ping);
  put(FPingDateTime, c.PingDateTime);
  put(FSent, c.Sent);
  put(FReceived, c.Received);
  put(FAddress, c.Address);
  put(FDevicesCount, c.DevicesCount);
  SetLabelText(c.DevicesList, QString(), lblDevicesList, 30);
  FDevicesLines = c.DevicesLines;
  // A several-line error pushes the rows below it down.
  const int errorLines = FError.Value->text().count(QLatin1Char('\n'));
  // The designed height already holds one error line, so three lines (two breaks) add 2 * 17 = 34
  // pixels.
  if (errorLines > 0)
    resize(width(), height() + errorLines * kRowHeight);
  if (FDevicesLines > 0)
    resize(width(), height() + FDevicesLines * ListLineHeight() + 6);
  Relayout();
}

void TfrmHintTerminal::Relayout() {
  const int w = width();
  FTitle->setGeometry(0, 0, w, kTitleHeight);
  imgOperator->setGeometry(5, 5, 16, 16);
  lblCaption->setGeometry(26, 4, w - 30, kTitleHeight - 8);
  int y = kTitleHeight + 4;
  const int errorLines = std::max<int>(1, FError.Value->text().count(QLatin1Char('\n')) + 1);
  PlaceRow(FStatus, y, w);
  y += kRowHeight;
  PlaceRow(FError, y, w);
  y += kRowHeight * errorLines;
  // The gap of 20 makes room for the 16 pixel signal picture, which starts 19 pixels before the
  // value.
  PlaceRow(FPing, y, w, 20);
  imgPingSignal->setGeometry(FPing.Value->x() - 19, y, 16, 16);
  y += kRowHeight;
  for (const THintRow *row : {&FPingDateTime, &FSent, &FReceived, &FAddress}) {
    PlaceRow(*row, y, w);
    y += kRowHeight;
  }
  FLine->setGeometry(kMargin, y + 1, w - 2 * kMargin, 3);
  y += 5;
  PlaceRow(FDevicesCount, y, w);
  y += kRowHeight;
  // The list takes what is left. At the designed height with a one-line error y is 171 here, which
  // leaves 194 - 171 - 2 = 21 pixels.
  lblDevicesList->setGeometry(kMargin, y, w - 2 * kMargin, std::max(0, height() - y - 2));
}
