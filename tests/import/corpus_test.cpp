// Files written by other programs (pandoc and LibreOffice, run at test time) from a generated
// manuscript: the import must find the book's parts, chapters and scenes, and read the same
// words that pandoc reads from the same file.

#include "../storage/storage_test_support.h"

#include "content/content.h"
#include "import/pipeline.h"
#include "manuscript_generator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace folio::importing {
namespace {

namespace fs = std::filesystem;
using storage::testing::readBytes;
using storage::testing::ScratchDir;
using storage::testing::writeBytes;

// The shell's command -v exits with 0 when it finds the program on the path.
bool haveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string quoted(const fs::path& p) {
  std::string out(1, '\'');
  out += p.string();
  out += '\'';
  return out;
}

// Output is thrown away, so a failure shows only as false. In commands joined by && the first step
// that fails decides the result.
bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

/// Words as runs of ASCII letters and digits, lower-cased, counted.
std::map<std::string, int> wordBag(const std::string& text) {
  std::map<std::string, int> bag;
  std::string word;
  // The added space closes the last word, which would otherwise never be counted.
  for (char c : text + " ") {
    // Any other byte ends a word, so don't splits into "don" and "t" with a straight or a curly
    // apostrophe alike, and typographic changes do not count as differences.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    } else if (!word.empty()) {
      ++bag[word];
      word.clear();
    }
  }
  return bag;
}

/// The share of words in which the two bags differ.
double bagDifference(const std::map<std::string, int>& a, const std::map<std::string, int>& b) {
  // A replaced word counts twice, once as missing and once as extra. With {the 2, sea 1} against
  // {the 1, sky 1} the first loop finds 1 + 1, the second adds 1 for sky, and 3 over the larger
  // total of 3 gives 1.0. Word order plays no part.
  long total = 0;
  long diff = 0;
  long totalB = 0;
  for (const auto& [w, n] : a) {
    total += n;
    auto it = b.find(w);
    diff += std::abs(n - (it == b.end() ? 0 : it->second));
  }
  for (const auto& [w, n] : b) {
    totalB += n;
    // Words found in both bags were already compared in the first loop.
    if (!a.count(w))
      diff += n;
  }
  return static_cast<double>(diff) / static_cast<double>(std::max(total, totalB));
}

// Titles and timeline dates are included because the import moves those words out of the text,
// while pandoc's reading still has them in place. The line breaks keep neighbouring fields from
// joining into one word.
std::string importedText(const storage::ImportData& d) {
  std::string text;
  for (const model::Part& p : d.parts)
    text += p.title + "\n";
  for (const model::Chapter& c : d.chapters)
    text += c.title + "\n";
  for (const model::Scene& s : d.scenes)
    text += s.title + "\n" + s.timelineDate.value_or("") + "\n" +
            content::htmlToPlainText(s.content) + "\n";
  for (const model::Section& s : d.frontMatter)
    text += content::htmlToPlainText(s.content) + "\n";
  for (const model::Section& s : d.backMatter)
    text += content::htmlToPlainText(s.content) + "\n";
  return text;
}

// The sentence reaches the shell in single quotes and is searched for within a single run of the
// document, so it must hold no apostrophe and no formatting.
constexpr const char* kMovedSentence = "Lanterns swayed above the quiet harbour.";
// Passed to the shell without quotes, so it has to stay a single word.
constexpr const char* kMoveTarget = "MOVEHEREMARKER";

// The number of parts is fixed; chapters and scenes are counted while the sources are written, so
// the expected structure follows what the generator supplied.
struct Book {
  int parts = 2;
  int chapters = 0;
  int scenes = 0;
};

