#pragma once
// FitTextToField: keeps a fixed-width field's whole text in view. A date format longer than the
// field (such as "15.12.2026 г.") would be scrolled, its first digits cut off once the field has
// lost the focus; instead its letters narrow, then shrink, as the list's date columns do. The
// field keeps its size; a text that fits keeps the field's own font.
//
// Made with the field as its parent; it lives as long as the field.
#include <QFont>
#include <QObject>

class QEvent;
class QLineEdit;
class QString;

class FitTextToField : public QObject {
  Q_OBJECT
public:
  explicit FitTextToField(QLineEdit* field);

protected:
  bool eventFilter(QObject*, QEvent* event) override;

private:
  // The width a line edit gives its text.
  int Room() const;
  static int Need(const QFont& font, const QString& text);
  void Fit();

  QLineEdit* mField;
  QFont mFont;   // the field's own font, for a text that fits
  bool mSetting = false;
};
