// The update notice window offscreen, and the RTF reading behind its
// change-log box.
#include "core/Stream.h"
#include "support/QtApp.h"
#include "support/TestSupport.h"
#include "ui/Rtf.h"
#include "ui/Updates.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>

// Checks the update notice window and the conversion of RTF to HTML that fills its change-log box.
// The window tests build a TWindow, which ties a stream and the parameters to a window, show it
// and read its child widgets by object name. The RTF tests load the converted HTML into a
// QTextDocument and compare the plain text and character formats, so they judge what a reader sees
// and not the HTML itself. FormatAt serves both groups, and TBrowserStub receives the addresses
// that would otherwise go to the system's browser.
ORVENT_TEST_APPLICATION(QApplication)

namespace {


} // namespace

// Stands in for the system's browser: records the addresses it was asked to open.
class TBrowserStub : public QObject {
  Q_OBJECT
public:
  QList<QUrl> opened;
public slots:
  // QDesktopServices finds this slot by the string "open" passed at registration, so a rename here
  // would fail only at run time.
  void open(const QUrl &url) { opened << url; }
};

namespace {

// Windows-1251 text as the server writes it into RTF.
QByteArray Cp1251Rtf(const char *body) {
  // Puts a code page, a font table and a colour table before the text, so each body also tests
  // that these tables do not show up in it. The closing brace is added here, so the body must
  // balance its own braces.
  return QByteArray("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}"
                    "{\\colortbl ;\\red255\\green0\\blue0;}\\viewkind4\\uc1\\pard\\f0\\fs20 ") +
         body + "}";
}

// "Версия" in \'xx escapes.
const char *kVersiya = "\\'c2\\'e5\\'f0\\'f1\\'e8\\'ff";

// The order of the members matters: the window points to params and params to stream, and
// destruction in reverse order removes the window first. The constructor does not show the window,
// so a test can still change params or the stream position beforehand.
struct TWindow {
  TMemoryStream stream;
  TfrmUpdatesParams params;
  TfrmUpdates window;
  explicit TWindow(const QByteArray *changeLog) {
    params.SelfVersion = QStringLiteral("1.0.0.1");
    params.ServVersion = QStringLiteral("2.1.0.15");
    // A null changeLog leaves the stream pointer as it is by default, while an empty array
    // attaches a stream without bytes. The two are separate cases for the window.
    if (changeLog) {
      stream.SetData(*changeLog);
      params.ChangeLog = &stream;
    }
    window.Params = &params;
  }
  QTextEdit *Box() { return window.findChild<QTextEdit *>(QStringLiteral("redtChangeLog")); }
  QString Label(const char *name) { return window.findChild<QLabel *>(QLatin1String(name))->text(); }
};

QTextCharFormat FormatAt(QTextDocument *doc, const QString &text) {
  QTextCursor found = doc->find(text);
  EXPECT_FALSE(found.isNull()) << text.toStdString();
  QTextCursor inside(doc);
  // QTextCursor::charFormat describes the character before the cursor, so the cursor goes one past
  // the start of the match. If "italic" begins at position 18, position 19 gives the format of its
  // first letter, while 18 would give that of the space before it.
  inside.setPosition(found.selectionStart() + 1);
  return inside.charFormat();
}

TEST(UpdatesWindow, RtfChangeLogKeepsItsFormattingFromPositionZero) {
  // Bold is set inside a group and has to end with it, italic is switched off by \i0, and
  // underline sits in a group of its own. The \qc applies to the whole last paragraph.
  const QByteArray rtf = Cp1251Rtf((QByteArray("{\\b\\fs24 ") + kVersiya + " 2.1.0.15}\\par\n"
                                    "- \\i italic\\i0  and {\\ul underlined} text\\par\n"
                                    "\\qc centred\\par}")
                                       .constData());
  TWindow t(&rtf);
  // Leaves the position at the end. The window has to go back to zero by itself, or it would read
  // nothing and take the log for an empty one.
  t.stream.Seek(t.stream.Size()); // the caller read it already
  t.window.show();
  EXPECT_EQ(t.Label("lblVersionSelf"), QStringLiteral("1.0.0.1"));
  EXPECT_EQ(t.Label("lblVersionCurrent"), QStringLiteral("2.1.0.15"));
  QTextDocument *doc = t.Box()->document();
  // The text ends with "centred": the closing \par finishes that paragraph and does not add an
  // empty one.
  EXPECT_EQ(doc->toPlainText(), QStringLiteral("Версия 2.1.0.15\n- italic and underlined text\ncentred"));
  EXPECT_TRUE(FormatAt(doc, QStringLiteral("Версия")).font().bold());
  EXPECT_FALSE(FormatAt(doc, QStringLiteral("italic")).font().bold()) << "the group's bold ends with it";
  EXPECT_TRUE(FormatAt(doc, QStringLiteral("italic")).font().italic());
  EXPECT_FALSE(FormatAt(doc, QStringLiteral("and")).font().italic());
  EXPECT_TRUE(FormatAt(doc, QStringLiteral("underlined")).font().underline());
  EXPECT_EQ(doc->find(QStringLiteral("centred")).block().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignHCenter);

  // Switching away and back shows the same document again.
  t.window.FormActivate();
  // Activation runs again on a stream that has already been read, so it must neither append the
  // text a second time nor lose it.
  EXPECT_EQ(doc->toPlainText(), QStringLiteral("Версия 2.1.0.15\n- italic and underlined text\ncentred"));
}

TEST(UpdatesWindow, OtherContentIsPlainText) {
  struct TCase {
    const char *name;
    QByteArray bytes;
    QString shown;
  };
  // The first text is stored as UTF-8 and the second as Windows-1251 bytes, where C2 E5 F0 F1 E8
  // FF spell "Версия". Both have to come out readable, and the tags have to stay visible as
  // characters.
  const std::vector<TCase> cases = {
      {"markup stays text", QByteArray("<b>Важно</b> & <img src=x>"), QStringLiteral("<b>Важно</b> & <img src=x>")},
      {"windows-1251", QByteArray("\xC2\xE5\xF0\xF1\xE8\xFF 2"), QStringLiteral("Версия 2")},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    TWindow t(&c.bytes);
    t.window.show();
    EXPECT_EQ(t.Box()->toPlainText(), c.shown);
    // Looks at the first two characters, "<b" in the first case. Had the tag been interpreted, it
    // would have vanished from the text.
    EXPECT_FALSE(FormatAt(t.Box()->document(), c.shown.left(2)).font().bold());
  }
}

TEST(UpdatesWindow, NoChangeLogShowsNoDataCentredBoldItalic) {
  const QByteArray empty;
  // The cast gives both elements of the list the same pointer type, which the braced list needs.
  for (const QByteArray *log : {static_cast<const QByteArray *>(nullptr), &empty}) {
    SCOPED_TRACE(log ? "empty stream" : "absent stream");
    TWindow t(log);
    t.window.show();
    QTextEdit *box = t.Box();
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Нет данных"));
    QTextCharFormat f = FormatAt(box->document(), QStringLiteral("Нет данных"));
    EXPECT_TRUE(f.font().bold());
    EXPECT_TRUE(f.font().italic());
    EXPECT_EQ(box->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_FALSE(box->textCursor().hasSelection());
    EXPECT_EQ(box->textCursor().position(), 0);
    EXPECT_EQ(box->cursorWidth(), 0) << "no caret";
    EXPECT_TRUE(box->isReadOnly());
  }
}

TEST(UpdatesWindow, ClickingDraggingAndScrollingLeaveNoSelection) {
  QByteArray lines;
  // Enough lines to overflow the box, so that the scroll bar has a range for the wheel check
  // below.
  for (int i = 1; i <= 200; ++i)
    lines += "line " + QByteArray::number(i) + "\n";
  TWindow t(&lines);
  t.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.window));
  QTextEdit *box = t.Box();
  QWidget *viewport = box->viewport();
  // A press, a move and a release make a drag that would normally select text, and the double
  // click would select a word.
  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseMove(viewport, QPoint(150, 80));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(150, 80));
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_FALSE(box->textCursor().hasSelection());
  EXPECT_EQ(box->cursorWidth(), 0);
  EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);

  QScrollBar *bar = box->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), 0);
  QPoint at(50, 50);
  // An angle of -120 is one notch of a common mouse wheel, turned towards the user, so the content
  // must move down.
  QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
  EXPECT_GT(bar->value(), 0) << "the wheel still scrolls";
  EXPECT_FALSE(box->textCursor().hasSelection());
  EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(UpdatesWindow, LinkOpensTheDownloadAddressAndCloses) {
  struct TCase {
    QByteArray site; // ORVENT_SITE_URL
    // Left empty when the address has to fall back to the default; then only its scheme and path
    // are checked.
    QString expected;
  };
  const std::vector<TCase> cases = {
      {QByteArray("http://updates.example.net"),
       QStringLiteral("http://updates.example.net/files/clientzorm/setup_clientzorm.zip")},
      {QByteArray("javascript:alert(1)"), QString()}, // not a site: the default stays
  };
  TBrowserStub browser;
  // Without these handlers the click would start a real browser. Both schemes are taken over, so
  // the stub hears of either.
  QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.site.constData());
    // The stub serves every case, and the size check below expects the opening of the current one
    // alone.
    browser.opened.clear();
    // Set before the window is built, so the address is in place whenever the window reads it.
    qputenv("ORVENT_SITE_URL", c.site);
    TWindow t(nullptr);
    t.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.window));
    QLabel *link = t.window.findChild<QLabel *>(QStringLiteral("llbGetNewVersion"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text().contains(
                  QStringLiteral("Закрыть и перейти на сайт для загрузки новой версии (ссылка откроется в браузере) ")),
              true);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(8, link->height() / 2));
    ASSERT_EQ(browser.opened.size(), 1);
    const QString opened = browser.opened[0].toString();
    if (c.expected.isEmpty())
      EXPECT_TRUE(opened.startsWith(QStringLiteral("http://")) &&
                  opened.endsWith(QStringLiteral("/files/clientzorm/setup_clientzorm.zip")))
          << opened.toStdString();
    else
      EXPECT_EQ(opened, c.expected);
    EXPECT_EQ(link->toolTip(), opened);
    EXPECT_FALSE(t.window.isVisible()) << "the window closes";
  }
  qunsetenv("ORVENT_SITE_URL");
  // Handlers are registered for the whole process and refer to the local browser object, so they
  // are removed before it goes out of scope.
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST(UpdatesWindow, ServerVersionTextIsNeverMarkup) {
  TWindow t(nullptr);
  // Changing the parameters after construction still works because they are read when the window
  // is shown.
  t.params.ServVersion = QStringLiteral("<b>9</b>");
  t.window.show();
  QLabel *label = t.window.findChild<QLabel *>(QStringLiteral("lblVersionCurrent"));
  // This check is the telling one: text() returns the raw string in any format, while a label left
  // on automatic detection would draw the 9 in bold.
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->text(), QStringLiteral("<b>9</b>"));
}

