/*
 * Creates labels and buttons with the look and object names that several windows have in common;
 * the given parent widget owns them.
 */
#include "ui/RecordParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QLabel *BoldLabel(const QString &text, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  // font() returns the label's font by value, so the bold copy must be set back to take effect.
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

QLabel *AddStatusLine(QVBoxLayout *layout, QWidget *parent) {
  auto *status = new QLabel(parent);
  status->setObjectName(QStringLiteral("lblStatus"));
  status->setWordWrap(true);
  layout->addWidget(status);
  return status;
}

QPushButton *AddButton(QHBoxLayout *row, QWidget *parent, const char *name, const QString &caption) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  row->addWidget(b);
  return b;
}
