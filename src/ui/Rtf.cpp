/*
 * Turns RTF bytes into HTML in one pass. Parse walks the bytes and keeps a stack of states, one
 * per open group; ControlAt reads what follows a backslash and hands control words to Word. Shown
 * characters go through Text, which gathers them into runs of equal formatting, and a paragraph
 * mark makes FlushParagraph write those runs out as HTML. Html flushes once more at the end, for
 * text after the last mark.
 */
#include "ui/Rtf.h"

#include "core/TextCodec.h"

#include <QSet>
#include <QStringDecoder>

#include <vector>

namespace {

// Deeper groups are read but their formatting is not tracked separately:
// a hostile document cannot make the converter allocate without bound.
constexpr int kMaxDepth = 256;

// The order matters: FlushParagraph uses these values as indexes into kAlign.
enum TAlign { alLeft, alCenter, alRight, alJustify };

struct TCharFormat {
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Strike = false;
  // Word accepts 1 to 400 and turns other sizes into 0.
  int HalfPoints = 0; // 0: the box's own size
  bool operator==(const TCharFormat &) const = default;
};

// What a group inherits: an opening brace copies it and the closing brace brings the outer one
// back, so changes inside a group end with it.
struct TState {
  TCharFormat Format;
  TAlign Align = alLeft;
  int UnicodeSkip = 1; // \ucN: fallback characters after each \uN
  bool Skip = false;   // inside a destination that is not text
};

// A stretch of text in one format, or a line break, whose Text stays empty.
struct TRun {
  TCharFormat Format;
  QString Text;
  bool LineBreak = false;
};

// Any of these words hides the rest of its group, nested groups included, because they copy Skip.
const QSet<QByteArray> &SkippedDestinations() {
  static const QSet<QByteArray> kWords = {
      "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr",
      "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "fldinst", "listtable",
      "listoverridetable", "revtbl", "rsidtbl", "generator", "themedata", "colorschememapping",
      "datastore", "latentstyles", "xmlnstbl", "filetbl", "pgdsctbl", "bkmkstart", "bkmkend", "nonshppict",
      "xe", "tc", "template", "company", "operator", "author", "title", "subject", "keywords", "comment"};
  return kWords;
}

// Good for one conversion: nothing resets the stack or the gathered HTML.
class TRtfReader {
public:
  explicit TRtfReader(const QByteArray &rtf) : FIn(rtf) {}

  QString Html() {
    Parse();
    FlushParagraph(false);
    // pre-wrap keeps tabs and repeated spaces, which HTML would otherwise fold into one space.
    QString html = QStringLiteral("<html><body style=\"white-space:pre-wrap\">");
    html += FHtml;
    html += QStringLiteral("</body></html>");
    return html;
  }

private:
  // The reference holds only until the next push or pop on FStack.
  TState &State() { return FStack.back(); }

  void Parse() {
    // This bottom state is never popped, so State() has an element even when closing braces
    // outnumber opening ones.
    FStack.push_back(TState());
    const qsizetype n = FIn.size();
    qsizetype i = 0;
    while (i < n) {
      const char c = FIn[i];
      if (c == '{') {
        // The stack starts at 1, so 255 nested groups fill it. The 256th only raises FOverflow to
        // 1, and its closing brace lowers that again instead of popping a state that belongs to an
        // outer group.
        if (static_cast<int>(FStack.size()) < kMaxDepth)
          FStack.push_back(State());
        else
          ++FOverflow;
        FPendingSkip = 0;
        ++i;
      } else if (c == '}') {
        if (FOverflow > 0)
          --FOverflow;
        else if (FStack.size() > 1)
          FStack.pop_back();
        FPendingSkip = 0;
        ++i;
      } else if (c == '\\') {
        i = ControlAt(i + 1);
      } else if (c == '\r' || c == '\n') {
        // Bare line ends only wrap the source; paragraphs come from control words.
        ++i;
      } else {
        Text(AnsiToUnicode(static_cast<unsigned char>(c)));
        ++i;
      }
    }
  }

  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static int HexValue(char c) {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    return -1;
  }

