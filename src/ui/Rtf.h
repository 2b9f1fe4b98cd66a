#pragma once
// Change logs arrive as RTF documents; Qt's rich text reads HTML only. This
// small converter keeps what change logs use: bold, italic, underline,
// strike-through, font size, paragraph alignment, paragraphs, line breaks,
// tabs, Windows-1251 escapes and Unicode characters. Font and colour tables,
// pictures, fields and other destinations are skipped. The text is escaped:
// nothing in the document can add links, images or markup of its own.
#include <QByteArray>
#include <QString>

// True when the bytes begin (after blanks) with "{\rtf".
bool IsRtf(const QByteArray &bytes);

// A complete HTML document for QTextDocument. Broken input (unbalanced
// braces, truncated escapes) gives whatever text could be read.
QString RtfToHtml(const QByteArray &rtf);

// A change log that is not RTF: UTF-8 when it is valid UTF-8, otherwise
// Windows-1251 as the server's texts are.
QString ChangeLogPlainText(const QByteArray &bytes);
