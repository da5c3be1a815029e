#pragma once
// AnswerReader: reads an HTTP/1.x answer as its bytes arrive: the status line, the headers
// (interim 1xx answers skipped), then a body framed by its length, by chunks or by the end of
// the connection. Head lines count against a cap, and a single line may not grow past 64 KiB.
#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <functional>

class AnswerReader {
public:
  // Gets the body's bytes in order, as they come.
  using BodySink = std::function<void(QByteArrayView)>;

  explicit AnswerReader(qint64 maxHeadBytes) : mMaxHead(maxHeadBytes) {}

  // Takes the next bytes of the connection and hands body bytes to body.
  void Feed(const QByteArray& data, const BodySink& body);

  bool Done() const { return mState == State::Done; }
  bool Failed() const { return mState == State::Failed; }
  bool TooLong() const { return mState == State::TooLong; }
  // A body without length or chunks ends with the connection.
  bool EndsAtClose() const { return mState == State::Body && mLeft < 0; }
  // The final answer's status once its headers are complete, else 0.
  int Status() const { return mHeadDone ? mStatus : 0; }

private:
  enum class State { Status, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done, Failed, TooLong };
  static constexpr qsizetype kMaxLineBytes = 64 * 1024;

  void TakeLine(const QByteArray& line);
  void EndHead();

  const qint64 mMaxHead;
  State mState = State::Status;
  QByteArray mPending;
  // Bytes of the pending line already searched for its end, so that a line that arrives a
  // byte at a time is not searched again from its start.
  qsizetype mScanned = 0;
  qint64 mHeadBytes = 0;
  int mStatus = 0;
  bool mHeadDone = false;
  qint64 mLength = -1;
  bool mChunked = false;
  qint64 mLeft = -1;  // bytes left in the body or chunk; -1: up to the end of the connection
};
