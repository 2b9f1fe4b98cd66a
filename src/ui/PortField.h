#pragma once
// Port fields of the connection windows: digits only, and a value outside
// 1..65535 is named in the window as it is typed and again at OK.
#include <QString>

class QLineEdit;
class QWidget;

// The reason `text` is not a port ("Порт \"80a80\"…"), or empty for a port.
QString PortError(const QString &text);
// Digits only (at most five); the field's tooltip and colour say when the
// value is not a port.
void SetupPortField(QLineEdit *edit);
// When the field holds no port: tells the operator, puts the cursor
// there and gives false; `caption` names the field ("Порт прокси-сервера").
bool CheckPortField(QLineEdit *edit, const QString &caption, QWidget *parent);
