#include "ui/Environment.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>
#include <QtGlobal>

#ifdef ORVENT_WITH_WEBENGINE
#include <QQuickWindow>
#include <QSGRendererInterface>
#endif

#include <unistd.h>

void PrepareBrowserEnvironment() {
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX") && ::geteuid() == 0)
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The browser engine reports its set-up (GL type, switches) on standard
  // error at every start: a developer's note, not the operator's. Rules in
  // QT_LOGGING_RULES still win over this one.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
#ifdef ORVENT_WITH_WEBENGINE
  // The browser's view is a Qt Quick scene; drawn through OpenGL it turns its
  // whole window into an OpenGL surface, which stays black where OpenGL does
  // not work (a virtual or remote screen, a machine without a GPU). The
  // browser composes its pages in software anyway (--disable-gpu), so the
  // software scene costs nothing and every window is drawn the plain way.
  if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND") && !qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
#endif
}

void LoadQtTranslations(QCoreApplication *app) {
  auto *translator = new QTranslator(app);
  if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qt"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app->installTranslator(translator);
  else
    delete translator;
}
