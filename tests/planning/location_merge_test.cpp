// The location store's merges: a book location under a series location's name is suggested as a
// merge into the shared record, the merge keeps every field of both and holds the duplicate's
// file for the next save, and a dismissed pair stays dismissed through a reload.

#include "planning/locations.h"

#include <gtest/gtest.h>

#include <set>

namespace folio::planning {
namespace {

class LocationMergeTest : public ::testing::Test {
protected:
  // The clock is one second later on each call, so a stamp is new each time; the single digit
  // allows ten calls per test.
  LocationStore store{RecordList::Options{
      [this] { return "2026-01-01T00:00:0" + std::to_string(tick++) + ".000Z"; }}};
  int tick = 0;

  // series tells whether the record was read from the series or from the book. The path cannot:
  // both can hold a file under the same relative path, as in the first case below.
  static ReferenceRecord record(const std::string& json, std::string path, bool series = false) {
    return ReferenceRecord{OrderedJson::parse(json), std::move(path), series};
  }
  // The id must be in the store. The reference is into its records, so rely on it only until they
  // change.
  const OrderedJson& value(const std::string& id) { return store.find(id)->value; }
};

TEST_F(LocationMergeTest, SuggestsOnlyBookRecordsNamedLikeASeriesRecord) {
  struct Case {
    const char* what;
    std::vector<ReferenceRecord> records;
    std::vector<DuplicateSuggestion> expected;
  };
  // The series record is the primary wherever it stands in the list. A record without a scope, not
  // read from the series, counts as the book's. Names are compared trimmed and in any case, but
  // the reason quotes the book's name as written, spaces included.
  const std::vector<Case> cases = {
      {"a book record named like a series one, in another case and with spaces",
       {record(R"({"id":"s","name":"Harbour","scope":"series"})", "reference/locations/h.json",
               true),
        record(R"({"id":"b","name":" harbour ","scope":"book"})", "reference/locations/h.json")},
       {{"s", "b", "\" harbour \" is also a series location"}}},
      {"the book record listed first still merges into the series record",
       {record(R"({"id":"b","name":"Harbour"})", "reference/locations/h.json"),
        record(R"({"id":"s","name":"HARBOUR","scope":"series"})", "reference/locations/h.json",
               true)},
       {{"s", "b", "\"Harbour\" is also a series location"}}},
      {"two book records of one name are no suggestion",
       {record(R"({"id":"a","name":"Harbour","scope":"book"})", "reference/locations/a.json"),
        record(R"({"id":"b","name":"Harbour"})", "reference/locations/b.json")},
       {}},
      {"two series records of one name are no suggestion",
       {record(R"({"id":"s","name":"Harbour","scope":"series"})", "reference/locations/s.json",
               true),
        record(R"({"id":"t","name":"Harbour","scope":"series"})", "reference/locations/t.json",
               true)},
       {}},
      {"empty names match nothing",
       {record(R"({"id":"s","name":" ","scope":"series"})", "reference/locations/s.json", true),
        record(R"({"id":"b","name":""})", "reference/locations/b.json")},
       {}},
      {"different names",
       {record(R"({"id":"s","name":"Harbour","scope":"series"})", "reference/locations/s.json",
               true),
        record(R"({"id":"b","name":"Harbour Road"})", "reference/locations/b.json")},
       {}},
  };
  for (const Case& c : cases) {
    // Each load replaces the records and suggestions of the case before, so one store serves the
    // whole table.
    store.loadLocations(c.records);
    EXPECT_EQ(store.duplicateSuggestions(), c.expected) << c.what;
    // The JSON form carries the suggestions too, so their number must agree there.
    EXPECT_EQ(store.toJson()["duplicateSuggestions"].size(), c.expected.size()) << c.what;
  }
}

TEST_F(LocationMergeTest, SuggestionsFollowRenamesAndSharing) {
  store.loadLocations({record(R"({"id":"s","name":"Harbour","scope":"series"})",
                              "reference/locations/s.json", true),
                       record(R"({"id":"b","name":"Quay"})", "reference/locations/quay.json")});
  EXPECT_TRUE(store.duplicateSuggestions().empty());
  // The rename alone must find the new pair; no detection is asked for here.
  ASSERT_TRUE(store.updateLocation("b", {{"name", "Harbour"}}).ok());
  ASSERT_EQ(store.duplicateSuggestions().size(), 1u);
  // Once shared with the series it is a series record itself: no longer a duplicate.
  ASSERT_TRUE(store.shareWithSeries("b"));
  EXPECT_TRUE(store.duplicateSuggestions().empty());
}

// The two names differ, so this pair is no suggestion: a merge takes the ids it is given and does
// not depend on one.
TEST_F(LocationMergeTest, MergeKeepsEveryFieldAndHoldsTheDuplicateFileForTheNextSave) {
  store.loadLocations(
      {record(R"({"id":"b","type":"location","name":"Harbour","description":"Grey water.",
                  "created":"c-b","modified":"m-b","scope":"book","portrait":"assets/images/b.png",
                  "tags":["coast"],"favouriteColour":"teal"})",
              "reference/locations/harbour.json"),
       record(R"({"id":"s","type":"location","name":"The Harbour","description":"",
                  "created":"c-s","modified":"m-s","scope":"series","portrait":null,
                  "tags":["coast","town"]})",
              "reference/locations/the-harbour.json", true),
       record(R"({"id":"x","name":"Lighthouse"})", "reference/locations/lighthouse.json")});
  // b is about to vanish, so the selection has to pass to s.
  ASSERT_TRUE(store.setActive("b"));
  ASSERT_TRUE(store.mergeLocation("s", "b").ok());
  EXPECT_EQ(store.records().size(), 2u);
  EXPECT_EQ(store.find("b"), nullptr);
  EXPECT_EQ(store.activeId(), "s");
  const OrderedJson& s = value("s");
  EXPECT_EQ(s["id"], "s");
  // Identity stays with the primary: id, name, scope and created are neither joined nor replaced,
  // though b has its own.
  EXPECT_EQ(s["name"], "The Harbour");
  EXPECT_EQ(s["scope"], "series");
  EXPECT_EQ(s["created"], "c-s");
  EXPECT_NE(s["modified"], "m-s"); // stamped now
  // An empty text or null in the primary is filled from the duplicate; lists are united, so coast
  // appears once; a key only the duplicate has is carried over.
  EXPECT_EQ(s["description"], "Grey water.");
  EXPECT_EQ(s["portrait"], "assets/images/b.png");
  EXPECT_EQ(s["tags"], OrderedJson::parse(R"(["coast","town"])"));
  EXPECT_EQ(s["favouriteColour"], "teal");
  EXPECT_EQ(store.dirtyIds(), std::set<std::string>{"s"});
  // The path waits under the primary's id. Removing the file before s is saved could lose the
  // fields taken from b.
  EXPECT_EQ(store.pendingRemovals().at("s"),
            std::vector<std::string>{"reference/locations/harbour.json"});
  EXPECT_TRUE(store.duplicateSuggestions().empty());

  // Both descriptions are kept when both hold one.
  store.loadLocations({record(R"({"id":"p","name":"Quay","description":"Stone steps."})",
                              "reference/locations/q.json"),
                       record(R"({"id":"d","name":"quay","description":"Boats at dawn."})",
                              "reference/locations/q2.json")});
  // Two book records may be merged although the store would not suggest it.
  ASSERT_TRUE(store.mergeLocation("p", "d").ok());
  EXPECT_EQ(value("p")["description"], "Stone steps.\n\nBoats at dawn.");
  EXPECT_EQ(value("p")["name"], "Quay");
}

