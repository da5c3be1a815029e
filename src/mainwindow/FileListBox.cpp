#include "mainwindow/FileListBox.h"

#include "engine/FileListModel.h"
#include "info/Resources.h"
#include "mainwindow/winMain.h"
#include "platform/Contrast.h"
#include "platform/KeyText.h"
#include <QDrag>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

QColor Rgb(unsigned rgb) { return QColor::fromRgb(QRgb(rgb)); }

// `share` of the way from `from` to `to`.
QColor Mix(const QColor& from, const QColor& to, double share) {
  const auto mix = [share](int a, int b) { return int(std::lround(a + (b - a) * share)); };
  return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                mix(from.blue(), to.blue()));
}

// A hidden item's name on one row: `dimmed` where it reads well enough there, else the first
// colour from the row towards the text that does, so the name stays dimmer than the others.
QColor DimmedText(const QColor& dimmed, const QColor& text, const QColor& background) {
  if (Contrast::Ratio(dimmed, background) >= Contrast::ForDimText) return dimmed;
  constexpr int Steps = 64;
  for (int i = 1; i < Steps; ++i) {
    const QColor c = Mix(background, text, double(i) / Steps);
    if (Contrast::Ratio(c, background) >= Contrast::ForDimText) return c;
  }
  return text;
}

// The list's colours for one paint: worked out once from the palette, then only picked per row.
struct ListColours {
  QBrush rows[2];        // even (tinted) and odd rows
  QColor separator;
  QColor text[2];        // for even and odd rows
  QColor hiddenText[2];
  QPalette::ColorGroup group = QPalette::Active;

  ListColours(const QPalette& palette, QPalette::ColorGroup colourGroup) : group(colourGroup) {
    const QBrush base = palette.brush(group, QPalette::Base);
    const QColor baseColour = base.color();
    const QColor paletteText = palette.color(group, QPalette::Text);
    const bool dark = Contrast::IsDark(baseColour);
    if (!dark) {
      rows[0] = Rgb(FileListBox::ZebraColour);
      separator = Rgb(FileListBox::SeparatorColour);
    } else {
      // The same light tint and lines, laid thinly over the dark base.
      rows[0] = Mix(baseColour, Rgb(FileListBox::ZebraColour), 0.10);
      separator = Mix(baseColour, Rgb(FileListBox::SeparatorColour), 0.22);
    }
    rows[1] = base;
    for (int i = 0; i < 2; ++i) {
      const QColor background = rows[i].color();
      text[i] = Contrast::Readable(paletteText, background);
      hiddenText[i] = DimmedText(
          dark ? Mix(text[i], background, 0.4) : Rgb(FileListBox::HiddenTextColour), text[i],
          background);
    }
  }
  const QBrush& Row(int row) const { return rows[row % 2]; }
};

// Qt hands a fill of a hundred lines or more to its thread pool and waits for it; the list
// repaints often during a run, and on a busy machine those hand-overs cost the run more than
// the fill. Kept to bands shorter than that, a fill stays on this thread.
void FillInBands(QPainter& p, const QRect& area, const QBrush& brush) {
  constexpr int Band = 64;
  for (int y = area.top(); y <= area.bottom(); y += Band)
    p.fillRect(QRect(area.left(), y, area.width(), std::min(Band, area.bottom() - y + 1)), brush);
}

// Draws every cell itself: the list's look is fixed (zebra, separators, icons by kind).
class FileListDelegate : public QStyledItemDelegate {
public:
  explicit FileListDelegate(QObject* parent)
      : QStyledItemDelegate(parent), mColours(QPalette(), QPalette::Active) {}

  // The list sets them before it paints its cells.
  void SetColours(const ListColours& colours) { mColours = colours; }

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QRect r = option.rect;
    // The list's paint sets the state, from the selection and the rows a run has selected.
    const bool selected = option.state & QStyle::State_Selected;
    const int parity = index.row() % 2;
    p->save();

    // Background: even rows tinted, the selection on top, the separator last.
    const QPalette::ColorGroup group = mColours.group;
    p->fillRect(r, mColours.Row(index.row()));
    if (selected) p->fillRect(r, option.palette.brush(group, QPalette::Highlight));
    p->setPen(mColours.separator);
    p->drawLine(r.right(), r.top(), r.right(), r.bottom());

    const auto* model = qobject_cast<const FileListModel*>(index.model());
    if (!model || index.row() >= model->ListCount()) {
      p->restore();
      return;
    }
    const FolderItem item = model->RowTag(index.row());
    if (!item) {
      p->restore();
      return;
    }

