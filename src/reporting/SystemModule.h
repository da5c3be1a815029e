#pragma once
// SystemModule: the operating-system text of the crash report and the feedback post.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

class HTTPSocket;

namespace SystemModule {
// "Linux" and the kernel's major, minor and patch numbers, as "Linux 6.1.0". A number the
// system does not give stays 0.
QString SystemVersion();

// Answers the three version queries "sys1", "sys2" and "sys3" (major, minor, patch of the
// running kernel); false for any other selector or when the system does not tell.
bool Gestalt(const QString& selector, qint32& result);
// Tests replace the query; an empty function restores the real one.
void SetGestaltForTesting(std::function<bool(const QString&, qint32&)> query);

// Posts subject and body to the maker's form-to-mail script and waits for the reply while the
// user interface keeps running. The reply's text goes to response in every outcome; true when
// it holds the confirmation title. socket: the caller's socket (to read its error and status
// codes afterwards), or nullptr for a new one.
bool SendFeedback(const QString& subject, const QString& body, QString& response,
                  HTTPSocket* socket = nullptr);

// The form fields in the order they are added (fixed fields, then one per body line).
QList<QPair<QString, QString>> FeedbackForm(const QString& subject, const QString& body);

// The address the form goes to.
QString FeedbackUrl();
}
