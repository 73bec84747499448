#pragma once
// Server-sent events, the framing every streaming language-model service uses: the body is
// split into lines (LF, CRLF or CR), lines into fields, and a blank line ends an event. The
// network cuts the body anywhere, a line or even a CRLF in two, so the parser keeps what it has
// not finished between chunks.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::platform {

struct SseEvent {
  /// "message" unless an event: field named another type.
  std::string type = "message";
  /// The data: lines joined by "\n".
  std::string data;
  /// The last id: seen in the stream so far (kept across events, as a reconnect would send it).
  std::string lastEventId;
  /// A retry: field with a plain number, in milliseconds.
  std::optional<long long> retryMs;
};

class SseParser {
public:
  /// The events that `chunk` completes, in order.
  std::vector<SseEvent> feed(std::string_view chunk);
  /// Whether a started line or event is still waiting for its end; at the end of a stream that
  /// means the last event was cut off, and it is never delivered.
  bool pending() const;

private:
  void line(std::string_view text, std::vector<SseEvent>& out);

  std::string partial_;
  bool skipLf_ = false;
  bool started_ = false;
  bool sawField_ = false;
  std::string data_;
  bool hasData_ = false;
  std::string type_;
  std::string lastEventId_;
  std::optional<long long> retryMs_;
};

} // namespace folio::platform
