#pragma once
// A rich tooltip as a window: it appears after a pause when the pointer
// rests on a rectangle, goes below (or above) the rectangle on the right
// monitor, may fade in, and hides itself after a while. It never takes the
// focus and lets the mouse through to the window below.
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QTimer;

class TFormHint : public QWidget {
  Q_OBJECT
public:
  enum TTimerMode { tmShow, tmHide };
  // The application's hint pauses (ms); the hint waits and stays three times as long.
  static constexpr int kHintPause = 500;
  static constexpr int kHintHidePause = 2500;
  static constexpr int kAnimationGapMs = 250;
  static constexpr int kAnimationMs = 100;

  using TCursorSource = std::function<QPoint()>;
  using TForegroundSource = std::function<bool()>;
  using TScreensSource = std::function<std::vector<QRect>()>;
  using TTickSource = std::function<qint64()>;

  explicit TFormHint(const QSize &designedSize);
  ~TFormHint() override;

  bool Showing() const { return FShowing; }
  bool Activating() const { return FActivating; }
  bool TimerActive() const;
  TTimerMode TimerMode() const { return FTimerMode; }
  // Whether the last showing was animated.
  bool LastAnimated() const { return FLastAnimated; }
  QRect HintRect() const { return FRect; }

  // Called at every activation before placement: the form fills itself.
  std::function<void()> OnShowHint;

  // Waits three hint pauses, then shows the hint when the pointer is still
  // inside `screenRect`. A new activation restarts the wait.
  void ActivateHint(const QRect &screenRect);
  // Shows at once (the pointer must be strictly inside the rectangle).
  void ActivateHintNow(const QRect &screenRect);
  void ShowHint();
  void HideHint();

  // What the hint reads of the system; replaced in tests.
  void SetCursorSource(TCursorSource source) { FCursor = std::move(source); }
  void SetForegroundSource(TForegroundSource source) { FForeground = std::move(source); }
  void SetScreensSource(TScreensSource source) { FScreens = std::move(source); }
  void SetTickSource(TTickSource source) { FTick = std::move(source); }

  // The width a value label needs: 10 + its widest line with the prefix, plus `extra`.
  static int NeededWidth(const QFont &font, const QString &prefix, const QString &value, int extra);

protected:
  void paintEvent(QPaintEvent *event) override;
  // Puts the value into the label and widens the window when it needs more room.
  void SetLabelText(const QString &value, const QString &prefix, QLabel *label, int extra);
  QSize DesignedSize() const { return FDesigned; }

private:
  void StartTimer(TTimerMode mode, int ms);

  QSize FDesigned;
  bool FActivating = false;
  qint64 FLastActive = -1000000;
  QTimer *FTimer = nullptr;
  TTimerMode FTimerMode = tmShow;
  int FHeight = 0, FWidth = 0;
  bool FShowing = false;
  bool FLastAnimated = false;
  QRect FRect;
  TCursorSource FCursor;
  TForegroundSource FForeground;
  TScreensSource FScreens;
  TTickSource FTick;
};

// The label pair of one value: a bold caption and the value after it.
struct THintRow {
  QLabel *Caption = nullptr;
  QLabel *Value = nullptr;
};
