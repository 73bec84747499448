// The notebook store: search over words only, folder deletion, task filing and folder loading.

#include "planning/notebook_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace folio::planning {
namespace {

using ::testing::ElementsAre;

class NotebookStoreTest : public ::testing::Test {
protected:
  NotebookStore store{{[this] { return "t" + std::to_string(tick++); },
                       [this] { return "id" + std::to_string(nextId++); }}};
  int tick = 0;
  int nextId = 0;

  std::string note(std::string title, std::string content,
                   const std::optional<std::string>& folder = std::nullopt) {
    const std::string id = store.addItem(folder);
    ItemChanges changes;
    changes.title = std::move(title);
    changes.content = std::move(content);
    store.updateItem(id, changes);
    return id;
  }

  std::vector<std::string> filtered() const {
    std::vector<std::string> ids;
    for (const NotebookItem* item : store.getFilteredItems())
      ids.push_back(item->title);
    return ids;
  }
};

TEST_F(NotebookStoreTest, SearchLooksAtTitleAndWordsNeverMarkup) {
  note("Harbour", "<p>The <span style=\"font-size: 18px\">lighthouse</span> keeper</p>");
  note("Span of years", "<p>Nothing here</p>");
  note("Recipes", "<p><strong>Ä</strong>pfel &amp; pears</p>");
  struct Case {
    const char* query;
    std::vector<std::string> titles;
  };
  const std::vector<Case> cases = {
      {"span", {"Span of years"}},    // markup never matches
      {"font-size", {}},              // nor attribute text
      {"  LIGHTHOUSE ", {"Harbour"}}, // trimmed, case-insensitive
      {"keeper", {"Harbour"}},        // text after a closed span
      {"äpfel & p", {"Recipes"}},     // folded non-ASCII letters, entities as text
      {"strong", {}},
      {"", {"Harbour", "Span of years", "Recipes"}},
  };
  for (const Case& c : cases) {
    store.setSearchQuery(c.query);
    EXPECT_EQ(filtered(), c.titles) << c.query;
  }
}

TEST_F(NotebookStoreTest, TagFiltersNeedEveryTagAndFolderLimits) {
  const std::string folder = store.addFolder(std::nullopt, "Research");
  const std::string a = note("A", "", folder);
  const std::string b = note("B", "");
  ItemChanges tags;
  tags.tags = std::vector<std::string>{"place", "todo", "place"};
  store.updateItem(a, tags);
  tags.tags = std::vector<std::string>{"place"};
  store.updateItem(b, tags);
  EXPECT_EQ(store.findItem(a)->tags, (std::vector<std::string>{"place", "todo"}));
  EXPECT_THAT(store.getAllTags(), ElementsAre("place", "todo"));

  store.setActiveFolder(std::nullopt);
  store.toggleFilterTag("place");
  EXPECT_THAT(filtered(), ElementsAre("A", "B"));
  store.toggleFilterTag("todo");
  EXPECT_THAT(filtered(), ElementsAre("A"));
  store.setFilterTags({});
  store.setActiveFolder(folder);
  EXPECT_THAT(filtered(), ElementsAre("A"));
}

TEST_F(NotebookStoreTest, DeletingAFolderKeepsItsNotesAndSubfolders) {
  const std::string top = store.addFolder(std::nullopt, "Top");
  const std::string doomed = store.addFolder(top, "Doomed");
  const std::string child = store.addFolder(doomed, "Child");
  const std::string grandchild = store.addFolder(child, "Grandchild");
  std::vector<std::string> notes;
  for (const char* title : {"one", "two", "three"})
    notes.push_back(note(title, "", doomed));
  const std::vector<int> orders = {store.findItem(notes[0])->order, store.findItem(notes[1])->order,
                                   store.findItem(notes[2])->order};
  store.markItemSaved(notes[0]);
  store.markItemSaved(notes[1]);
  store.markItemSaved(notes[2]);

  ASSERT_TRUE(store.deleteFolder(doomed));
  EXPECT_EQ(store.findFolder(doomed), nullptr);
  EXPECT_EQ(store.findFolder(child)->parentId, top);
  EXPECT_EQ(store.findFolder(grandchild)->parentId, child);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const NotebookItem* item = store.findItem(notes[i]);
    EXPECT_FALSE(item->folderId.has_value());
    EXPECT_EQ(item->order, orders[i]);
    EXPECT_EQ(store.dirtyItemIds().count(notes[i]), 1u);
  }
  EXPECT_TRUE(store.foldersDirty());
}