  // Reads the control after a backslash at `i`; yields the next position.
  qsizetype ControlAt(qsizetype i) {
    const qsizetype n = FIn.size();
    if (i >= n)
      return i;
    const char c = FIn[i];
    if (IsLetter(c)) {
      qsizetype start = i;
      while (i < n && IsLetter(FIn[i]) && i - start < 32)
        ++i;
      QByteArray word = FIn.mid(start, i - start);
      bool hasParam = false;
      bool negative = false;
      qint64 param = 0;
      // A minus counts only when a digit follows; otherwise it stays in the text.
      if (i < n && FIn[i] == '-' && i + 1 < n && IsDigit(FIn[i + 1])) {
        negative = true;
        ++i;
      }
      int digits = 0;
      while (i < n && IsDigit(FIn[i])) {
        // Ten digits at most are added up, which fits qint64; further digits are read past but
        // ignored.
        if (digits < 10)
          param = param * 10 + (FIn[i] - '0');
        ++digits;
        ++i;
      }
      hasParam = digits > 0;
      if (negative)
        param = -param;
      if (i < n && FIn[i] == ' ')
        ++i; // the delimiter belongs to the control word
      Word(word, hasParam, param);
      return i;
    }
    switch (c) {
    case '\'': {
      // Two hex digits give one byte: \'e0 is 14 * 16 + 0 = 224.
      int hi = i + 1 < n ? HexValue(FIn[i + 1]) : -1;
      int lo = i + 2 < n ? HexValue(FIn[i + 2]) : -1;
      // With a bad digit only the backslash and quote are passed over, and reading goes on right
      // after them.
      if (hi < 0 || lo < 0)
        return i + 1;
      Text(AnsiToUnicode(static_cast<unsigned char>(hi * 16 + lo)));
      return i + 3;
    }
    case '\\':
    case '{':
    case '}': Text(QChar::fromLatin1(c)); return i + 1;
    case '~': Text(QChar(0x00A0)); return i + 1;
    case '_': Text(QChar(0x2011)); return i + 1;
    case '-': return i + 1; // optional hyphen
    // Marks a destination that readers may ignore, so the group is dropped up to its closing
    // brace.
    case '*': State().Skip = true; return i + 1;
    // A backslash before a line end means \par. For a CR LF pair the CR is taken here and Parse
    // drops the LF.
    case '\r':
    case '\n': Paragraph(); return i + 1;
    case '\t': Text(QChar(u'\t')); return i + 1;
    default: return i + 1;
    }
  }

  void Word(const QByteArray &w, bool hasParam, qint64 param) {
    TState &s = State();
    // \b and \b1 switch bold on, \b0 switches it off.
    const bool on = !hasParam || param != 0;
    if (SkippedDestinations().contains(w)) {
      s.Skip = true;
      return;
    }
    if (w == "u") {
      qint64 code = param < 0 ? param + 65536 : param;
      if (hasParam && code >= 0 && code <= 0xFFFF)
        Text(QChar(static_cast<char16_t>(code)));
      FPendingSkip = s.UnicodeSkip;
      return;
    }
    FPendingSkip = 0;
    if (w == "b")
      s.Format.Bold = on;
    else if (w == "i")
      s.Format.Italic = on;
    else if (w == "ul")
      s.Format.Underline = on;
    else if (w == "ulnone")
      s.Format.Underline = false;
    else if (w == "strike")
      s.Format.Strike = on;
    else if (w == "fs")
      s.Format.HalfPoints = hasParam && param > 0 && param <= 400 ? static_cast<int>(param) : 0;
    else if (w == "plain")
      s.Format = TCharFormat();
    else if (w == "uc")
      s.UnicodeSkip = hasParam && param >= 0 && param <= 10 ? static_cast<int>(param) : 1;
    else if (w == "pard")
      s.Align = alLeft;
    else if (w == "ql")
      s.Align = alLeft;
    else if (w == "qc")
      s.Align = alCenter;
    else if (w == "qr")
      s.Align = alRight;
    else if (w == "qj")
      s.Align = alJustify;
    else if (w == "par" || w == "sect" || w == "page" || w == "row")
      Paragraph();
    else if (w == "line")
      LineBreak();
    else if (w == "tab" || w == "cell")
      Text(QChar(u'\t'));
    else if (w == "emdash")
      Text(QChar(0x2014));
    else if (w == "endash")
      Text(QChar(0x2013));
    else if (w == "bullet")
      Text(QChar(0x2022));
    else if (w == "lquote")
      Text(QChar(0x2018));
    else if (w == "rquote")
      Text(QChar(0x2019));
    else if (w == "ldblquote")
      Text(QChar(0x201C));
    else if (w == "rdblquote")
      Text(QChar(0x201D));
    // Every other control word changes nothing that is shown here.
  }

