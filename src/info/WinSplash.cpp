/*
 * Builds the fixed 500 by 200 splash window from a control table, centres it on the primary screen
 * and fills in the name, version and notice at once, shrinking the name's font with FitTextSize
 * until the name fits its label. Show picks the plain layout or the progress form, which lifts the
 * texts to make room for the activity line and bar that UpdateProgress reveals for each start-up
 * step.
 */
#include "info/WinSplash.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

#include "info/Resources.h"
#include "info/Version.h"

namespace {

// Paints the splash picture scaled to the whole widget over the window colour; an empty picture
// leaves only the colour.
class SplashIconCanvas : public QWidget {
public:
  using QWidget::QWidget;
protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QPixmap pic = SplashIcon();
    if (!pic.isNull()) p.drawPixmap(rect(), pic, pic.rect());
  }
};

constexpr auto kAppName = "Datovane";

}  // namespace

WinSplash::WinSplash() : QWidget(nullptr), mUi(this, 500, 200) {
  setObjectName(QStringLiteral("WinSplash"));
  setWindowTitle(QString());
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_DeleteOnClose);
  // Closing the splash must never count as closing the program's last window.
  setAttribute(Qt::WA_QuitOnClose, false);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
  setFixedSize(500, 200);

  using K = ControlKind;
  const FontSpec small{QStringLiteral("SmallSystem"), 0, false, false};
  // The activity line and bar start hidden and below the 200-pixel window (tops 238 and 258);
  // Show(true) moves them to 142 and 161, so the bar ends at 181.
  mUi.Build({
      {.name = "cvSplashIcon", .kind = K::Custom, .left = 35, .top = 35, .width = 128,
       .height = 128, .factory = [](QWidget* p) { return new SplashIconCanvas(p); }},
      {.name = "StatAppName", .kind = K::Label, .left = 175, .top = 35, .width = 289,
       .height = 46, .caption = "kAppName", .font = {QStringLiteral("System"), 24, true, false}},
      {.name = "StatAppNotice", .kind = K::Label, .left = 175, .top = 131, .width = 289,
       .height = 32, .caption = "kAppNotice", .font = small, .multiline = true},
      {.name = "StatAppVersion", .kind = K::Label, .left = 175, .top = 93, .width = 289,
       .height = 21, .caption = "kAppVersion",
       .font = {QStringLiteral("SmallSystem"), 12, true, false}},
      {.name = "pProgress", .kind = K::ProgressBar, .left = 175, .top = 258, .width = 289,
       .height = 20, .visible = false, .value = 0, .maximum = 0},
      {.name = "StatActivity", .kind = K::Label, .left = 175, .top = 238, .width = 289,
       .height = 18, .visible = false, .caption = "kActivity",
       .font = {QStringLiteral("SmallSystem"), 0, true, false}},
  });
  // Each name must match an entry of the table above.
  cvSplashIcon = mUi.get<QWidget>(QStringLiteral("cvSplashIcon"));
  cvSplashIcon->setFocusPolicy(Qt::NoFocus);
  StatAppName = mUi.get<QLabel>(QStringLiteral("StatAppName"));
  StatAppNotice = mUi.get<QLabel>(QStringLiteral("StatAppNotice"));
  StatAppVersion = mUi.get<QLabel>(QStringLiteral("StatAppVersion"));
  pProgress = mUi.get<QProgressBar>(QStringLiteral("pProgress"));
  StatActivity = mUi.get<QLabel>(QStringLiteral("StatActivity"));
  for (QLabel* l : {StatAppName, StatAppNotice, StatAppVersion, StatActivity})
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Centres on the usable area: for 0,0 to 1919,1039 the centre is 959,519, so the window's
    // corner goes to 709,419.
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  Event_Open();
}

int WinSplash::FitTextSize(const QString& text, qreal width, const QFont& start,
                           const std::function<qreal(const QFont&)>& measure) {
  QFont f = start;
  // A font sized in points starts from its rounded point size, but every size tried is set in
  // pixels.
  int size = f.pixelSize() > 0 ? f.pixelSize() : qRound(f.pointSizeF());
  for (;;) {
    f.setPixelSize(size);
    const qreal w = measure ? measure(f) : QFontMetricsF(f).horizontalAdvance(text);
    // Start 24 with widths 300 then 280 against 289 returns 23; if nothing fits, sizes down to 13
    // are measured and 12 is returned unmeasured.
    if (w < width) break;
    --size;
    if (size <= 12) break;
  }
  return size;
}

void WinSplash::Event_Open() {
  cvSplashIcon->update();
  // The window's own face at the name label's size and style.
  QFont measureFont = font();
  measureFont.setPixelSize(StatAppName->font().pixelSize());
  measureFont.setBold(StatAppName->font().bold());
  measureFont.setItalic(StatAppName->font().italic());
  // The label's width, 289 from the table, is the limit; only the fitted size is then given to the
  // label's own font, which keeps its family.
  const int size = FitTextSize(QString::fromLatin1(kAppName), StatAppName->width(), measureFont);
  StatAppName->setText(QString::fromLatin1(kAppName));
  QFont nameFont = StatAppName->font();
  nameFont.setPixelSize(size);
  StatAppName->setFont(nameFont);
  StatAppVersion->setText(QStringLiteral("Version ") +
                          AboutModule::VersionString(AboutModule::CurrentVersion()));
  StatAppNotice->setText(AboutModule::NoticeString());
}

void WinSplash::Show(bool progressForm) {
  StatActivity->setVisible(false);
  pProgress->setVisible(false);
  if (progressForm) {
    auto top = [](QWidget* w, int y) { w->move(w->x(), y); };
    top(StatAppName, 14);
    top(StatAppVersion, 68);
    top(StatAppNotice, 104);
    top(StatActivity, 142);
    top(pProgress, 161);
  }
  show();
}

void WinSplash::UpdateProgress(const QString& activity, int value) {
  StatActivity->setText(activity);
  // A negative value gives the range 0 to 0, which the bar shows as busy; otherwise the range is 0
  // to 100.
  pProgress->setRange(0, value < 0 ? 0 : 100);
  pProgress->setValue(value);
  StatActivity->setVisible(true);
  pProgress->setVisible(true);
  // repaint paints at once rather than waiting for the event loop, so each step shows even while
  // start-up work keeps that loop busy.
  StatActivity->repaint();
  pProgress->repaint();
}
