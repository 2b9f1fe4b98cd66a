#pragma once
// Large clickable tiles with a picture, a caption and a description, and the
// panel that stands them in one column.
#include "ui/FormFrame.h"

#include <QFrame>
#include <QPixmap>

#include <memory>
#include <vector>

class QIODevice;
class QLabel;
class QScrollArea;

class TfrmTile : public QFrame {
  Q_OBJECT
public:
  explicit TfrmTile(QWidget *owner);

  QString Caption() const;
  void SetCaption(const QString &text);
  QString Description() const;
  void SetDescription(const QString &text);
  // Reads a PNG from the start of `stream`; no stream, no change.
  void SetPicture(QIODevice *stream);
  bool Selected() const { return FSelect; }

signals:
  // `sender`: the tile or the part of it that was clicked.
  void Click(QObject *sender);
  void Enter(QObject *sender);
  void Leave(QObject *sender);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void Arrange();
  void Highlight(bool on);
  void Clicked(QObject *part);

  QLabel *FPicture;
  QLabel *FCaption;
  QLabel *FDescription;
  QFrame *FLines[4];
  bool FSelect = false;
  QColor FColor;
};

class TfrmTiles : public TFormFrame {
  Q_OBJECT
public:
  TfrmTiles(QWidget *owner, TFormDriver *formDriver);
  ~TfrmTiles() override;

  void CreateTiles();
  void DestroyTiles();
  const std::vector<TfrmTile *> &Tiles() const { return FTilesList; }

  static constexpr int kTileWidth = 400;
  static constexpr int kTileHeight = 150;

public slots:
  void FrameClick(QObject *sender);
  void FrameEnter(QObject *sender) {}
  void FrameLeave(QObject *sender) {}

protected:
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  void AddTile(const QString &name, const QString &caption, const QString &description, const QPixmap &picture);

  QScrollArea *FScroll;
  QWidget *FContent;
  std::vector<TfrmTile *> FTilesList;
  QPixmap FImage1;
  QPixmap FImage2;
};
