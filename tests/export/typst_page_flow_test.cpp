// How the generated documents flow across pages, read back from the compiled PDF page by page
// with pdftotext: every word the author wrote is printed once, in order, however long the
// quotation or opening paragraph that holds it; and a heading, subtitle, scene header or
// scene-break ornament that reaches the foot of a page goes over with the lines after it
// rather than end the page.
#include "export/typst_content.h"
#include "export/typst_generator.h"
#include "typeset/typeset.h"

#include "typst_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <unistd.h>

namespace folio::exporting {
namespace {

using namespace testing;

// The font set is built once per process, by whichever test compiles first.
const bool kShippedFonts =
    (::setenv("FOLIOFORGE_FONTS_DIR", FOLIO_BUILD_DIR "/bin/resources/fonts", 0), true);

/// Words of plain letters only: no hyphen, digit or markup character, so a printed word
/// compares with its source word as it stands.
std::string prose(int words, std::uint32_t seed) {
  static const char* const vocabulary[] = {
      "amber",  "bracken", "cinder", "dune",   "ember",    "fallow", "gorse",  "heather",
      "inlet",  "juniper", "kelp",   "lichen", "marram",   "nettle", "osier",  "peat",
      "quarry", "rowan",   "sorrel", "thrift", "upland",   "vetch",  "willow", "yarrow",
      "alder",  "barley",  "clover", "dunlin", "eider",    "fern",   "gannet", "hazel",
      "ivy",    "kestrel", "linnet", "meadow", "nightjar", "oriole", "plover", "redpoll"};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(vocabulary) - 1);
  std::string out;
  for (int i = 0; i < words; ++i) {
    if (i > 0)
      out += ' ';
    out += vocabulary[pick(rng)];
  }
  return out;
}

std::string paragraph(const std::string& text) { return "<p>" + text + "</p>"; }

std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty())
        words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty())
    words.push_back(std::move(word));
  return words;
}

std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

/// The compiled book's pages, each as its non-empty lines without the page-number line.
struct Printed {
  std::string error;
  std::string pdf;
  std::vector<std::vector<std::string>> pages;

  std::vector<std::string> words() const {
    std::vector<std::string> all;
    for (const auto& page : pages)
      for (const std::string& line : page)
        for (std::string& word : wordsOf(line))
          all.push_back(std::move(word));
    return all;
  }
};

bool isPageNumber(const std::string& line) {
  return !line.empty() && std::all_of(line.begin(), line.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string trimmed(const std::string& line) {
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos)
    return {};
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

std::map<std::string, std::string> pictureFiles(const BookData& b) {
  std::map<std::string, std::string> files;
  for (const auto& [src, file] : typst::sceneImageFiles(b.images))
    files.emplace(file, b.images.find(src)->second.bytes);
  return files;
}

/// Rows of a page drawn at 20 dots per inch in grey, top to bottom.
std::vector<std::string> pageImage(const std::string& pdf, int page) {
  char dir[] = "/tmp/typst-flow-XXXXXX";
  if (!mkdtemp(dir))
    return {};
  const std::filesystem::path file = std::filesystem::path(dir) / "book.pdf";
  std::ofstream(file, std::ios::binary) << pdf;
  const std::string command = "pdftoppm -gray -r 20 -f " + std::to_string(page) + " -l " +
                              std::to_string(page) + " '" + file.string() + "' '" +
                              (std::filesystem::path(dir) / "page").string() + "'";
  std::vector<std::string> rows;
  if (std::system(command.c_str()) == 0) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() != ".pgm")
        continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string magic;
      int width = 0, height = 0, depth = 0;
      in >> magic >> width >> height >> depth;
      in.get();
      for (int y = 0; y < height && in; ++y) {
        std::string row(static_cast<std::size_t>(width), '\0');
        in.read(row.data(), width);
        rows.push_back(std::move(row));
      }
    }
  }
  std::filesystem::remove_all(dir);
  return rows;
}

