/*
 * Holds the state of find and replace for a book: the query and its options, the matches in
 * reading order, the active match, saved searches and the stack of undoable replaces. The work
 * centres on recount, which turns the scope into an ordered list of units, searches their cached
 * text and metadata, and picks the active match again. Stepping and replacing recount first and
 * then work from the fresh list. Text matches carry the cache revision and run they came from, so
 * a replacement can run the pattern again on the same run. stateJson reports the result without
 * counting.
 */
#include "editing/find_store.h"

#include "base/ascii.h"
#include "content/editor_form.h"
#include "content/html_parser.h"
#include "content/html_writer.h"
#include "content/utf8.h"
#include "editing/text_runs.h"
#include "model/sections.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>

namespace folio::editing {
namespace {

using Json = nlohmann::json;

std::string trim(std::string_view s) { return std::string(ascii::trim(s)); }

// The type is part of the key, so a scene and a section with the same id keep separate cache
// entries and places in the scope order.
std::string unitKey(UnitType type, std::string_view id) {
  return std::string(unitTypeName(type)) + ":" + std::string(id);
}

// Search and replace both build their document here, so the block and run numbers noted by one fit
// the other.
content::Document editorDocument(std::string_view html) {
  return content::toEditorForm(content::parseHtml(html));
}

/// The markup the editor holds for `html`, so two forms of the same text compare equal.
std::string canonicalHtml(std::string_view html) {
  return content::writeHtml(editorDocument(content::writeHtml(editorDocument(html))));
}

// UTC with milliseconds: 1500 ms after the epoch gives 1970-01-01T00:00:01.500Z.
std::string isoNow() {
  const auto now = std::chrono::system_clock::now();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms % 1000);
}

std::string base36(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[value % 36]);
    value /= 36;
  } while (value > 0);
  return out;
}

/// Up to `count` code points of `text` before byte `at` (or after it), "…" where cut.
std::string codePointsBefore(std::string_view text, std::size_t at, int count) {
  std::size_t start = at;
  int taken = 0;
  while (start > 0 && taken < count) {
    --start;
    // Backs over continuation bytes so the cut falls before a whole code point and is not made
    // inside one.
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
      --start;
    ++taken;
  }
  return (start > 0 ? "…" : "") + std::string(text.substr(start, at - start));
}

std::string codePointsAfter(std::string_view text, std::size_t at, int count) {
  std::size_t end = at;
  int taken = 0;
  while (end < text.size() && taken < count) {
    content::utf8::next(text, end);
    ++taken;
  }
  return std::string(text.substr(at, end - at)) + (end < text.size() ? "…" : "");
}

// 0 stands both for no filter and for an unknown name; setFormattingFilter relies on that to
// refuse unknown names.
std::uint8_t filterFlag(const std::optional<std::string>& filter) {
  if (!filter)
    return 0;
  if (*filter == "bold")
    return kFormatBold;
  if (*filter == "italic")
    return kFormatItalic;
  if (*filter == "underline")
    return kFormatUnderline;
  return 0;
}

std::string sectionTitle(const model::Section& section) {
  if (auto it = section.extra.find("title");
      it != section.extra.end() && it->is_string() && !it->get<std::string>().empty()) {
    return it->get<std::string>();
  }
  return model::getSectionLabel(section.type);
}

/// One unit of the scope in reading order.
struct Target {
  // type says which of the four pointers is set; the others stay null. They point into the editor
  // state, so a Target must not outlive an edit to it.
  UnitType type = UnitType::Scene;
  const model::Scene* scene = nullptr;
  const model::Section* section = nullptr;
  const model::Chapter* chapter = nullptr;
  const model::Part* part = nullptr;

  const std::string& id() const {
    switch (type) {
    case UnitType::Scene:
      return scene->id;
    case UnitType::Section:
      return section->id;
    case UnitType::Chapter:
      return chapter->id;
    case UnitType::Part:
      return part->id;
    }
    return scene->id;
  }
};

// Returns pointers into list, sorted by order; the stable sort leaves sections with equal order as
// they are stored.
std::vector<const model::Section*> sectionsInOrder(const std::vector<model::Section>& list) {
  std::vector<const model::Section*> out;
  for (const model::Section& s : list)
    out.push_back(&s);
  std::stable_sort(out.begin(), out.end(), [](const model::Section* a, const model::Section* b) {
    return a->order < b->order;
  });
  return out;
}

// Falls back to the open scene's chapter, so chapter scope also works while a scene is open; null
// when that scene has no chapter.
const model::Chapter* currentChapter(const EditorState& s) {
  if (const model::Chapter* c = s.getActiveChapter())
    return c;
  if (const model::Scene* scene = s.getActiveScene(); scene && scene->chapterId)
    return s.findChapter(*scene->chapterId);
  return nullptr;
}

// The order built here becomes the order of matches and of stepping. In scope All, front matter
// comes after the chapters and before back matter; each chapter is followed by its scenes.
std::vector<Target> targetsOf(const EditorState& s, FindScope scope) {
  std::vector<Target> out;
  auto addChapter = [&](const model::Chapter& chapter) {
    out.push_back(Target{UnitType::Chapter, nullptr, nullptr, &chapter, nullptr});
    for (const model::Scene* scene : s.getScenesByChapter(chapter.id))
      out.push_back(Target{UnitType::Scene, scene, nullptr, nullptr, nullptr});
  };
  switch (scope) {
  case FindScope::Scene:
    // An open section wins over an open scene, as in openContentId, so scope and open text agree.
    if (const model::Section* section = s.getActiveSection())
      out.push_back(Target{UnitType::Section, nullptr, section, nullptr, nullptr});
    else if (const model::Scene* scene = s.getActiveScene())
      out.push_back(Target{UnitType::Scene, scene, nullptr, nullptr, nullptr});
    break;
  case FindScope::Chapter:
    if (const model::Chapter* chapter = currentChapter(s))
      addChapter(*chapter);
    break;
  case FindScope::All: {
    const bool parts = s.shouldShowParts();
    for (const model::ChapterGroup& group : s.getChaptersByPart()) {
      if (parts && group.part)
        out.push_back(Target{UnitType::Part, nullptr, nullptr, nullptr, group.part});
      for (const model::Chapter* chapter : group.chapters)
        addChapter(*chapter);
    }
    for (const model::Section* section : sectionsInOrder(s.manuscript().frontMatter))
      out.push_back(Target{UnitType::Section, nullptr, section, nullptr, nullptr});
    for (const model::Section* section : sectionsInOrder(s.manuscript().backMatter))
      out.push_back(Target{UnitType::Section, nullptr, section, nullptr, nullptr});
    break;
  }
  }
  return out;
}

const ReferenceEntry* entryFor(const std::vector<ReferenceEntry>& entries,
                               const std::optional<std::string>& key) {
  if (!key || key->empty())
    return nullptr;
  // All ids are tried before any name, so an entry whose name equals another's id cannot take its
  // place.
  for (const ReferenceEntry& e : entries) {
    if (e.id == *key)
      return &e;
  }
  for (const ReferenceEntry& e : entries) {
    if (e.name == *key)
      return &e;
  }
  return nullptr;
}

} // namespace

