/*
 * Builds the operating-system version text from the running kernel's release string, and posts
 * feedback as a web form. Gestalt sends three selectors to KernelPart, which reads uname's
 * release; SystemVersion asks for all three in turn. A function stored by SetGestaltForTesting
 * replaces that whole lookup while it is set. FeedbackForm puts fixed fields first and then one
 * field per body line, keyed by LineKey. SendFeedback posts that form through the caller's socket
 * or its own, and judges success by the reply's text.
 */
#include "reporting/SystemModule.h"
#include "reporting/HttpClient.h"

#include <QStringList>
#include <memory>
#include <sys/utsname.h>

namespace {

// While non-empty, Gestalt passes every selector here and never reads the kernel.
std::function<bool(const QString&, qint32&)> gGestaltOverride;

const QString kSupportAddress = QStringLiteral("support@datovane.example");
const QString kTitle = QStringLiteral("Datovane - Feeback submitted successfully");
const QString kEndOfLine = QStringLiteral("\n");

// The kernel release ("6.1.0-18-amd64") as its leading numbers.
bool KernelPart(int index, qint32& result) {
  struct utsname u{};
  if (uname(&u) != 0) return false;
  const QStringList parts = QString::fromLatin1(u.release).split(QLatin1Char('.'));
  if (index >= parts.size()) return false;
  const QString& p = parts.at(index);
  qint64 value = 0;
  qsizetype i = 0;
  for (; i < p.size() && p.at(i).isDigit() && value < 0x7fffffff; ++i) value = value * 10 + p.at(i).digitValue();
  // A part with no leading digit, such as an empty one, gives no number.
  if (i == 0) return false;
  result = qint32(qMin<qint64>(value, 0x7fffffff));
  return true;
}

// Lines 0 to 999 take the last three characters of "00" + number; later lines take their full
// number, so a long body never overwrites an earlier line's field.
QString LineKey(qsizetype i) {
  if (i >= 1000) return QString::number(i);
  // For example, 7 gives "007" and 42 gives "0042", which is cut to "042".
  return (QStringLiteral("00") + QString::number(i)).right(3);
}

}  // namespace

namespace SystemModule {

bool Gestalt(const QString& selector, qint32& result) {
  if (gGestaltOverride) return gGestaltOverride(selector, result);
  if (selector == QLatin1String("sys1")) return KernelPart(0, result);
  if (selector == QLatin1String("sys2")) return KernelPart(1, result);
  if (selector == QLatin1String("sys3")) return KernelPart(2, result);
  return false;
}

void SetGestaltForTesting(std::function<bool(const QString&, qint32&)> query) {
  gGestaltOverride = std::move(query);
}

QString SystemVersion() {
  qint32 major = 0, minor = 0, patch = 0;
  // Each value is reset on failure, so a failed query leaves 0 even if it wrote to the value
  // first.
  if (!Gestalt(QStringLiteral("sys1"), major)) major = 0;
  if (!Gestalt(QStringLiteral("sys2"), minor)) minor = 0;
  if (!Gestalt(QStringLiteral("sys3"), patch)) patch = 0;
  return QStringLiteral("Linux ") + QString::number(major) + QLatin1Char('.') + QString::number(minor) +
         QLatin1Char('.') + QString::number(patch);
}

QString FeedbackUrl() { return HTTPSocket::ServerUrl(QStringLiteral("/cgi-sys/FormMail.cgi")); }

QList<QPair<QString, QString>> FeedbackForm(const QString& subject, const QString& body) {
  QList<QPair<QString, QString>> form{
      {QStringLiteral("recipient"), kSupportAddress},
      {QStringLiteral("subject"), subject},
      {QStringLiteral("email"), kSupportAddress},
      {QStringLiteral("realname"), QStringLiteral("Datovane Feedback")},
      {QStringLiteral("title"), kTitle},
  };
  const QStringList lines = body.split(kEndOfLine);
  // Every line gets a trailing space. An empty body still splits into one empty line, giving the
  // single field "000" = " ".
  for (qsizetype i = 0; i < lines.size(); ++i) form.append({LineKey(i), lines.at(i) + QLatin1Char(' ')});
  return form;
}

bool SendFeedback(const QString& subject, const QString& body, QString& response, HTTPSocket* socket) {
  // own holds the socket only when the caller passed none. It is destroyed on return, after the
  // reply text has been copied to response.
  std::unique_ptr<HTTPSocket> own;
  if (!socket) {
    own = std::make_unique<HTTPSocket>();
    socket = own.get();
  }
  socket->SetFormData(FeedbackForm(subject, body));
  socket->Yield = true;
  response = socket->Post(FeedbackUrl(), 10);
  // The reply is compared, ignoring case, with the same title sent in the form's title field.
  // response is already set whatever this returns.
  return response.contains(kTitle, Qt::CaseInsensitive);
}

}  // namespace SystemModule
