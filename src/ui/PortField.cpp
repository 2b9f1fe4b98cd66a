/*
 * Checks port numbers for edit fields, with PortError as the single rule. SetupPortField applies
 * it at each change of the text, and CheckPortField applies it again when the window is to be
 * accepted.
 */
#include "ui/PortField.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QRegularExpressionValidator>

QString PortError(const QString &text) {
  // Five digits at most always fit a uint, so the conversion can't overflow: "70000" converts and
  // then fails the range, while "80a" becomes 0 and fails too.
  bool digits = !text.isEmpty() && text.size() <= 5;
  for (QChar ch : text)
    digits = digits && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
  const uint port = digits ? text.toUInt() : 0;
  if (port >= 1 && port <= 65535)
    return {};
  if (text.isEmpty())
    return QStringLiteral("не указан номер порта (число от 1 до 65535)");
  return QStringLiteral("\"%1\" не является номером порта (число от 1 до 65535)").arg(text);
}

void SetupPortField(QLineEdit *edit) {
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edit));
  const QPalette normal = edit->palette();
  // Starts from the palette saved at setup, so a corrected value loses the red. An empty field
  // gets the tooltip but no colour.
  const auto mark = [edit, normal](const QString &text) {
    const QString error = PortError(text);
    QPalette p = normal;
    if (!error.isEmpty() && !text.isEmpty())
      p.setColor(QPalette::Text, Qt::red);
    edit->setPalette(p);
    edit->setToolTip(error.isEmpty() ? QString() : QStringLiteral("Порт: ") + error);
  };
  QObject::connect(edit, &QLineEdit::textChanged, edit, mark);
  // The signal reports later changes only, so the text already there is marked here.
  mark(edit->text());
}

bool CheckPortField(QLineEdit *edit, const QString &caption, QWidget *parent) {
  const QString error = PortError(edit->text().trimmed());
  if (error.isEmpty())
    return true;
  QMessageBox box(QMessageBox::Warning, QStringLiteral("ОРВЕНТ"), caption + QStringLiteral(": ") + error + QLatin1Char('.'),
                  QMessageBox::Ok, parent);
  // The message quotes what was typed, which must not be read as rich text.
  box.setTextFormat(Qt::PlainText);
  box.exec();
  edit->setFocus();
  edit->selectAll();
  return false;
}