const char* unitTypeName(UnitType type) {
  switch (type) {
  case UnitType::Scene:
    return "scene";
  case UnitType::Section:
    return "section";
  case UnitType::Chapter:
    return "chapter";
  case UnitType::Part:
    return "part";
  }
  return "scene";
}

const char* scopeName(FindScope scope) {
  switch (scope) {
  case FindScope::Scene:
    return "scene";
  case FindScope::Chapter:
    return "chapter";
  case FindScope::All:
    return "all";
  }
  return "scene";
}

std::optional<FindScope> parseScope(std::string_view name) {
  if (name == "scene")
    return FindScope::Scene;
  if (name == "chapter")
    return FindScope::Chapter;
  if (name == "all")
    return FindScope::All;
  return std::nullopt;
}

ParsedQuery parseQuery(std::string_view raw) {
  static const std::pair<const char*, FindOperator> kOperators[] = {
      {"chapter:", FindOperator::Chapter},
      {"scene:", FindOperator::Scene},
      {"character:", FindOperator::Character},
      {"location:", FindOperator::Location},
      {"tag:", FindOperator::Tag},
  };
  // Ten bytes hold the longest prefix, character:, and lower-casing them makes the prefix test
  // ignore ASCII case. "Tag: war" gives the Tag operator with "war".
  const std::string lower = ascii::lower(raw.substr(0, 10));
  for (const auto& [prefix, op] : kOperators) {
    const std::string_view p(prefix);
    if (lower.rfind(p, 0) == 0) {
      std::string rest = trim(raw.substr(p.size()));
      // A prefix with nothing behind it is no operator: scene: alone is searched as those six
      // characters.
      if (!rest.empty())
        return {op, std::move(rest)};
    }
  }
  // Not trimmed, unlike an operator's text, so spaces typed around a plain query are part of it.
  return {FindOperator::None, std::string(raw)};
}

FindStore::FindStore() : FindStore(Options{}) {}

