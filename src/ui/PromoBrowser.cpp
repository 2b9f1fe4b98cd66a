/*
 * Shows a local promo file in an embedded web view, or just its base name in a label when built
 * without WebEngine. Navigate records the address, permits it on the page and starts the load.
 * When the load ends, DocumentCompleted styles the document by script, and only then counts it and
 * emits DocumentComplete. The label build takes the same last step at once, inside Navigate.
 */
#include "ui/PromoBrowser.h"

#include <QFileInfo>
#include <QUrl>
#include <QVBoxLayout>

#ifdef ORVENT_WITH_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#else
#include <QLabel>
#endif

namespace {

#ifdef ORVENT_WITH_WEBENGINE
// Keeps the page where the controller put it: links and scripts of a promo
// cannot take the pane elsewhere.
class TPromoPage : public QWebEnginePage {
public:
  using QWebEnginePage::QWebEnginePage;
  // The one address, besides the blank page, that the main frame may open. It must be set before
  // the load starts, or the request is turned down.
  QUrl Allowed;

protected:
  bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override {
    // Only the main frame is held to the address; requests of inner frames pass.
    return !isMainFrame || url == Allowed || url == QUrl(QStringLiteral("about:blank"));
  }
  // Without a page to receive it, a window requested by a script or a link does not open.
  QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
};
#endif

} // namespace

// Entries carry no closing semicolon, as DocumentCompleted adds one after each when joining them.
const QStringList &TPromoBrowser::DocumentScripts() {
  static const QStringList scripts = {
      QStringLiteral("document.oncontextmenu=function(){event.returnValue=false;}"),
      QStringLiteral("document.onmousedown=function(){event.returnValue=false;}"),
      QStringLiteral("document.onmouseup=function(){event.returnValue=false;}"),
      QStringLiteral("document.onselectstart=function(){event.returnValue=false;}"),
      QStringLiteral("document.oncopy=function(){event.returnValue=false;}"),
  };
  return scripts;
}

TPromoBrowser::TPromoBrowser(QWidget *parent) : QWidget(parent), FAddress(QStringLiteral("about:blank")) {
  setObjectName(QStringLiteral("wbPromo"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
#ifdef ORVENT_WITH_WEBENGINE
  FView = new QWebEngineView(this);
  FView->setContextMenuPolicy(Qt::NoContextMenu);
  // An off-the-record profile of its own: promos leave no cookies or cache.
  auto *profile = new QWebEngineProfile(this);
  auto *page = new TPromoPage(profile, FView);
  // The same colour the styling script sets, so the pane does not flash white before the document
  // is styled.
  page->setBackgroundColor(QColor(0xC2, 0xE1, 0xFF));
  QWebEngineSettings *s = page->settings();
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
  s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  FView->setPage(page);
  // Connected before the first setUrl, so the initial blank page also counts as a completed load.
  connect(page, &QWebEnginePage::loadFinished, this, &TPromoBrowser::DocumentCompleted);
  layout->addWidget(FView);
  page->Allowed = QUrl(FAddress);
  FView->setUrl(QUrl(FAddress));
#else
  FView = new QLabel(this);
  FView->setAlignment(Qt::AlignCenter);
  layout->addWidget(FView);
#endif
}

TPromoBrowser::~TPromoBrowser() = default;

void TPromoBrowser::Navigate(const QString &path) {
  const QUrl url = path.isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl::fromLocalFile(path);
  FAddress = url.toString();
#ifdef ORVENT_WITH_WEBENGINE
  // The cast holds as long as the view keeps the page given to it in the constructor.
  static_cast<TPromoPage *>(FView->page())->Allowed = url;
  FView->setUrl(url);
#else
  // Only the last suffix is cut: "a.b.html" is shown as "a.b".
  FView->setText(path.isEmpty() ? QString() : QFileInfo(path).completeBaseName());
  DocumentCompleted(true);
#endif
}

void TPromoBrowser::DocumentCompleted(bool ok) {
#ifdef ORVENT_WITH_WEBENGINE
  if (ok) {
    QString script = QStringLiteral(
        "(function(){document.documentElement.style.backgroundColor='#C2E1FF';"
        "var b=document.body;if(b){b.style.backgroundColor='#C2E1FF';b.style.overflowX='hidden';"
        "b.style.overflowY='hidden';b.style.borderStyle='none';b.style.cursor='default';}})();");
    for (const QString &line : DocumentScripts())
      script += line + QLatin1Char(';');
    // The script runs asynchronously. Counting and signalling in its callback means that listeners
    // find the styling already applied; a failed load skips the script and reports at once.
    FView->page()->runJavaScript(script, [this, ok](const QVariant &) {
      ++FCompleted;
      emit DocumentComplete(ok);
    });
    return;
  }
#endif
  ++FCompleted;
  emit DocumentComplete(ok);
}
