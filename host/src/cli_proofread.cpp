// `folioforge check DIR --proofread [--format text|json]`: the rule-based proofreading of the
// whole book. Per chapter and scene the grammar findings and eight readability scores; for the
// book a summary. The folder is read the way export reads it and nothing in it is written; the
// report has a stable order and no time stamps, so two runs over one folder print the same.

#include "cli_proofread.h"

#include "app/session.h"
#include "content/content.h"
#include "content/html_parser.h"
#include "editing/editor_state.h"
#include "language/grammar.h"
#include "language/grammar_text.h"
#include "language/proofread_store.h"
#include "language/spell_report.h"
#include "language/tokenizer.h"
#include "storage/project_loader.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>

namespace folio::host {

namespace {

using Json = nlohmann::ordered_json;

/// The report lists this many findings per scene and counts the rest.
constexpr std::size_t kListedPerScene = 50;

// What one scene contributes. `findings` holds the full list; the limit per scene is applied only
// when printing, so totals stay exact.
struct SceneReport {
  std::string id;
  std::string title;
  language::TextCounts counts;
  std::vector<language::GrammarFinding> findings;
};

// Scenes under one heading, in the order the book's scene order delivers them.
struct ChapterReport {
  std::string title;
  std::vector<SceneReport> scenes;
};

// The scores are computed from the counts on each call, so the same function serves a single scene
// and the summed book.
Json scoresJson(const language::TextCounts& counts) {
  const language::ReadabilityScores s = language::scoresFrom(counts);
  return Json{{"fleschReadingEase", s.fleschReadingEase},
              {"fleschKincaidGrade", s.fleschKincaidGrade},
              {"automatedReadabilityIndex", s.automatedReadabilityIndex},
              {"colemanLiau", s.colemanLiau},
              {"daleChallGrade", s.daleChallGrade},
              {"gunningFog", s.gunningFog},
              {"smog", s.smog},
              {"spache", s.spache}};
}

// The counts are held as floating-point values; the cast makes the JSON show 12 and not 12.0.
Json countsJson(const language::TextCounts& c) {
  const auto whole = [](double v) { return static_cast<long long>(v); };
  return Json{{"words", whole(c.words)},
              {"sentences", whole(c.sentences)},
              {"syllables", whole(c.syllables)},
              {"letters", whole(c.letters)},
              {"polysyllables", whole(c.polysyllables)},
              {"complexPolysyllables", whole(c.complexPolysyllables)},
              {"daleChallDifficult", whole(c.daleChallDifficult)},
              {"spacheUnfamiliar", whole(c.spacheUnfamiliar)}};
}

// Sums field by field, so a count left out here would be missing from the book's totals and from
// scores that depend on it.
void add(language::TextCounts& to, const language::TextCounts& c) {
  to.words += c.words;
  to.sentences += c.sentences;
  to.syllables += c.syllables;
  to.letters += c.letters;
  to.polysyllables += c.polysyllables;
  to.complexPolysyllables += c.complexPolysyllables;
  to.daleChallDifficult += c.daleChallDifficult;
  to.spacheUnfamiliar += c.spacheUnfamiliar;
}

// Falls back to the key itself when the category table has no entry, so a finding is still printed
// with a name.
std::string labelOf(const std::string& category) {
  for (const language::CategoryInfo& info : language::proofreadCategories())
    if (category == info.key)
      return info.label;
  return category;
}

// Two decimals for the text report, for example 71.256 as "71.26". snprintf cuts off at the buffer
// size and does not write past it.
std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

} // namespace

// Gathers everything first, in the order scenes, spelling, book totals, and only then prints in
// the chosen format. A failure on the way therefore leaves `out` empty. Returns 2 for a bad
// format, 1 when loading or spelling fails, and 0 otherwise, even when there are findings.
int runProofreadCheck(const std::string& dir, const std::string& format, std::ostream& out,
                      std::ostream& err) {
  if (format != "text" && format != "json") {
    err << "The option --format takes \"text\" or \"json\".\n";
    return 2;
  }
  // Counting and the grammar check both take this data, so a load error ends the run before the
  // project is opened.
  const language::ReadabilityData& data = language::ReadabilityData::shared();
  if (!data.loadError().empty()) {
    err << data.loadError() << '\n';
    return 1;
  }
  storage::LoadOptions options;
  options.sweepTempFiles = false;
  auto loaded = storage::loadProjectFolder(dir, options);
  if (!loaded) {
    err << loaded.error().message << '\n';
    return 1;
  }
  editing::EditorState editor;
  if (auto opened = editor.loadProject(loaded.value().data); !opened.ok()) {
    err << opened.error->message << '\n';
    return 1;
  }
  language::setGrammarLog([&err](const std::string& line) { err << line << '\n'; });

  // Chapters are created from the scenes met below, so a chapter without scenes neither appears in
  // the report nor adds to the chapter count.
  std::vector<ChapterReport> chapters;
  std::map<std::string, std::size_t> chapterIndex;
  std::vector<language::ReportScene> spellingScenes;
  for (const model::Scene* scene : editor.getGlobalSceneOrder()) {
    // Scenes without a chapter share the empty key and so end up in one group.
    const std::string chapterKey = scene->chapterId.value_or("");
    // The size before the push is the index the new chapter will get: with two chapters present, a
    // new key maps to 2. A known key keeps its old index, so a chapter's scenes are grouped even
    // if they are not adjacent.
    auto [it, inserted] = chapterIndex.emplace(chapterKey, chapters.size());
    if (inserted) {
      const model::Chapter* chapter =
          scene->chapterId ? editor.findChapter(*scene->chapterId) : nullptr;
      // "Unassigned" covers a scene without a chapter id as well as an id that findChapter does
      // not resolve.
      chapters.push_back(
          {chapter ? (chapter->title.empty() ? "Untitled Chapter" : chapter->title) : "Unassigned",
           {}});
    }
    SceneReport report;
    report.id = scene->id;
    report.title = scene->title.empty() ? "Untitled Scene" : scene->title;
    const std::vector<std::u16string> blocks =
        language::blockTexts(content::parseHtml(scene->content));
    // `pieces` holds views that own no text, so `split` and `blocks` have to stay alive until
    // countPieces has returned.
    const language::PieceSplit split = language::splitPieces(blocks);
    std::vector<std::u16string_view> pieces;
    for (const language::TextPiece& piece : split.pieces)
      pieces.push_back(piece.text);
    report.counts = language::countPieces(pieces, data);
    report.findings = language::checkGrammar(blocks, scene->content.size(), data);
    // Has to come before `report` is moved into its chapter, since it still reads the title from
    // it.
    spellingScenes.push_back({chapters[it->second].title, report.title, scene->id,
                              content::htmlToPlainTextPreserveParas(scene->content)});
    // Reached by index because a push into `chapters` may reallocate and would leave a kept
    // reference dangling.
    chapters[it->second].scenes.push_back(std::move(report));
  }

  // Spelling with the author's words and the cast's and places' names, as the editor checks.
  const std::vector<storage::SideFile>& sideFiles = loaded.value().folder.sideFiles;
  language::SpellReportOptions spellOptions;
  // This assignment replaces the whole list, so it must come before the names are appended below.
  spellOptions.acceptedWords = app::personalDictionaryOf(sideFiles);
  std::vector<std::string> names;
  for (const storage::SideFile& file : sideFiles) {
    // The flag tells addSpellingNames whether the entry is a character (true) or a location
    // (false); other side files add no names.
    if (file.kind == storage::SideKind::Character || file.kind == storage::SideKind::Location)
      app::addSpellingNames(file.value, file.kind == storage::SideKind::Character, names);
  }
  for (const std::string& name : names) {
    // The loop keeps the returned temporary list alive, so its words can be moved out instead of
    // copied.
    for (std::string& word : language::nameWords(name))
      spellOptions.acceptedWords.push_back(std::move(word));
  }
  // The same limit as for grammar findings, so both parts of the report cut off alike.
  spellOptions.listedPerScene = kListedPerScene;
  auto spelling = language::spellingReport(spellingScenes, spellOptions);
  if (!spelling) {
    err << spelling.error().message << '\n';
    return 1;
  }

  // Book scores come from summed counts, not from averaged scene scores. Scenes of 100 words in 10
  // sentences and 20 words in 1 give 120/11, about 10.9 words a sentence, while averaging 10 and
  // 20 would give 15 and overweight the short scene.
  language::TextCounts book;
  std::size_t sceneCount = 0;
  std::size_t findingCount = 0;
  std::map<std::string, std::size_t> byCategory;
  for (const ChapterReport& chapter : chapters) {
    for (const SceneReport& scene : chapter.scenes) {
      add(book, scene.counts);
      ++sceneCount;
      findingCount += scene.findings.size();
      for (const language::GrammarFinding& f : scene.findings)
        ++byCategory[f.category];
    }
  }

  if (format == "json") {
    Json report = Json::object();
    // Set up front so that a book without scenes still has an empty "chapters" array.
    report["chapters"] = Json::array();
    for (const ChapterReport& chapter : chapters) {
      Json c = {{"title", chapter.title}, {"scenes", Json::array()}};
      for (const SceneReport& scene : chapter.scenes) {
        Json findings = Json::array();
        // Stops at the limit; "grammarTotal" below carries the full number, so a reader can tell
        // that the list was cut.
        for (std::size_t i = 0; i < scene.findings.size() && i < kListedPerScene; ++i) {
          const language::GrammarFinding& f = scene.findings[i];
          findings.push_back({{"category", f.category},
                              {"rule", f.rule},
                              {"message", f.message},
                              {"span", f.span},
                              {"rangeStart", f.rangeStart},
                              {"rangeEnd", f.rangeEnd},
                              {"replacements", f.replacements}});
        }
        c["scenes"].push_back({{"id", scene.id},
                               {"title", scene.title},
                               {"counts", countsJson(scene.counts)},
                               {"readability", scoresJson(scene.counts)},
                               {"grammarTotal", scene.findings.size()},
                               {"grammar", findings}});
      }
      report["chapters"].push_back(std::move(c));
    }
    Json categories = Json::object();
    // The map is sorted by category key and the ordered JSON type keeps insertion order, which
    // makes this output repeatable.
    for (const auto& [category, n] : byCategory)
      categories[category] = n;
    report["book"] = {{"chapters", chapters.size()},  {"scenes", sceneCount},
                      {"counts", countsJson(book)},   {"readability", scoresJson(book)},
                      {"grammarTotal", findingCount}, {"grammarByCategory", categories}};
    // Moving is fine here because this branch returns; the text branch below reads the same value
    // intact.
    report["spelling"] = std::move(spelling.value());
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
    // throw and lose the report.
    out << report.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    return 0;
  }

  const auto scoresLine = [](const language::TextCounts& counts) {
    const language::ReadabilityScores s = language::scoresFrom(counts);
    return "Flesch " + number(s.fleschReadingEase) + " · Flesch–Kincaid " +
           number(s.fleschKincaidGrade) + " · ARI " + number(s.automatedReadabilityIndex) +
           " · Coleman–Liau " + number(s.colemanLiau) + " · Dale–Chall " +
           number(s.daleChallGrade) + " · Fog " + number(s.gunningFog) + " · SMOG " +
           number(s.smog) + " · Spache " + number(s.spache);
  };
  for (const ChapterReport& chapter : chapters) {
    out << chapter.title << '\n';
    for (const SceneReport& scene : chapter.scenes) {
      out << "  " << scene.title << ": " << static_cast<long long>(scene.counts.words) << " words, "
          << static_cast<long long>(scene.counts.sentences) << " sentences\n";
      out << "    " << scoresLine(scene.counts) << '\n';
      for (std::size_t i = 0; i < scene.findings.size() && i < kListedPerScene; ++i) {
        const language::GrammarFinding& f = scene.findings[i];
        out << "    [" << labelOf(f.category) << "] " << f.message << " — \"" << f.span << "\"";
        // The text form shows just the first suggestion; the JSON form lists them all.
        if (!f.replacements.empty())
          out << " → " << f.replacements.front();
        out << '\n';
      }
      // With 53 findings, 50 are listed above and this prints "and 3 more".
      if (scene.findings.size() > kListedPerScene)
        out << "    and " << scene.findings.size() - kListedPerScene << " more\n";
    }
  }
  out << "\nBook: " << chapters.size() << " chapters, " << sceneCount << " scenes, " << book.words
      << " words, " << book.sentences << " sentences\n";
  out << "  " << scoresLine(book) << '\n';
  out << "  Grammar findings: " << findingCount << '\n';
  // Sorted by category key, not by the label shown, and counted over all findings, including those
  // cut from the scene lists.
  for (const auto& [category, n] : byCategory)
    out << "    " << labelOf(category) << ": " << n << '\n';
  out << "\nSpelling\n" << language::spellingReportText(spelling.value());
  return 0;
}

} // namespace folio::host