// The Markdown sources are written once and shared by the tests, which convert them to their own
// output files. A null scratch_ means pandoc was not found, and the tests are then skipped.
class ImportCorpus : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!haveTool("pandoc"))
      return;
    scratch_ = new ScratchDir();
    const bench::GeneratedManuscript generated = bench::generateManuscript(24000, 7);
    // Two parts of three chapters, two scenes each, keeps pandoc quick.
    std::string docxBody;
    // The three sources carry the same text and differ in how structure is marked: headings for
    // DOCX and EPUB, custom-style blocks for the third.
    std::string epubBody;
    std::string customBody;
    const char* partNames[] = {"One", "Two"};
    for (int c = 0; c < 6 && c < static_cast<int>(generated.chapters.size()); ++c) {
      // Chapters 0 and 3 open a part. The limit of six chapters keeps c / 3 within the two names.
      if (c % 3 == 0) {
        const std::string part = std::string("Part ") + partNames[c / 3];
        docxBody += "# " + part + "\n\n";
        epubBody += "# " + part + "\n\n";
        customBody += "::: {custom-style=\"Part Title\"}\n" + part + "\n:::\n\n";
      }
      const std::string heading =
          "Chapter " + std::to_string(c + 1) + ": " + generated.chapters[c].title;
      docxBody += "# " + heading + "\n\n";
      epubBody += "# " + heading + "\n\n";
      customBody += "::: {custom-style=\"Chapter Title\"}\n" + heading + "\n:::\n\n";
      ++book_.chapters;
      const auto& scenes = generated.chapters[c].scenes;
      for (std::size_t s = 0; s < scenes.size() && s < 2; ++s) {
        std::string md = content::htmlToMarkdown(scenes[s].html);
        // The first scene gets the sentence to be moved, a footnote, a list and the picture. The
        // sentence is a paragraph of its own, so the script can later lift out its run whole.
        if (c == 0 && s == 0) {
          md = std::string(kMovedSentence) +
               "\n\nA note follows here.[^1]\n\n- first item\n- second item\n\n"
               "![A small picture](pic.png)\n\n" +
               md + "\n\n[^1]: The footnote's own words.";
        }
        // The marker for the move's destination opens chapter four, in the other part.
        if (c == 3 && s == 0)
          md = std::string(kMoveTarget) + "\n\n" + md;
        // The break is written ahead of the second scene, so no chapter ends with one. Escaped
        // asterisks stay text in the DOCX sources, whereas the bare ones for EPUB become a
        // thematic break.
        if (s > 0) {
          docxBody += "\\* \\* \\*\n\n";
          customBody += "\\* \\* \\*\n\n";
          epubBody += "* * *\n\n";
        }
        docxBody += md + "\n\n";
        customBody += md + "\n\n";
        epubBody += md + "\n\n";
        ++book_.scenes;
      }
    }
    const fs::path dir = scratch_->path();
    writeBytes(dir / "book-docx.md", docxBody);
    writeBytes(dir / "book-custom.md", customBody);
    writeBytes(dir / "book-epub.md", epubBody);
    // A one-pixel PNG for the picture.
    run("cd " + quoted(dir) +
        " && python3 -c \"import zlib,struct;"
        "c=lambda t,d:struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d));"
        "open('pic.png','wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+c(b'IHDR',struct.pack('>IIBBBBB',1,1,"
        "8,2,0,0,0))"
        "+c(b'IDAT',zlib.compress(b'\\x00\\xff\\x00\\x00'))+c(b'IEND',b''))\"");
  }

  // Without pandoc the pointer is still null, and deleting null does nothing.
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }

  // dir() dereferences scratch_, so the skip has to come before a test body runs.
  void SetUp() override {
    if (!scratch_) {
      GTEST_SKIP() << "pandoc is not installed; the import corpus needs it to write its files.";
    }
  }

  static fs::path dir() { return scratch_->path(); }

  // Returns an empty string when pandoc fails, which expectBook reports. The suffix is added to
  // the full name, as in word.docx.txt, so readings of different files do not overwrite each
  // other.
  static std::string pandocPlain(const fs::path& file, const char* from) {
    const fs::path out = file.string() + ".txt";
    if (!run("pandoc -f " + std::string(from) + " -t plain --wrap=none -o " + quoted(out) + " " +
             quoted(file)))
      return "";
    return readBytes(out);
  }

  /// Imports `file` and checks the structure and the words against pandoc's reading.
  static storage::ImportData expectBook(const fs::path& file, const char* pandocFormat,
                                        int extraScenes = 0) {
    const Result<ImportOutcome> outcome = importFiles({file});
    EXPECT_TRUE(outcome.ok()) << outcome.error().message;
    const storage::ImportData& d = outcome.value().data;
    EXPECT_EQ(static_cast<int>(d.parts.size()), book_.parts) << file;
    EXPECT_EQ(static_cast<int>(d.chapters.size()), book_.chapters) << file;
    EXPECT_EQ(static_cast<int>(d.scenes.size()), book_.scenes + extraScenes) << file;
    const std::string reference = pandocPlain(file, pandocFormat);
    EXPECT_FALSE(reference.empty());
    // Structure has to match exactly, while the words may differ by less than 1%. In 10,000 words
    // that is under 100 differences, and since a replaced word costs two, 50 replaced words
    // already fail.
    const double difference = bagDifference(wordBag(importedText(d)), wordBag(reference));
    EXPECT_LT(difference, 0.01) << file << ": the words differ from pandoc's reading by "
                                << difference * 100 << "%";
    return d;
  }

  static inline ScratchDir* scratch_ = nullptr;
  static inline Book book_;
};

