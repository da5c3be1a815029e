#include "mainwindow/FileListBox.h"

#include "engine/FileListModel.h"
#include "info/Resources.h"
#include "mainwindow/winMain.h"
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
#include <iterator>
#include <vector>

namespace {

QColor Rgb(unsigned rgb) { return QColor::fromRgb(QRgb(rgb)); }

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
  explicit FileListDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QRect r = option.rect;
    // The list's paint sets the state, from the selection and the rows a run has selected.
    const bool selected = option.state & QStyle::State_Selected;
    p->save();

    // Background: even rows tinted, the selection on top, the separator last.
    const QPalette::ColorGroup group =
        (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    if (index.row() % 2 == 0)
      p->fillRect(r, Rgb(FileListBox::ZebraColour));
    else
      p->fillRect(r, option.palette.brush(group, QPalette::Base));
    if (selected) p->fillRect(r, option.palette.brush(group, QPalette::Highlight));
    p->setPen(Rgb(FileListBox::SeparatorColour));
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
    QColor colour = option.palette.color(group, selected ? QPalette::HighlightedText
                                                         : QPalette::Text);
    int offset = FileListBox::TextGap;
    if (index.column() == FileListModel::NameColumn) {
      // Depth has no bound of its own; keep the arithmetic sane for absurd values.
      const int depth = std::clamp(model->Depth(index.row()), 0, 1 << 16);
      offset = FileListBox::IconStep + FileListBox::TextGap + depth * FileListBox::IconStep;
      if (!item.Visible() && !selected) colour = Rgb(FileListBox::HiddenTextColour);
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
  const QBrush base = palette().brush(group, QPalette::Base);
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
    const QModelIndex focused = hasFocus() ? currentIndex() : QModelIndex();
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
        if (index == focused) option.state |= QStyle::State_HasFocus;
        itemDelegateForIndex(index)->paint(&p, option, index);
      }
    }
  }

  // The empty area below the last row keeps the zebra pattern and the separators.
  const int top = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
  const int height = viewport()->height();
  if (top >= height) return;
  int row = rows;
  for (int y = top; y < height; y += RowHeight, ++row) {
    const QRect band(0, y, std::min(right, viewport()->width()), RowHeight);
    if (row % 2 == 0)
      p.fillRect(band, Rgb(ZebraColour));
    else
      p.fillRect(band, base);
  }
  p.setPen(Rgb(SeparatorColour));
  for (int c = 0; c < columns; ++c) {
    if (isColumnHidden(c)) continue;
    const int x = columnViewportPosition(c) + columnWidth(c) - 1;
    p.drawLine(x, top, x, height);
  }
}