// A series record is shared beyond this book, so merging it into a book record would take it away
// from the series.
TEST_F(LocationMergeTest, NeverMergesASeriesRecordAway) {
  const std::vector<ReferenceRecord> records = {
      record(R"({"id":"s","name":"Harbour","scope":"series"})", "reference/locations/s.json", true),
      record(R"({"id":"b","name":"Harbour"})", "reference/locations/b.json"),
      // Read from the book but already marked to be shared: still a series record.
      record(R"({"id":"t","name":"Quay","scope":"series"})", "reference/locations/t.json")};
  struct Case {
    const char* primary;
    const char* duplicate;
    const char* code;
  };
  // A record counts as the series' either because it was read from there, like s, or by its scope,
  // like t. Both are refused as the duplicate with invalid_argument, as is a merge with itself; an
  // unknown id on either side gives not_found.
  for (const Case& c : {Case{"b", "s", "invalid_argument"}, Case{"b", "t", "invalid_argument"},
                        Case{"s", "s", "invalid_argument"}, Case{"s", "zz", "not_found"},
                        Case{"zz", "b", "not_found"}}) {
    // Reloaded for each case, so the checks below see only what this refusal left behind.
    store.loadLocations(records);
    auto merged = store.mergeLocation(c.primary, c.duplicate);
    ASSERT_FALSE(merged.ok()) << c.primary << " <- " << c.duplicate;
    EXPECT_EQ(merged.error->code, c.code) << c.primary << " <- " << c.duplicate;
    EXPECT_NE(merged.error->message.find("location"), std::string::npos);
    EXPECT_EQ(store.records().size(), 3u);
    EXPECT_FALSE(store.isDirty());
    EXPECT_TRUE(store.pendingRemovals().empty());
  }
}