TEST_F(ImportCorpus, WordHeadingStylesListsFootnotesPictureAndTrackedMove) {
  const fs::path docx = dir() / "word.docx";
  ASSERT_TRUE(
      run("cd " + quoted(dir()) + " && pandoc -f markdown -t docx -o word.docx book-docx.md"));
  // Move the first sentence to chapter four as a tracked move, as a word processor records it.
  const std::string script =
      "import re,sys,zipfile\n"
      "src,dst=sys.argv[1],sys.argv[2]\n"
      "z=zipfile.ZipFile(src)\n"
      "doc=z.read('word/document.xml').decode('utf-8')\n"
      "date='w:id=\"901\" w:author=\"Editor\" w:date=\"2024-01-01T00:00:00Z\"'\n"
      "run=lambda t:'<w:r><w:t xml:space=\"preserve\">'+t+'</w:t></w:r>'\n"
      "pat=lambda "
      "t:re.compile(r'<w:r>(?:(?!</w:r>).)*?'+re.escape(t)+r'(?:(?!</w:r>).)*?</w:r>',re.S)\n"
      "doc,n1=pat(sys.argv[3]).subn(lambda m:'<w:moveFrom "
      "'+date+'>'+m.group(0).replace('<w:t','<w:delText').replace('</w:t>','</w:delText>')+'</"
      "w:moveFrom>',doc,count=1)\n"
      "doc,n2=pat(sys.argv[4]).subn(lambda m:'<w:moveTo w:id=\"902\" w:author=\"Editor\" "
      "w:date=\"2024-01-01T00:00:00Z\">'+run(sys.argv[3])+'</w:moveTo>',doc,count=1)\n"
      "assert n1==1 and n2==1\n"
      "out=zipfile.ZipFile(dst,'w',zipfile.ZIP_DEFLATED)\n"
      "for i in z.infolist(): out.writestr(i, doc.encode('utf-8') if "
      "i.filename=='word/document.xml' else z.read(i.filename))\n"
      "out.close()\n";
  // The script wraps the sentence's run in w:moveFrom with its text as deleted text, and replaces
  // the marker's run with a w:moveTo holding the sentence. Other entries of the archive are copied
  // as they are. If either place is not found, its assert makes python exit with an error and the
  // run below returns false.
  writeBytes(dir() / "move.py", script);
  const fs::path moved = dir() / "word-moved.docx";
  ASSERT_TRUE(run("python3 " + quoted(dir() / "move.py") + " " + quoted(docx) + " " +
                  quoted(moved) + " '" + kMovedSentence + "' " + kMoveTarget));

  // pandoc accepts tracked changes by default, so its reading has the sentence once. Counted words
  // cannot show where it stands, so the loop below checks the place.
  const storage::ImportData d = expectBook(moved, "docx");
  ASSERT_GE(d.chapters.size(), 4u);
  ASSERT_FALSE(d.images.empty());
  bool pictureReferenced = false;
  bool movedToChapterFour = false;
  bool listKept = false;
  for (const model::Scene& s : d.scenes) {
    if (s.content.find("assets/images/" + d.images.front().fileName) != std::string::npos)
      pictureReferenced = true;
    if (s.content.find("<ul>") != std::string::npos)
      listKept = true;
    // Finding the sentence in chapter four is not enough: an import that kept both ends of the
    // move would pass, so chapter one is checked for its absence too.
    if (s.chapterId == d.chapters[3].id && s.content.find(kMovedSentence) != std::string::npos)
      movedToChapterFour = true;
    if (s.chapterId == d.chapters[0].id) {
      EXPECT_EQ(s.content.find(kMovedSentence), std::string::npos);
    }
  }
  EXPECT_TRUE(pictureReferenced);
  EXPECT_TRUE(movedToChapterFour);
  EXPECT_TRUE(listKept);
}

TEST_F(ImportCorpus, CustomParagraphStyleNames) {
  ASSERT_TRUE(
      run("cd " + quoted(dir()) + " && pandoc -f markdown -t docx -o custom.docx book-custom.md"));
  // This source has no heading styles, so parts and chapters can be recognised only by the names
  // Part Title and Chapter Title.
  const storage::ImportData d = expectBook(dir() / "custom.docx", "docx");
  ASSERT_GE(d.chapters.size(), 4u);
  ASSERT_EQ(d.parts.size(), 2u);
  EXPECT_EQ(d.chapters[0].partId, d.parts[0].id);
  // Index 3 is the first chapter after the second part title.
  EXPECT_EQ(d.chapters[3].partId, d.parts[1].id);
}

