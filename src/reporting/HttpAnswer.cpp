/*
 * Parses an HTTP/1.x answer incrementally. Feed keeps the bytes it has not consumed in mPending
 * and cuts lines out of them for TakeLine while in a line state. In Body or ChunkData it hands
 * bytes straight to the sink, so body bytes are not kept past the call that delivered them.
 * TakeLine moves the state from the status line through the headers, and EndHead chooses how the
 * body is framed once a blank line ends the head. Done, Failed and TooLong are final: once one is
 * reached, Feed's loop no longer runs.
 */
#include "reporting/HttpAnswer.h"

#include <QList>

#include <algorithm>

namespace {
bool AllDigits(const QByteArray& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

void AnswerReader::Feed(const QByteArray& data, const BodySink& body) {
  mPending += data;
  qsizetype pos = 0;
  while (mState != State::Done && mState != State::Failed && mState != State::TooLong) {
    if (mState == State::Body || mState == State::ChunkData) {
      qint64 n = mPending.size() - pos;
      if (mLeft >= 0) n = qMin(n, mLeft);
      if (n <= 0) break;
      body(QByteArrayView(mPending).sliced(pos, n));
      pos += n;
      // mLeft below zero means the body lasts until the connection closes, so every pending byte
      // goes out; on the next turn n is 0 and the loop breaks to wait for more data.
      if (mLeft < 0) continue;
      mLeft -= n;
      // Example: a Content-Length of 10 fed as 6 bytes and then 4 leaves mLeft at 4, then 0, and
      // the reader is Done. A finished chunk instead waits for its closing empty line.
      if (mLeft == 0) mState = mState == State::Body ? State::Done : State::ChunkEnd;
      continue;
    }
    // The search resumes where the previous call stopped, since mScanned counts bytes after pos
    // already known to hold no newline.
    const qsizetype end = mPending.indexOf('\n', pos + mScanned);
    if (end < 0) {
      // Example: "HTTP/1.1 2" with no newline sets mScanned to 10, so the next Feed searches from
      // offset 10. A line past 64 KiB ends the read as TooLong, whatever the state.
      mScanned = mPending.size() - pos;
      if (mScanned > kMaxLineBytes) mState = State::TooLong;
      break;
    }
    mScanned = 0;
    QByteArray line = mPending.mid(pos, end - pos);
    if (line.endsWith('\r')) line.chop(1);
    if (mState == State::Status || mState == State::Headers || mState == State::Trailers) {
      // Only head and trailer lines count against the cap, newline included; chunk-size lines do
      // not. The count is never reset, so interim 1xx heads add to it too.
      mHeadBytes += end + 1 - pos;
      if (mHeadBytes > mMaxHead) {
        mState = State::TooLong;
        break;
      }
    }
    pos = end + 1;
    TakeLine(line);
  }
  // mScanned is relative to pos, so it stays valid once the consumed bytes are gone and pos is 0
  // again.
  mPending.remove(0, pos);
}

void AnswerReader::TakeLine(const QByteArray& line) {
  switch (mState) {
  case State::Status: {
    if (line.isEmpty()) return;  // stray line ends before the status line
    // "HTTP/1.x 200 OK": the status is three digits, the first of them not 0.
    const QByteArray code = line.mid(9, 3);
    // Example: "HTTP/1.1 404 Not Found" passes with code 404, while "HTTP/1.1 2000" fails because
    // the thirteenth character is not a blank.
    const bool ok = line.startsWith("HTTP/1.") && line.size() >= 12 && line.at(8) == ' ' &&
                    AllDigits(code) && code.at(0) != '0' && (line.size() == 12 || line.at(12) == ' ');
    if (!ok) {
      mState = State::Failed;
      return;
    }
    mStatus = code.toInt();
    // Framing is reset for each status line, so headers of an interim answer do not carry over to
    // the final one.
    mLength = -1;
    mChunked = false;
    mState = State::Headers;
    return;
  }
  case State::Headers: {
    if (line.isEmpty()) {
      EndHead();
      return;
    }
    const qsizetype colon = line.indexOf(':');
    // Lines with nothing before a colon, and folded lines that start with a blank, are skipped
    // rather than failing the answer.
    if (colon <= 0 || line.at(0) == ' ' || line.at(0) == '\t') return;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-length") {
      bool ok = !value.isEmpty() && AllDigits(value);
      const qint64 length = ok ? value.toLongLong(&ok) : -1;
      // A repeated Content-Length is accepted only with the same value. A number too large for
      // qint64 also fails.
      if (!ok || (mLength >= 0 && mLength != length)) {
        mState = State::Failed;
        return;
      }
      mLength = length;
    } else if (name == "transfer-encoding") {
      // Only the last listed coding counts: "gzip, chunked" is chunked, "chunked, gzip" is not. A
      // later header replaces the verdict of an earlier one.
      mChunked = value.toLower().split(',').last().trimmed() == "chunked";
    }
    return;
  }
  case State::ChunkSize: {
    QByteArray size = line;
    const qsizetype semicolon = size.indexOf(';');
    if (semicolon >= 0) size.truncate(semicolon);
    size = size.trimmed();
    // At most 15 hex digits keeps the size below 2^60, which fits qint64. Example: "1a;name=x"
    // gives a chunk of 26 bytes.
    bool ok = !size.isEmpty() && size.size() <= 15;
    const qint64 n = ok ? size.toLongLong(&ok, 16) : -1;
    if (!ok || n < 0) {
      mState = State::Failed;
      return;
    }
    mLeft = n;
    mState = n == 0 ? State::Trailers : State::ChunkData;
    return;
  }
  case State::ChunkEnd:
    // The line after a chunk's data must be empty; anything else fails.
    mState = line.isEmpty() ? State::ChunkSize : State::Failed;
    return;
  // Trailer lines are read and dropped; only the empty line matters.
  case State::Trailers:
    if (line.isEmpty()) mState = State::Done;
    return;
  default:
    return;
  }
}

void AnswerReader::EndHead() {
  if (mStatus >= 100 && mStatus < 200) {
    // An interim answer ("100 Continue"); the final one follows. A switch of protocol was
    // never asked for.
    mState = mStatus == 101 ? State::Failed : State::Status;
    return;
  }
  mHeadDone = true;
  // 204 and 304 carry no body whatever their headers say. Chunked framing takes precedence over
  // Content-Length.
  if (mStatus == 204 || mStatus == 304) {
    mState = State::Done;
  } else if (mChunked) {
    mState = State::ChunkSize;
  } else if (mLength >= 0) {
    mLeft = mLength;
    mState = mLength == 0 ? State::Done : State::Body;
  } else {
    mLeft = -1;
    mState = State::Body;
  }
}
