#pragma once
// The picture button of the top panels: a normal, a hover and a pressed
// picture, and optionally a latched button exclusive within a group.
#include <QLabel>
#include <QPixmap>
#include <QPointer>

enum TIBState { ibsNormal, ibsDown, ibsSelected, ibsDisabled };

class TImageButton;

// The three pictures of a button. Belonging to a button, a new normal
// picture is shown at once and sizes the button.
class TActionPicture : public QObject {
  Q_OBJECT
public:
  explicit TActionPicture(QObject *sender = nullptr);

  QPixmap NormalPicture() const { return FNormalPicture; }
  QPixmap FocusPicture() const { return FFocusPicture; }
  QPixmap ClickPicture() const { return FClickPicture; }
  void SetNormalPicture(const QPixmap &picture);
  void SetFocusPicture(const QPixmap &picture);
  void SetClickPicture(const QPixmap &picture);
  // Copies the three pictures, then Changed.
  void Assign(const TActionPicture &source);

signals:
  void Changed();

private:
  QPixmap FNormalPicture;
  QPixmap FFocusPicture;
  QPixmap FClickPicture;
  QPointer<TImageButton> FSender;
};

class TImageButton : public QLabel {
  Q_OBJECT
public:
  // `owner`: the parent at creation; its TImageButton descendants with the
  // same group index are the group partners, wherever they are laid out.
  explicit TImageButton(QWidget *owner);

  bool Down() const { return FDown; }
  void SetDown(bool down);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int index) { FGroupIndex = index; }
  TActionPicture *ActionPicture() { return FActionPicture; }
  void SetActionPicture(const TActionPicture &pictures);
  // The picture shown now.
  QPixmap Picture() const;
  // Becomes the normal picture, shown at once; the button takes its size.
  void SetPicture(const QPixmap &picture);
  TIBState State() const { return FState; }

  void ShowFocusPicture();
  void ShowClickPicture();
  void ShowNormalPicture();

signals:
  void clicked();
  void entered();
  void left();

protected:
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  friend class TActionPicture;
  void Show(const QPixmap &picture);
  void TakeSize(const QPixmap &picture);

  QPointer<QWidget> FOwner;
  TIBState FState = ibsNormal;
  bool FDown = false;
  bool FPressed = false;
  int FGroupIndex = 0;
  TActionPicture *FActionPicture = nullptr;
};

// One state's picture of the named button drawn from the program's own
// pictures (":/buttons/<name>.svg"): ibsSelected lighter, ibsDown darker and
// shifted by a pixel, ibsDisabled grey. Unknown name or no GUI: a null pixmap.
QPixmap ButtonPicture(const QString &name, TIBState state);
// Fills the three pictures of `button` from the named button pictures.
void SetButtonPictures(TImageButton *button, const QString &name);
// A named button with the named pictures, its hint and the pointing hand.
TImageButton *NewImageButton(QWidget *parent, const char *name, const QString &picture, const QString &hint = {});
