#pragma once
// Set before the application object exists, by the program and by the tests
// whose windows hold the embedded browser.

// The browser runs as root and without a GPU on the machines the program is
// demonstrated on, and every window is drawn without OpenGL; the operator's
// own settings (QTWEBENGINE_*, QT_QUICK_BACKEND) win.
void PrepareBrowserEnvironment();
