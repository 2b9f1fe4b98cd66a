/*
 * Shows a modal notice with two version texts, a change log and a download link. ShowUpdatesWindow
 * hands its params to a window on the stack and runs it; showing and activating both lead to
 * FormActivate, which refills the labels and the log from Params. A fill can therefore run several
 * times in one showing and has to start from a cleared box. The log box is kept free of caret and
 * selection by HideCaret, called after text changes, mouse events and fills.
 */
#include "ui/Updates.h"

#include "category/WaitCursor.h"
#include "core/Stream.h"
#include "ui/Auth.h"
#include "ui/Rtf.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

TfrmUpdates::TfrmUpdates(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmUpdates"));
  setWindowTitle(QStringLiteral("Доступна новая версия программы! "));
  // CustomizeWindowHint drops the default title bar buttons, so just the title and the close
  // button named here are asked for.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  auto *root = new QVBoxLayout(this);
  auto *versions = new QGridLayout;
  QFont bold = font();
  bold.setBold(true);
  auto boldLabel = [&](const char *name, const QString &text) {
    auto *label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    label->setFont(bold);
    return label;
  };
  auto valueLabel = [&](const char *name) {
    auto *label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText); // the server's text is never markup
    return label;
  };
  Label3 = boldLabel("Label3", QStringLiteral("Ваша версия: "));
  lblVersionSelf = valueLabel("lblVersionSelf");
  Label2 = boldLabel("Label2", QStringLiteral("Текущая версия: "));
  lblVersionCurrent = valueLabel("lblVersionCurrent");
  versions->addWidget(Label3, 0, 0);
  versions->addWidget(lblVersionSelf, 0, 1);
  versions->addWidget(Label2, 1, 0);
  versions->addWidget(lblVersionCurrent, 1, 1);
  versions->setColumnStretch(1, 1);
  root->addLayout(versions);

  Label4 = boldLabel("Label4", QStringLiteral("Что изменилось:"));
  root->addWidget(Label4);

  redtChangeLog = new QTextEdit(this);
  redtChangeLog->setObjectName(QStringLiteral("redtChangeLog"));
  redtChangeLog->setReadOnly(true);
  redtChangeLog->setTextInteractionFlags(Qt::NoTextInteraction);
  redtChangeLog->setFocusPolicy(Qt::NoFocus);
  redtChangeLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  redtChangeLog->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  redtChangeLog->setLineWrapMode(QTextEdit::WidgetWidth);
  redtChangeLog->setAcceptRichText(true);
  redtChangeLog->viewport()->setCursor(Qt::ArrowCursor);
  // A scroll area gets its mouse and wheel events on the viewport, so a filter on the box itself
  // would miss them.
  redtChangeLog->viewport()->installEventFilter(this);
  connect(redtChangeLog, &QTextEdit::textChanged, this, &TfrmUpdates::HideCaret);
  root->addWidget(redtChangeLog, 1);

  const QString address = DownloadAddress();
  llbGetNewVersion = new QLabel(this);
  llbGetNewVersion->setObjectName(QStringLiteral("llbGetNewVersion"));
  llbGetNewVersion->setTextFormat(Qt::RichText);
  // The address lands inside a quoted attribute, so it is escaped: a bare & or quote in it would
  // otherwise break the link.
  llbGetNewVersion->setText(
      QStringLiteral("<a href=\"%1\">%2</a>")
          .arg(address.toHtmlEscaped(),
               QStringLiteral("Закрыть и перейти на сайт для загрузки новой версии (ссылка откроется в браузере) ")
                   .toHtmlEscaped()));
  llbGetNewVersion->setToolTip(address);
  llbGetNewVersion->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // With this off the label emits linkActivated instead of opening the address itself, which lets
  // the handler close the window too.
  llbGetNewVersion->setOpenExternalLinks(false);
  llbGetNewVersion->setWordWrap(true);
  connect(llbGetNewVersion, &QLabel::linkActivated, this, &TfrmUpdates::llbGetNewVersionLinkClick);
  root->addWidget(llbGetNewVersion);

  setFixedSize(560, 440);
}

TfrmUpdates::~TfrmUpdates() = default;

QString TfrmUpdates::DownloadAddress() { return TfrmAuth::SiteAddress() + QLatin1String(kDownloadPath); }

bool TfrmUpdates::event(QEvent *event) {
  if (event->type() == QEvent::WindowActivate)
    FormActivate();
  return QDialog::event(event);
}

// Where activation does arrive, the fill runs twice on opening; the second pass simply replaces
// the first.
void TfrmUpdates::showEvent(QShowEvent *event) {
  // Platforms without window activation (offscreen) still get filled.
  FormActivate();
  QDialog::showEvent(event);
}

bool TfrmUpdates::eventFilter(QObject *watched, QEvent *event) {
  if (watched == redtChangeLog->viewport()) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: // not consumed: the box still scrolls
      redtChangeLog->viewport()->setCursor(Qt::ArrowCursor);
      HideCaret();
      break;
    default: break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Connected to textChanged, so it must not edit the text, or it would call itself again; moving
// the cursor and setting its width do not emit that signal.
void TfrmUpdates::HideCaret() {
  QTextCursor cursor = redtChangeLog->textCursor();
  if (cursor.hasSelection()) {
    cursor.clearSelection();
    redtChangeLog->setTextCursor(cursor);
  }
  redtChangeLog->setCursorWidth(0);
}

// Without Params the window stays as built. The stream belongs to the caller and is read from its
// start on each fill, so Params and its ChangeLog must stay alive while the window is shown.
void TfrmUpdates::FormActivate() {
  if (!Params)
    return;
  lblVersionSelf->setText(Params->SelfVersion);
  lblVersionCurrent->setText(Params->ServVersion);
  redtChangeLog->clear();
  TMemoryStream *log = Params->ChangeLog;
  if (log && log->Size() > 0) {
    log->Seek(0); // the caller may have read it
    const QByteArray bytes = log->ReadBytes(log->Size());
    // The bytes themselves decide the format. Text that is not RTF goes in as plain text, so tags
    // in it show up as typed.
    if (IsRtf(bytes))
      redtChangeLog->setHtml(RtfToHtml(bytes));
    else
      redtChangeLog->setPlainText(ChangeLogPlainText(bytes));
  } else {
    ShowNoData();
  }
  // Filling can leave the view away from the top, so cursor and scroll bar are both put back to
  // the beginning.
  redtChangeLog->moveCursor(QTextCursor::Start);
  redtChangeLog->verticalScrollBar()->setValue(0);
  HideCaret();
}

// Relies on the box having just been cleared: the cursor then stands in the sole, empty block, and
// centring that block centres the inserted text.
void TfrmUpdates::ShowNoData() {
  QTextCursor cursor(redtChangeLog->document());
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  cursor.setBlockFormat(centred);
  QTextCharFormat format;
  format.setFontWeight(QFont::Bold);
  format.setFontItalic(true);
  cursor.insertText(QStringLiteral("Нет данных"), format);
}

void TfrmUpdates::llbGetNewVersionLinkClick() {
  QDesktopServices::openUrl(QUrl(DownloadAddress())); // a failure of the browser is not the operator's problem
  close();
}

// Params is set before exec because showEvent already reads it. exec blocks until the window
// closes, so the caller's data has to last no longer than this call.
void ShowUpdatesWindow(pfrmUpdatesParams params, QWidget *parent) {
  TfrmUpdates window(parent);
  window.Params = params;
  const TNormalCursor arrow;
  window.exec();
}
