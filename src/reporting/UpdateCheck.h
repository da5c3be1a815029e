#pragma once
// The online version check: fetches the version file from the maker's server and tells the
// user whether a newer version exists. Every failure is silent.
#include "info/Version.h"
#include "reporting/HttpClient.h"
#include "platform/Seams.h"
#include <optional>

class UpdateCheckSocket : public HTTPSocket {
  Q_OBJECT
public:
  explicit UpdateCheckSocket(QObject* parent = nullptr);
  // True: only a newer online version is reported.
  bool mReportNewOnly = false;
  // Records the flag and starts the GET of the version file; returns at once.
  virtual void CheckUpdate(bool reportNewOnly);
  // Shows the answer kept while answers were held, if one came.
  void TellHeldAnswer();

protected:
  void Event_PageReceived(const QString& url, int status, const HttpHeaders& headers,
                          const QString& body) override;

private:
  struct Answer {
    MessageDialogRequest dialog;
    bool newer = false;
  };
  void Tell(const Answer& answer);
  std::optional<Answer> mHeldAnswer;  // came while answers were held
};

namespace AboutModule {
// Replaces (and cancels) any earlier check with a new one; returns at once.
void CheckUpdate(bool reportNewOnly);
// The socket of the latest check, or nullptr before the first one.
UpdateCheckSocket* mUpdateCheckSocket();
// Drops the socket of the latest check (tests, and the program's end).
void ReleaseUpdateCheck();
// While held, an answer that arrives is kept instead of shown: start-up holds it for as long
// as its splash stands, so it never waits for the user to answer a dialog.
void HoldAnswer();
// Ends the hold; a kept answer is shown from the event loop, once the caller is done.
void ReleaseAnswer();

// Six "."-separated numbers, white space at both ends ignored; nothing for any other count.
// Each field is read by its leading decimal number (0 without one), saturated to 32 bits.
std::optional<VersionParts> ParseVersionFile(const QString& body);
// The home page the "Visit Website" button opens.
QString HomePageUrl();
}
