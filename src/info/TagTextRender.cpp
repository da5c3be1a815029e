#include "info/TagText.h"
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

void RenderTagNotation(QTextEdit* field, const QString& text, bool entities) {
  if (!field) return;
  const QFont font = field->font();
  const bool pixels = font.pixelSize() > 0;
  TagTextStyle base;
  base.bold = font.bold();
  base.italic = font.italic();
  base.size = pixels ? font.pixelSize() : qRound(font.pointSizeF());

  QTextDocument* doc = field->document();
  doc->clear();
  doc->setDefaultFont(font);
  QTextCursor cursor(doc);
  // One edit block: the document is laid out once at its end, not after every run.
  cursor.beginEditBlock();
  cursor.setCharFormat(QTextCharFormat());
  for (const TagTextRun& run : ParseTagNotation(text, entities, base)) {
    QTextCharFormat format;
    format.setFontWeight(run.style.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(run.style.italic);
    // A size of 0 or less shows in the field's own size.
    const int size = run.style.size > 0 ? run.style.size : base.size;
    if (pixels) format.setProperty(QTextFormat::FontPixelSize, size);
    else format.setFontPointSize(size);
    // insertText takes the text literally; nothing here is read as markup.
    cursor.insertText(run.text, format);
  }
  cursor.endEditBlock();

  cursor.setPosition(0);
  field->setTextCursor(cursor);
  field->verticalScrollBar()->setValue(0);
  field->horizontalScrollBar()->setValue(0);
}