TEST_F(LocationMergeTest, ADismissedSuggestionStaysDismissedAfterAReload) {
  // Both b and c match s, so dismissing one shows that the other is left alone.
  store.loadLocations({record(R"({"id":"s","name":"Harbour","scope":"series","modified":"m0"})",
                              "reference/locations/s.json", true),
                       record(R"({"id":"b","name":"Harbour"})", "reference/locations/b.json"),
                       record(R"({"id":"c","name":"harbour"})", "reference/locations/c.json")});
  ASSERT_EQ(store.duplicateSuggestions().size(), 2u);
  EXPECT_FALSE(store.dismissDuplicateSuggestion("b", "s")); // not a suggestion
  EXPECT_FALSE(store.isDirty());
  ASSERT_TRUE(store.dismissDuplicateSuggestion("s", "b"));
  EXPECT_EQ(store.dirtyIds(), std::set<std::string>{"s"});
  // The primary holds the ids turned down, which is why s is dirty.
  EXPECT_EQ(value("s")[RecordList::kDismissedKey], OrderedJson::parse(R"(["b"])"));
  EXPECT_EQ(value("s")["modified"], "m0"); // no edit of the location
  ASSERT_EQ(store.duplicateSuggestions().size(), 1u);
  EXPECT_EQ(store.duplicateSuggestions()[0].duplicateId, "c");

  // Reopened from what the primary's file now holds.
  const OrderedJson saved = value("s");
  // saved is a copy, since loading replaces the record that value() refers to. With it the
  // dismissal returns and only c is suggested.
  store.loadLocations({ReferenceRecord{saved, "reference/locations/s.json", true},
                       record(R"({"id":"b","name":"Harbour"})", "reference/locations/b.json"),
                       record(R"({"id":"c","name":"harbour"})", "reference/locations/c.json")});
  ASSERT_EQ(store.duplicateSuggestions().size(), 1u);
  EXPECT_EQ(store.duplicateSuggestions()[0].duplicateId, "c");
}

TEST_F(LocationMergeTest, DeletingAPrimaryHandsOverTheFilesMergedIntoIt) {
  store.loadLocations({record(R"({"id":"a","name":"A"})", "reference/locations/a.json"),
                       record(R"({"id":"b","name":"B"})", "reference/locations/b.json")});
  ASSERT_TRUE(store.mergeLocation("a", "b").ok());
  // Asking for the files also takes them out of the pending ones, so the caller is then the one
  // who knows of them; the check below depends on this call coming first.
  EXPECT_EQ(store.mergedFilesOf("a"), std::vector<std::string>{"reference/locations/b.json"});
  EXPECT_TRUE(store.pendingRemovals().empty());
}

} // namespace
} // namespace folio::planning