TEST(UpdatesWindow, WithoutParamsTheWindowKeepsItsDesign) {
  TfrmUpdates window;
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Доступна новая версия программы! "));
  EXPECT_TRUE(window.findChild<QLabel *>(QStringLiteral("lblVersionSelf"))->text().isEmpty());
  EXPECT_TRUE(window.findChild<QTextEdit *>(QStringLiteral("redtChangeLog"))->toPlainText().isEmpty());
}

// ------------------------------------------------------------------ RTF reading

struct TRtfCase {
  const char *name;
  QByteArray rtf;
  QString text;
};

TEST(RtfToHtml, TextOfTheCommonControls) {
  const std::vector<TRtfCase> cases = {
      {"cp1251 escapes", "{\\rtf1 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}", QStringLiteral("Привет")},
      {"unicode with fallback", "{\\rtf1\\uc1 \\u1044?\\u8470?\\u-255?}", QStringLiteral(u"Д№\uFF01")},
      {"two-byte fallback", "{\\rtf1\\uc2 \\u1103\\'3f\\'3fz}", QStringLiteral("яz")},
      {"line and tab", "{\\rtf1 a\\line b\\tab c}", QStringLiteral("a\nb\tc")},
      {"tables skipped", "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}{\\*\\generator X;}ok}",
       QStringLiteral("ok")},
      {"unknown destination", "{\\rtf1 a{\\*\\unknownthing hidden}b}", QStringLiteral("ab")},
      {"escaped braces", "{\\rtf1 \\{x\\}\\\\}", QStringLiteral("{x}\\")},
      {"html stays text", "{\\rtf1 <script>alert(1)</script> &amp;}", QStringLiteral("<script>alert(1)</script> &amp;")},
      {"paragraphs", "{\\rtf1 one\\par two\\par}", QStringLiteral("one\ntwo")},
      {"empty paragraph", "{\\rtf1 one\\par\\par two}", QStringLiteral("one\n\ntwo")},
      {"unbalanced", "{\\rtf1 {{{x}", QStringLiteral("x")},
      {"truncated escape", "{\\rtf1 a\\'4", QStringLiteral("a4")},
      {"stray closing braces", "{\\rtf1 a}}}b", QStringLiteral("ab")},
  };
  for (const TRtfCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(IsRtf(c.rtf));
    QTextDocument doc;
    // Going through HTML and back means that "<" and "&" in the source must be escaped by the
    // converter, or the script case would lose its text.
    doc.setHtml(RtfToHtml(c.rtf));
    EXPECT_EQ(doc.toPlainText(), c.text);
  }
}

