/*
 * Turns a byte stream cut at arbitrary points into server-sent events. feed() collects bytes until
 * a line ending and hands each complete line to line(), which gathers fields and emits an event at
 * a blank line. Unfinished text and fields stay in the members between calls, so one parser serves
 * one stream and needs its chunks in order.
 */
#include "platform/sse.h"

namespace folio::platform {

// For example, "data: a\r" followed by "\ndata: b\n\n" gives one event with data "a\nb": the CR
// ends the first line and sets skipLf_, so the leading LF is not taken for a blank line.
std::vector<SseEvent> SseParser::feed(std::string_view chunk) {
  std::vector<SseEvent> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    const char c = chunk[i];
    if (skipLf_) {
      // The LF of a CRLF whose CR ended the previous chunk.
      skipLf_ = false;
      if (c == '\n') {
        start = i + 1;
        continue;
      }
    }
    if (c != '\n' && c != '\r')
      continue;
    partial_.append(chunk.substr(start, i - start));
    line(partial_, out);
    partial_.clear();
    if (c == '\r') {
      if (i + 1 < chunk.size()) {
        if (chunk[i + 1] == '\n')
          ++i;
      } else {
        skipLf_ = true;
      }
    }
    start = i + 1;
  }
  partial_.append(chunk.substr(start));
  return out;
}

bool SseParser::pending() const { return !partial_.empty() || sawField_; }

void SseParser::line(std::string_view text, std::vector<SseEvent>& out) {
  if (!started_) {
    started_ = true;
    // A byte-order mark may open the stream.
    if (text.starts_with("\xEF\xBB\xBF"))
      text.remove_prefix(3);
  }
  if (text.empty()) {
    // A blank line with no data field before it emits nothing but still clears the event type, so
    // that type cannot leak into the next event.
    if (hasData_) {
      SseEvent event;
      if (!type_.empty())
        event.type = type_;
      event.data = std::move(data_);
      event.lastEventId = lastEventId_;
      event.retryMs = retryMs_;
      out.push_back(std::move(event));
    }
    data_.clear();
    hasData_ = false;
    type_.clear();
    retryMs_.reset();
    sawField_ = false;
    return;
  }
  if (text.front() == ':')
    return; // a comment, often sent to keep the connection open
  sawField_ = true;
  const std::size_t colon = text.find(':');
  std::string_view name = text.substr(0, colon);
  std::string_view value;
  if (colon != std::string_view::npos) {
    value = text.substr(colon + 1);
    if (value.starts_with(' '))
      value.remove_prefix(1);
  }
  if (name == "data") {
    if (hasData_)
      data_ += '\n';
    data_.append(value);
    hasData_ = true;
  } else if (name == "event") {
    type_ = std::string(value);
  } else if (name == "id") {
    if (value.find('\0') == std::string_view::npos)
      lastEventId_ = std::string(value);
  } else if (name == "retry") {
    // At most 17 digits get through, which fits a long long, so stoll cannot throw.
    if (!value.empty() && value.size() < 18 &&
        value.find_first_not_of("0123456789") == std::string_view::npos)
      retryMs_ = std::stoll(std::string(value));
  }
  // Other field names are ignored, as the format asks.
}

} // namespace folio::platform
