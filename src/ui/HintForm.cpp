/*
 * Shows a tooltip-like window after a delay and hides it after another. ActivateHint stores the
 * target rectangle and starts the wait; ActivateHintNow then checks that the program is in front
 * and the cursor still over the target, lets OnShowHint fill and size the window, places it and
 * shows it. One timer serves both waits, with FTimerMode telling them apart, so starting one
 * cancels the other.
 */
#include "ui/HintForm.h"

#include "category/HintContent.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStyleOption>
#include <QStylePainter>
#include <QTimer>
#include <QToolTip>

namespace {
qint64 SystemTick() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}
} // namespace

TFormHint::TFormHint(const QSize &designedSize)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      FDesigned(designedSize) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setPalette(QToolTip::palette());
  setFont(QToolTip::font());
  setAutoFillBackground(true);
  resize(designedSize);
  FWidth = designedSize.width();
  FHeight = designedSize.height();
  FTimer = new QTimer(this);
  FTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, [this] {
    if (FTimerMode == tmShow)
      ActivateHintNow(FRect);
    else
      HideHint();
  });
  // Cursor, foreground state, screens and clock are read through these members, so the showing
  // logic does not call the system for them directly.
  FCursor = [] { return QCursor::pos(); };
  FForeground = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
  FScreens = [] {
    std::vector<QRect> screens;
    for (QScreen *s : QGuiApplication::screens())
      screens.push_back(s->geometry());
    return screens;
  };
  FTick = &SystemTick;
}

TFormHint::~TFormHint() { HideHint(); }

bool TFormHint::TimerActive() const { return FTimer->isActive(); }

void TFormHint::StartTimer(TTimerMode mode, int ms) {
  FTimer->stop();
  FTimerMode = mode;
  FTimer->start(ms);
}

void TFormHint::ActivateHint(const QRect &screenRect) {
  // A further call before the time is up replaces the rectangle and restarts the wait, so the last
  // target wins.
  FRect = screenRect;
  StartTimer(tmShow, 3 * kHintPause);
}

void TFormHint::ActivateHintNow(const QRect &screenRect) {
  FActivating = true;
  FRect = screenRect;
  // Runs on each way out, shown or not, so that the activation flag is cleared and the time of
  // this attempt is kept for the animation test.
  const auto finish = [this] {
    FLastActive = FTick();
    FActivating = false;
  };
  // Nor over an open menu (a node's right-click menu, say).
  if (!FForeground() || QApplication::activePopupWidget()) {
    finish();
    return;
  }
  const QPoint cursor = FCursor();
  // The edges do not count: with left 10 and width 100 the cursor must be at x 11 to 109.
  const bool inside = screenRect.left() < cursor.x() && cursor.x() < screenRect.left() + screenRect.width() &&
                      screenRect.top() < cursor.y() && cursor.y() < screenRect.top() + screenRect.height();
  if (!inside) {
    finish();
    return;
  }
  if (OnShowHint)
    OnShowHint();
  // Read after OnShowHint, which may have resized the window for its content.
  FWidth = width();
  FHeight = height();
  const std::optional<QRect> place = PlaceHint(screenRect, cursor, QSize(FWidth, FHeight), FScreens());
  if (!place) {
    finish();
    return;
  }
  setGeometry(*place);
  FWidth = place->width();
  FHeight = place->height();
  // Hints that follow one another quickly appear at once; the fade is for the first after a pause.
  FLastAnimated = FTick() - FLastActive > kAnimationGapMs && QApplication::isEffectEnabled(Qt::UI_AnimateTooltip);
  if (FLastAnimated && QApplication::isEffectEnabled(Qt::UI_FadeTooltip)) {
    // Transparent before show(), so the full window does not flash ahead of the fade. The other
    // branch restores full opacity, which an earlier fade may have left lower.
    setWindowOpacity(0.0);
    auto *fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(kAnimationMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  } else {
    setWindowOpacity(1.0);
  }
  ShowHint();
  finish();
}

void TFormHint::ShowHint() {
  show();
  FShowing = true;
  StartTimer(tmHide, 3 * kHintHidePause);
}

void TFormHint::HideHint() {
  if (FTimer)
    FTimer->stop();
  hide();
  FShowing = false;
}

int TFormHint::NeededWidth(const QFont &font, const QString &prefix, const QString &value, int extra) {
  const QFontMetrics fm(font);
  int widest = 0;
  // The prefix lengthens the first line alone. A widest line of 120 pixels with an extra of 50
  // needs 10 + 120 + 50 = 180.
  for (const QString &line : QString(prefix + value).split(QStringLiteral("\r\n")))
    widest = std::max(widest, fm.horizontalAdvance(line));
  return 10 + widest + extra;
}

void TFormHint::SetLabelText(const QString &value, const QString &prefix, QLabel *label, int extra) {
  QString shown = value;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  label->setText(shown);
  const int needed = NeededWidth(label->font(), prefix, value, extra);
  // Widens but does not narrow, so after several labels the window fits the widest; callers reset
  // the size beforehand.
  if (width() < needed)
    resize(needed, height());
}

void TFormHint::paintEvent(QPaintEvent *) {
  QStylePainter painter(this);
  QStyleOptionFrame option;
  option.initFrom(this);
  painter.drawPrimitive(QStyle::PE_PanelTipLabel, option);
}
