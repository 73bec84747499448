// Names on disk: the slug rule, chapter folders, scene and section files, side records with
// clash suffixes, and the names that come from ids.

#include "storage/folder_format.h"

#include <gtest/gtest.h>

#include <set>

namespace folio::storage {
namespace {

// Checks the rules that turn titles, types and ids into names on disk, by comparing exact results.
// Title rules build on the slug, so later tests lean on what the first one fixes. The chapter and
// side-record tests hold a set of names handed out so far and pass a lookup into it, which makes
// their assertions depend on order: moving or removing one changes the suffixes expected further
// down.
TEST(ProjectFormatNaming, Slugify) {
  // Letters outside ASCII are dropped, not replaced by a base letter, so "Café" gives "caf", while
  // the no-break and ideographic spaces count as whitespace and become a hyphen. The Kelvin sign
  // survives because its lower case is a plain k. Dots and slashes vanish without leaving a
  // separator.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Chapter One: The Storm!", "chapter-one-the-storm"},
      {"Café Noir", "caf-noir"},
      {"  Hello   World  ", "hello-world"},
      {"???", ""},
      {"a - b", "a-b"},
      {"a ? b", "a-b"},
      {"snake_case Title", "snake_case-title"},
      {"--x--", "x"},
      {"Tab\tand\nline", "tab-and-line"},
      {"non\xC2\xA0"
       "break",
       "non-break"},
      {"ideographic\xE3\x80\x80space", "ideographic-space"},
      {"日本語", ""},
      {"ÀÉÎ", ""},
      {"Vol. 2.5", "vol-25"},
      {"../etc/passwd", "etcpasswd"},
      {".hidden", "hidden"},
      {"KELVIN \xE2\x84\xAA", "kelvin-k"},
      {"", ""},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(slugify(input), expected) << input;
}

TEST(ProjectFormatNaming, ChapterFolders) {
  std::set<std::string> taken;
  auto isTaken = [&](const std::string& n) { return taken.count(n) > 0; };
  // chapterDirName just asks whether a name is taken, so the helper has to record each result for
  // the next call to see it.
  auto assign = [&](std::string_view title, std::string_view type) {
    std::string name = chapterDirName(title, type, isTaken);
    taken.insert(name);
    return name;
  };
  EXPECT_EQ(assign("Chapter One: The Storm!", "chapter"), "chapter-one-the-storm");
  EXPECT_EQ(assign("Chapter One: The Storm!", "chapter"), "chapter-one-the-storm-2");
  EXPECT_EQ(assign("Chapter One: The Storm!", "chapter"), "chapter-one-the-storm-3");
  EXPECT_EQ(assign("???", "epilogue"), "epilogue");
  EXPECT_EQ(assign("", ""), "chapter");
  EXPECT_EQ(assign("", "chapter"), "chapter-2");
  // A type without a slug is used as it is only when it is a plain stored name.
  EXPECT_EQ(assign("???", "пролог"), "пролог");
  // ".." has no slug and is no stored name, so the last fallback "chapter" applies; "chapter" and
  // "chapter-2" are already in the set, which gives 3.
  EXPECT_EQ(assign("???", ".."), "chapter-3");
  EXPECT_EQ(assign("???", ".hidden"), "hidden");
  EXPECT_EQ(assign("???", "_unassigned"), "_unassigned");
  EXPECT_EQ(chapterDirBaseName("", "日本"), "日本");
  EXPECT_EQ(chapterDirBaseName("", "a/b"), "ab");
  EXPECT_EQ(chapterDirBaseName("", "\xC3\xA9/"), "chapter");
}

TEST(ProjectFormatNaming, SceneAndSectionFiles) {
  // The order counts from zero and the file number from one, padded to three digits: order 11
  // becomes 012.
  EXPECT_EQ(sceneFileName(11, "Café Noir"), "012--caf-noir.md");
  EXPECT_EQ(sceneFileName(0, "Arrival"), "001--arrival.md");
  EXPECT_EQ(sceneFileName(1, ""), "002--untitled.md");
  EXPECT_EQ(sceneFileName(1, "???"), "002--untitled.md");
  // Past 999 the number grows a digit instead of being cut.
  EXPECT_EQ(sceneFileName(999, "x"), "1000--x.md");
  EXPECT_EQ(sectionFileName(0, "title-page"), "001--title-page.md");
  EXPECT_EQ(sectionFileName(2, "Also By"), "003--also-by.md");
  EXPECT_EQ(sectionFileName(0, ""), "001--section.md");
}

TEST(ProjectFormatNaming, SideRecordsNeverShareAName) {
  std::set<std::string> taken;
  auto isTaken = [&](const std::string& n) { return taken.count(n) > 0; };
  auto assign = [&](std::string_view name, std::optional<std::string> current = std::nullopt) {
    std::string file = sideRecordFileName(name, "character", current, isTaken);
    taken.insert(file);
    return file;
  };
  EXPECT_EQ(assign("Anna"), "anna.json");
  EXPECT_EQ(assign("anna"), "anna-2.json");
  EXPECT_EQ(assign("New Character"), "new-character.json");
  EXPECT_EQ(assign("New Character"), "new-character-2.json");
  EXPECT_EQ(assign("Михаил"), "character.json");
  EXPECT_EQ(assign("李"), "character-2.json");
  EXPECT_EQ(assign(""), "character-3.json");
  // A name that already fits the record's name is kept; any other is replaced.
  EXPECT_EQ(assign("Bob", std::string("bob-7.json")), "bob-7.json");
  // A kept suffix must have the form the rule itself produces, so "01" with its leading zero does
  // not fit. The plain "bob.json" is still free because the line above took "bob-7.json".
  EXPECT_EQ(assign("Bob", std::string("bob-01.json")), "bob.json");
  EXPECT_EQ(assign("Carl", std::string("Carl.json")), "carl.json");
  EXPECT_EQ(assign("Dora", std::string("anna.json")), "dora.json");
  // A current name another record holds is not kept.
  EXPECT_EQ(assign("Anna", std::string("anna.json")), "anna-3.json");
  // A null lookup is accepted and yields the plain name.
  EXPECT_EQ(sideRecordFileName("", "location", std::nullopt, nullptr), "location.json");
}

TEST(ProjectFormatNaming, NamesFromIds) {
  EXPECT_EQ(notebookFileName("My Note", "abcdefghij").value(), "my-note-abcdef.json");
  EXPECT_EQ(notebookFileName("", "abcdefghij").value(), "item-abcdef.json");
  // An unfit id is an error, not something to slug into shape.
  EXPECT_FALSE(notebookFileName("x", "../../etc").ok());
  EXPECT_FALSE(notebookFileName("x", "").ok());
  EXPECT_EQ(chatFileName("abcdefghijkl").value(), "chat-abcdefgh.json");
  EXPECT_FALSE(chatFileName("ab/cd").ok());
  EXPECT_EQ(templateFileName("my-template").value(), "my-template.json");
  EXPECT_FALSE(templateFileName(".hidden").ok());
  EXPECT_FALSE(templateFileName("../x").ok());
  EXPECT_FALSE(templateFileName("").ok());
}

TEST(ProjectFormatNaming, StoredNames) {
  for (const char* good : {"a.md", "chapter-2", "日本", "photo..jpg"})
    EXPECT_TRUE(isStoredName(good)) << good;
  for (const char* bad : {"", ".", "..", ".hidden", "a/b", "a\\b", "../x", "\xFF"}) {
    EXPECT_FALSE(isStoredName(bad)) << bad;
  }
}

TEST(ProjectFormatNaming, TitleFromFolderName) {
  EXPECT_EQ(titleFromDirname("the-long-night"), "The Long Night");
  // The first letter is raised beyond ASCII too.
  EXPECT_EQ(titleFromDirname("élan-vital"), "Élan Vital");
  EXPECT_EQ(titleFromDirname("chapter"), "Chapter");
}

} // namespace
} // namespace folio::storage
