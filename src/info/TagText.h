#pragma once
// The tag notation of the credits and the help text: "<b>", "</b>", "<i>", "</i>",
// "<font size="10">" and "</font>" switch bold, italic or the text size from the tag to the end
// of the text ("</font>" goes back to the one size saved by the last "<font>"); every tag is
// removed whatever its name. With entities on, "&lt;" and "&gt;" then become "<" and ">".
//
// The text is never handed to a markup parser: ParseTagNotation turns it into plain runs with
// a style each, and RenderTagNotation inserts those runs into the field as plain text.
#include <QList>
#include <QString>

class QTextEdit;

struct TagTextStyle {
  bool bold = false;
  bool italic = false;
  int size = 0;   // 0 or less: the field's own size
  friend bool operator==(const TagTextStyle&, const TagTextStyle&) = default;
};

struct TagTextRun {
  QString text;
  TagTextStyle style;
};

// Line endings are normalised to "\n" first. base is the field's own style; the runs come
// back merged (neighbours never share a style).
QList<TagTextRun> ParseTagNotation(const QString& text, bool entities, const TagTextStyle& base);

// Puts the text into the field styled, scrolled to its top with nothing selected.
void RenderTagNotation(QTextEdit* field, const QString& text, bool entities);