  void Text(QChar ch) {
    // Checked before Skip, so fallback characters are counted off in hidden groups too.
    if (FPendingSkip > 0) {
      --FPendingSkip;
      return;
    }
    if (State().Skip)
      return;
    const TCharFormat &f = State().Format;
    // A new run starts at the paragraph's beginning, after a line break or when the format
    // changes.
    if (FRuns.empty() || FRuns.back().LineBreak || !(FRuns.back().Format == f))
      FRuns.push_back(TRun{f, QString(), false});
    FRuns.back().Text += ch;
    // The last character written decides. In {\qc Title}\par the title stays centred although the
    // state is back to left by the time \par is read.
    FAlign = State().Align;
  }

  void LineBreak() {
    if (State().Skip)
      return;
    FRuns.push_back(TRun{State().Format, QString(), true});
  }

  void Paragraph() {
    if (State().Skip)
      return;
    // The alignment the paragraph's text was written with; an empty
    // paragraph takes the one in force now.
    if (FRuns.empty())
      FAlign = State().Align;
    FlushParagraph(true);
  }

  static QString Style(const TCharFormat &f) {
    QString style;
    if (f.Bold)
      style += QStringLiteral("font-weight:700;");
    if (f.Italic)
      style += QStringLiteral("font-style:italic;");
    // Both lines share one property, since a second text-decoration would replace the first.
    if (f.Underline || f.Strike) {
      style += QStringLiteral("text-decoration:");
      if (f.Underline)
        style += QStringLiteral(" underline");
      if (f.Strike)
        style += QStringLiteral(" line-through");
      style += QLatin1Char(';');
    }
    // RTF counts in half points: \fs25 gives 12.5pt.
    if (f.HalfPoints > 0)
      style += QStringLiteral("font-size:%1pt;").arg(f.HalfPoints / 2.0);
    return style;
  }

  // `always`: an explicit paragraph mark writes even an empty paragraph.
  void FlushParagraph(bool always) {
    // At the end of the document this avoids adding an empty paragraph after a final \par.
    if (FRuns.empty() && !always)
      return;
    static const char *const kAlign[] = {"left", "center", "right", "justify"};
    if (FRuns.empty()) {
      // An empty paragraph keeps its line, as Qt writes one itself.
      FHtml += QStringLiteral("<p style=\"-qt-paragraph-type:empty;margin:0\"><br/></p>");
      FAlign = State().Align;
      return;
    }
    FHtml += QStringLiteral("<p style=\"margin:0;text-align:%1\">").arg(QLatin1String(kAlign[FAlign]));
    for (const TRun &r : FRuns) {
      if (r.LineBreak) {
        FHtml += QStringLiteral("<br/>");
        continue;
      }
      QString style = Style(r.Format);
      QString text = r.Text.toHtmlEscaped();
      if (style.isEmpty())
        FHtml += text;
      else
        FHtml += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text);
    }
    FHtml += QStringLiteral("</p>");
    FRuns.clear();
    FAlign = State().Align;
  }

  // Not a copy: the bytes must outlive the reader.
  const QByteArray &FIn;
  std::vector<TState> FStack;
  // Groups open beyond kMaxDepth that have no state of their own.
  int FOverflow = 0;
  int FPendingSkip = 0;
  std::vector<TRun> FRuns;
  TAlign FAlign = alLeft;
  QString FHtml;
};

} // namespace

// Looks at the opening only; RtfToHtml does not check this itself.
bool IsRtf(const QByteArray &bytes) { return bytes.trimmed().startsWith("{\\rtf"); }

QString RtfToHtml(const QByteArray &rtf) { return TRtfReader(rtf).Html(); }

QString ChangeLogPlainText(const QByteArray &bytes) {
  // Stateless makes a sequence cut off at the end count as an error instead of being held for a
  // next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Assigning to QString is what runs the decoding, so hasError means something only after this
  // line.
  QString text = utf8.decode(bytes);
  if (!utf8.hasError())
    return text;
  return FromAnsi(bytes);
}
