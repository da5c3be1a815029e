// The answer to the feedback post (AnswerReader): the first byte picks a small cap on the
// head, the second how the rest is cut into reads. Body bytes never outnumber the bytes fed
// and come only after a final status; an end, once reached, stays and hands out nothing
// more; the status is 0 or three digits from 100; and how the bytes are cut changes nothing.
#include "FuzzCheck.h"
#include "reporting/HttpAnswer.h"

namespace {
struct Outcome {
  QByteArray body;
  int status = 0;
  bool done = false, failed = false, tooLong = false, endsAtClose = false;
  bool operator==(const Outcome&) const = default;
};

bool Ended(const AnswerReader& reader) { return reader.Done() || reader.Failed() || reader.TooLong(); }

// Feeds text in reads of the sizes next() gives, checking what must hold after each read.
template <typename Next> Outcome Read(const QByteArray& text, qint64 maxHead, Next&& next) {
  AnswerReader reader(maxHead);
  Outcome out;
  qsizetype fed = 0;
  while (fed < text.size()) {
    const qsizetype n = qMin(next(), text.size() - fed);
    const bool ended = Ended(reader);
    const int status = reader.Status();
    const bool wasDone = reader.Done(), wasFailed = reader.Failed(), wasTooLong = reader.TooLong();
    qsizetype handed = 0;
    reader.Feed(text.mid(fed, n), [&](QByteArrayView part) {
      FUZZ_CHECK(!part.isEmpty());
      handed += part.size();
      out.body += part;
    });
    fed += n;
    FUZZ_CHECK(out.body.size() <= fed);
    FUZZ_CHECK(reader.Status() == 0 || (reader.Status() >= 100 && reader.Status() <= 999));
    FUZZ_CHECK(status == 0 || reader.Status() == status);
    FUZZ_CHECK(out.body.isEmpty() || reader.Status() >= 100);
    FUZZ_CHECK(int(reader.Done()) + int(reader.Failed()) + int(reader.TooLong()) <= 1);
    FUZZ_CHECK(!reader.EndsAtClose() || !Ended(reader));
    if (ended) {
      FUZZ_CHECK(handed == 0);
      FUZZ_CHECK(reader.Done() == wasDone && reader.Failed() == wasFailed && reader.TooLong() == wasTooLong);
    }
  }
  out.status = reader.Status();
  out.done = reader.Done();
  out.failed = reader.Failed();
  out.tooLong = reader.TooLong();
  out.endsAtClose = reader.EndsAtClose();
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const qint64 maxHead = 16 + 8 * qint64(data[0]);
  const unsigned cut = data[1];
  const QByteArray text(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
  const Outcome whole = Read(text, maxHead, [&] { return text.size(); });
  const Outcome bytes = Read(text, maxHead, [] { return qsizetype(1); });
  unsigned x = cut;
  const Outcome pieces = Read(text, maxHead, [&] {
    x = x * 1103515245u + 12345u;
    return qsizetype(1 + (x >> 16) % (cut + 1));
  });
  // A line longer than the line cap ends the answer only when it arrives in parts.
  if (text.size() <= 64 * 1024) {
    FUZZ_CHECK(bytes == whole);
    FUZZ_CHECK(pieces == whole);
  }
  return 0;
}