Printed print(const BookData& b) {
  Printed printed;
  const Result<folio::typeset::CompiledPdf> result =
      typeset::compilePdf(generateTypstDocument(b), pictureFiles(b));
  if (!result.ok()) {
    printed.error = result.error().message;
    return printed;
  }
  printed.pdf = result.value().pdf;
  char dir[] = "/tmp/typst-flow-XXXXXX";
  if (!mkdtemp(dir)) {
    printed.error = "no temporary folder";
    return printed;
  }
  const std::filesystem::path pdf = std::filesystem::path(dir) / "book.pdf";
  const std::filesystem::path txt = std::filesystem::path(dir) / "book.txt";
  std::ofstream(pdf, std::ios::binary) << result.value().pdf;
  // pdftotext ends every page with a form feed, so one run gives each page's own text, the
  // same as one run per page with -f N -l N.
  const std::string command =
      "pdftotext -enc UTF-8 '" + pdf.string() + "' '" + txt.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) {
    printed.error = "pdftotext failed";
  } else {
    std::ifstream in(txt, std::ios::binary);
    std::stringstream raw;
    raw << in.rdbuf();
    std::vector<std::string> page;
    std::string line;
    auto endLine = [&] {
      std::string t = trimmed(line);
      if (!t.empty() && !isPageNumber(t))
        page.push_back(std::move(t));
      line.clear();
    };
    for (char c : raw.str()) {
      if (c == '\n') {
        endLine();
      } else if (c == '\f') {
        endLine();
        printed.pages.push_back(std::move(page));
        page.clear();
      } else {
        line += c;
      }
    }
    endLine();
    if (!page.empty())
      printed.pages.push_back(std::move(page));
  }
  std::filesystem::remove_all(dir);
  return printed;
}

/// Where the printed words stop following the source words: "" when every source word is
/// printed once, in order, and nothing else is. A printed word may come in two pieces where a
/// line ended in a hyphenation (pdftotext leaves the hyphen out). Case is ignored: small
/// capitals print as capitals.
std::string comparison(const std::vector<std::string>& source,
                       const std::vector<std::string>& printed) {
  std::size_t i = 0, j = 0;
  while (i < source.size() && j < printed.size()) {
    const std::string want = lowered(source[i]);
    if (lowered(printed[j]) == want) {
      ++i, ++j;
      continue;
    }
    std::string first = lowered(printed[j]);
    if (!first.empty() && first.back() == '-')
      first.pop_back();
    if (j + 1 < printed.size() && first + lowered(printed[j + 1]) == want) {
      ++i, j += 2;
      continue;
    }
    break;
  }
  if (i == source.size() && j == printed.size())
    return {};
  std::string context;
  for (std::size_t k = j; k < printed.size() && k < j + 8; ++k)
    context += " " + printed[k];
  return "source word " + std::to_string(i) + " of " + std::to_string(source.size()) + " (" +
         (i < source.size() ? source[i] : std::string("end")) + "), printed word " +
         std::to_string(j) + " of " + std::to_string(printed.size()) + ":" + context;
}

