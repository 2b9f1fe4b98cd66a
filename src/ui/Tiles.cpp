/*
 * Draws large tiles that light up under the mouse and stands them in one scrolling column. A tile
 * is a frame with three labels; releases on the labels go through its event filter and those on
 * the bare frame through mouseReleaseEvent, and both end in Clicked, which emits Click. FSelect
 * holds the hover state and keeps Enter and Leave from repeating. TfrmTiles keeps the tiles in
 * FTilesList, places each by its position there, and answers a click with a message box. It stays
 * empty until CreateTiles is called.
 */
#include "ui/Tiles.h"

#include "ui/ImageButton.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QEnterEvent>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollArea>

namespace {

// The highlight of a hovered tile (the gradient end of an active caption).
const QColor kHighlight(0xB9, 0xD1, 0xEA);

} // namespace

// ---- TfrmTile ----

TfrmTile::TfrmTile(QWidget *owner) : QFrame(owner) {
  // The labels do not exist yet. Qt holds the resize event of a hidden widget back until it is
  // shown, so Arrange is not reached with unset pointers.
  resize(TfrmTiles::kTileWidth, TfrmTiles::kTileHeight);
  setBackgroundRole(QPalette::Button);

  FPicture = new QLabel(this);
  FPicture->setObjectName(QStringLiteral("imgPicture"));
  FPicture->move(10, 10);
  // Zero width stands for no picture; Arrange tests for it.
  FPicture->resize(0, 0);
  FCaption = new QLabel(this);
  FCaption->setObjectName(QStringLiteral("lblCaption"));
  QFont bold(QStringLiteral("Tahoma"));
  bold.setPixelSize(13);
  bold.setBold(true);
  FCaption->setFont(bold);
  FDescription = new QLabel(this);
  FDescription->setObjectName(QStringLiteral("lblDescription"));
  FDescription->setWordWrap(true);
  FDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Left, right, top, bottom: Arrange relies on this order when it places the lines by index.
  const char *names[4] = {"bvlLeft", "bvlRight", "bvlTop", "bvlBottom"};
  for (int i = 0; i < 4; ++i) {
    FLines[i] = new QFrame(this);
    FLines[i]->setObjectName(QLatin1String(names[i]));
    // Each line is a frame one pixel thick, filled with its background colour; without the fill
    // nothing of it would show.
    FLines[i]->setAutoFillBackground(true);
    FLines[i]->setBackgroundRole(QPalette::Mid);
  }
  // With the filter on the labels, Click can name the very part that was hit.
  for (QLabel *part : {FPicture, FCaption, FDescription})
    part->installEventFilter(this);
  Arrange();
}

void TfrmTile::Arrange() {
  const int w = width(), h = height();
  FLines[0]->setGeometry(0, 0, 1, h);
  FLines[1]->setGeometry(w - 1, 0, 1, h);
  FLines[2]->setGeometry(0, 0, w, 1);
  FLines[3]->setGeometry(0, h - 1, w, 1);
  // For a tile of 400 by 150 with a picture 64 wide, the label's right edge is 10 + 64 - 1 = 73,
  // so the text starts at 85 and is 400 - 85 - 10 = 305 wide. Without a picture it starts at 10
  // and is 380 wide. The description gets 150 - 44 = 106 of height: 34 above it and 10 below.
  const int x = FPicture->width() > 0 ? FPicture->geometry().right() + 12 : 10;
  // The lower bound of 0 keeps the sizes from turning negative in a very small tile.
  FCaption->setGeometry(x, 10, std::max(0, w - x - 10), 20);
  FDescription->setGeometry(x, 34, std::max(0, w - x - 10), std::max(0, h - 44));
}

void TfrmTile::resizeEvent(QResizeEvent *event) {
  QFrame::resizeEvent(event);
  Arrange();
}

QString TfrmTile::Caption() const { return FCaption->text(); }
QString TfrmTile::Description() const { return FDescription->text(); }