    QFont font = option.font;
    QColor colour = selected ? option.palette.color(group, QPalette::HighlightedText)
                             : mColours.text[parity];
    int offset = FileListBox::TextGap;
    if (index.column() == FileListModel::NameColumn) {
      // Depth has no bound of its own; keep the arithmetic sane for absurd values.
      const int depth = std::clamp(model->Depth(index.row()), 0, 1 << 16);
      offset = FileListBox::IconStep + FileListBox::TextGap + depth * FileListBox::IconStep;
      if (!item.Visible() && !selected) colour = mColours.hiddenText[parity];
      QPixmap icon;
      if (item.Alias()) {
        font.setItalic(true);
        // The link's target decides the icon; a broken link shows as a file alias.
        icon = QFileInfo(item.AbsolutePath()).isDir() ? folder_alias() : page_white_alias();
      } else if (item.Directory()) {
        font.setBold(true);
        icon = folder();
      } else {
        icon = page_white();
      }
      if (!icon.isNull())
        p->drawPixmap(r.left() + depth * FileListBox::IconStep, r.top() + 1, icon);
    }
    const QString text = model->Cell(index.row(), index.column());

    const QRect textRect = r.adjusted(offset, 0, -2, 0);
    if (textRect.width() > 0) {
      if (index.column() != FileListModel::NameColumn) {
        // A wide font does not fit a full date and time into the fixed date column: narrow the
        // letters a little rather than cut the seconds off.
        const int need = QFontMetrics(font).horizontalAdvance(text);
        if (need > textRect.width() && need > 0)
          font.setStretch(std::max(75, textRect.width() * 100 / need));
      }
      p->setFont(font);
      p->setPen(colour);
      const QFontMetrics fm(font);
      p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                  fm.elidedText(text, Qt::ElideRight, textRect.width()));
    }
    p->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(120, FileListBox::RowHeight);
  }

private:
  ListColours mColours;
};

}  // namespace

FileListBox::FileListBox(QWidget* parent) : QTableView(parent) {
  setItemDelegate(new FileListDelegate(this));
  // The list's paint covers every pixel itself, a row high at a time (see FillInBands).
  viewport()->setAutoFillBackground(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setTabKeyNavigation(false);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);   // drops go on to the group around the list
  setAcceptDrops(false);
  viewport()->setAcceptDrops(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

  // Fixed row height: nothing measures rows, so 100,000 of them cost nothing to lay out.
  QHeaderView* vh = verticalHeader();
  vh->hide();
  vh->setSectionResizeMode(QHeaderView::Fixed);
  vh->setMinimumSectionSize(1);
  vh->setDefaultSectionSize(RowHeight);

  QHeaderView* hh = horizontalHeader();
  hh->setSortIndicatorShown(false);
  hh->setSectionsMovable(false);
  hh->setHighlightSections(false);
  hh->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  hh->setMinimumSectionSize(0);
  // A heading click neither sorts nor selects the column.
  disconnect(hh, &QHeaderView::sectionPressed, this, &QTableView::selectColumn);
  disconnect(hh, SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
  connect(hh, &QHeaderView::sectionClicked, this, &FileListBox::HeaderClicked);

  KeyDown = [this](const QString& key) {
    if (auto* w = qobject_cast<winMain*>(window())) return w->lFiles_KeyDown(key);
    return false;
  };
  HeaderPressed = [this](int column) {
    if (auto* w = qobject_cast<winMain*>(window())) return w->lFiles_HeaderPressed(column);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    return true;
  };
  DragRow = [this](int row, QMimeData* data) {
    if (auto* w = qobject_cast<winMain*>(window())) return w->lFiles_DragRow(row, data);
    data->setData(FileListModel::RowMimeType, QByteArray::number(row));
    return true;
  };
}

FileListBox::~FileListBox() = default;

void FileListBox::setModel(FileListModel* model) {
  mModel = model;
  QTableView::setModel(model);
  SetColumnWidths(mColumnWidths);
}

void FileListBox::setSelectionModel(QItemSelectionModel* selectionModel) {
  QTableView::setSelectionModel(selectionModel);
  // The headings highlight no section, yet a heading shares the list's selection model and asks
  // it on every paint whether whole columns are selected, a walk over the selected rows that
  // grows with the list. They get a selection model of their own that stays empty.
  if (!model()) return;
  QItemSelectionModel* previous = mHeadingSelection;
  mHeadingSelection = new QItemSelectionModel(model(), this);
  horizontalHeader()->setSelectionModel(mHeadingSelection);
  verticalHeader()->setSelectionModel(mHeadingSelection);
  delete previous;
}

int FileListBox::ListCount() const { return mModel ? mModel->ListCount() : 0; }

std::vector<std::pair<int, int>> FileListBox::SelectedBlocks() const {
  std::vector<std::pair<int, int>> blocks;
  if (!selectionModel()) return blocks;
  // Ranges may overlap (one per column, or after ctrl-clicks).
  for (const QItemSelectionRange& range : selectionModel()->selection())
    blocks.emplace_back(range.top(), range.bottom());
  FileListModel::JoinBlocks(blocks);
  return blocks;
}

QList<int> FileListBox::SelectedRows() const {
  QList<int> rows;
  for (const auto& [first, last] : SelectedBlocks())
    for (int r = first; r <= last; ++r) rows.append(r);
  return rows;
}

int FileListBox::ListIndex() const {
  if (!selectionModel()) return -1;
  const QModelIndex current = currentIndex();
  if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex()))
    return current.row();
  int first = -1;
  for (const QItemSelectionRange& range : selectionModel()->selection())
    if (first < 0 || range.top() < first) first = range.top();
  return first;
}

