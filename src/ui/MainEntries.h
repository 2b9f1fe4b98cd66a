#pragma once
// How a window is reached from the main window without the main window
// knowing it: the window's source registers an opener under the object name
// of a main-window menu item or picture button. The main window enables and
// shows every item that has an opener and calls it when the item is used;
// items without one stay greyed (menu items) or hidden (buttons).
#include "core/SelfRegister.h"

#include <QObject>
#include <QString>

#include <functional>

class TfrmMain;

// `sender` is the menu item or button that was used.
using TMainEntryOpen = std::function<void(TfrmMain &main, QObject *sender)>;

void RegisterMainEntry(const char *objectName, TMainEntryOpen open);
// The opener registered under `objectName`, or null.
const TMainEntryOpen *FindMainEntry(const QString &objectName);

// Put once in a window's source:
// ORVENT_MAIN_ENTRY("mniVerification", [](TfrmMain &main, QObject *) { ... })
#define ORVENT_MAIN_ENTRY(objectName, ...) ORVENT_AT_STARTUP(RegisterMainEntry(objectName, __VA_ARGS__))