void TfrmTile::SetCaption(const QString &text) {
  if (text != FCaption->text())
    FCaption->setText(text);
}

void TfrmTile::SetDescription(const QString &text) {
  if (text != FDescription->text())
    FDescription->setText(text);
}

void TfrmTile::SetPicture(QIODevice *stream) {
  if (!stream)
    return;
  // AddTile passes a buffer it has just written, whose position is at the end; without the rewind
  // the reader would find no data. A sequential stream cannot seek and is read from where it
  // stands.
  if (!stream->isSequential())
    stream->seek(0);
  QImageReader reader(stream, "png");
  const QImage image = reader.read();
  // Data that is not a readable PNG leaves the former picture and layout in place.
  if (image.isNull())
    return;
  const QPixmap picture = QPixmap::fromImage(image);
  FPicture->setPixmap(picture);
  // The label is resized before Arrange, which takes the left edge of the text from its width.
  FPicture->resize(picture.deviceIndependentSize().toSize());
  Arrange();
}

void TfrmTile::Highlight(bool on) {
  FSelect = on;
  if (on) {
    FColor = palette().color(backgroundRole());
    QPalette p = palette();
    p.setColor(QPalette::Window, kHighlight);
    setPalette(p);
    // Automatic filling paints with the background role, so the role is moved to the colour just
    // changed. The border lines keep their own role, Mid.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
  } else {
    // Back to the parent's background.
    setAutoFillBackground(false);
    // An empty palette drops the tile's own colours, and those of the parent apply again.
    setPalette(QPalette());
  }
}

void TfrmTile::Clicked(QObject *part) {
  // The highlight goes before the signal, since a slot may open a window over the tile. With
  // FSelect cleared, the mouse leaving afterwards emits no Leave.
  if (FSelect)
    Highlight(false);
  emit Click(part);
}

bool TfrmTile::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
    auto *part = qobject_cast<QWidget *>(watched);
    // The position is relative to the part. A release outside it, after dragging away, is not
    // taken here and goes its normal way.
    if (part && part->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
      Clicked(watched);
      return true; // one click, not a second one from the tile beneath
    }
  }
  return QFrame::eventFilter(watched, event);
}

void TfrmTile::mouseReleaseEvent(QMouseEvent *event) {
  QFrame::mouseReleaseEvent(event);
  // A press that is dragged off the tile and released outside does not count as a click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    Clicked(this);
}

void TfrmTile::enterEvent(QEnterEvent *event) {
  QFrame::enterEvent(event);
  // A tile that is already lit emits no second Enter.
  if (FSelect)
    return;
  Highlight(true);
  emit Enter(this);
}

void TfrmTile::leaveEvent(QEvent *event) {
  QFrame::leaveEvent(event);
  // Moving onto a part of a tile (its caption, description or picture) is
  // not leaving it.
  if (QWidget *under = QApplication::widgetAt(QCursor::pos()); under && qobject_cast<QLabel *>(under) &&
                                                               qobject_cast<TfrmTile *>(under->parentWidget()))
    return;
  if (!FSelect)
    return;
  Highlight(false);
  emit Leave(this);
}

// ---- TfrmTiles ----

TfrmTiles::TfrmTiles(QWidget *owner, TFormDriver *formDriver) : TFormFrame(owner, formDriver) {
  setObjectName(QStringLiteral("frmTiles"));
  FScroll = new QScrollArea(this);
  FScroll->setFrameShape(QFrame::NoFrame);
  // Made without a parent because setWidget hands it to the scroll area. As the area does not
  // resize it, AddTile has to set its size.
  FContent = new QWidget;
  FScroll->setWidget(FContent);
  FScroll->setWidgetResizable(false);
  FImage1 = ButtonPicture(QStringLiteral("reports"), ibsNormal);
  FImage2 = ButtonPicture(QStringLiteral("assay"), ibsNormal);
}