TEST_F(ImportCorpus, Epub3AndEpub2) {
  for (const char* version : {"epub3", "epub2"}) {
    const std::string name = std::string("book-") + version + ".epub";
    ASSERT_TRUE(run("cd " + quoted(dir()) + " && pandoc -f markdown -t " + version +
                    " --metadata title='Corpus Book' -o " + name + " book-epub.md"));
    // pandoc sets a chapter's notes after a rule at the end of its file; that rule opens no
    // scene, and the notes' words end the chapter's last scene.
    const storage::ImportData d = expectBook(dir() / name, "epub");
    ASSERT_FALSE(d.chapters.empty());
    const model::Scene* notes = nullptr;
    // The loop has no break, so the pointer ends on the last scene listed for the first chapter.
    for (const model::Scene& s : d.scenes) {
      if (s.chapterId == d.chapters[0].id)
        notes = &s;
    }
    ASSERT_NE(notes, nullptr);
    // The search stops before the apostrophe, which pandoc turns into a curly one.
    EXPECT_NE(notes->content.find("The footnote"), std::string::npos) << name;
  }
}

TEST_F(ImportCorpus, UnknownParagraphStyleWarnsOnce) {
  writeBytes(dir() / "fancy.md",
             "# Chapter 1\n\n::: {custom-style=\"Fancy Words\"}\nOne styled paragraph.\n:::\n\n"
             "::: {custom-style=\"Fancy Words\"}\nAnother styled paragraph.\n:::\n");
  ASSERT_TRUE(
      run("cd " + quoted(dir()) + " && pandoc -f markdown -t docx -o fancy-based.docx fancy.md"));
  // pandoc bases the style on Body Text, which would make it known; cut that link.
  writeBytes(
      dir() / "unbase.py",
      "import re,sys,zipfile\n"
      "z=zipfile.ZipFile(sys.argv[1]);out=zipfile.ZipFile(sys.argv[2],'w',zipfile.ZIP_DEFLATED)\n"
      "for i in z.infolist():\n"
      "  d=z.read(i.filename)\n"
      "  if i.filename=='word/styles.xml':\n"
      "    d=re.sub(r'(w:styleId=\"FancyWords\">(?:(?!</w:style>).)*?)<w:basedOn "
      "[^>]*/>',r'\\1',d.decode(),flags=re.S).encode()\n"
      "  out.writestr(i,d)\n"
      "out.close()\n");
  // Conversion and cutting the link take two files because the script reads one archive while it
  // writes the other.
  ASSERT_TRUE(run("cd " + quoted(dir()) + " && python3 unbase.py fancy-based.docx fancy.docx"));
  const Result<ImportOutcome> outcome = importFiles({dir() / "fancy.docx"});
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  int styleWarnings = 0;
  // Two paragraphs use the style, so a warning given for each paragraph would count 2.
  for (const std::string& w : outcome.value().data.warnings) {
    if (w == "DOCX: Unrecognized paragraph style \"Fancy Words\" was imported as plain text.")
      ++styleWarnings;
  }
  EXPECT_EQ(styleWarnings, 1) << testing::PrintToString(outcome.value().data.warnings);
  ASSERT_EQ(outcome.value().data.scenes.size(), 1u);
  // The unknown style may cost the formatting but not the words.
  EXPECT_NE(outcome.value().data.scenes[0].content.find("Another styled paragraph."),
            std::string::npos);
}

TEST_F(ImportCorpus, LibreOfficeDocument) {
  // SetUp has checked for pandoc alone; a missing LibreOffice skips just this test.
  if (!haveTool("soffice")) {
    GTEST_SKIP() << "LibreOffice (soffice) is not installed.";
  }
  // The manuscript passes through HTML so that LibreOffice, not pandoc, writes the DOCX that is
  // imported.
  ASSERT_TRUE(
      run("cd " + quoted(dir()) +
          " && pandoc -f markdown -t html -s --metadata title=Book -o lo.html book-docx.md"));
  // HOME points at the scratch folder, so LibreOffice keeps its profile there and not in the
  // user's own. The text after the colon names the export filter.
  ASSERT_TRUE(run("cd " + quoted(dir()) + " && HOME=" + quoted(dir()) +
                  " soffice --headless --convert-to 'docx:MS Word 2007 XML' --outdir lo lo.html"));
  expectBook(dir() / "lo" / "lo.docx", "docx");
}

} // namespace
} // namespace folio::importing
