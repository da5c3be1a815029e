/*
 * Runs the online version check. AboutModule::CheckUpdate replaces the global socket with a new
 * UpdateCheckSocket, which fetches the version file with a 64 KiB body limit. When the page
 * arrives, the socket parses it into six numbers, compares them with the running version, and
 * builds a dialog answer. While HoldAnswer's flag is set, the socket keeps that answer instead of
 * showing it. ReleaseAnswer clears the flag and schedules TellHeldAnswer on the event loop.
 */
#include "reporting/UpdateCheck.h"
#include "platform/Seams.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <limits>
#include <utility>

namespace {
// QPointer turns null once the socket is deleted, so later checks of gSocket never reach a freed
// socket.
QPointer<UpdateCheckSocket> gSocket;
// A global flag, applied to whichever socket answers.
bool gHoldAnswer = false;
constexpr qint64 kMaxVersionFile = 64 * 1024;

// Skips spaces and tabs, takes an optional sign, then reads digits. " 12rc" gives 12, "-3" gives
// -3, "" gives 0, "99999999999" gives 2147483647, and "-99999999999" gives -2147483648.
qint32 LeadingNumber(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t'))) ++i;
  bool negative = false;
  if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
    negative = text.at(i) == QLatin1Char('-');
    ++i;
  }
  qint64 value = 0;
  // isDigit also accepts digits from other scripts; the check below 128 keeps only ASCII 0 to 9,
  // whose values '0' subtraction gives.
  for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
    value = value * 10 + (text.at(i).unicode() - '0');
    // Capping at 2^32 keeps a long digit run from overflowing the qint64; the qBound below still
    // turns it into the 32-bit limit.
    if (value > qint64(1) << 32) value = qint64(1) << 32;  // saturated below anyway
  }
  // A fraction is cut off.
  if (negative) value = -value;
  return qint32(qBound(qint64(std::numeric_limits<qint32>::min()), value, qint64(std::numeric_limits<qint32>::max())));
}
}  // namespace

UpdateCheckSocket::UpdateCheckSocket(QObject* parent) : HTTPSocket(parent) {
  SetMaxBodyBytes(kMaxVersionFile);
}

void UpdateCheckSocket::CheckUpdate(bool reportNewOnly) {
  mReportNewOnly = reportNewOnly;
  Get(HTTPSocket::ServerUrl(QStringLiteral("/version/Datovane.ver")));
}

void UpdateCheckSocket::Event_PageReceived(const QString&, int status, const HttpHeaders&, const QString& body) {
  // A status other than 200, or a file that does not parse, ends the check with no dialog.
  if (status != 200) return;
  const std::optional<VersionParts> online = AboutModule::ParseVersionFile(body);
  if (!online) return;
  const VersionParts running = AboutModule::CurrentVersion();
  const qint64 onlineNumber = AboutModule::VersionNumber(*online);
  const qint64 runningNumber = AboutModule::VersionNumber(running);
  const QString onlineText = AboutModule::VersionString(*online);
  const QString runningText = AboutModule::VersionString(running);

  Answer answer;
  MessageDialogRequest& dialog = answer.dialog;
  dialog.title = QStringLiteral("Datovane");
  dialog.icon = 0;
  // The comparison uses VersionNumber values, not the version texts.
  const bool newer = runningNumber < onlineNumber;
  answer.newer = newer;
  if (newer) {
    dialog.message = QStringLiteral("A new version is available online.");
    dialog.explanation = QStringLiteral("Your version: ") + runningText + QLatin1Char('\n') +
                         QStringLiteral("New version: ") + onlineText;
    dialog.buttons = {QStringLiteral("OK"), QStringLiteral("Visit Website")};
  } else if (runningNumber == onlineNumber) {
    // With reportNewOnly set, the equal and older cases return before anything is held or shown.
    if (mReportNewOnly) return;
    dialog.message = QStringLiteral("Your version is up to date.");
    dialog.explanation = QStringLiteral("Version: ") + runningText;
    dialog.buttons = {QStringLiteral("OK")};
  } else {
    if (mReportNewOnly) return;
    dialog.message = QStringLiteral("Your version is newer than the online version.");
    dialog.explanation = QStringLiteral("Your version: ") + runningText + QLatin1Char('\n') +
                         QStringLiteral("Online version: ") + onlineText;
    dialog.buttons = {QStringLiteral("OK")};
  }
  // While held, a later answer replaces any answer already kept.
  if (gHoldAnswer) {
    mHeldAnswer = answer;
    return;
  }
  Tell(answer);
}

void UpdateCheckSocket::Tell(const Answer& answer) {
  const int pressed = ShowMessageDialog(answer.dialog);
  // Only a newer-version answer opens the home page, and only when the dialog returns 1.
  if (answer.newer && pressed == 1) OpenUrl(QUrl(AboutModule::HomePageUrl()));
}

void UpdateCheckSocket::TellHeldAnswer() {
  // std::exchange empties mHeldAnswer before Tell runs, so a second call shows nothing again.
  if (const auto answer = std::exchange(mHeldAnswer, std::nullopt)) Tell(*answer);
}

namespace AboutModule {

void CheckUpdate(bool reportNewOnly) {
  // The previous socket may be the one whose dialog is up right now: it goes once the event
  // loop is back, and its pending request is dropped at once.
  if (gSocket) {
    gSocket->Close();
    gSocket->deleteLater();
  }
  // The socket has no parent; it lives until a later check or ReleaseUpdateCheck deletes it.
  gSocket = new UpdateCheckSocket();
  gSocket->CheckUpdate(reportNewOnly);
}

UpdateCheckSocket* mUpdateCheckSocket() { return gSocket.data(); }

void ReleaseUpdateCheck() {
  if (gSocket) {
    gSocket->Close();
    gSocket->deleteLater();
  }
  // Cleared at once, so mUpdateCheckSocket returns nullptr even before the deferred deletion runs.
  gSocket = nullptr;
}

void HoldAnswer() { gHoldAnswer = true; }

// The timer uses the socket as its context, so if the socket is deleted first, the call is
// dropped. With no socket there is nothing to show, since the kept answer lives in the socket.
void ReleaseAnswer() {
  gHoldAnswer = false;
  // Not from inside the caller: the answer's dialog waits for the user.
  if (UpdateCheckSocket* socket = gSocket.data())
    QTimer::singleShot(0, socket, &UpdateCheckSocket::TellHeldAnswer);
}

std::optional<VersionParts> ParseVersionFile(const QString& body) {
  const QStringList fields = body.trimmed().split(QLatin1Char('.'));
  // "1.2.3.3.0.5\n" trims to six fields; "1.2.3" gives nothing. "1..2.3.4.5" also has six fields,
  // and its empty one reads as 0.
  if (fields.size() != 6) return std::nullopt;
  VersionParts parts;
  for (const QString& f : fields) parts << LeadingNumber(f);
  return parts;
}

QString HomePageUrl() { return HTTPSocket::ServerBaseUrl() + QStringLiteral("#Datovane"); }

}  // namespace AboutModule