/// The printed words without the ones the book adds around the author's text.
std::vector<std::string> withoutAdded(std::vector<std::string> words,
                                      const std::vector<std::string>& added) {
  words.erase(std::remove_if(words.begin(), words.end(),
                             [&](const std::string& w) {
                               return std::find(added.begin(), added.end(), w) != added.end();
                             }),
              words.end());
  return words;
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// --- Every word, in order ---------------------------------------------------------------

TEST(TypstPageFlow, QuotationLongerThanEightPagesPrintsEveryWord) {
  // A letter of sixteen paragraphs with a list inside, signed, between two paragraphs.
  std::vector<std::string> source = wordsOf(prose(40, 1));
  std::string html = paragraph(prose(40, 1)) + "<blockquote>";
  for (std::uint32_t p = 0; p < 16; ++p) {
    const std::string text = prose(230, 100 + p);
    html += paragraph(text);
    source = concat({source, wordsOf(text)});
    if (p == 7) {
      html += "<ul><li><p>" + prose(12, 7) + "</p></li><li><p>" + prose(12, 8) + "</p></li></ul>";
      source = concat({source, wordsOf(prose(12, 7)), wordsOf(prose(12, 8))});
    }
  }
  html += "<p>\u2014 Marram</p></blockquote>" + paragraph(prose(40, 2));
  source.push_back("\u2014");
  source.push_back("Marram");
  source = concat({source, wordsOf(prose(40, 2))});

  BookData b = book({chapter("c1", "Letter", "", {scene(html)})});
  const Printed printed = print(b);
  ASSERT_TRUE(printed.error.empty()) << printed.error;
  ASSERT_GE(printed.pages.size(), 10u); // half-title, then more than eight pages of letter
  // The list bullets are the only marks the book adds inside the letter.
  const std::vector<std::string> words =
      withoutAdded(printed.words(), {"The", "Book", "Letter", "\u2022"});
  EXPECT_EQ(comparison(source, words), "");
}

TEST(TypstPageFlow, LongOpeningParagraphsUnderDropCapsPrintEveryWord) {
  const std::string opening = "Quietly " + prose(5999, 3);
  // A comma ends the first phrase, which small capitals set.
  const std::string afterBreak = "Rowan and sorrel, " + prose(5997, 4);
  for (int lines : {3, 8}) {
    BookData b = book({chapter(
        "c1", "Overture", "",
        {scene(paragraph(opening) + paragraph(prose(30, 5))), scene(paragraph(afterBreak))})});
    setStyle(b, "first_paragraph",
             {{"openingScene",
               {{"dropCapEnabled", true},
                {"dropCapLines", lines},
                {"textTransformType", "smallCaps"},
                {"indentSuppression", true}}}});
    const Printed printed = print(b);
    ASSERT_TRUE(printed.error.empty()) << lines << ": " << printed.error;
    std::vector<std::string> words = withoutAdded(printed.words(), {"The", "Book", "Overture"});
    // The cap stands apart from its word, wherever pdftotext reads it.
    const auto cap = std::find(
        words.begin(), words.begin() + std::min<std::size_t>(words.size(), 40), std::string("Q"));
    ASSERT_NE(cap, words.begin() + std::min<std::size_t>(words.size(), 40)) << lines;
    words.erase(cap);
    std::vector<std::string> source =
        concat({{"uietly"}, wordsOf(prose(5999, 3)), wordsOf(prose(30, 5)), wordsOf(afterBreak)});
    EXPECT_EQ(comparison(source, words), "") << lines << "-line drop cap";
    EXPECT_GE(printed.pages.size(), 30u) << lines;
  }
}

// --- What keeps with the next lines ---------------------------------------------------

/// A layout in which `kept` lines stand just before the text that follows them; `filler`
/// words of text come first, so a run of fillers slides them down a page and across its end.
struct KeptCase {
  const char* name;
  std::function<std::vector<BookScene>(const std::string& filler)> scenes;
  std::vector<std::string> kept;
};

SceneHeader header() {
  return SceneHeader{2,
                     {{model::HeaderField::Title, "Kept Header Title"},
                      {model::HeaderField::Location, "Kept Header Place"}}};
}

std::string after() { return paragraph(prose(120, 9)) + paragraph(prose(120, 10)); }

std::string quotationAfter() {
  return "<blockquote>" + paragraph(prose(160, 11)) + paragraph(prose(160, 12)) + "</blockquote>" +
         paragraph(prose(60, 13));
}

/// The pages' last lines that are kept lines, and whether some page opens with the first
/// kept line (the run of fillers did carry it over a page end).
struct Flow {
  std::vector<std::string> stranded;
  bool carriedOver = false;
};

/// pdftotext reads the spaces of a line of ornament glyphs ("* * *") as it likes.
bool sameLine(const std::string& printed, const std::string& expected) {
  auto squeezed = [](std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
  };
  return squeezed(printed) == squeezed(expected);
}

Flow flowOf(const Printed& printed, const std::vector<std::string>& kept) {
  Flow flow;
  for (std::size_t p = 0; p < printed.pages.size(); ++p) {
    const auto& page = printed.pages[p];
    if (page.empty())
      continue;
    for (const std::string& line : kept)
      if (sameLine(page.back(), line))
        flow.stranded.push_back("page " + std::to_string(p + 1) + " ends with \"" + line + "\"");
    if (sameLine(page.front(), kept.front()))
      flow.carriedOver = true;
  }
  return flow;
}

TEST(TypstPageFlow, KeptLinesNeverEndAPage) {
  const std::string ornament = "* * *";
  const std::vector<KeptCase> cases = {
      {"h2 before a paragraph",
       [](const std::string& filler) {
         return std::vector<BookScene>{
             scene(paragraph(filler) + "<h2>Kept Second Heading</h2>" + after())};
       },
       {"Kept Second Heading"}},
      {"h3 before a paragraph",
       [](const std::string& filler) {
         return std::vector<BookScene>{
             scene(paragraph(filler) + "<h3>Kept Third Heading</h3>" + after())};
       },
       {"Kept Third Heading"}},
      {"h2 before a quotation",
       [](const std::string& filler) {
         return std::vector<BookScene>{
             scene(paragraph(filler) + "<h2>Kept Second Heading</h2>" + quotationAfter())};
       },
       {"Kept Second Heading"}},
      {"scene break and header before a paragraph",
       [](const std::string& filler) {
         return std::vector<BookScene>{scene(paragraph(filler)), scene(after(), header())};
       },
       {ornament, "Scene 2", "Kept Header Title", "Kept Header Place"}},
      {"scene break and header before a quotation",
       [](const std::string& filler) {
         return std::vector<BookScene>{scene(paragraph(filler)), scene(quotationAfter(), header())};
       },
       {ornament, "Scene 2", "Kept Header Title", "Kept Header Place"}},
      {"scene break before a paragraph",
       [](const std::string& filler) {
         return std::vector<BookScene>{scene(paragraph(filler)), scene(after())};
       },
       {ornament}},
      {"scene break before a quotation",
       [](const std::string& filler) {
         return std::vector<BookScene>{scene(paragraph(filler)), scene(quotationAfter())};
       },
       {ornament}},
  };
  for (const KeptCase& c : cases) {
    // One chapter per filler length: each starts on a page of its own, so one compile tries
    // every position of the kept lines from mid-page to past the foot of the first page.
    std::vector<ChapterData> chapters;
    for (int words = 120; words <= 300; words += 4)
      chapters.push_back(chapter("c" + std::to_string(words), "Filler", "",
                                 c.scenes(prose(words, static_cast<std::uint32_t>(words)))));
    BookData b = book(std::move(chapters));
    b.ornamentLibrary["text-stars"] = glyph(ornament, "text");
    setStyle(b, "scene_break", {{"ornamentation", {{"ornament", "text-stars"}}}});
    const Printed printed = print(b);
    ASSERT_TRUE(printed.error.empty()) << c.name << ": " << printed.error;
    const Flow flow = flowOf(printed, c.kept);
    EXPECT_TRUE(flow.stranded.empty()) << c.name << ": " << flow.stranded.front();
    EXPECT_TRUE(flow.carriedOver) << c.name << ": no filler carried the kept lines over";
  }
}

TEST(TypstPageFlow, ChapterHeadingWithOrnamentAndSubtitleNeverEndsAPage) {
  // The heading opens its page; a deep top margin brings it down to the page's foot.
  const std::vector<std::string> kept = {"Kept Chapter", "* * *", "Kept Subtitle Line"};
  bool carriedOver = false;
  for (int top = 380; top <= 480; top += 5) {
    ChapterData ch = chapter("c1", "Kept Chapter", "", {scene(after())});
    ch.subtitle = "Kept Subtitle Line";
    BookData b = book({ch});
    b.ornamentLibrary["text-stars"] = glyph("* * *", "text");
    setStyle(b, "chapter_title",
             {{"spacing", {{"marginTop", std::to_string(top) + "pt"}}},
              {"ornamentation", {{"ornamentBelow", "text-stars"}}}});
    const Printed printed = print(b);
    ASSERT_TRUE(printed.error.empty()) << top << ": " << printed.error;
    const Flow flow = flowOf(printed, kept);
    EXPECT_TRUE(flow.stranded.empty()) << "top margin " << top << "pt: " << flow.stranded.front();
    // Carried over, the heading leaves its opening page empty and tops the next one.
    for (std::size_t p = 1; p < printed.pages.size(); ++p)
      carriedOver = carriedOver || (printed.pages[p - 1].empty() && !printed.pages[p].empty() &&
                                    sameLine(printed.pages[p].front(), kept.front()));
  }
  EXPECT_TRUE(carriedOver) << "no top margin carried the heading over a page end";
}

TEST(TypstPageFlow, PictureTallerThanThePageIsScaledIntoTheTextArea) {
  // A dark picture six times as tall as it is wide, set at the right so that the page number
  // (centred in the foot margin) is not under it.
  BookData b = book(
      {chapter("c1", "Picture", "",
               {scene(paragraph(prose(20, 14)) +
                      "<img src=\"assets/images/tall.svg\" alt=\"Tall\" data-width-percent=\"40\" "
                      "data-image-align=\"right\">" +
                      paragraph("After the picture."))})});
  b.images["assets/images/tall.svg"] =
      ExportImage{"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"600\">"
                  "<rect width=\"100\" height=\"600\" fill=\"#202020\"/></svg>",
                  "svg"};
  const Printed printed = print(b);
  ASSERT_TRUE(printed.error.empty()) << printed.error;
  ASSERT_EQ(printed.pages.size(), 4u); // half-title, opening text, the picture, the last line
  EXPECT_EQ(printed.pages[3].back(), "After the picture.");
  const std::vector<std::string> rows = pageImage(printed.pdf, 3);
  ASSERT_EQ(rows.size(), 170u); // 8.5 inches
  // The text area spans 0.85 inch to 7.65 inches down the page: rows 17 to 153.
  auto darkRows = [&](std::size_t from, std::size_t to) {
    int dark = 0;
    for (std::size_t y = from; y < to; ++y)
      dark += std::count_if(rows[y].begin() + 70, rows[y].end(),
                            [](char c) { return static_cast<unsigned char>(c) < 100; }) > 0;
    return dark;
  };
  EXPECT_GT(darkRows(20, 150), 120); // the picture fills the text area's height
  EXPECT_EQ(darkRows(0, 16), 0);
  EXPECT_EQ(darkRows(155, rows.size()), 0); // and nothing of it runs into the foot margin
}

TEST(TypstPageFlow, NothingTheAuthorWroteIsHeldUnbreakable) {
  const std::string doc = generateTypstDocument(classicBook());
  EXPECT_EQ(doc.find("breakable: false"), std::string::npos);
  EXPECT_EQ(doc.find("move("), std::string::npos);
  EXPECT_EQ(doc.find("pad("), std::string::npos);
  EXPECT_EQ(doc.find("clip: true"), std::string::npos);
}

} // namespace
} // namespace folio::exporting
