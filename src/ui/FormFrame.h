#pragma once
// Base of the frames that work with the controller.
#include <QWidget>

#include <functional>

class TFormDriver;

class TFormFrame : public QWidget {
  Q_OBJECT
public:
  using TNotify = std::function<void(TFormFrame *sender)>;

  // `onCreate` hears the frame once it is made.
  TFormFrame(QWidget *owner, TFormDriver *formDriver, TNotify onCreate = {});
  ~TFormFrame() override;

  TFormDriver *FormDriver() const { return FFormDriver; }
  void SetOnDestroy(TNotify onDestroy) { FOnDestroy = std::move(onDestroy); }

private:
  TFormDriver *FFormDriver = nullptr;
  TNotify FOnDestroy;
};
