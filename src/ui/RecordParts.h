#pragma once
// Small pieces the record windows (contract, verification, parameters,
// bounds) share.
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

QLabel *BoldLabel(const QString &text, QWidget *parent);
// A word-wrapped status line "lblStatus" at the end of `layout`.
QLabel *AddStatusLine(QVBoxLayout *layout, QWidget *parent);
// A button named `name` at the end of `row`.
QPushButton *AddButton(QHBoxLayout *row, QWidget *parent, const char *name, const QString &caption);