TEST(RtfToHtml, DeepNestingIsHarmless) {
  QByteArray deep = "{\\rtf1 ";
  // A reader that called itself for each group could run out of stack at this depth. The space
  // before "flat" follows a brace, not a control word, so it belongs to the text.
  deep += QByteArray(100000, '{') + "\\b deep" + QByteArray(100000, '}') + " flat}";
  QTextDocument doc;
  doc.setHtml(RtfToHtml(deep));
  EXPECT_EQ(doc.toPlainText(), QStringLiteral("deep flat"));
}

TEST(RtfToHtml, PlainAndBoldRestore) {
  QTextDocument doc;
  // The first space after \plain or \b0 only ends the control word, and the second one is text.
  // That is why two are written where one appears in the result.
  doc.setHtml(RtfToHtml("{\\rtf1 \\b\\i\\ul all\\plain  none {\\b bold}\\b0  off}"));
  EXPECT_EQ(doc.toPlainText(), QStringLiteral("all none bold off"));
  QTextCharFormat all = FormatAt(&doc, QStringLiteral("all"));
  EXPECT_TRUE(all.font().bold() && all.font().italic() && all.font().underline());
  QTextCharFormat none = FormatAt(&doc, QStringLiteral("none"));
  EXPECT_FALSE(none.font().bold() || none.font().italic() || none.font().underline());
  EXPECT_TRUE(FormatAt(&doc, QStringLiteral("bold")).font().bold());
  EXPECT_FALSE(FormatAt(&doc, QStringLiteral("off")).font().bold());
}

TEST(RtfToHtml, OnlyRtfIsTakenForRtf) {
  // Leading blanks are accepted, but a missing brace, a header cut short and empty input are not.
  EXPECT_TRUE(IsRtf("  {\\rtf1 x}"));
  EXPECT_FALSE(IsRtf("rtf1 plain"));
  EXPECT_FALSE(IsRtf("{\\rt"));
  EXPECT_FALSE(IsRtf(QByteArray()));
}

} // namespace

#include "test_updates.moc"