TEST_F(NotebookStoreTest, MissingOrCyclicParentsShowAtTheTop) {
  const OrderedJson folders = OrderedJson::parse(R"([
    {"id": "a", "name": "A", "parentId": "b", "order": 0, "createdAt": "x"},
    {"id": "b", "name": "B", "parentId": "a", "order": 1, "createdAt": "x"},
    {"id": "c", "name": "C", "parentId": "gone", "order": 2, "createdAt": "x"},
    {"id": "d", "name": "D", "parentId": "c", "order": 3, "createdAt": "x", "colour": "red"}
  ])");
  store.load({}, &folders);
  EXPECT_FALSE(store.shownParent(*store.findFolder("a")).has_value());
  EXPECT_FALSE(store.shownParent(*store.findFolder("b")).has_value());
  EXPECT_FALSE(store.shownParent(*store.findFolder("c")).has_value());
  EXPECT_EQ(store.shownParent(*store.findFolder("d")), "c");
  EXPECT_FALSE(store.foldersDirty());
  // Unknown keys of a folder survive; a folder can never move under its own subfolder.
  EXPECT_EQ(store.foldersValue()[3]["colour"], "red");
  EXPECT_FALSE(store.updateFolder("c", std::nullopt, std::optional<std::string>("d")));
}

TEST_F(NotebookStoreTest, FoldersWithoutOrderAreSortedByName) {
  const OrderedJson folders = OrderedJson::parse(R"([
    {"id": "1", "name": "pears"}, {"id": "2", "name": "Apples"}, {"id": "3", "name": "figs"}
  ])");
  store.load({}, &folders);
  std::vector<std::string> names;
  for (const NotebookFolder& f : store.folders())
    names.push_back(f.name + ":" + std::to_string(f.order));
  EXPECT_THAT(names, ElementsAre("Apples:0", "figs:1", "pears:2"));
  EXPECT_TRUE(store.foldersDirty());
}

TEST(TaskFiling, IntoTheContentTree) {
  struct Case {
    const char* content;
    const char* text;
    const char* expected;
  };
  const char* task = R"(<ul data-type="taskList"><li data-type="taskItem" data-checked="false">)";
  const std::vector<Case> cases = {
      {"", "Check the tide",
       R"(<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>Check the tide</p></li></ul>)"},
      {"<p>Notes</p><ul><li><p>one</p></li></ul>", "two",
       "<p>Notes</p><ul><li><p>one</p></li><li><p>two</p></li></ul>"},
      {R"(<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>done</p></li></ul>)",
       "next",
       R"(<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>done</p></li><li data-type="taskItem" data-checked="false"><p>next</p></li></ul>)"},
      // A list that is not last, or a closing tag in the text, changes nothing of the search.
      {"<ul><li><p>a</p></li></ul><p>after</p>", "b</ul>",
       R"(<ul><li><p>a</p></li></ul><p>after</p><ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>b&lt;/ul&gt;</p></li></ul>)"},
      {"<ol><li><p>first</p></li></ol>", "x < y & \"z\"",
       R"(<ol><li><p>first</p></li></ol><ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>x &lt; y &amp; "z"</p></li></ul>)"},
  };
  (void)task;
  for (const Case& c : cases)
    EXPECT_EQ(appendTaskToContent(c.content, c.text), c.expected) << c.content;
}