// Fills in the system clock for time sources the caller left out: now gives the createdAt text,
// nowMs the number that starts a saved search's id.
FindStore::FindStore(Options options) : options_(std::move(options)) {
  if (!options_.now)
    options_.now = isoNow;
  if (!options_.nowMs) {
    options_.nowMs = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
}

// ---------------------------------------------------------------------------------------------
// Counting.

const FindPattern* FindStore::pattern(std::string& error) {
  const ParsedQuery query = parseQuery(searchTerm_);
  const FindOptions opts = options();
  // Compiles again only when the text or an option differs from the last call. The error is kept
  // beside the pattern, so a bad query answers from memory too. The pointer returned is good until
  // the next such change.
  if (!patternKey_ || patternKey_->first != query.text || !(patternKey_->second == opts)) {
    patternKey_ = std::make_pair(query.text, opts);
    pattern_ = FindPattern::compile(query.text, opts, patternError_);
  }
  error = patternError_;
  return pattern_.get();
}

const FindStore::UnitCache& FindStore::unitText(UnitType type, const std::string& id,
                                                const std::string& content) {
  UnitCache& cache = cache_[unitKey(type, id)];
  // The revision test is needed for a new entry with empty content, which would otherwise compare
  // equal and look filled. Each rebuild takes a new revision, and matches that carry an older one
  // are then known to be stale.
  if (cache.revision == 0 || cache.content != content) {
    cache.content = content;
    cache.revision = nextRevision_++;
    cache.text = searchableText(editorDocument(content));
  }
  return cache;
}

std::optional<std::string> FindStore::openContentId(const EditorState& s) const {
  if (const model::Section* section = s.getActiveSection())
    return section->id;
  if (const model::Scene* scene = s.getActiveScene())
    return scene->id;
  return std::nullopt;
}

void FindStore::clearMatches() {
  matches_.clear();
  units_.clear();
  openMatches_.clear();
  active_ = -1;
  activeMatch_.reset();
}

void FindStore::runPendingCount(const EditorState& s, const ReferenceNames& refs) {
  countCancelled_ = false;
  // pending_ holds the Keep that the deferred or cancelled count asked for. While defer_ is still
  // set, recount merely notes it again.
  if (pending_)
    recount(s, refs, *pending_);
}

// Rebuilds matches_, units_ and openMatches_ from scratch and then chooses the active match by
// keep: First takes the first, Identity the first at or after the old active match, Anchor the
// first at or after the end of the last replacement. A blank query leaves the lists empty, a bad
// pattern sets regexError_, and running out of time sets searchError_, with no partial list in
// either case.
void FindStore::recount(const EditorState& s, const ReferenceNames& refs, Keep keep) {
  countCancelled_ = false;
  // Until the deferred count runs, the old matches stay in place, and stateJson reports counting
  // as true.
  if (defer_) {
    // A new query or scope starts at its first match, whatever is asked after it.
    pending_ = pending_ == Keep::First || keep == Keep::First ? Keep::First : keep;
    return;
  }
  // A First that was put off earlier still applies, even if this call asks to keep the place.
  if (pending_ == Keep::First)
    keep = Keep::First;
  pending_.reset();
  struct Counted {
    std::vector<FindMatch> matches;
    std::vector<MatchUnit> units;
    std::vector<FindMatch> openMatches;
    std::optional<std::string> openId;
    int active;
    std::optional<FindMatch> activeMatch, anchor;
    std::map<std::string, int> scopeOrder;
    std::optional<std::string> regexError, searchError;
  };
  // What a cancelled count puts back: the last complete one.
  std::optional<Counted> last;
  // The copy is made only when a cancel callback exists. That is enough for restore, which reads
  // last without a test: stopped is set nowhere but under the same callback.
  if (cancelled_) {
    last = Counted{matches_,     units_,  openMatches_, openId_,     active_,
                   activeMatch_, anchor_, scopeOrder_,  regexError_, searchError_};
  }
  bool stopped = false;
  // Puts the request back in pending_ so that runPendingCount can repeat it, and sets
  // countCancelled_ so that stepping does not act on the old list.
  const auto restore = [&] {
    matches_ = std::move(last->matches);
    units_ = std::move(last->units);
    openMatches_ = std::move(last->openMatches);
    openId_ = std::move(last->openId);
    active_ = last->active;
    activeMatch_ = std::move(last->activeMatch);
    anchor_ = std::move(last->anchor);
    scopeOrder_ = std::move(last->scopeOrder);
    regexError_ = std::move(last->regexError);
    searchError_ = std::move(last->searchError);
    pending_ = keep;
    countCancelled_ = true;
  };
  const std::optional<FindMatch> previous = activeMatch_;
  const std::optional<FindMatch> anchor = anchor_;
  anchor_.reset();
  // An anchor overrides whatever keep was asked for and serves one count, since anchor_ was just
  // reset; a cancelled count puts it back.
  if (anchor)
    keep = Keep::Anchor;
  clearMatches();
  regexError_.reset();
  searchError_.reset();
  scopeOrder_.clear();
  openId_ = openContentId(s);

  const ParsedQuery query = parseQuery(searchTerm_);
  // A query of spaces alone counts as no search: no matches and no error.
  if (trim(query.text).empty())
    return;
  std::string error;
  const FindPattern* pat = pattern(error);
  if (!pat) {
    regexError_ = error;
    return;
  }
  // One budget for the whole count, including the pass over the open text below, not for each
  // unit.
  const Deadline deadline = std::chrono::steady_clock::now() + options_.budget;
  bool tooSlow = false;
  const std::uint8_t filter = filterFlag(formattingFilter_);
  // chapter:, character:, location: and tag: look at metadata only, so body text is skipped for
  // them.
  const bool textOps = query.op == FindOperator::None || query.op == FindOperator::Scene;

  // Every search of the count goes through here. tooSlow is the flag the loops watch, so
  // cancelling sets it as well; stopped then tells a cancelled count from a slow one.
  auto search = [&](const SearchRun& run, std::vector<ByteRange>& found) {
    if (tooSlow)
      return;
    if (cancelled_ && cancelled_()) {
      stopped = tooSlow = true;
      return;
    }
    // The clock is read again after the run because findAll looks at it only on every 64th
    // attempt, which a short run may not reach.
    if (pat->findAll(run.nfc, found, deadline) == SearchStatus::TooSlow ||
        std::chrono::steady_clock::now() > deadline) {
      tooSlow = true;
    }
  };
  // Without an active selection everything passes. With one, a match must lie wholly inside it in
  // the same block, and metadata is never inside.
  auto inSelection = [&](const std::string& id, const FindMatch& m) {
    if (!findInSelection_ || !selection_)
      return true;
    return !m.metadata && selection_->contentId == id && m.block == selection_->block &&
           m.start >= selection_->start && m.end <= selection_->end;
  };
  // Text matches of one unit's content, with or without the formatting filter.
  auto textMatches = [&](UnitType type, const std::string& id, const std::string& content,
                         std::uint8_t flag) {
    std::vector<FindMatch> out;
    const UnitCache& cache = unitText(type, id, content);
    for (std::size_t r = 0; r < cache.text.runs.size() && !tooSlow; ++r) {
      const SearchRun& run = cache.text.runs[r];
      std::vector<ByteRange> found;
      search(run, found);
      for (const ByteRange& range : found) {
        FindMatch m;
        m.contentId = id;
        m.type = type;
        m.block = run.block;
        // found holds byte positions in the NFC text, while m.start and m.end are UTF-16 units of
        // the original. offset16 converts within the run and start16 adds where the run begins:
        // start16 10 and s16 4 give 14.
        const std::size_t s16 = run.offset16(range.start, false);
        const std::size_t e16 = run.offset16(range.end, true);
        m.start = static_cast<int>(run.start16 + s16);
        m.end = static_cast<int>(run.start16 + e16);
        m.text = sliceUtf16(run.original, s16, e16);
        // Revision, run index and NFC range are what runOf and the replace methods need to run the
        // pattern again on the same text.
        m.revision = cache.revision;
        m.runIndex = static_cast<int>(r);
        m.nfc = range;
        // The filter is applied to finished matches, so the run is searched whole and unformatted
        // neighbours still count for word edges.
        if (flag && (run.formatsOver(s16, e16) & flag) != flag)
          continue;
        if (!inSelection(id, m))
          continue;
        out.push_back(std::move(m));
      }
    }
    return out;
  };
  // Finds the query inside one metadata value. rank and index become the sort position, and
  // runIndex is not set because metadata is never replaced.
  auto fieldMatches = [&](const Target& t, std::vector<FindMatch>& out, const char* field, int rank,
                          const std::string& value, int index) {
    if (value.empty() || tooSlow)
      return;
    const SearchRun run = plainRun(value);
    std::vector<ByteRange> found;
    search(run, found);
    for (const ByteRange& range : found) {
      FindMatch m;
      m.contentId = t.id();
      m.type = t.type;
      m.metadata = true;
      m.field = field;
      m.fieldRank = rank;
      m.block = index;
      const std::size_t s16 = run.offset16(range.start, false);
      const std::size_t e16 = run.offset16(range.end, true);
      m.start = static_cast<int>(s16);
      m.end = static_cast<int>(e16);
      m.text = sliceUtf16(run.original, s16, e16);
      m.nfc = range;
      if (!inSelection(t.id(), m))
        continue;
      out.push_back(std::move(m));
    }
  };
  // Marks the entire value instead of a part of it: for character: and location: the hit may have
  // been in the entry's role, which need not occur in the name shown.
  auto wholeField = [&](const Target& t, std::vector<FindMatch>& out, const char* field, int rank,
                        const std::string& value) {
    FindMatch m;
    m.contentId = t.id();
    m.type = t.type;
    m.metadata = true;
    m.field = field;
    m.fieldRank = rank;
    m.start = 0;
    m.end = static_cast<int>(utf16Length(value));
    m.text = value;
    if (inSelection(t.id(), m))
      out.push_back(std::move(m));
  };
  // Characters or locations whose name or role matches.
  auto matchingEntries = [&](const std::vector<ReferenceEntry>& entries) {
    std::set<std::string> ids;
    for (const ReferenceEntry& e : entries) {
      for (const std::string* value : {&e.name, &e.role}) {
        if (value->empty())
          continue;
        std::vector<ByteRange> found;
        search(plainRun(*value), found);
        if (!found.empty())
          ids.insert(e.id);
      }
    }
    return ids;
  };
  std::set<std::string> characterIds, locationIds;
  // Filled for scope All alone. In the other scopes the sets stay empty, so character: and
  // location: find nothing there.
  if (query.op == FindOperator::Character && scope_ == FindScope::All)
    characterIds = matchingEntries(refs.characters);
  if (query.op == FindOperator::Location && scope_ == FindScope::All)
    locationIds = matchingEntries(refs.locations);

  const std::vector<Target> targets = targetsOf(s, scope_);
  for (std::size_t i = 0; i < targets.size() && !tooSlow; ++i) {
    const Target& t = targets[i];
    // Noted before the search and also for units without matches, so an old active match in a unit
    // that has lost its last match still has a place to continue from.
    scopeOrder_[unitKey(t.type, t.id())] = static_cast<int>(i);
    std::vector<FindMatch> text, meta;
    switch (t.type) {
    case UnitType::Part:
      if (query.op == FindOperator::None && includeMetadata_)
        fieldMatches(t, meta, "title", 0, t.part->title, 0);
      break;
    case UnitType::Chapter: {
      // Plain queries, and chapter: in chapter scope, search title and synopsis if metadata is
      // included. chapter: in scope All searches the title whatever that setting, and leaves the
      // synopsis out.
      const bool own = (query.op == FindOperator::None ||
                        (query.op == FindOperator::Chapter && scope_ == FindScope::Chapter)) &&
                       includeMetadata_;
      if (own || (query.op == FindOperator::Chapter && scope_ == FindScope::All))
        fieldMatches(t, meta, "title", 0, t.chapter->title, 0);
      if (own)
        fieldMatches(t, meta, "synopsis", 1, t.chapter->synopsis, 0);
      break;
    }
    case UnitType::Scene: {
      const model::Scene& scene = *t.scene;
      if (textOps)
        text = textMatches(t.type, scene.id, scene.content, filter);
      // Searches the title whatever includeMetadata_ says, in addition to the scene's text found
      // above.
      if (query.op == FindOperator::Scene) {
        fieldMatches(t, meta, "title", 0, scene.title, 0);
      } else if (query.op == FindOperator::Tag) {
        for (std::size_t k = 0; k < scene.purpose.size(); ++k)
          fieldMatches(t, meta, "purpose", 6, scene.purpose[k], static_cast<int>(k));
      } else if (query.op == FindOperator::Character) {
        // pov may hold an id or a name, which entryFor resolves; the scene counts if that entry
        // was among those found.
        if (const ReferenceEntry* c = entryFor(refs.characters, scene.pov);
            c && characterIds.count(c->id)) {
          wholeField(t, meta, "pov", 5, c->name);
        }
      } else if (query.op == FindOperator::Location) {
        if (const ReferenceEntry* l = entryFor(refs.locations, scene.locationId);
            l && locationIds.count(l->id)) {
          wholeField(t, meta, "location", 4, l->name);
        }
      } else if (query.op == FindOperator::None && includeMetadata_) {
        // The ranks rise in the order of these calls. matches_ therefore comes out sorted by
        // positionOf, which the scans in findNext and findPrev depend on; a new field needs a rank
        // that fits its place here.
        fieldMatches(t, meta, "title", 0, scene.title, 0);
        fieldMatches(t, meta, "synopsis", 1, scene.synopsis, 0);
        fieldMatches(t, meta, "timelineDate", 2, scene.timelineDate.value_or(""), 0);
        fieldMatches(t, meta, "timelineLabel", 3, scene.timelineLabel.value_or(""), 0);
        if (const ReferenceEntry* l = entryFor(refs.locations, scene.locationId))
          fieldMatches(t, meta, "location", 4, l->name, 0);
        if (const ReferenceEntry* c = entryFor(refs.characters, scene.pov))
          fieldMatches(t, meta, "pov", 5, c->name, 0);
        else if (scene.pov)
          fieldMatches(t, meta, "pov", 5, *scene.pov, 0);
        for (std::size_t k = 0; k < scene.purpose.size(); ++k)
          fieldMatches(t, meta, "purpose", 6, scene.purpose[k], static_cast<int>(k));
      }
      break;
    }
    case UnitType::Section:
      // Operators find nothing in sections, not even scene:, which does search body text in
      // scenes.
      if (query.op == FindOperator::None) {
        // A section open in scope "scene" is searched without the formatting filter.
        text = textMatches(t.type, t.section->id, t.section->content,
                           scope_ == FindScope::Scene ? 0 : filter);
      }
      break;
    }
    // Past this test at least one list has an entry, which the preview's meta.front() relies on.
    if (text.empty() && meta.empty())
      continue;
    MatchUnit unit;
    unit.contentId = t.id();
    unit.type = t.type;
    unit.contentCount = static_cast<int>(text.size());
    unit.metadataCount = static_cast<int>(meta.size());
    // Taken before the unit's matches are appended. With 5 matches from earlier units it is 5, and
    // selectMatch turns index 2 of this unit into place 7.
    unit.firstMatch = matches_.size();
    switch (t.type) {
    case UnitType::Scene:
      unit.chapterId = t.scene->chapterId;
      unit.title = t.scene->title.empty() ? "Untitled Scene" : t.scene->title;
      if (t.scene->chapterId) {
        if (const model::Chapter* c = s.findChapter(*t.scene->chapterId))
          unit.chapterTitle = c->title.empty() ? "Untitled Chapter" : c->title;
      }
      break;
    case UnitType::Section:
      unit.category = t.section->category;
      unit.title = sectionTitle(*t.section);
      break;
    case UnitType::Chapter:
      unit.chapterId = t.chapter->id;
      unit.title = t.chapter->title.empty() ? "Untitled Chapter" : t.chapter->title;
      unit.chapterTitle = unit.title;
      break;
    case UnitType::Part:
      unit.title = t.part->title.empty() ? "Untitled Part" : t.part->title;
      break;
    }
    // The preview centres on the engine's first match, never on a literal re-search.
    if (!text.empty()) {
      const FindMatch& first = text.front();
      // textMatches filled this entry for the same unit in this pass, so runIndex still fits its
      // runs.
      const UnitCache& cache = cache_[unitKey(t.type, t.id())];
      const SearchRun& run = cache.text.runs[static_cast<std::size_t>(first.runIndex)];
      const std::size_t a = run.originalByte(first.nfc.start, false);
      const std::size_t b = run.originalByte(first.nfc.end, true);
      unit.preview =
          MatchPreview{codePointsBefore(run.original, a, 30), run.original.substr(a, b - a),
                       codePointsAfter(run.original, b, 60)};
    } else {
      unit.preview = MatchPreview{"", meta.front().text, ""};
    }
    // Text goes before metadata, matching positionOf, where kind 0 sorts before kind 1.
    for (FindMatch& m : text)
      matches_.push_back(std::move(m));
    for (FindMatch& m : meta)
      matches_.push_back(std::move(m));
    units_.push_back(std::move(unit));
  }
  // Must come before the tooSlow test, since cancelling sets both flags and would otherwise wipe
  // the list and report a slow pattern.
  if (stopped) {
    restore();
    return;
  }
  if (tooSlow) {
    clearMatches();
    searchError_ = kTooSlowMessage;
    return;
  }

  // The search layer's marks: every match in the open unit's text, whatever the filter.
  if (openId_ && textOps) {
    const model::Section* section = s.getActiveSection();
    const model::Scene* scene = section ? nullptr : s.getActiveScene();
    if (section || scene) {
      const UnitType type = section ? UnitType::Section : UnitType::Scene;
      // Flag 0 turns the formatting filter off for the marks; a selection limit still applies, as
      // inSelection is tested in textMatches.
      openMatches_ = textMatches(type, *openId_, section ? section->content : scene->content, 0);
    }
    if (stopped) {
      restore();
      return;
    }
    if (tooSlow) {
      clearMatches();
      searchError_ = kTooSlowMessage;
      return;
    }
  }

  if (matches_.empty())
    return;
  active_ = 0;
  const std::optional<FindMatch>& from = keep == Keep::Anchor ? anchor : previous;
  if (keep != Keep::First && from) {
    const Position target = positionOf(*from, false);
    active_ = 0;
    for (std::size_t i = 0; i < matches_.size(); ++i) {
      // matches_ is sorted, so the first one not before the target is the nearest ahead. If all
      // lie before it, active_ stays 0 and the choice wraps to the top.
      if (compare(positionOf(matches_[i], false), target) >= 0) {
        active_ = static_cast<int>(i);
        break;
      }
    }
  }
  activeMatch_ = matches_[static_cast<std::size_t>(active_)];
}

// Turns a match into a sort key: unit place, text before metadata, block, offset. A unit no longer
// in the scope gets -1 and so sorts ahead of the rest, which makes recount choose the first match.
FindStore::Position FindStore::positionOf(const FindMatch& m, bool atEnd) const {
  Position p;
  auto it = scopeOrder_.find(unitKey(m.type, m.contentId));
  p.unit = it == scopeOrder_.end() ? -1 : it->second;
  p.kind = m.metadata ? 1 : 0;
  // Field rank and list index share one number: the second purpose is 6 * 4096 + 1 = 24577. The
  // order holds as long as an index stays below 4096.
  p.block = m.metadata ? m.fieldRank * 4096 + m.block : m.block;
  p.offset = atEnd ? m.end : m.start;
  return p;
}

int FindStore::compare(const Position& a, const Position& b) const {
  const auto key = [](const Position& p) { return std::tie(p.unit, p.kind, p.block, p.offset); };
  if (key(a) < key(b))
    return -1;
  return key(b) < key(a) ? 1 : 0;
}

// Null for metadata and for a match whose unit has been cached afresh since, when its run index
// may point at other text. The pointer lasts until that unit is cached again.
const SearchRun* FindStore::runOf(const FindMatch& m) const {
  if (m.metadata || m.runIndex < 0)
    return nullptr;
  auto it = cache_.find(unitKey(m.type, m.contentId));
  if (it == cache_.end() || it->second.revision != m.revision ||
      static_cast<std::size_t>(m.runIndex) >= it->second.text.runs.size()) {
    return nullptr;
  }
  return &it->second.text.runs[static_cast<std::size_t>(m.runIndex)];
}

// Gives what would be inserted for m without editing anything; no value when m is stale or the
// query does not compile.
std::optional<std::string> FindStore::replacementOf(const FindMatch& m) {
  const SearchRun* run = runOf(m);
  std::string error;
  const FindPattern* pat = pattern(error);
  if (!run || !pat)
    return std::nullopt;
  return pat->replacement(run->nfc, m.nfc, replaceTerm_, preserveCase_);
}

int FindStore::metadataMatches() const {
  int n = 0;
  for (const MatchUnit& u : units_)
    n += u.metadataCount;
  return n;
}

// ---------------------------------------------------------------------------------------------
// The bar.

void FindStore::open(const EditorState& s, const ReferenceNames& refs, bool showReplace,
                     std::optional<FindScope> scope, std::optional<std::string> term) {
  // Opening again over the same search (Mod+H after stepping, "Show replace") must not send
  // the author back to the first match.
  const bool sameSearch = (!scope || *scope == scope_) && (!term || *term == searchTerm_);
  isOpen_ = true;
  showReplace_ = showReplace;
  if (scope)
    scope_ = *scope;
  if (term)
    searchTerm_ = std::move(*term);
  historyIndex_ = -1;
  recount(s, refs, sameSearch ? Keep::Identity : Keep::First);
}

// Drops the query, the selection and the matches but keeps scope, match options, history, saved
// searches and undo entries, so these are there when the bar opens again.
void FindStore::close() {
  isOpen_ = false;
  showReplace_ = false;
  searchTerm_.clear();
  replaceTerm_.clear();
  findInSelection_ = false;
  selection_.reset();
  regexError_.reset();
  searchError_.reset();
  anchor_.reset();
  historyIndex_ = -1;
  clearMatches();
}

// Does not touch the history; stepping or choosing a match records the term, so a half-typed query
// is not stored by typing alone.
void FindStore::setSearchTerm(const EditorState& s, const ReferenceNames& refs, std::string term) {
  searchTerm_ = std::move(term);
  recount(s, refs, Keep::First);
}

// No recount: the term is read only when a replacement is built, so matches do not depend on it.
void FindStore::setReplaceTerm(std::string term) { replaceTerm_ = std::move(term); }

void FindStore::toggleCaseSensitive(const EditorState& s, const ReferenceNames& refs) {
  caseSensitive_ = !caseSensitive_;
  recount(s, refs, Keep::First);
}

void FindStore::toggleWholeWord(const EditorState& s, const ReferenceNames& refs) {
  wholeWord_ = !wholeWord_;
  recount(s, refs, Keep::First);
}

void FindStore::toggleUseRegex(const EditorState& s, const ReferenceNames& refs) {
  useRegex_ = !useRegex_;
  recount(s, refs, Keep::First);
}

void FindStore::togglePreserveCase() { preserveCase_ = !preserveCase_; }

// Sets all three without a recount; matches_ still shows the old options until the next count.
void FindStore::setOptions(const FindOptions& options) {
  caseSensitive_ = options.caseSensitive;
  wholeWord_ = options.wholeWord;
  useRegex_ = options.useRegex;
}

void FindStore::setScope(const EditorState& s, const ReferenceNames& refs, FindScope scope) {
  scope_ = scope;
  recount(s, refs, Keep::First);
}

std::optional<FindError> FindStore::setFormattingFilter(const EditorState& s,
                                                        const ReferenceNames& refs,
                                                        std::optional<std::string> filter) {
  if (filter && filterFlag(filter) == 0)
    return FindError{"The formatting filter must be bold, italic or underline."};
  formattingFilter_ = std::move(filter);
  recount(s, refs, Keep::First);
  return std::nullopt;
}

void FindStore::toggleIncludeMetadata(const EditorState& s, const ReferenceNames& refs) {
  includeMetadata_ = !includeMetadata_;
  recount(s, refs, Keep::First);
}

std::optional<FindError> FindStore::toggleFindInSelection(const EditorState& s,
                                                          const ReferenceNames& refs,
                                                          std::optional<FindRange> selection) {
  if (findInSelection_) {
    findInSelection_ = false;
    selection_.reset();
  } else {
    // Negative or empty ranges are ignored. If no range is held after that, the mode stays off and
    // no count runs.
    if (selection && selection->end > selection->start && selection->start >= 0)
      selection_ = std::move(selection);
    if (!selection_)
      return FindError{"Select some text first to find in the selection."};
    findInSelection_ = true;
  }
  recount(s, refs, Keep::First);
  return std::nullopt;
}

void FindStore::recomputeMatches(const EditorState& s, const ReferenceNames& refs) {
  recount(s, refs, Keep::Identity);
}

void FindStore::updateSelection(std::optional<FindRange> selection) {
  // An empty selection, such as a bare caret, does not replace the captured range. No count is
  // started here.
  if (findInSelection_ && selection && selection->end > selection->start && selection->start >= 0)
    selection_ = std::move(selection);
}

void FindStore::pushHistory() {
  const std::string term = trim(searchTerm_);
  if (term.empty())
    return;
  // Removing the term first moves a repeat to the front: searching a with a history of b, a gives
  // a, b. The stored text is untrimmed; trimming served the blank test only.
  std::erase(history_, searchTerm_);
  history_.insert(history_.begin(), searchTerm_);
  if (history_.size() > static_cast<std::size_t>(kHistoryLimit))
    history_.resize(kHistoryLimit);
  historyIndex_ = -1;
}

void FindStore::findNext(const EditorState& s, const ReferenceNames& refs) {
  pushHistory();
  const std::optional<FindMatch> previous = activeMatch_;
  // Read before recount, which uses up anchor_.
  const bool anchored = anchor_.has_value();
  recount(s, refs, Keep::Identity);
  if (countCancelled_ || matches_.empty() || anchored || !previous)
    return; // after a replacement the first match past the inserted text is the next one
  // Steps from the end of the previous match: after one at 10 to 13, a match starting at 13 is
  // next.
  const Position after = positionOf(*previous, true);
  int next = 0;
  for (std::size_t i = 0; i < matches_.size(); ++i) {
    // Excluding the previous match itself matters when it has no width, as a whole field with an
    // empty name does: its end equals its start and the search would stay there.
    if (compare(positionOf(matches_[i], false), after) >= 0 &&
        !(matches_[i].contentId == previous->contentId &&
          matches_[i].metadata == previous->metadata && matches_[i].field == previous->field &&
          matches_[i].block == previous->block && matches_[i].start == previous->start)) {
      next = static_cast<int>(i);
      break;
    }
  }
  active_ = next;
  activeMatch_ = matches_[static_cast<std::size_t>(active_)];
}

void FindStore::findPrev(const EditorState& s, const ReferenceNames& refs) {
  pushHistory();
  const std::optional<FindMatch> previous = activeMatch_;
  recount(s, refs, Keep::Identity);
  if (countCancelled_ || matches_.empty() || !previous)
    return;
  // Steps from the start of the previous match and scans backwards; if nothing begins earlier,
  // prev is still the last match and the step wraps.
  const Position before = positionOf(*previous, false);
  int prev = static_cast<int>(matches_.size()) - 1;
  for (int i = static_cast<int>(matches_.size()) - 1; i >= 0; --i) {
    if (compare(positionOf(matches_[static_cast<std::size_t>(i)], false), before) < 0) {
      prev = i;
      break;
    }
  }
  active_ = prev;
  activeMatch_ = matches_[static_cast<std::size_t>(active_)];
}

std::optional<FindError> FindStore::selectMatch(const EditorState& s, const ReferenceNames& refs,
                                                std::string_view contentId, int index) {
  if (index < 0)
    return FindError{"Choose a match by its place in the result, from 0."};
  pushHistory();
  recount(s, refs, Keep::Identity);
  // A cancelled count put the old list back, so index is not applied to it and no error is
  // claimed.
  if (countCancelled_)
    return std::nullopt;
  for (const MatchUnit& u : units_) {
    if (u.contentId != contentId)
      continue;
    // The text may have changed since the list was drawn; the unit is counted as it is now.
    if (index >= u.contentCount + u.metadataCount)
      return FindError{"That match is no longer in the text. The results have been updated."};
    // index runs over the unit's text matches and then its metadata matches, the order in which
    // recount stored them.
    active_ = static_cast<int>(u.firstMatch) + index;
    activeMatch_ = matches_[static_cast<std::size_t>(active_)];
    return std::nullopt;
  }
  return FindError{"That result no longer has a match. The results have been updated."};
}

// ---------------------------------------------------------------------------------------------
// Replacing.

FindResult<std::optional<CurrentEdit>> FindStore::replaceCurrentMatch(const EditorState& s,
                                                                      const ReferenceNames& refs) {
  // Builds the edit for the caller to apply and leaves the editor state alone; the selection and
  // anchor are already moved as if it had been applied.
  FindResult<std::optional<CurrentEdit>> result;
  recount(s, refs, Keep::Identity);
  if (regexError_ || searchError_) {
    result.error = FindError{searchError_.value_or("The search pattern is not valid.")};
    return result;
  }
  if (active_ < 0) {
    result.error = FindError{"There is no match to replace."};
    return result;
  }
  // A copy, because findNext below rebuilds matches_.
  const FindMatch m = matches_[static_cast<std::size_t>(active_)];
  if (m.metadata) {
    findNext(s, refs); // metadata is never replaced: step on
    result.value = std::optional<CurrentEdit>();
    return result;
  }
  // The edit is given as a block and offsets for the open text, so a match elsewhere is refused.
  if (!openId_ || m.contentId != *openId_) {
    result.error = FindError{"Open the text of this match to replace it."};
    return result;
  }
  const UnitCache& cache = cache_[unitKey(m.type, m.contentId)];
  if (cache.revision != m.revision || m.runIndex < 0 ||
      static_cast<std::size_t>(m.runIndex) >= cache.text.runs.size()) {
    result.error = FindError{"The text changed since it was searched. Search again."};
    return result;
  }
  std::string error;
  const FindPattern* pat = pattern(error);
  const SearchRun& run = cache.text.runs[static_cast<std::size_t>(m.runIndex)];
  const std::string replacement = pat->replacement(run.nfc, m.nfc, replaceTerm_, preserveCase_);
  result.value = CurrentEdit{m.contentId, m.block, m.start, m.end, m.text, replacement};
  shiftSelection(m, static_cast<int>(utf16Length(replacement)) - (m.end - m.start));
  FindMatch anchor = m;
  // Puts the anchor just past the inserted text so that it is not found again: cat at 10 replaced
  // by cats gives 14, and the next count starts from there.
  anchor.start = m.start + static_cast<int>(utf16Length(replacement));
  anchor.end = anchor.start;
  anchor_ = anchor;
  return result;
}

// Applies the replacements to each unit's document and writes it back through the editor state,
// unit by unit. A unit that cannot be updated is passed over, and the others still go through; the
// counts and the undo entry hold just the units that were changed.
FindResult<ReplaceAllOutcome> FindStore::replaceAllInScope(EditorState& s,
                                                           const ReferenceNames& refs,
                                                           std::optional<std::string> savedAt) {
  FindResult<ReplaceAllOutcome> result;
  recount(s, refs, Keep::Identity);
  if (searchError_) {
    result.error = FindError{*searchError_};
    return result;
  }
  if (regexError_) {
    result.error = FindError{"The search pattern is not valid: " + *regexError_};
    return result;
  }
  ReplaceAllOutcome outcome;
  std::string error;
  const FindPattern* pat = pattern(error);
  // Holds pointers into matches_, so nothing may recount until the loop below is done. order keeps
  // reading order, which the map, sorted by key, would lose.
  std::map<std::string, std::vector<const FindMatch*>> byUnit;
  std::vector<std::string> order;
  for (const FindMatch& m : matches_) {
    if (m.metadata)
      continue;
    const std::string key = unitKey(m.type, m.contentId);
    if (!byUnit.count(key))
      order.push_back(key);
    byUnit[key].push_back(&m);
  }
  if (!pat || order.empty()) {
    outcome.message = "No occurrences found";
    result.value = std::move(outcome);
    return result;
  }
  ReplaceUndoEntry entry;
  entry.savedAt = std::move(savedAt);
  for (const std::string& key : order) {
    const std::vector<const FindMatch*>& list = byUnit[key];
    const FindMatch& first = *list.front();
    const UnitCache& cache = cache_[key];
    // Rebuilt from the cached content that the runs were taken from, so their block and run
    // numbers fit this document.
    content::Document doc = editorDocument(cache.content);
    std::vector<RunReplacement> edits;
    // Later matches first, so each shift of the captured selection sees the offsets it was
    // measured against.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      const FindMatch* m = *it;
      const SearchRun& run = cache.text.runs[static_cast<std::size_t>(m->runIndex)];
      std::string text = pat->replacement(run.nfc, m->nfc, replaceTerm_, preserveCase_);
      shiftSelection(*m, static_cast<int>(utf16Length(text)) - (m->end - m->start));
      edits.push_back({run.block, run.run, run.originalByte(m->nfc.start, false),
                       run.originalByte(m->nfc.end, true), std::move(text)});
    }
    const int applied = applyReplacements(doc, std::move(edits));
    if (applied == 0)
      continue;
    std::string html = content::writeHtml(editorDocument(content::writeHtml(doc)));
    ReplacedUnit unit;
    unit.contentId = first.contentId;
    unit.type = first.type;
    unit.before = cache.content;
    Edit<> edit;
    if (first.type == UnitType::Scene) {
      const model::Scene* scene = s.findScene(first.contentId);
      if (!scene)
        continue;
      // Title, word count and dirty state are read before the update, which may change them.
      unit.title = scene->title.empty() ? "Untitled Scene" : scene->title;
      unit.beforeWordCount = scene->wordCount;
      // A scene listed as dirty only for its caret counts as clean text.
      unit.wasDirty =
          s.dirty().dirtySceneIds.count(scene->id) && !s.dirty().caretOnlySceneIds.count(scene->id);
      edit = s.updateSceneContent(first.contentId, html);
      // Read back from the state instead of using html, so that undo compares with what was really
      // stored.
      if (const model::Scene* after = s.findScene(first.contentId))
        unit.after = after->content;
    } else {
      const model::Section* section = s.getSectionById(first.contentId);
      if (!section)
        continue;
      unit.title = sectionTitle(*section);
      unit.beforeWordCount = section->wordCount;
      unit.wasDirty = s.dirty().dirtySectionIds.count(section->id) > 0;
      edit = s.updateSectionContent(first.contentId, html);
      if (const model::Section* after = s.getSectionById(first.contentId))
        unit.after = after->content;
    }
    if (!edit.ok())
      continue;
    result.changes.merge(edit.changes);
    outcome.replaced += applied;
    ++outcome.units;
    if (openId_ && *openId_ == first.contentId)
      outcome.openContent = OpenContent{first.contentId, unit.after};
    entry.units.push_back(std::move(unit));
  }
  if (outcome.replaced == 0) {
    outcome.message = "No occurrences found";
  } else {
    entry.description = fmt::format("Replace \"{}\" → \"{}\" ({} in {} sections)", searchTerm_,
                                    replaceTerm_, outcome.replaced, outcome.units);
    outcome.message = fmt::format("Replaced {} occurrence{} across {} section{} — Cmd+Z to undo",
                                  outcome.replaced, outcome.replaced == 1 ? "" : "s", outcome.units,
                                  outcome.units == 1 ? "" : "s");
    // Reached only when something was replaced, so a run without effect does not push an older
    // entry out.
    pushReplaceUndo(std::move(entry));
  }
  recount(s, refs, Keep::First);
  result.value = std::move(outcome);
  return result;
}

