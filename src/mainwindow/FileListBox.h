#pragma once
// FileListBox: the main window's file list `lFiles`, a table view over a FileListModel.
//
// Three columns (the count heading, "Modified", "Created"), rows 18 pixels high, several rows
// selectable, never sorted by a header click. Backspace and Delete go to the key handler, a row
// dragged out carries its row number under FileListModel::RowMimeType. The cells are drawn by
// the list's own delegate: zebra rows, column separators, indentation by depth, icons and the
// style of each kind of item. In a light palette the rows are tinted #ECF3FE with #D9D9D9
// separators; in a dark one the tint and the separators are taken from the palette's own base,
// and the text keeps a clear contrast with the row under it.
//
// The current row has a focus frame while the list has the focus; Home and End go to the first
// and last row (with Shift they extend the selection).
//
// The three handlers default to the window's lFiles_KeyDown, lFiles_HeaderPressed and
// lFiles_DragRow when the list sits in the main window; a caller may replace them.
#include <QTableView>
#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class FileListModel;
class QMimeData;

class FileListBox : public QTableView {
  Q_OBJECT
public:
  static constexpr int RowHeight = 18;
  // Drawing constants of a light palette.
  static constexpr unsigned ZebraColour = 0xECF3FE;
  static constexpr unsigned SeparatorColour = 0xD9D9D9;
  static constexpr unsigned HiddenTextColour = 0x7F7F7F;
  static constexpr int IconStep = 16;
  static constexpr int TextGap = 5;

  explicit FileListBox(QWidget* parent = nullptr);
  ~FileListBox() override;

  void setModel(FileListModel* model);
  void setSelectionModel(QItemSelectionModel* selectionModel) override;
  FileListModel* fileModel() const { return mModel; }

  // ---- The list's own vocabulary ----
  int ListCount() const;
  int LastIndex() const { return ListCount() - 1; }
  // The selected row (the current one when it is selected, else the first selected), -1 none.
  int ListIndex() const;
  // Selects exactly that row and makes it current; -1 clears the selection.
  void SetListIndex(int row);
  int SelCount() const;
  bool Selected(int row) const;
  void SetSelected(int row, bool on);
  QList<int> SelectedRows() const;   // ascending
  // The same as blocks [first, last], ascending, neither overlapping nor touching.
  std::vector<std::pair<int, int>> SelectedBlocks() const;
  // Column widths as "*,120,120": "*" takes the remaining width, 0 hides the column.
  void SetColumnWidths(const QString& widths);
  // Scrolls so that the row is shown (the list's ScrollPosition).
  void SetScrollPosition(int row);
  QString Heading(int column) const;
  void SetHeading(int column, const QString& text);
  // Rows a change run has selected so far, blocks first -> last, drawn as selected until the
  // run hands them to the selection model at its end; null when no run is drawing any.
  void SetRunSelection(const std::map<int, int>* blocks);
  bool RunSelected(int row) const;

  // ---- Handlers; true means handled ----
  std::function<bool(const QString& key)> KeyDown;          // one-character key text
  std::function<bool(int column)> HeaderPressed;
  std::function<bool(int row, QMimeData* data)> DragRow;    // fills the drag data

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void paintEvent(QPaintEvent* event) override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  // The list draws only its own model: the generic setter stays out of reach.
  using QTableView::setModel;
  void HeaderClicked(int column);
  // Repaints the whole width of a row (its focus frame spans every column).
  void UpdateRow(int row);
  FileListModel* mModel = nullptr;
  // The headings' own selection model, always empty (see setSelectionModel).
  QItemSelectionModel* mHeadingSelection = nullptr;
  QString mColumnWidths = "*,120,120";
  const std::map<int, int>* mRunSelection = nullptr;
};