TEST_F(NotebookStoreTest, BodiesAreReadAtTheirFirstUseOrAheadOfTheSearch) {
  std::vector<LoadedItem> files;
  for (const char* id : {"one", "two", "three"}) {
    files.push_back({std::string("knowledge/notebook/") + id + ".json",
                     OrderedJson{{"id", id},
                                 {"title", id},
                                 {"content", std::string("<p>harbour <b>") + id + "</b></p>"}}});
  }
  store.load(std::move(files), nullptr);
  EXPECT_FALSE(store.findItem("one")->contentRead);
  EXPECT_FALSE(store.toJson()["items"][0].contains("content"));
  EXPECT_EQ(store.prepareSearch(0), 3u); // counts, reads nothing
  EXPECT_EQ(store.prepareSearch(2), 1u);
  EXPECT_TRUE(store.findItem("two")->contentRead);
  EXPECT_FALSE(store.findItem("three")->contentRead);
  EXPECT_EQ(NotebookStore::contentOf(*store.findItem("three")),
            "<p>harbour <strong>three</strong></p>");
  // A search reads what is still unread; its answer is the same either way.
  store.setSearchQuery("THREE");
  EXPECT_THAT(filtered(), ElementsAre("three"));
  EXPECT_EQ(store.prepareSearch(5), 0u);
}

TEST_F(NotebookStoreTest, NewNoteWithTaskAndReordering) {
  const std::string a = note("a", "");
  const std::string b = note("b", "");
  const std::string c = store.addItemWithTask(std::nullopt, "c", "Call <Ann>");
  EXPECT_NE(NotebookStore::contentOf(*store.findItem(c)).find("Call &lt;Ann&gt;"),
            std::string::npos);
  EXPECT_THAT(filtered(), ElementsAre("a", "b", "c"));
  ASSERT_TRUE(store.reorderItems(c, a));
  EXPECT_THAT(filtered(), ElementsAre("c", "a", "b"));
  store.setSearchQuery("ann");
  EXPECT_THAT(filtered(), ElementsAre("c"));
  (void)b;
}

TEST_F(NotebookStoreTest, DeletingQueuesTheFileAndLoadKeepsUnknownKeys) {
  store.load({{"knowledge/notebook/harbour-abc123.json",
               OrderedJson::parse(R"({"id": "abc123xyz", "title": "Harbour", "mood": "grey",
                                      "content": "<p onclick=\"x()\">Hi<script>bad()</script></p>",
                                      "tags": ["sea"], "order": 4})")},
              {"knowledge/notebook/broken.json", OrderedJson::parse("[1, 2]")}},
             nullptr);
  const NotebookItem* item = store.findItem("abc123xyz");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(NotebookStore::contentOf(*item), "<p>Hi</p>");
  ItemChanges changes;
  changes.title = "Harbour at dusk";
  store.updateItem(item->id, changes);
  const OrderedJson written = store.itemFileValue(*store.findItem("abc123xyz"));
  EXPECT_EQ(written["mood"], "grey");
  EXPECT_EQ(written["title"], "Harbour at dusk");
  ASSERT_TRUE(store.deleteItem("abc123xyz"));
  EXPECT_THAT(store.deletedFiles(), ElementsAre("knowledge/notebook/harbour-abc123.json"));
  EXPECT_TRUE(store.isDirty());
}

TEST(ResearchMimeType, ByExtension) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"a.PDF", "application/pdf"},
      {"b.jpeg", "image/jpeg"},
      {"c.svg", "image/svg+xml"},
      {"d.htm", "text/html"},
      {"e.mhtml", "message/rfc822"},
      {"f.md", "text/markdown"},
      {"g.rtf", "text/rtf"},
      {"h", "application/octet-stream"},
      {"i.exe", "application/octet-stream"}};
  for (const auto& [name, type] : cases)
    EXPECT_EQ(researchMimeType(name), type) << name;
}

} // namespace
} // namespace folio::planning