// Offsets are UTF-16 within one block. With a selection of 10 to 20 and a delta of 2, a match at 2
// to 5 moves it to 12 to 22, and one at 12 to 15 stretches it to 10 to 22. A match that straddles
// an edge leaves it as it is.
void FindStore::shiftSelection(const FindMatch& replaced, int delta) {
  if (!selection_ || replaced.metadata || selection_->contentId != replaced.contentId ||
      selection_->block != replaced.block) {
    return;
  }
  // The captured range follows the text it held: a replacement inside it grows or shrinks it,
  // one before it moves it.
  if (replaced.end <= selection_->start) {
    selection_->start += delta;
    selection_->end += delta;
  } else if (replaced.start >= selection_->start && replaced.end <= selection_->end) {
    selection_->end += delta;
  }
}

// Newest first, which undoLastReplace relies on; past the limit the oldest entry is dropped.
void FindStore::pushReplaceUndo(ReplaceUndoEntry entry) {
  undo_.insert(undo_.begin(), std::move(entry));
  if (undo_.size() > static_cast<std::size_t>(kUndoLimit))
    undo_.resize(kUndoLimit);
}

FindResult<UndoOutcome> FindStore::undoLastReplace(EditorState& s, const ReferenceNames& refs,
                                                   std::optional<std::string> savedAt) {
  FindResult<UndoOutcome> result;
  if (undo_.empty()) {
    result.error = FindError{"There is no replace to undo."};
    return result;
  }
  // Taken off the stack before any unit is restored, so the entry is spent even if some units are
  // kept or fail.
  ReplaceUndoEntry entry = std::move(undo_.front());
  undo_.erase(undo_.begin());
  // A differing save stamp means a save ran after the replace.
  const bool savedSince = savedAt != entry.savedAt;
  const std::optional<std::string> open = openContentId(s);
  UndoOutcome outcome;
  for (const ReplacedUnit& unit : entry.units) {
    const std::string* current = nullptr;
    if (unit.type == UnitType::Scene) {
      if (const model::Scene* scene = s.findScene(unit.contentId))
        current = &scene->content;
    } else if (const model::Section* section = s.getSectionById(unit.contentId)) {
      current = &section->content;
    }
    if (!current)
      continue; // deleted since: nothing to restore
    // The cheap comparison goes first; the canonical one keeps a mere difference in markup form
    // from passing as an edit.
    if (*current != unit.after && canonicalHtml(*current) != canonicalHtml(unit.after)) {
      outcome.keptEdited.push_back(unit.title); // edited since: the author's text stays
      continue;
    }
    Edit<> edit = unit.type == UnitType::Scene
                      ? s.updateSceneContent(unit.contentId, unit.before, unit.beforeWordCount)
                      : s.updateSectionContent(unit.contentId, unit.before, unit.beforeWordCount);
    if (!edit.ok())
      continue;
    result.changes.merge(edit.changes);
    // The file still holds the text from before the replace when no save ran since.
    if (!unit.wasDirty && !savedSince) {
      Edit<> clean = unit.type == UnitType::Scene ? s.markSceneClean(unit.contentId)
                                                  : s.markSectionClean(unit.contentId);
      result.changes.merge(clean.changes);
      result.changes.dirty = true;
    }
    if (open && *open == unit.contentId)
      outcome.openContent = OpenContent{unit.contentId, unit.before};
  }
  outcome.message = "Undid: " + entry.description;
  recount(s, refs, Keep::First);
  result.value = std::move(outcome);
  return result;
}

