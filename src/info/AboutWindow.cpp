/*
 * Shows the program's icon, name, version, notice and credits in one fixed-size window built from
 * a control table, and opens the page VendorUrl gives when the badge canvas at the bottom is
 * clicked. instance() creates the single window and fills it through SetupWindow; Show and any
 * show of the already open window fill it again, so each request sets it up once. BackdropCanvas
 * paints a picture and hands presses and releases to callbacks the window installs. Label colours
 * follow the window palette and are recomputed whenever it changes.
 */
#include "info/AboutWindow.h"
#include "BuildConfig.h"
#include "info/Resources.h"
#include "info/TagText.h"
#include "info/Version.h"
#include "platform/Contrast.h"
#include "platform/Seams.h"
#include "platform/WindowBuilder.h"
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextEdit>
#include <QUrl>

namespace {
// A guarded pointer: it turns null when the window is destroyed, which closing does through
// WA_DeleteOnClose, so the next instance() builds a fresh window.
QPointer<AboutWindow> gAbout;
}  // namespace

BackdropCanvas::BackdropCanvas(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
}

void BackdropCanvas::SetBackdrop(const QPixmap& picture) {
  mBackdrop = picture;
  update();
}

void BackdropCanvas::paintEvent(QPaintEvent*) {
  if (mBackdrop.isNull()) return;
  QPainter p(this);
  p.drawPixmap(0, 0, mBackdrop);
}

void BackdropCanvas::mousePressEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  // Only a handler that exists and returns true takes the press; accepting it makes this widget
  // the mouse grabber, so the release arrives here even when it happens outside the canvas. An
  // ignored press goes on to the parent.
  mPressed = onMouseDown && onMouseDown(at.x(), at.y());
  if (mPressed) e->accept();
  else e->ignore();
}

void BackdropCanvas::mouseReleaseEvent(QMouseEvent* e) {
  // A release with no taken press is passed on; the flag is cleared before the handler runs, so
  // each taken press gives exactly one onMouseUp call.
  if (!mPressed) return e->ignore();
  mPressed = false;
  const QPoint at = e->position().toPoint();
  if (onMouseUp) onMouseUp(at.x(), at.y());
}

AboutWindow* AboutWindow::instance() {
  // A new window is filled at once, with credits, so it is complete before any Show.
  if (!gAbout) {
    gAbout = new AboutWindow();
    gAbout->UseCredits = true;
    gAbout->SetupWindow();
  }
  return gAbout;
}

AboutWindow* AboutWindow::existing() { return gAbout; }

AboutWindow::AboutWindow() : QMainWindow(nullptr) {
  setObjectName(QStringLiteral("AboutWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  InstallMenuBar(this);
  // The builder lays the controls out in a 284 by 366 content area and is owned by the window; the
  // destructor deletes it.
  mUi = new WindowBuilder(this, 284, 366);
  auto canvas = [](QWidget* parent) { return new BackdropCanvas(parent); };
  const unsigned all = Lock::All;
  mUi->Build({
      {.name = "AppIconCanvas", .kind = ControlKind::Custom, .left = 110, .top = 8, .width = 64,
       .height = 64, .tabIndex = 0, .factory = canvas},
      {.name = "StatAppName", .kind = ControlKind::Label, .left = 20, .top = 86, .width = 244,
       .height = 16, .tabIndex = 1, .caption = "Untitled",
       .font = {.name = "System", .size = 14, .bold = true}, .align = Qt::AlignCenter},
      {.name = "StatAppVersion", .kind = ControlKind::Label, .left = 20, .top = 112, .width = 244,
       .height = 12, .tabIndex = 2, .caption = "Untitled", .font = {.name = "System", .size = 10},
       .align = Qt::AlignCenter},
      {.name = "EditAppCredits", .kind = ControlKind::TextArea, .left = 0, .top = 132,
       .width = 284, .height = 140, .locks = all, .tabIndex = 3,
       .font = {.name = "System", .size = 12}},
      {.name = "StatAppNotice", .kind = ControlKind::Label, .left = 20, .top = 280, .width = 244,
       .height = 32, .tabIndex = 4, .caption = "Untitled", .font = {.name = "System", .size = 10},
       .multiline = true, .align = Qt::AlignCenter},
      {.name = "CvIconCanvas", .kind = ControlKind::Custom, .left = 42, .top = 324, .width = 200,
       .height = 32, .tabIndex = 5, .factory = canvas},
  });
  // Controls are found by the names given in the table above, so a renamed entry has to be renamed
  // here too.
  AppIconCanvas = mUi->get<BackdropCanvas>("AppIconCanvas");
  StatAppName = mUi->get<QLabel>("StatAppName");
  StatAppVersion = mUi->get<QLabel>("StatAppVersion");
  EditAppCredits = mUi->get<QTextEdit>("EditAppCredits");
  StatAppNotice = mUi->get<QLabel>("StatAppNotice");
  CvIconCanvas = mUi->get<BackdropCanvas>("CvIconCanvas");

  ApplyLabelColours();
  // The credits are a document: black on white in every palette, as the help text is.
  QPalette credits = EditAppCredits->palette();
  credits.setColor(QPalette::Text, Qt::black);
  credits.setColor(QPalette::Base, Qt::white);
  EditAppCredits->setPalette(credits);
  EditAppCredits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  EditAppCredits->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  EditAppCredits->setTabChangesFocus(true);
  // Read-only: the text can be selected and copied, but shows no caret.
  EditAppCredits->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The press handler always takes the press, so the release that follows it opens the page
  // wherever the pointer is let go.
  CvIconCanvas->onMouseDown = [this](int x, int y) { return CvIconCanvas_MouseDown(x, y); };
  CvIconCanvas->onMouseUp = [this](int x, int y) { CvIconCanvas_MouseUp(x, y); };
  CvIconCanvas->setCursor(Qt::PointingHandCursor);

  // Placed in the middle of the first screen's free area.
  const QList<QRect> screens = ScreenAvailableAreas();
  if (!screens.isEmpty()) {
    const QRect area = screens.first();
    // Centred across and a third of the way down: for a free area at 0,0 of 1920 by 1080 and a
    // window 284 by 366, it lands at 818, 238.
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 3);
  }
}

AboutWindow::~AboutWindow() { delete mUi; }

void AboutWindow::ApplyLabelColours() {
  if (!StatAppName || !StatAppVersion || !StatAppNotice) return;   // not built yet
  const QPalette window = palette();
  const QColor background = window.color(QPalette::Window);
  // The palette's own window text where the window is dark, unless it too is hard to read.
  const QColor text = Contrast::IsDark(background)
                          ? Contrast::Readable(window.color(QPalette::WindowText), background)
                          : QColor(Qt::black);
  // Both roles get the colour, so the label reads the same whichever of them its style paints
  // with.
  for (QLabel* label : {StatAppName, StatAppVersion, StatAppNotice}) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    label->setPalette(p);
  }
}

void AboutWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // A theme switched while the window is open.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
    ApplyLabelColours();
}

void AboutWindow::Show(bool credits) {
  UseCredits = credits;
  // A hidden window is filled here; an open one is filled by setVisible during show() below, so
  // each Show fills it exactly once.
  if (!isVisible()) SetupWindow();
  show();
  raise();
  activateWindow();
}

void AboutWindow::setVisible(bool visible) {
  // Only a show of an already visible window refills it; hiding and a first show go straight to
  // the base class.
  if (visible && isVisible()) SetupWindow();
  QMainWindow::setVisible(visible);
}

void AboutWindow::SetupWindow() {
  // Resources keeps each picture after its first successful load; a missing file leaves the canvas
  // blank, as paintEvent draws nothing for a null picture.
  AppIconCanvas->SetBackdrop(AboutIcon());
  CvIconCanvas->SetBackdrop(MwCv());
  setWindowTitle(QStringLiteral("About Datovane"));
  StatAppName->setText(QStringLiteral("Datovane"));
  StatAppVersion->setText(QStringLiteral("Version ") +
                          AboutModule::VersionString(AboutModule::CurrentVersion()));
  StatAppNotice->setText(AboutModule::NoticeString());
  // With credits, the controls go back to their table positions and the content area to its full
  // size; without them nothing is moved.
  if (UseCredits) {
    SetCreditsFieldText(CreditsText(), true);
    StatAppNotice->move(StatAppNotice->x(), 280);
    EditAppCredits->setVisible(true);
    mUi->SetContentSize(284, 366);
    CvIconCanvas->move(CvIconCanvas->x(), 324);
  }
  // Not resizable: the window keeps the size of its content and menu bar.
  setFixedSize(size());
}

// The second argument is unused; entities are off, so "&lt;" and "&gt;" in the text stay as
// written.
void AboutWindow::SetCreditsFieldText(const QString& text, bool) {
  RenderTagNotation(EditAppCredits, text, false);
}

bool AboutWindow::CvIconCanvas_MouseDown(int, int) { return true; }

void AboutWindow::CvIconCanvas_MouseUp(int, int) { OpenUrl(QUrl(VendorUrl())); }

bool AboutWindow::FileCloseWindow_Action() {
  close();
  return true;
}

bool AboutWindow::HandleMenu(const QString& item) {
  // Only this exact, case-sensitive item name is handled; false lets the caller deal with any
  // other.
  if (item == QLatin1String("FileCloseWindow")) return FileCloseWindow_Action();
  return false;
}

QString AboutWindow::VendorUrl() { return QStringLiteral("https://www.qt.io/"); }

QString AboutWindow::CreditsText() {
  // Lines are separated by carriage returns, which the tag parser turns into line breaks; each
  // small block opens a font tag that saves the current size and closes with one that restores it.
  const QString cr = QStringLiteral("\r");
  const QString small = QStringLiteral("<font size=\"10\">");
  const QString homePage = QStringLiteral(DATOVANE_HOME_URL);
  return QStringLiteral("<b>Author:</b>") + cr + small + QStringLiteral("Fennick Vasslow") + cr +
         QStringLiteral("   fennick@datovane.example") + cr + QStringLiteral("   ") + homePage +
         QStringLiteral("</font>") + cr + cr +
         QStringLiteral("<b>Tool Icons:</b>") + cr + small +
         QStringLiteral("famfamfam Silk icon set by Mark James") + cr +
         QStringLiteral("   http://www.famfamfam.com/lab/icons/silk/</font>") + cr + cr +
         QStringLiteral("<b>Disclaimer:</b>") + cr + small +
         QStringLiteral(
             "THIS SOFTWARE IS PROVIDED \"AS IS\" AND WITHOUT ANY WARRANTY OF ANY KIND, EXPRESS "
             "OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE IMPLIED WARRANTIES OF MERCHANTABILITY "
             "AND FITNESS FOR A PARTICULAR PURPOSE. IN NO EVENT SHALL THE AUTHOR BE LIABLE FOR "
             "ANY DAMAGE OF ANY KIND, DIRECT OR INDIRECT, ARISING FROM THE USE OF THIS "
             "SOFTWARE.</font>");
}
