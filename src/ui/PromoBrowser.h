#pragma once
// The promo pane of the main window's top panel. With the embedded browser
// it shows the controller's promo pages as plain pictures: the window's
// colour, no scroll bars, no border, no context menu, no selection or copy.
// The page may read no file but the one shown and nothing remote.
#include "controller/FormDriverViews.h"

#include <QWidget>

class QStackedLayout;
#ifdef ORVENT_WITH_WEBENGINE
class QWebEngineView;
#else
class QLabel;
#endif

class TPromoBrowser : public QWidget, public IPromoBrowser {
  Q_OBJECT
public:
  // The styling run in each loaded document.
  static const QStringList &DocumentScripts();

  explicit TPromoBrowser(QWidget *parent = nullptr);
  ~TPromoBrowser() override;

  // An empty path shows the blank page.
  void Navigate(const QString &path) override;
  // The address shown last ("about:blank" at first).
  QString CurrentAddress() const { return FAddress; }
  // Loads finished since creation (with their styling applied).
  int CompletedLoads() const { return FCompleted; }

#ifdef ORVENT_WITH_WEBENGINE
  QWebEngineView *View() const { return FView; }
#endif

signals:
  void DocumentComplete(bool ok);

private:
  void DocumentCompleted(bool ok);

  QString FAddress;
  int FCompleted = 0;
#ifdef ORVENT_WITH_WEBENGINE
  QWebEngineView *FView = nullptr;
#else
  QLabel *FView = nullptr;
#endif
};