// ---------------------------------------------------------------------------------------------
// History and saved searches.

void FindStore::historyPrev(const EditorState& s, const ReferenceNames& refs) {
  if (history_.empty())
    return;
  // From -1, meaning no entry recalled, the first step gives 0, the newest; the index then stops
  // at the oldest.
  historyIndex_ = std::min(historyIndex_ + 1, static_cast<int>(history_.size()) - 1);
  searchTerm_ = history_[static_cast<std::size_t>(historyIndex_)];
  recount(s, refs, Keep::First);
}

void FindStore::historyNext(const EditorState& s, const ReferenceNames& refs) {
  // Going forward past the newest entry empties the query.
  if (historyIndex_ <= 0) {
    historyIndex_ = -1;
    searchTerm_.clear();
  } else {
    --historyIndex_;
    searchTerm_ = history_[static_cast<std::size_t>(historyIndex_)];
  }
  recount(s, refs, Keep::First);
}

FindResult<std::string> FindStore::saveCurrentSearch(std::optional<std::string> name) {
  FindResult<std::string> result;
  if (trim(searchTerm_).empty()) {
    result.error = FindError{"Type a search before saving it."};
    return result;
  }
  static std::mt19937_64 random{std::random_device{}()};
  SavedSearch saved;
  // Time plus four random characters, so two searches saved in the same millisecond are very
  // unlikely to share an id.
  saved.id = base36(static_cast<std::uint64_t>(options_.nowMs()));
  for (int i = 0; i < 4; ++i)
    saved.id += "0123456789abcdefghijklmnopqrstuvwxyz"[random() % 36];
  const std::string trimmedName = name ? trim(*name) : std::string();
  saved.name = trimmedName.empty() ? searchTerm_ : trimmedName;
  // The replace term, preserve case and the selection are not part of a saved search.
  saved.searchTerm = searchTerm_;
  saved.caseSensitive = caseSensitive_;
  saved.wholeWord = wholeWord_;
  saved.useRegex = useRegex_;
  saved.scope = scope_;
  saved.includeMetadata = includeMetadata_;
  saved.formattingFilter = formattingFilter_;
  saved.createdAt = options_.now();
  result.value = fmt::format("Search saved: \"{}\"", saved.name);
  saved_.insert(saved_.begin(), std::move(saved));
  if (saved_.size() > static_cast<std::size_t>(kSavedLimit))
    saved_.resize(kSavedLimit);
  return result;
}