void FileListBox::SetListIndex(int row) {
  if (!selectionModel()) return;
  if (row < 0 || !mModel || row >= model()->rowCount()) {
    selectionModel()->clearSelection();
    return;
  }
  selectionModel()->setCurrentIndex(model()->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect |
                                        QItemSelectionModel::Rows);
}

int FileListBox::SelCount() const {
  int count = 0;
  for (const auto& [first, last] : SelectedBlocks()) count += last - first + 1;
  return count;
}

bool FileListBox::Selected(int row) const {
  return selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
}

void FileListBox::SetSelected(int row, bool on) {
  if (!selectionModel() || !model() || row < 0 || row >= model()->rowCount()) return;
  selectionModel()->select(model()->index(row, 0),
                           (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                               QItemSelectionModel::Rows);
}

void FileListBox::SetColumnWidths(const QString& widths) {
  mColumnWidths = widths;
  QHeaderView* hh = horizontalHeader();
  const QStringList parts = widths.split(',');
  const int columns = model() ? model()->columnCount() : 0;
  for (int c = 0; c < columns; ++c) {
    const QString part = c < parts.size() ? parts[c].trimmed() : QString("*");
    if (part == "*") {
      setColumnHidden(c, false);
      hh->setSectionResizeMode(c, QHeaderView::Stretch);
      continue;
    }
    const int w = part.toInt();
    if (w <= 0) {
      // The column keeps its cells; it just takes no width.
      setColumnHidden(c, true);
      continue;
    }
    setColumnHidden(c, false);
    // The list's columns are not resizable by the user.
    hh->setSectionResizeMode(c, QHeaderView::Fixed);
    hh->resizeSection(c, w);
  }
}

void FileListBox::SetScrollPosition(int row) {
  if (!model() || row < 0 || row >= model()->rowCount()) return;
  // Rows appended a moment ago are not in the scroll range yet (the view lays itself out
  // later); the scroll would stop at the old end of the list.
  updateGeometries();
  scrollTo(model()->index(row, 0), QAbstractItemView::PositionAtBottom);
}

void FileListBox::SetRunSelection(const std::map<int, int>* blocks) {
  mRunSelection = blocks;
  viewport()->update();
}

bool FileListBox::RunSelected(int row) const {
  if (!mRunSelection || mRunSelection->empty()) return false;
  auto it = mRunSelection->upper_bound(row);
  return it != mRunSelection->begin() && std::prev(it)->second >= row;
}

QString FileListBox::Heading(int column) const {
  return mModel ? mModel->Heading(column) : QString();
}

void FileListBox::SetHeading(int column, const QString& text) {
  if (mModel) mModel->SetHeading(column, text);
}

void FileListBox::HeaderClicked(int column) {
  if (HeaderPressed) HeaderPressed(column);
}

void FileListBox::keyPressEvent(QKeyEvent* event) {
  const QString key = KeyText::FromEvent(event);
  if (!key.isEmpty() && KeyDown && KeyDown(key)) {
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void FileListBox::startDrag(Qt::DropActions) {
  const QModelIndex index = currentIndex();
  if (!index.isValid()) return;
  auto* data = new QMimeData;
  if (!DragRow || !DragRow(index.row(), data)) {
    delete data;
    return;
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->exec(Qt::CopyAction, Qt::CopyAction);
}

// The cells are drawn here rather than by the table view, which asks the selection model about
// every cell: that walks all its ranges each time, and after a run has selected ten thousand
// scattered folders a single repaint took tens of milliseconds. The ranges are read once per
// paint instead, and only those crossing the rows in view are kept.
void FileListBox::paintEvent(QPaintEvent* event) {
  const int rows = model() ? model()->rowCount() : 0;
  const int columns = model() ? model()->columnCount() : 0;
  const QRect area = event->rect();
  QPainter p(viewport());

  int first = rows > 0 ? rowAt(area.top()) : -1;
  if (first < 0 && rows > 0 && area.top() < rowViewportPosition(0)) first = 0;
  int last = rowAt(area.bottom());
  if (last < 0) last = rows - 1;
  const QPalette::ColorGroup group = isActiveWindow() ? QPalette::Active : QPalette::Inactive;
  const ListColours colours(palette(), group);
  if (auto* delegate = dynamic_cast<FileListDelegate*>(itemDelegate())) delegate->SetColours(colours);
  const QBrush& base = colours.rows[1];
  // Right of the last column, should the columns not fill the width.
  int right = columns > 0 ? 0 : viewport()->width();
  for (int column = 0; column < columns; ++column)
    if (!isColumnHidden(column))
      right = std::max(right, columnViewportPosition(column) + columnWidth(column));
  if (right <= area.right())
    FillInBands(p, QRect(QPoint(std::max(right, area.left()), area.top()), area.bottomRight()), base);
  if (first >= 0 && first <= last) {
    struct Range {
      int top, bottom, left, right;
    };
    std::vector<Range> inView;
    if (QItemSelectionModel* sel = selectionModel())
      for (const QItemSelectionRange& range : sel->selection())
        if (range.bottom() >= first && range.top() <= last)
          inView.push_back({range.top(), range.bottom(), range.left(), range.right()});

    QStyleOptionViewItem plain;
    initViewItemOption(&plain);
    for (int row = first; row <= last; ++row) {
      if (isRowHidden(row)) continue;
      const bool runSelected = RunSelected(row);
      for (int column = 0; column < columns; ++column) {
        if (isColumnHidden(column)) continue;
        const QRect cell(columnViewportPosition(column), rowViewportPosition(row),
                         columnWidth(column), rowHeight(row));
        if (!cell.intersects(area)) continue;
        const QModelIndex index = model()->index(row, column, rootIndex());
        QStyleOptionViewItem option = plain;
        option.rect = cell;
        const auto holds = [row, column](const Range& r) {
          return row >= r.top && row <= r.bottom && column >= r.left && column <= r.right;
        };
        if (runSelected || std::any_of(inView.begin(), inView.end(), holds))
          option.state |= QStyle::State_Selected;
        itemDelegateForIndex(index)->paint(&p, option, index);
      }
    }

    // The current row's focus frame, in the colour of the row's text, across every column.
    const int current = hasFocus() ? currentIndex().row() : -1;
    if (current >= first && current <= last && current < rows && !isRowHidden(current) &&
        right > 0) {
      const bool selected = RunSelected(current) || Selected(current);
      const QColor ink = selected ? palette().color(group, QPalette::HighlightedText)
                                  : colours.text[current % 2];
      p.setPen(QPen(ink, 1, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRect(0, rowViewportPosition(current), right, rowHeight(current))
                     .adjusted(0, 0, -1, -1));
    }
  }

  // The empty area below the last row keeps the zebra pattern and the separators.
  const int top = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
  const int height = viewport()->height();
  if (top >= height) return;
  int row = rows;
  for (int y = top; y < height; y += RowHeight, ++row)
    p.fillRect(QRect(0, y, std::min(right, viewport()->width()), RowHeight), colours.Row(row));
  p.setPen(colours.separator);
  for (int c = 0; c < columns; ++c) {
    if (isColumnHidden(c)) continue;
    const int x = columnViewportPosition(c) + columnWidth(c) - 1;
    p.drawLine(x, top, x, height);
  }
}

// Home and End go to the first and last row, as in any list; the table's own would only move
// between the columns of the current row. Shift extends the selection to there, Ctrl moves
// without selecting, as with the arrows.
QModelIndex FileListBox::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  if ((cursorAction == MoveHome || cursorAction == MoveEnd) && model()) {
    const int rows = model()->rowCount(rootIndex());
    if (rows == 0) return {};
    const int column = std::max(0, currentIndex().column());
    int row = -1;
    if (cursorAction == MoveHome) {
      for (int r = 0; r < rows && row < 0; ++r)
        if (!isRowHidden(r)) row = r;
    } else {
      for (int r = rows - 1; r >= 0 && row < 0; --r)
        if (!isRowHidden(r)) row = r;
    }
    return row < 0 ? QModelIndex() : model()->index(row, column, rootIndex());
  }
  return QTableView::moveCursor(cursorAction, modifiers);
}

void FileListBox::UpdateRow(int row) {
  if (row < 0 || !model() || row >= model()->rowCount(rootIndex())) return;
  viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}

void FileListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (previous.row() != current.row()) {
    UpdateRow(previous.row());
    UpdateRow(current.row());
  }
}

void FileListBox::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  UpdateRow(currentIndex().row());
}

void FileListBox::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  UpdateRow(currentIndex().row());
}
