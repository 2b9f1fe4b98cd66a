/*
 * Makes a click in a date or time field select the part under the cursor, through an event filter
 * on the field's inner line edit.
 */
#include "ui/DateFields.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QObject>

namespace {

const QString kFilterName = QStringLiteral("TypableField");

class TTypableField : public QObject {
public:
  TTypableField(QDateTimeEdit *field, QLineEdit *edit) : QObject(field), FField(field), FEdit(edit) {
    setObjectName(kFilterName);
    edit->installEventFilter(this);
  }

  // Returns false throughout, so the line edit still handles every event itself.
  bool eventFilter(QObject *watched, QEvent *event) override {
    // The press has placed the cursor; a drag that selected text keeps it.
    if (watched == FEdit && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !FEdit->hasSelectedText() &&
        FField->isEnabled() && !FField->isReadOnly())
      FField->setSelectedSection(FField->currentSection());
    return false;
  }

private:
  QDateTimeEdit *FField;
  QLineEdit *FEdit;
};

} // namespace

// The filter is a named direct child of the field, so a second call finds it and adds nothing;
// null is ignored.
void MakeTypable(QDateTimeEdit *field) {
  if (!field || field->findChild<QObject *>(kFilterName, Qt::FindDirectChildrenOnly))
    return;
  if (auto *edit = field->findChild<QLineEdit *>())
    new TTypableField(field, edit);
}
