/*
 * Turns a label into a button whose picture follows the mouse, and draws those pictures from SVG
 * resources. A TActionPicture holds the three pictures, while the button keeps the hover or press
 * state and the latch that decide which one is shown. NewImageButton leads through
 * SetButtonPictures to ButtonPicture, which renders and caches, and the finished set is then
 * copied into the button's own TActionPicture. A new normal picture sizes and redraws the button,
 * so it is the last to be copied.
 */
#include "ui/ImageButton.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this function at file scope for Render
// to call.
static void InitButtonResources() { Q_INIT_RESOURCE(buttons); }

// ---- TActionPicture ----

TActionPicture::TActionPicture(QObject *sender) : QObject(sender), FSender(qobject_cast<TImageButton *>(sender)) {}

void TActionPicture::SetNormalPicture(const QPixmap &picture) {
  FNormalPicture = picture;
  // A loose set, such as the local one in SetButtonPictures, has no button and just stores the
  // picture.
  if (FSender) {
    FSender->TakeSize(picture);
    // At rest this is the normal picture; a latched or hovered button keeps
    // showing the picture of its state.
    FSender->ShowNormalPicture();
    if (FSender->FState == ibsSelected)
      FSender->ShowFocusPicture();
    else if (FSender->FState == ibsDown || FSender->FDown)
      FSender->ShowClickPicture();
  }
  emit Changed();
}

void TActionPicture::SetFocusPicture(const QPixmap &picture) {
  FFocusPicture = picture;
  emit Changed();
}

void TActionPicture::SetClickPicture(const QPixmap &picture) {
  FClickPicture = picture;
  emit Changed();
}

void TActionPicture::Assign(const TActionPicture &source) {
  if (&source == this)
    return;
  {
    // The three setters would each emit Changed; blocked here, the copy is announced once at the
    // end.
    const QSignalBlocker quiet(this);
    SetFocusPicture(source.FFocusPicture);
    SetClickPicture(source.FClickPicture);
    // Last on purpose: it redraws the button, which may be hovered or latched and then needs the
    // new focus or click picture.
    SetNormalPicture(source.FNormalPicture);
  }
  emit Changed();
}

// ---- TImageButton ----

TImageButton::TImageButton(QWidget *owner) : QLabel(owner), FOwner(owner) {
  FActionPicture = new TActionPicture(this);
  setFixedSize(48, 48);
  setAlignment(Qt::AlignCenter);
  setAutoFillBackground(false);
}

void TImageButton::Show(const QPixmap &picture) { setPixmap(picture); }

void TImageButton::TakeSize(const QPixmap &picture) {
  // A null picture keeps the present size, so a button with an unknown picture name does not
  // shrink to nothing. The size is in logical pixels: 96x96 at a ratio of 2 gives 48x48.
  if (!picture.isNull())
    setFixedSize(picture.deviceIndependentSize().toSize());
}

QPixmap TImageButton::Picture() const { return pixmap(); }

void TImageButton::SetPicture(const QPixmap &picture) { FActionPicture->SetNormalPicture(picture); }

void TImageButton::SetActionPicture(const TActionPicture &pictures) { FActionPicture->Assign(pictures); }

void TImageButton::ShowFocusPicture() { Show(FActionPicture->FocusPicture()); }
void TImageButton::ShowClickPicture() { Show(FActionPicture->ClickPicture()); }
void TImageButton::ShowNormalPicture() { Show(FActionPicture->NormalPicture()); }

void TImageButton::SetDown(bool down) {
  // This also ends the group loop below: a partner is called with false and returns before it
  // looks for partners itself.
  if (down == FDown)
    return;
  FDown = down;
  if (!down) {
    ShowNormalPicture();
    return;
  }
  ShowClickPicture();
  // Group 0 means no group: such buttons latch independently of each other.
  if (FGroupIndex == 0 || !FOwner)
    return;
  const auto partners = FOwner->findChildren<TImageButton *>();
  for (TImageButton *other : partners)
    if (other != this && other->FGroupIndex == FGroupIndex)
      other->SetDown(false);
}

void TImageButton::enterEvent(QEnterEvent *event) {
  QLabel::enterEvent(event);
  if (!isEnabled())
    return; // a greyed button does not light up
  ShowFocusPicture();
  FState = ibsSelected;
  emit entered();
}