// Runs while FContent still exists. A deleted tile leaves its parent's list of children, so it is
// not deleted a second time with FContent.
TfrmTiles::~TfrmTiles() { DestroyTiles(); }

void TfrmTiles::resizeEvent(QResizeEvent *event) {
  TFormFrame::resizeEvent(event);
  FScroll->setGeometry(rect());
}

void TfrmTiles::showEvent(QShowEvent *event) {
  TFormFrame::showEvent(event);
  // Fills its parent.
  if (parentWidget())
    setGeometry(parentWidget()->rect());
}

void TfrmTiles::AddTile(const QString &name, const QString &caption, const QString &description,
                        const QPixmap &picture) {
  auto *tile = new TfrmTile(FContent);
  tile->setObjectName(name);
  const int k = int(FTilesList.size());
  FTilesList.push_back(tile);
  // The first tile stands at 20, the second at 20 + 1 * (150 + 20) = 190.
  tile->move(20, 20 + k * (kTileHeight + 20));
  connect(tile, &TfrmTile::Click, this, &TfrmTiles::FrameClick);
  connect(tile, &TfrmTile::Enter, this, &TfrmTiles::FrameEnter);
  connect(tile, &TfrmTile::Leave, this, &TfrmTiles::FrameLeave);
  tile->SetCaption(caption);
  tile->SetDescription(description);
  if (!picture.isNull()) {
    QBuffer stream;
    // SetPicture reads only from a stream, so the pixmap is passed as PNG data in memory.
    stream.open(QIODevice::ReadWrite);
    picture.save(&stream, "PNG");
    tile->SetPicture(&stream);
  }
  // A child added to a widget that is already visible stays hidden until it is shown itself.
  tile->show();
  // Two tiles give 440 by 20 + 2 * 170 = 360; the scroll area offers scroll bars when this exceeds
  // its own size.
  FContent->resize(20 + kTileWidth + 20, 20 + int(FTilesList.size()) * (kTileHeight + 20));
}

// Adds both tiles at each call; a repeat without DestroyTiles would stand two more below the first
// ones.
void TfrmTiles::CreateTiles() {
  AddTile(QStringLiteral("TileReports"), QStringLiteral("Отчеты"),
          QStringLiteral("Работа с данными, полученными с прибора учета в удобном табличном представлении.\r\n\r\n"
                         "Основные возможности:\r\n"
                         "• просмотр отчетных данных за день, месяц и период;\r\n"
                         "• просмотр возникающих на приборе учета нештатных ситуаций;\r\n"
                         "• печать данных для передачи в энергоснабжающую организацию."),
          FImage1);
  AddTile(QStringLiteral("TileAssay"), QStringLiteral("Анализ"),
          QStringLiteral("Работа с данными, полученными с прибора учета в графическом виде.\r\n\r\n"
                         "Основные возможности:\r\n"
                         "• просмотр параметров прибора за день, месяц и период;\r\n"
                         "• анализ температуры теплоносителя по центральному отоплению и горячему водоснабжению."),
          FImage2);
}

void TfrmTiles::DestroyTiles() {
  for (TfrmTile *tile : FTilesList)
    delete tile;
  // Tiles() hands out this list, so no deleted tile may stay in it. The next AddTile starts at the
  // top again.
  FTilesList.clear();
}

void TfrmTiles::FrameClick(QObject *sender) {
  // Only acknowledges the click: what a tile leads to is not settled.
  TfrmTile *tile = nullptr;
  // The sender may be a label inside the tile, so the search climbs through the parents until it
  // meets the tile itself.
  for (QObject *o = sender; o && !tile; o = o->parent())
    tile = qobject_cast<TfrmTile *>(o);
  auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("ОРВЕНТ"),
                              QStringLiteral("Выбран раздел «%1».").arg(tile ? tile->Caption() : QString()),
                              QMessageBox::Ok, this);
  // open returns at once, so the box cannot live on the stack; it deletes itself when closed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}
