#pragma once
// "Карта узлов учета": the terminals of the network on a map. The page is
// ours (the generator's text over Leaflet), served by the program itself; it
// talks back through window.external, which the map controller answers.
#ifdef ORVENT_WITH_WEBENGINE
#include "ui/CoreForm.h"

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QWebChannel;
class QWebEngineView;
class T2GisMap;
class TIEExternal;
class TMapController;
class TMapGeoCache;
class TMapPage;
class TMapSchemeHandler;
struct TMapPageSettings;

class TfrmMap : public TCoreForm {
  Q_OBJECT
public:
  // The question asked before the window opens ("Да" opens it).
  static QString DisclaimerText();
  // How the opener asks it; tests answer instead.
  static void SetDisclaimerAnswer(TQuestionShow answer);
  // Asks the question and opens (or raises) the window over `owner`.
  static TfrmMap *Open(QWidget *owner, TFormDriverClient *formDriver);

  TfrmMap(QWidget *owner, TFormDriverClient *formDriver);
  ~TfrmMap() override;

  void FormActivate() override;

  TMapController *Controller() const { return FController.get(); }
  TMapPage *Page() const { return FPage; }
  TIEExternal *External() const { return FExternal; }
  // The page has loaded (and has been styled).
  bool DocumentLoaded() const { return FLoaded; }

signals:
  void DocumentComplete(bool ok);

protected:
  void FormClose(TCloseAction &action) override;

private:
  class TPageView;
  class TProgressView;
  class TLogView;

  void BuildWindow();
  void BuildBrowser();
  void DocumentCompleted(bool ok);
  TMapPageSettings PageSettings() const;

  QWidget *pnlTop = nullptr;
  QWidget *pnlCLient = nullptr;
  QWidget *pnlProgress = nullptr;
  QProgressBar *pbProgress = nullptr;
  QLabel *lblProgessCaption = nullptr;
  QSplitter *splClientBottom = nullptr;
  QWidget *pnlBottom = nullptr;
  QTreeWidget *lvLogs = nullptr;
  QPushButton *btn1 = nullptr;
  QWebEngineView *wbMap = nullptr;

  TMapPage *FPage = nullptr;
  TMapSchemeHandler *FScheme = nullptr;
  QWebChannel *FChannel = nullptr;
  TIEExternal *FExternal = nullptr;
  std::unique_ptr<T2GisMap> FMapDriver;
  std::unique_ptr<TMapGeoCache> FGeoCache;
  std::unique_ptr<TMapController> FController;
  std::unique_ptr<TPageView> FPageView;
  std::unique_ptr<TProgressView> FProgressView;
  std::unique_ptr<TLogView> FLogView;
  bool FLoaded = false;
};
#endif