void TImageButton::leaveEvent(QEvent *event) {
  QLabel::leaveEvent(event);
  // A latched button goes back to its pressed picture, since the latch outlives the hover.
  if (FDown) {
    ShowClickPicture();
  } else {
    ShowNormalPicture();
    FState = ibsNormal;
  }
  emit left();
}

void TImageButton::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) {
    QLabel::mousePressEvent(event);
    return;
  }
  FPressed = true;
  ShowClickPicture();
  FState = ibsDown;
  event->accept();
}

void TImageButton::mouseReleaseEvent(QMouseEvent *event) {
  // A release counts only after a press that began on this button.
  if (event->button() != Qt::LeftButton || !FPressed) {
    QLabel::mouseReleaseEvent(event);
    return;
  }
  FPressed = false;
  event->accept();
  // Released away from the button: no click, so no latch either (a latched
  // button whose handler never ran would show a state that is not there).
  const bool inside = rect().contains(event->position().toPoint());
  if (FGroupIndex != 0 && inside) {
    SetDown(true);
  } else {
    ShowFocusPicture();
    FState = ibsNormal;
  }
  // Emitted last, so a handler already finds the latch and the picture settled.
  if (inside)
    emit clicked();
}

// ---- pictures ----

namespace {

QImage Render(const QString &name) {
  static const bool once = (InitButtonResources(), true);
  Q_UNUSED(once);
  QSvgRenderer svg(QStringLiteral(":/buttons/%1.svg").arg(name));
  if (!svg.isValid())
    return QImage();
  QImage image(svg.defaultSize(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, which would show through the transparent parts.
  image.fill(Qt::transparent);
  QPainter p(&image);
  svg.render(&p);
  return image;
}

// Tints the drawn pixels only, leaving the transparent surroundings alone.
QImage Tinted(const QImage &source, const QColor &tint, QPoint shift) {
  QImage image(source.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  // The image keeps the source's size, so a shift of (1, 1) cuts off the last row and column.
  p.drawImage(shift, source);
  p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  p.fillRect(image.rect(), tint);
  return image;
}

QImage Greyed(const QImage &source) {
  // Converted to plain ARGB because grey and alpha are changed separately; premultiplied colours
  // would have to be scaled along with the alpha.
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int g = qGray(line[x]);
      // Opaque red (255, 0, 0) has a grey of 87 and becomes (87, 87, 87) with alpha 127.
      line[x] = qRgba(g, g, g, qAlpha(line[x]) / 2);
    }
  }
  return image;
}

} // namespace

QPixmap ButtonPicture(const QString &name, TIBState state) {
  // A QPixmap needs a GUI application; a console run gets a null picture instead.
  if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    return QPixmap();
  static QHash<QString, QPixmap> cache;
  const QString key = name + QLatin1Char('/') + QString::number(state);
  if (auto it = cache.constFind(key); it != cache.constEnd())
    return it.value();
  const QImage normal = Render(name);
  // A failed rendering is not cached, so the next call tries again.
  if (normal.isNull())
    return QPixmap();
  QImage image;
  switch (state) {
  case ibsNormal: image = normal; break;
  // White at alpha 70 of 255 lifts a channel of 100 to about 143.
  case ibsSelected: image = Tinted(normal, QColor(255, 255, 255, 70), QPoint(0, 0)); break;
  case ibsDown: image = Tinted(normal, QColor(0, 40, 90, 55), QPoint(1, 1)); break;
  case ibsDisabled: image = Greyed(normal); break;
  }
  QPixmap picture = QPixmap::fromImage(image);
  cache.insert(key, picture);
  return picture;
}

void SetButtonPictures(TImageButton *button, const QString &name) {
  if (!button)
    return;
  TActionPicture pictures;
  pictures.SetNormalPicture(ButtonPicture(name, ibsNormal));
  pictures.SetFocusPicture(ButtonPicture(name, ibsSelected));
  pictures.SetClickPicture(ButtonPicture(name, ibsDown));
  button->SetActionPicture(pictures);
}

TImageButton *NewImageButton(QWidget *parent, const char *name, const QString &picture, const QString &hint) {
  auto *button = new TImageButton(parent);
  button->setObjectName(QLatin1String(name));
  SetButtonPictures(button, picture);
  if (!hint.isEmpty())
    button->setToolTip(hint);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}
