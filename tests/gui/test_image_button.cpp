// The picture button offscreen: pictures by state, group latching, and the
// button pictures compiled into the program.
#include "support/QtApp.h"
#include "ui/ImageButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// Checks a button that shows one picture at rest, another under the pointer and a third when
// pressed, and that can stay down within a group. Solid red, green and blue pictures stand for the
// three looks, so reading one pixel tells which is shown. TPanel supplies a plain button, a group
// of three, one of them under another parent, and a button of a second group. The last test leaves
// the fixture and goes through the pictures built into the program.
ORVENT_TEST_APPLICATION(QApplication)

namespace {

QPixmap Solid(Qt::GlobalColor color, QSize size = QSize(40, 30)) {
  QPixmap p(size);
  p.fill(color);
  return p;
}

// Which of the three fixture pictures the button shows now.
char Shown(const TImageButton *b) {
  const QImage image = b->Picture().toImage();
  // A null image has no pixel to read, so this case is settled first.
  if (image.isNull())
    return '-';
  const QColor c = image.pixelColor(0, 0);
  if (c == QColor(Qt::red))
    return 'n';
  if (c == QColor(Qt::green))
    return 'f';
  if (c == QColor(Qt::blue))
    return 'c';
  return '?';
}

void Enter(TImageButton *b) {
  // The event is sent straight to the button, so hovering does not depend on where the real
  // pointer is.
  QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(b, &e);
}

void Leave(TImageButton *b) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(b, &e);
}

// An owner with plain, grouped and nested buttons, each with the fixture pictures.
struct TPanel {
  // The owner comes first because the initialisers below use its address. As Qt parent it also
  // deletes the buttons, the nested one through inner.
  QWidget owner;
  QWidget *inner = new QWidget(&owner);
  TImageButton *plain = new TImageButton(&owner);
  TImageButton *a = new TImageButton(&owner);
  TImageButton *b = new TImageButton(&owner);
  TImageButton *other = new TImageButton(&owner);
  TImageButton *nested;

  TPanel() {
    nested = new TImageButton(&owner);
    nested->setParent(inner); // laid out elsewhere, still the owner's partner
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    nested->SetGroupIndex(1);
    other->SetGroupIndex(2);
    TActionPicture pictures;
    pictures.SetNormalPicture(Solid(Qt::red));
    pictures.SetFocusPicture(Solid(Qt::green));
    pictures.SetClickPicture(Solid(Qt::blue));
    for (TImageButton *x : {plain, a, b, other, nested})
      x->SetActionPicture(pictures);
    owner.resize(300, 100);
    owner.show();
  }
};

} // namespace

TEST(ImageButton, StartsAtRestWithTheNormalPictureAndItsSize) {
  TPanel t;
  EXPECT_EQ(t.plain->State(), ibsNormal);
  EXPECT_FALSE(t.plain->Down());
  EXPECT_EQ(Shown(t.plain), 'n');
  EXPECT_EQ(t.plain->size(), QSize(40, 30));

  t.plain->SetPicture(Solid(Qt::red, QSize(16, 48)));
  EXPECT_EQ(t.plain->size(), QSize(16, 48));
  // SetPicture both resizes the button and replaces the normal picture of its set.
  EXPECT_EQ(t.plain->ActionPicture()->NormalPicture().size(), QSize(16, 48));
}

