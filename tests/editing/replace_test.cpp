/*
 * Checks whole-word replacement, first on single HTML strings and then across a loaded manuscript.
 * A match is judged on the text of a block with its formatting ignored, and a neighbouring word
 * character on either side rules it out. Changed HTML is written anew by the content writer, so
 * expected markup is put through the same parser and writer before comparing. At manuscript level
 * the scenes are searched, and those that changed get new word counts, timestamps and dirty marks.
 */
#include "editing/word_replace.h"

#include "editor_fixture.h"

#include "content/html_parser.h"
#include "content/html_writer.h"

namespace folio::editing::testing {
namespace {

// Gives expected HTML the spelling that the writer produces, so that a comparison fails on content
// and not on equivalent markup.
std::string canonical(std::string_view html) {
  return content::writeHtml(content::parseHtml(html));
}

TEST(WordReplace, WholeWordsOnlyInTextNeverInMarkup) {
  struct Case {
    const char* name;
    const char* html;
    const char* needle;
    const char* replacement;
    // A null pointer means that the result must equal the input exactly, without even being
    // rewritten by the writer.
    const char* expected; // none: unchanged
    int count;
  };
  // Boundaries are judged across formatting: in con<strong>cat</strong>enate the neighbours are
  // "n" and "e", so nothing matches, while c<strong>at</strong> reads as "cat" and its replacement
  // lands in the strong run. A boundary is needed only where the needle itself has a word
  // character at that end: "Mr." may be followed by anything, but in "AMr." the "A" before the "M"
  // blocks it.
  const std::vector<Case> cases = {
      {"whole word, case-sensitive", "<p>The cat sat on a category. Cat!</p>", "cat", "dog",
       "<p>The dog sat on a category. Cat!</p>", 1},
      {"every occurrence, several blocks",
       "<p>cat, cat</p><h2>cat</h2><ul><li><p>cat</p></li></ul>", "cat", "dog",
       "<p>dog, dog</p><h2>dog</h2><ul><li><p>dog</p></li></ul>", 4},
      {"apostrophes and hyphens end a word", "<p>the cat's cat-like</p>", "cat", "dog",
       "<p>the dog's dog-like</p>", 2},
      {"formatting inside a longer word is no boundary", "<p>con<strong>cat</strong>enate</p>",
       "cat", "dog", nullptr, 0},
      {"a word split by formatting is still that word", "<p>c<strong>at</strong> sat</p>", "cat",
       "dog", "<p><strong>dog</strong> sat</p>", 1},
      {"formatted word", "<p>a <em>cat</em> here</p>", "cat", "dog", "<p>a <em>dog</em> here</p>",
       1},
      {"accented letters are letters", "<p>café caf</p>", "caf", "X", "<p>café X</p>", 1},
      {"sharp s is a letter", "<p>Straße Stra</p>", "Stra", "Weg", "<p>Straße Weg</p>", 1},
      {"a word ending in an accented letter", "<p>un café, café-crème</p>", "café", "thé",
       "<p>un thé, thé-crème</p>", 2},
      {"other scripts", "<p>кот котик кот</p>", "кот", "пёс", "<p>пёс котик пёс</p>", 2},
      {"digits are word characters", "<p>cat2 2cat cat</p>", "cat", "dog", "<p>cat2 2cat dog</p>",
       1},
      {"regular expression characters are literal", "<p>abc a.c (x) a+b</p>", "a.c", "Z",
       "<p>abc Z (x) a+b</p>", 1},
      {"a needle ending in punctuation needs no boundary after it", "<p>Mr. Smith, AMr. x</p>",
       "Mr.", "Mister", "<p>Mister Smith, AMr. x</p>", 1},
      {"the replacement is text, never markup", "<p>a cat</p>", "cat", "<b>bold</b> & co",
       "<p>a &lt;b&gt;bold&lt;/b&gt; &amp; co</p>", 1},
      {"attributes are never searched", "<p><a href=\"https://cat.example/cat\">a cat</a></p>",
       "cat", "dog", "<p><a href=\"https://cat.example/cat\">a dog</a></p>", 1},
      {"tag names are never searched", "<p><strong>strong</strong> words</p>", "strong", "weak",
       "<p><strong>weak</strong> words</p>", 1},
      {"line breaks separate words", "<p>cat<br>cat</p>", "cat", "dog", "<p>dog<br>dog</p>", 2},
      {"an empty replacement removes the word", "<p>the cat sat</p>", "cat", "", "<p>the sat</p>",
       1},
      {"an empty needle replaces nothing", "<p>the cat</p>", "", "x", nullptr, 0},
      {"no match leaves the markup as it was", "<p>dog</p>", "cat", "x", nullptr, 0},
      {"code blocks hold text too", "<pre><code>cat = 1</code></pre>", "cat", "dog",
       "<pre><code>dog = 1</code></pre>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WordReplacement r = replaceWholeWordInHtml(c.html, c.needle, c.replacement);
    EXPECT_EQ(r.count, c.count);
    if (c.expected)
      EXPECT_EQ(r.html, canonical(c.expected));
    else
      EXPECT_EQ(r.html, c.html);
  }
}

TEST(WordReplace, AReplacementKeepsTheCommentAnchorItCrosses) {
  const char* html = "<p>c<span data-comment-id=\"k1\" class=\"comment-highlight\">at</span> "
                     "sat</p>";
  const WordReplacement r = replaceWholeWordInHtml(html, "cat", "dog");
  ASSERT_EQ(r.count, 1);
  // The result is parsed again so that the mark can be checked directly, whatever way the writer
  // spells the span.
  const content::Document doc = content::parseHtml(r.html);
  ASSERT_EQ(doc.blocks.size(), 1u);
  const auto& inlines = doc.blocks[0].children;
  ASSERT_FALSE(inlines.empty());
  // The word began outside the comment and ended inside it; the whole replacement takes the mark,
  // so the comment keeps its place in the text.
  EXPECT_EQ(inlines[0].text, "dog");
  ASSERT_EQ(inlines[0].marks.size(), 1u);
  EXPECT_EQ(inlines[0].marks[0].type, content::MarkType::Comment);
  EXPECT_EQ(inlines[0].marks[0].value, "k1");
}

TEST(WordReplace, WordCharacters) {
  // The last one is a combining acute accent. Counting it as a word character keeps a letter
  // followed by a separate accent from ending the word early.
  for (char32_t cp : {U'a', U'Z', U'7', U'_', U'é', U'ß', U'ж', U'中', U'\u0301'}) {
    // The cast prints the code point as a number when a check fails.
    EXPECT_TRUE(isWordCharacter(cp)) << static_cast<std::uint32_t>(cp);
  }
  for (char32_t cp : {U' ', U'-', U'\'', U'\u2019', U'.', U'\u00A0', U'<', U'&'}) {
    EXPECT_FALSE(isWordCharacter(cp)) << static_cast<std::uint32_t>(cp);
  }
}

class ReplaceInManuscript : public EditorTest {};

TEST_F(ReplaceInManuscript, CountsReplacementsAndScenesAndRecountsWords) {
  ProjectData data = sampleProject();
  // Indexes 0, 3 and 6 are the scenes a1, b1 and u1. The capital "Cat" in u1 and the front matter
  // text are there to stay unchanged.
  data.scenes[0].content = "<p>The cat and the other cat.</p>";
  data.scenes[3].content = "<p>A category of <em>cat</em>.</p>";
  data.scenes[6].content = "<p>Cat</p>";
  data.frontMatter[0].content = "<p>cat</p>";
  load(data);

  const auto replaced = state.replaceInManuscript("cat", "big dog");
  ASSERT_TRUE(replaced.ok());
  // Two in a1 and one in b1; "category" does not count.
  EXPECT_EQ(replaced.value.totalReplacements, 3);
  EXPECT_EQ(replaced.value.affectedScenes, 2);
  EXPECT_EQ(state.findScene("a1")->content, canonical("<p>The big dog and the other big dog.</p>"));
  // The new text is "The big dog and the other big dog.", eight words where there were six,
  // because each replacement adds one.
  EXPECT_EQ(state.findScene("a1")->wordCount, 8);
  EXPECT_EQ(state.findScene("b1")->wordCount, 5);
  // Compared with the raw string, since a scene without a match must not be rewritten.
  EXPECT_EQ(state.findScene("u1")->content, "<p>Cat</p>");
  EXPECT_EQ(state.getSectionById("f1")->content, "<p>cat</p>"); // scenes only
  EXPECT_EQ(dirtyScenes(), IdSet({"a1", "b1"}));
  EXPECT_EQ(state.findScene("a1")->modifiedAt, "2024-01-01T00:00:00.001Z");
  EXPECT_EQ(replaced.changes.scenes, IdSet({"a1", "b1"}));

  // An empty needle is a successful call that does nothing, so no scene is reported as changed.
  const auto none = state.replaceInManuscript("", "x");
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.value.totalReplacements, 0);
  EXPECT_TRUE(none.changes.empty());

  // The byte 0xFF cannot occur in UTF-8, so this needle is refused as an invalid argument instead
  // of simply finding nothing.
  const auto invalid = state.replaceInManuscript(std::string("\xff"), "x");
  ASSERT_FALSE(invalid.ok());
  EXPECT_EQ(invalid.error->code, codes::kInvalidArgument);
}

} // namespace
} // namespace folio::editing::testing
