/*
 * Fills and sizes the hint for one meter. The base class calls FormShow through OnShowHint just
 * before it places the window, so the content is read from the device at that moment and the final
 * size is known in time. FormShow sets texts and size, then Relayout positions the labels by hand
 * within that size. The device is not owned and must still exist when the hint appears.
 */
#include "ui/HintDevice.h"

#include "category/Icons.h"
#include "ui/HintTerminal.h"

#include <QFrame>
#include <QLabel>

using namespace HintLayout;

TfrmHintDevice::TfrmHintDevice() : TFormHint(QSize(FOldWidth, FOldHeight)) {
  setObjectName(QStringLiteral("frmHintDevice"));
  FTitle = MakeTitle(this);
  imgDevice = new QLabel(FTitle);
  imgDevice->setObjectName(QStringLiteral("imgDevice"));
  lblCaption = new QLabel(FTitle);
  lblCaption->setObjectName(QStringLiteral("lblCaption"));
  QFont bold = lblCaption->font();
  bold.setBold(true);
  lblCaption->setFont(bold);
  FError = MakeRow(this, QStringLiteral("Нештатная ситуация: "), QStringLiteral("lblError"));
  FRegistration = MakeRow(this, QStringLiteral("Дата регистрации: "), QStringLiteral("lblDateTimeRegistration"));
  FVerification = MakeRow(this, QStringLiteral("Дата след. поверки:"), QStringLiteral("lblDateTimeVerification"));
  FUses = MakeRow(this, QStringLiteral("задействовано: "), QStringLiteral("lblUses"));
  lblUsesList = new QLabel(this);
  lblUsesList->setObjectName(QStringLiteral("lblUsesList"));
  lblUsesList->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  OnShowHint = [this] { FormShow(); };
  Relayout();
}

int TfrmHintDevice::ListLineHeight() const { return QFontMetrics(lblUsesList->font()).height(); }

void TfrmHintDevice::FormShow() {
  // Back to the designed size first: the steps below can only enlarge the window, so the growth of
  // an earlier meter would otherwise remain.
  resize(FOldWidth, FOldHeight);
  if (!FDevice) {
    Relayout();
    return;
  }
  const TDeviceHintContent c = DeviceHintContent(*FDevice);
  imgDevice->setPixmap(KindIcon(kiMeter).pixmap(16, 16));
  lblCaption->setText(c.Caption);
  const int captionNeeded = NeededWidth(lblCaption->font(), QString(), c.Caption, 50);
  if (width() < captionNeeded)
    resize(captionNeeded, height());
  // The meter hint always keeps the wider margin.
  for (const auto &[row, value] : {std::pair{&FError, &c.Error}, std::pair{&FRegistration, &c.Registration},
                                   std::pair{&FVerification, &c.Verification}, std::pair{&FUses, &c.Uses}}) {
    ApplyValue(*row, *value);
    SetLabelText(value->Value, value->Prefix, row->Value, 50);
  }
  SetLabelText(c.UsesList, QString(), lblUsesList, 50);
  // A several-line error pushes the rows below it down.
  const int errorLines = FError.Value->text().count(QLatin1Char('\n'));
  if (errorLines > 0)
    resize(width(), height() + errorLines * kRowHeight);
  if (c.UsesLines > 0)
    resize(width(), height() + c.UsesLines * ListLineHeight() + 6);
  Relayout();
}

void TfrmHintDevice::Relayout() {
  const int w = width();
  FTitle->setGeometry(0, 0, w, kTitleHeight);
  imgDevice->setGeometry(5, 5, 16, 16);
  lblCaption->setGeometry(26, 4, w - 30, kTitleHeight - 8);
  int y = kTitleHeight + 4;
  // Counts whole lines, one more than the breaks counted in FormShow: two breaks make three lines,
  // one already in the designed height and two added there. Both counts must change together, or
  // the rows below and the window height drift apart.
  const int errorLines = std::max<int>(1, FError.Value->text().count(QLatin1Char('\n')) + 1);
  PlaceRow(FError, y, w);
  y += kRowHeight * errorLines;
  for (const THintRow *row : {&FRegistration, &FVerification, &FUses}) {
    PlaceRow(*row, y, w);
    y += kRowHeight;
  }
  // The list takes what height is left; the lower bound of 0 keeps the geometry valid when the
  // rows use it up.
  lblUsesList->setGeometry(kMargin, y, w - 2 * kMargin, std::max(0, height() - y - 2));
}