std::optional<FindError>
FindStore::loadSavedSearch(const EditorState& s, const ReferenceNames& refs, std::string_view id) {
  auto it =
      std::find_if(saved_.begin(), saved_.end(), [&](const SavedSearch& x) { return x.id == id; });
  if (it == saved_.end())
    return FindError{"That saved search no longer exists."};
  // Sets the fields directly rather than through the setters, so there is one count instead of one
  // for each.
  searchTerm_ = it->searchTerm;
  caseSensitive_ = it->caseSensitive;
  wholeWord_ = it->wholeWord;
  useRegex_ = it->useRegex;
  scope_ = it->scope;
  includeMetadata_ = it->includeMetadata;
  formattingFilter_ = it->formattingFilter;
  historyIndex_ = -1;
  recount(s, refs, Keep::First);
  return std::nullopt;
}

std::optional<FindError> FindStore::deleteSavedSearch(std::string_view id) {
  const auto removed = std::erase_if(saved_, [&](const SavedSearch& x) { return x.id == id; });
  if (removed == 0)
    return FindError{"That saved search no longer exists."};
  return std::nullopt;
}

std::optional<FindError> FindStore::renameSavedSearch(std::string_view id, std::string name) {
  // Trimmed and tested before the lookup, so a blank name leaves the saved one as it was.
  name = trim(name);
  if (name.empty())
    return FindError{"A saved search needs a name."};
  for (SavedSearch& x : saved_) {
    if (x.id == id) {
      x.name = std::move(name);
      return std::nullopt;
    }
  }
  return FindError{"That saved search no longer exists."};
}

