#pragma once
// The up/down arrow pair: two small arrow buttons, one above the other, that repeat while held.
// It takes no keyboard focus; the entry field beside it keeps it.
#include <QWidget>

class QToolButton;

class UpDownArrows : public QWidget {
  Q_OBJECT
public:
  explicit UpDownArrows(QWidget* parent = nullptr);

  // Presses one arrow as a click would (for code that drives the control).
  void ClickUp();
  void ClickDown();

signals:
  void Up();
  void Down();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QToolButton* mUp;
  QToolButton* mDown;
};