TEST(ImageButton, PlainButtonHoverPressReleaseAndLeave) {
  TPanel t;
  QSignalSpy clicks(t.plain, &TImageButton::clicked);
  Enter(t.plain);
  EXPECT_EQ(Shown(t.plain), 'f');
  EXPECT_EQ(t.plain->State(), ibsSelected);

  QTest::mousePress(t.plain, Qt::LeftButton);
  EXPECT_EQ(Shown(t.plain), 'c');
  EXPECT_EQ(t.plain->State(), ibsDown);

  QTest::mouseRelease(t.plain, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_FALSE(t.plain->Down()) << "group index 0 never latches";
  // The pointer is still over the button, so the focus picture stays although the state is back to
  // normal. Picture and state therefore have to be checked separately.
  EXPECT_EQ(Shown(t.plain), 'f');
  EXPECT_EQ(t.plain->State(), ibsNormal);

  Leave(t.plain);
  EXPECT_EQ(Shown(t.plain), 'n');
}

TEST(ImageButton, GroupButtonsLatchExclusivelyAmongTheOwnersButtons) {
  TPanel t;
  // The button of group 2 is latched beforehand, so that the clicks in group 1 would be caught if
  // they released it.
  t.other->SetDown(true);
  QSignalSpy clicks(t.a, &TImageButton::clicked);

  QTest::mouseClick(t.a, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_TRUE(t.a->Down());
  EXPECT_EQ(Shown(t.a), 'c');

  // This button has a different parent widget from a, yet it must release a: the group is sought
  // through the owner.
  QTest::mouseClick(t.nested, Qt::LeftButton);
  EXPECT_TRUE(t.nested->Down());
  EXPECT_FALSE(t.a->Down());
  EXPECT_EQ(Shown(t.a), 'n');
  EXPECT_FALSE(t.b->Down());
  EXPECT_TRUE(t.other->Down()) << "another group is left alone";

  // Leaving a latched button keeps its pressed picture.
  Enter(t.nested);
  EXPECT_EQ(Shown(t.nested), 'f');
  Leave(t.nested);
  EXPECT_EQ(Shown(t.nested), 'c');
  EXPECT_TRUE(t.nested->Down());
}

TEST(ImageButton, SettingDownToItsValueChangesNothing) {
  TPanel t;
  t.a->SetDown(true);
  // The focus pictures serve as markers. If the repeated SetDown did its work again, a would turn
  // to the click picture and b to the normal one.
  t.b->ShowFocusPicture();
  t.a->ShowFocusPicture();
  t.a->SetDown(true);
  EXPECT_EQ(Shown(t.a), 'f');
  EXPECT_EQ(Shown(t.b), 'f') << "partners are not touched again";
  t.plain->ShowFocusPicture();
  t.plain->SetDown(false);
  EXPECT_EQ(Shown(t.plain), 'f');

  t.a->SetDown(false);
  EXPECT_EQ(Shown(t.a), 'n');
}

TEST(ImageButton, ReleasedAwayFromTheButtonNeitherClicksNorLatches) {
  TPanel t;
  QSignalSpy clicks(t.a, &TImageButton::clicked);
  QTest::mousePress(t.a, Qt::LeftButton);
  // The release lands 20 pixels beyond the right edge, so the press must end without a click and
  // without latching.
  QTest::mouseRelease(t.a, Qt::LeftButton, {}, QPoint(t.a->width() + 20, 5));
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_FALSE(t.a->Down());
}

TEST(ImageButton, NewPicturesKeepTheLatchedLook) {
  TPanel t;
  QSignalSpy changed(t.a->ActionPicture(), &TActionPicture::Changed);
  t.a->SetDown(true);
  // Replacing the normal picture resizes the button, but a latched one goes on showing the click
  // picture. The single Changed signal also shows that SetDown emits none.
  t.a->ActionPicture()->SetNormalPicture(Solid(Qt::red, QSize(20, 20)));
  EXPECT_EQ(Shown(t.a), 'c');
  EXPECT_EQ(t.a->size(), QSize(20, 20));
  EXPECT_EQ(changed.count(), 1);

  TActionPicture copy;
  copy.Assign(*t.a->ActionPicture());
  EXPECT_EQ(copy.NormalPicture().size(), QSize(20, 20));
  EXPECT_EQ(copy.ClickPicture().toImage().pixelColor(0, 0), QColor(Qt::blue));
}

TEST(ImageButton, ProgramPicturesExistForEveryButtonAndDifferByState) {
  struct {
    const char *name;
    QSize size;
  } const cases[] = {{"update-tree", {48, 48}}, {"reports", {48, 48}},     {"reports-add", {16, 48}},
                     {"assay", {48, 48}},       {"relogin", {48, 48}},     {"control", {48, 48}},
                     {"map", {48, 48}},         {"graphics", {48, 48}},    {"options", {48, 48}},
                     {"show-report", {48, 48}}, {"show-errors", {48, 48}}, {"export", {48, 48}},
                     {"export-add", {16, 48}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QImage normal = ButtonPicture(QLatin1String(c.name), ibsNormal).toImage();
    ASSERT_FALSE(normal.isNull());
    EXPECT_EQ(normal.size(), c.size);
    // An opaque or partly opaque centre rules out a picture of the right size that is wholly
    // transparent.
    EXPECT_GT(qAlpha(normal.pixel(c.size.width() / 2, c.size.height() / 2)), 0);
    for (TIBState s : {ibsSelected, ibsDown, ibsDisabled}) {
      const QImage other = ButtonPicture(QLatin1String(c.name), s).toImage();
      EXPECT_EQ(other.size(), c.size);
      // Images of different formats compare as unequal even with the same pixels, so the formats
      // are matched first; otherwise identical pictures would pass as different.
      EXPECT_NE(other.convertToFormat(normal.format()), normal) << "state " << s;
    }
  }
  const QPixmap logo = ButtonPicture(QStringLiteral("logo"), ibsNormal);
  EXPECT_EQ(logo.height(), 48);
  EXPECT_GT(logo.width(), 48);
  // An unknown name gives a null picture, which is how a misspelt button name can be noticed.
  EXPECT_TRUE(ButtonPicture(QStringLiteral("no-such-button"), ibsNormal).isNull());

  TImageButton button(nullptr);
  SetButtonPictures(&button, QStringLiteral("reports-add"));
  EXPECT_EQ(button.size(), QSize(16, 48));
  EXPECT_FALSE(button.ActionPicture()->ClickPicture().isNull());
}
