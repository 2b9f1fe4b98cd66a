/*
 * Posts a mouse press and release to a shown button, runs the caller's work and only then turns
 * the event loop, counting each click by whether it arrived during the work or after it.
 */
#include "support/Windows.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>

TLateClick::TLateClick() {
  auto *button = new QPushButton(QStringLiteral("Показать"));
  button->resize(80, 24);
  button->show();
  QObject::connect(button, &QPushButton::clicked, [this] { ++(FWorking ? FInside : FAfter); });
  FButton = button;
}

TLateClick::~TLateClick() { delete FButton; }

void TLateClick::Run(const std::function<void()> &work) {
  const QPointF at(10, 10);
  // The queue takes ownership of each posted event, so nothing is deleted here. The release
  // reports no button held, since the left one is up by then.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    QCoreApplication::postEvent(FButton, new QMouseEvent(type, at, FButton->mapToGlobal(at), Qt::LeftButton,
                                                         type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                          : Qt::NoButton,
                                                         Qt::NoModifier));
  FWorking = true;
  work();
  FWorking = false;
  QCoreApplication::processEvents();
}
