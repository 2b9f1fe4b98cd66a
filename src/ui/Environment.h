#pragma once
// How the program meets the machine, for the program and for the tests whose
// windows hold the embedded browser.

// Before the application object exists: the browser runs as root and without a
// GPU on the machines the program is demonstrated on, and every window is drawn
// without OpenGL; the operator's own settings (QTWEBENGINE_*, QT_QUICK_BACKEND)
// win.
void PrepareBrowserEnvironment();

class QCoreApplication;
// After it exists: the standard dialogs (files, printing, colours) speak
// Russian: Qt's own translations from the distribution; without them they stay
// in English.
void LoadQtTranslations(QCoreApplication *app);
