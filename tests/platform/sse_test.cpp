/*
 * Feeds event streams to the SSE parser and compares the events that come out with a table.
 * Network reads can end anywhere, so each table stream is parsed whole, byte by byte and cut in
 * two at every position, always with the same events expected. The table also says whether an
 * unfinished event is left over. Retry values have a test of their own.
 */
#include "platform/sse.h"

#include <gtest/gtest.h>

using folio::platform::SseEvent;
using folio::platform::SseParser;

namespace {

// The fields compared for each event; rows that leave out `id` expect an empty one.
struct Expected {
  std::string type;
  std::string data;
  std::string id = {};
};

// Gathers the events of all pieces from one fresh parser. `pieceSize` must be above 0 or the loop
// would not advance; the last piece may be shorter, as 10 bytes by 4 give 4, 4 and 2.
std::vector<SseEvent> parseInPieces(std::string_view stream, std::size_t pieceSize) {
  SseParser parser;
  std::vector<SseEvent> out;
  for (std::size_t at = 0; at < stream.size(); at += pieceSize) {
    for (SseEvent& e : parser.feed(stream.substr(at, pieceSize)))
      out.push_back(std::move(e));
  }
  return out;
}

// A cut at 0 or at the full size feeds one empty piece, which must change nothing.
std::vector<SseEvent> parseSplitAt(std::string_view stream, std::size_t cut) {
  SseParser parser;
  std::vector<SseEvent> out = parser.feed(stream.substr(0, cut));
  for (SseEvent& e : parser.feed(stream.substr(cut)))
    out.push_back(std::move(e));
  return out;
}

} // namespace

TEST(SseParser, CaseTableHoldsWhereverTheStreamIsCut) {
  struct Case {
    const char* name;
    std::string stream;
    std::vector<Expected> events;
    bool pendingAtEnd = false;
  };
  // Three data lines "one", "two" and "" join to "one\ntwo\n", the last LF coming from the empty
  // line. A bare "id" line resets the carried id to empty. The byte-order mark is a literal of its
  // own because the "da" of "data" would be read as more hex digits of \xBF.
  const std::vector<Case> cases = {
      {"one event", "data: hello\n\n", {{"message", "hello"}}},
      {"CRLF endings", "event: delta\r\ndata: a\r\n\r\n", {{"delta", "a"}}},
      {"CR endings", "data: a\rdata: b\r\r", {{"message", "a\nb"}}},
      {"mixed endings", "data: a\r\n\ndata: b\r\r\n", {{"message", "a"}, {"message", "b"}}},
      {"data lines join with LF", "data: one\ndata: two\ndata:\n\n", {{"message", "one\ntwo\n"}}},
      {"only one space is stripped",
       "data:  two spaces\ndata:none\n\n",
       {{"message", " two spaces\nnone"}}},
      {"comments are skipped", ": ping\n\n: another\ndata: x\n: between\n\n", {{"message", "x"}}},
      {"an event without data is not sent", "event: ping\n\ndata: y\n\n", {{"message", "y"}}},
      {"the type resets after each event",
       "event: a\ndata: 1\n\ndata: 2\n\n",
       {{"a", "1"}, {"message", "2"}}},
      {"ids carry over",
       "id: 7\ndata: a\n\ndata: b\n\nid\ndata: c\n\n",
       {{"message", "a", "7"}, {"message", "b", "7"}, {"message", "c", ""}}},
      {"unknown fields are ignored", "foo: bar\ndata: z\nretry: soon\n\n", {{"message", "z"}}},
      {"a field name without colon", "data\n\n", {{"message", ""}}},
      {"a byte-order mark opens the stream",
       "\xEF\xBB\xBF"
       "data: bom\n\n",
       {{"message", "bom"}}},
      {"UTF-8 passes through",
       "data: \xC3\xA9t\xC3\xA9 \xE2\x80\x94\n\n",
       {{"message", "\xC3\xA9t\xC3\xA9 \xE2\x80\x94"}}},
      {"a last event without its blank line is held back",
       "data: a\n\ndata: cut",
       {{"message", "a"}},
       true},
      {"a finished line without the blank line is held back too", "data: a\n", {}, true},
      {"typical provider stream",
       "event: message_start\ndata: {\"type\":\"message_start\"}\n\n"
       "event: content_block_delta\ndata: {\"delta\":{\"text\":\"Hi\"}}\n\n"
       "data: [DONE]\n\n",
       {{"message_start", "{\"type\":\"message_start\"}"},
        {"content_block_delta", "{\"delta\":{\"text\":\"Hi\"}}"},
        {"message", "[DONE]"}}},
  };
  for (const Case& c : cases) {
    auto check = [&](const std::vector<SseEvent>& got, const std::string& how) {
      // Guards the indexing below. A failed ASSERT leaves only this lambda, so the other cuts and
      // cases still run.
      ASSERT_EQ(got.size(), c.events.size()) << c.name << " " << how;
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, c.events[i].type) << c.name << " " << how << " #" << i;
        EXPECT_EQ(got[i].data, c.events[i].data) << c.name << " " << how << " #" << i;
        EXPECT_EQ(got[i].lastEventId, c.events[i].id) << c.name << " " << how << " #" << i;
      }
    };
    check(parseInPieces(c.stream, c.stream.size()), "whole");
    check(parseInPieces(c.stream, 1), "byte by byte");
    // Both ends are included: the 13 bytes of "data: hello\n\n" get 14 cuts. In the CRLF row some
    // cuts fall between CR and LF, which must still count as one line ending.
    for (std::size_t cut = 0; cut <= c.stream.size(); ++cut)
      check(parseSplitAt(c.stream, cut), "cut at " + std::to_string(cut));

    // The helpers' parsers are gone by now, so a new one reads the stream to show what it still
    // holds.
    SseParser parser;
    (void)parser.feed(c.stream);
    EXPECT_EQ(parser.pending(), c.pendingAtEnd) << c.name;
  }
}

TEST(SseParser, RetryIsReadOnlyAsAPlainNumber) {
  SseParser parser;
  auto events = parser.feed("retry: 1500\ndata: a\n\nretry: -3\ndata: b\n\n");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].retryMs, 1500);
  // "-3" is ignored while its event still arrives, and the 1500 of the first event does not carry
  // over.
  EXPECT_FALSE(events[1].retryMs.has_value());
}