void FindStore::resetProject() {
  // The next book starts with the bar closed; a query left open would count in a book the
  // author has not searched yet.
  close();
  // Cached text and undo entries belong to the old book's units; history and saved searches are
  // left in place.
  cache_.clear();
  undo_.clear();
}

// ---------------------------------------------------------------------------------------------
// The state as the bar reads it.

Json FindStore::stateJson(const EditorState& s) const {
  (void)s;
  const auto optional = [](const std::optional<std::string>& v) {
    return v ? Json(*v) : Json(nullptr);
  };
  Json perContent = Json::array();
  for (const MatchUnit& u : units_) {
    Json preview = nullptr;
    if (u.preview)
      preview = {
          {"before", u.preview->before}, {"match", u.preview->match}, {"after", u.preview->after}};
    perContent.push_back(
        {{"contentId", u.contentId},
         {"contentType", unitTypeName(u.type)},
         {"chapterId", optional(u.chapterId)},
         {"category", u.category ? Json(model::sectionCategoryName(*u.category)) : Json(nullptr)},
         {"count", u.contentCount + u.metadataCount},
         {"contentCount", u.contentCount},
         {"metadataCount", u.metadataCount},
         {"title", u.title},
         {"chapterTitle", optional(u.chapterTitle)},
         {"preview", preview}});
  }
  Json active = nullptr;
  // clearMatches resets active_ together with matches_, so an index of 0 or more can be used here.
  if (active_ >= 0) {
    const FindMatch& m = matches_[static_cast<std::size_t>(active_)];
    active = {{"contentId", m.contentId},
              {"contentType", unitTypeName(m.type)},
              {"kind", m.metadata ? "metadata" : "text"},
              {"field", m.metadata ? Json(m.field) : Json(nullptr)},
              {"block", m.block},
              {"start", m.start},
              {"end", m.end},
              {"text", m.text},
              {"revision", m.revision}};
  }
  Json open = Json::array();
  for (const FindMatch& m : openMatches_)
    open.push_back({{"block", m.block}, {"start", m.start}, {"end", m.end}});
  Json saved = Json::array();
  for (const SavedSearch& x : saved_) {
    saved.push_back({{"id", x.id},
                     {"name", x.name},
                     {"searchTerm", x.searchTerm},
                     {"caseSensitive", x.caseSensitive},
                     {"wholeWord", x.wholeWord},
                     {"useRegex", x.useRegex},
                     {"scope", scopeName(x.scope)},
                     {"includeMetadata", x.includeMetadata},
                     {"formattingFilter", optional(x.formattingFilter)},
                     {"createdAt", x.createdAt}});
  }
  Json selection = nullptr;
  if (selection_) {
    selection = {{"contentId", selection_->contentId},
                 {"block", selection_->block},
                 {"start", selection_->start},
                 {"end", selection_->end}};
  }
  const int metadata = metadataMatches();
  // activeMatchIndex counts from 1, with -1 for none, so active_ 0 is sent as 1. counting is true
  // while a deferred or cancelled count is waiting.
  return Json{{"isOpen", isOpen_},
              {"showReplace", showReplace_},
              {"searchTerm", searchTerm_},
              {"replaceTerm", replaceTerm_},
              {"caseSensitive", caseSensitive_},
              {"wholeWord", wholeWord_},
              {"useRegex", useRegex_},
              {"preserveCase", preserveCase_},
              {"findInSelection", findInSelection_},
              {"includeMetadata", includeMetadata_},
              {"selection", selection},
              {"scope", scopeName(scope_)},
              {"formattingFilter", optional(formattingFilter_)},
              {"regexError", optional(regexError_)},
              {"searchError", optional(searchError_)},
              {"counting", pending_.has_value()},
              {"totalMatches", static_cast<int>(matches_.size())},
              {"contentMatches", static_cast<int>(matches_.size()) - metadata},
              {"metadataMatches", metadata},
              {"activeMatchIndex", active_ < 0 ? -1 : active_ + 1},
              {"matchesPerContent", perContent},
              {"activeMatch", active},
              {"openMatches", open},
              {"openContentId", optional(openId_)},
              {"searchHistory", history_},
              {"savedSearches", saved},
              {"canUndoReplace", !undo_.empty()},
              {"undoDescription", undo_.empty() ? Json(nullptr) : Json(undo_.front().description)}};
}

} // namespace folio::editing
