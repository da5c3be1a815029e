#pragma once
// iCalMiniCalendar: one month as a header band (title between two arrows, weekday names) over
// a grid of six weeks. Arrows and the mouse wheel move between months; a click on a day of the
// shown month picks it and raises DateSelected.
//
// CurrentDate is borrowed: the owner's Date object itself, shown as the sunken day and never
// changed here. Drawing maps the primitives exactly: filled rectangles cover their width and
// height, outlines sit one pixel inside, lines include both ends, shapes are not antialiased,
// text sizes are pixel sizes.
#include "platform/Date.h"
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <optional>

class QPainter;

class iCalMiniCalendar : public QWidget {
  Q_OBJECT
public:
  explicit iCalMiniCalendar(QWidget* parent = nullptr);

  int currentmonth = 0;
  int currentyear = 0;
  int dategrid[8][7] = {};     // [column 1..7][row 1..6]: day of the shown month, else 0
  QString textfont = QStringLiteral("System");
  bool mondaystart = false;
  QStringList months;
  double daywidth = 0;
  double dayheight = 0;
  int headerbreak = 0;
  Date* CurrentDate = nullptr;          // borrowed; set before the control opens
  std::optional<Date> SelectedDate;     // nothing until the first pick

  // Runs once, on the first show or when called.
  void Event_Open();
  bool IsOpen() const { return mOpened; }
  bool Event_MouseDown(int x, int y);
  bool Event_MouseWheel(int x, int y, int deltaX, int deltaY);
  QString MonthName(int month) const;
  static int DaysOfMonth(int month, int year);
  // Draws the month on p over a W x H area and stores the layout the hit test reads.
  void Draw(int month, int year, QPainter& p, int w, int h);

  // One month forward (+1) or back (-1); stops at January of year 1 and December of 9999.
  void StepMonth(int direction);

  // Builds a picture from its picture text; a malformed text gives a blank picture.
  static QImage PictureFromText(const QString& text);

signals:
  void DateSelected();

protected:
  void loadpics();
  virtual bool FontAvailable(const QString& name) const;

  QImage headerbgpic;
  QImage hilightpic;
  QImage shadowleft, shadowright, shadowtop, shadowbottom;
  QImage shadowUL, shadowUR, shadowLL, shadowLR;

  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

private:
  void Layout(int w, int h);
  int FillGrid(int month, int year);   // returns the column of day 1

  bool mOpened = false;
  Date mOwnDate;                       // CurrentDate when the owner gave none
  int mWheelRest = 0;                  // wheel turn not yet worth a month
};
