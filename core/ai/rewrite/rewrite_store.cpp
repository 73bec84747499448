/*
 * Carries AI rewrite results from request to answer, editing, undo and storage. start() marks an
 * operation as running, remembers what was sent and returns the prompts with a token;
 * finishWithAnswer() or finishWithError() must bring that token back, or the reply is ignored. A
 * good answer is kept twice, as the operation's current result and as a cache entry with a text
 * hash, and the line-edit methods update both. Applying or accepting returns new scene HTML to the
 * caller and records it in one shared undo history.
 */
#include "ai/rewrite/rewrite_store.h"

#include "ai/extraction.h"
#include "ai/rewrite/content_hash.h"
#include "ai/rewrite/prompt_loader.h"
#include "ai/rewrite/validators.h"
#include "content/content.h"
#include "content/text_diff.h"
#include "storage/file_system.h"

#include <algorithm>
#include <cmath>

namespace folio::ai::rewrite {

namespace {

using OJson = nlohmann::ordered_json;

// Shared by locatePassage() and applyRewrite(), so a lost passage reads the same wherever it is
// noticed.
constexpr const char* kPassageChanged =
    "The passage has changed since this rewrite was made. Run it again.";

// An empty string counts as blank. Only ASCII white space is known here, so a no-break space
// counts as text.
bool isBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  });
}

// Returns a view into the argument, which must outlive it; textBetween() therefore copies the view
// of its local string.
std::string_view trimmed(std::string_view s) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && space(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && space(s.back()))
    s.remove_suffix(1);
  return s;
}

std::size_t utf16Length(std::string_view s) { return utf16Offset(s, s.size()); }

/// The byte offset of UTF-16 offset `units` in `s` (clamped to its end).
std::size_t byteAtUnits(std::string_view s, std::size_t units) {
  // The lead byte gives the length of the character, so the text must be valid UTF-8. A four-byte
  // character counts as two units, and an offset between its two halves moves past it: in "a",
  // U+1F600, "b", unit 2 gives byte 5.
  std::size_t u = 0, i = 0;
  while (i < s.size() && u < units) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    u += n == 4 ? 2 : 1;
    i += n;
  }
  return std::min(i, s.size());
}

const char* defaultFailure(RewriteOp op) {
  switch (op) {
  case RewriteOp::Rewrite:
    return "Rewrite failed";
  case RewriteOp::LineEdit:
    return "Line edit failed";
  case RewriteOp::Expand:
    return "Expansion failed";
  case RewriteOp::Dialogue:
    return "Dialogue analysis failed";
  }
  return "Rewrite failed";
}

// A missing range is stored as JSON null, so the key is present in either case.
OJson rangeJson(const std::optional<SelectionRange>& r) {
  if (!r)
    return nullptr;
  return OJson{{"from", r->from}, {"to", r->to}};
}

/// The result part of a cache entry (without its fingerprint and time).
OJson resultOf(const OJson& entry) {
  OJson r = entry;
  r.erase("contentHash");
  r.erase("analyzedAt");
  return r;
}

// On a value that is no object, find() gives end(), so this and nonEmptyList() answer false
// instead of throwing.
bool nonEmptyString(const OJson& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

bool nonEmptyList(const OJson& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_array() && !it->empty();
}

} // namespace

// Dialogue analysis changes no text, so it has no snapshot and an empty label.
std::string_view snapshotLabel(RewriteOp op) {
  switch (op) {
  case RewriteOp::Rewrite:
    return "Before AI rewrite";
  case RewriteOp::LineEdit:
    return "Before AI line edit";
  case RewriteOp::Expand:
    return "Before AI expansion";
  case RewriteOp::Dialogue:
    return {};
  }
  return {};
}

// The separator stands only between scenes, so a single scene gives just its own text. It is part
// of the result, and changing it changes the contentHash of any text built from several scenes.
std::string chapterDialogueText(const std::vector<std::string>& sceneHtmlInOrder) {
  std::string out;
  for (std::size_t i = 0; i < sceneHtmlInOrder.size(); ++i) {
    if (i)
      out += "\n\n---\n\n";
    out += content::htmlToPlainTextPreserveParas(sceneHtmlInOrder[i]);
  }
  return out;
}

std::int64_t estimateAnswerTokens(RewriteOp op, std::string_view text) {
  // Takes four UTF-16 units as one token and multiplies by a growth factor for the operation: 1000
  // units are 250 tokens, estimated at 300 for a rewrite, 500 for an expansion and 550 for line
  // edits, which repeat each sentence beside its new version.
  const double tokens = std::ceil(static_cast<double>(utf16Length(text)) / 4.0);
  double growth = 0;
  switch (op) {
  case RewriteOp::Rewrite:
    growth = 1.2;
    break;
  case RewriteOp::Expand:
    growth = 2.0;
    break;
  case RewriteOp::LineEdit:
    growth = 2.2;
    break;
  case RewriteOp::Dialogue:
    // The answer lists issues; its length does not follow the chapter's.
    growth = 0;
    break;
  }
  return static_cast<std::int64_t>(std::ceil(tokens * growth));
}

// An estimate equal to the limit still passes. With a limit of 8192, an expansion of 16,384 units
// comes to exactly 8192, while one more unit gives 8194 and is flagged.
bool likelyToOutrun(RewriteOp op, std::string_view text, int maxTokens) {
  return estimateAnswerTokens(op, text) > maxTokens;
}

std::string textBetween(const std::vector<EditorBlock>& blocks, SelectionRange range) {
  std::string out;
  for (const EditorBlock& b : blocks) {
    const auto len = static_cast<std::int64_t>(utf16Length(b.text));
    // Cuts the range to this block in document positions. For a block starting at 10 with the text
    // "Hello", the range 12 to 100 becomes 12 to 15 and yields "llo". Blocks outside the range,
    // empty blocks and reversed ranges end with s >= e.
    const std::int64_t s = std::max(range.from, b.start);
    const std::int64_t e = std::min(range.to, b.start + len);
    if (s >= e)
      continue;
    const std::size_t bs = byteAtUnits(b.text, static_cast<std::size_t>(s - b.start));
    const std::size_t be = byteAtUnits(b.text, static_cast<std::size_t>(e - b.start));
    // Happens when the range covers only the second half of a surrogate pair; both ends then fall
    // on the same byte.
    if (be <= bs)
      continue;
    if (!out.empty())
      out += "\n\n";
    out.append(b.text, bs, be - bs);
  }
  return std::string(trimmed(out));
}

// Finds where the original passage stands now, first at the range the caller tracked and then by
// searching the whole text. Either way the text must match exactly apart from white space at its
// ends, so changed prose gives passage_changed instead of a wrong place.
Result<SelectionRange> locatePassage(const PassageQuery& q) {
  const std::string_view original = trimmed(q.originalText);
  const Error changed{"passage_changed", kPassageChanged, {}};
  if (original.empty())
    return changed;
  // A range that still holds the passage wins even if the same words occur elsewhere. It is
  // returned as given, including white space at its ends that textBetween() trimmed for the
  // comparison.
  if (q.mappedRange && q.mappedRange->from <= q.mappedRange->to &&
      textBetween(q.blocks, *q.mappedRange) == original)
    return *q.mappedRange;

  // The document's text as a selection would read it, with where each block starts in it.
  std::string joined;
  std::vector<std::pair<std::size_t, const EditorBlock*>> starts;
  // Empty blocks are skipped and the rest joined by a blank line, just as textBetween() does;
  // otherwise a passage across several blocks would not be found.
  for (const EditorBlock& b : q.blocks) {
    if (b.text.empty())
      continue;
    if (!joined.empty())
      joined += "\n\n";
    starts.emplace_back(joined.size(), &b);
    joined += b.text;
  }
  // The passage must occur exactly once. Searching again from at + 1 also catches an overlapping
  // second match, and with two candidates there is no telling which was meant.
  const std::size_t at = joined.find(original);
  if (at == std::string::npos || joined.find(original, at + 1) != std::string::npos)
    return changed;
  // Turns a byte offset in the joined text back into a document position, using the last block
  // that starts at or before it. With "One" at 1 and "Two" at 6, the blocks start at bytes 0 and
  // 5, so "Two" at bytes 5 to 8 gives positions 6 to 9. An offset equal to the block's length is
  // allowed, since a passage may end there.
  auto positionOf = [&](std::size_t byte) -> std::optional<std::int64_t> {
    for (std::size_t k = starts.size(); k-- > 0;) {
      const auto [offset, block] = starts[k];
      if (byte < offset)
        continue;
      const std::size_t within = byte - offset;
      if (within > block->text.size())
        return std::nullopt; // inside the separator
      return block->start + static_cast<std::int64_t>(utf16Offset(block->text, within));
    }
    return std::nullopt;
  };
  const auto from = positionOf(at);
  const auto to = positionOf(at + original.size());
  if (!from || !to)
    return changed;
  return SelectionRange{*from, *to};
}

// An unknown mode is refused and the current one stays.
bool RewriteStore::setRewriteMode(std::string_view mode) {
  if (std::find(REWRITE_OP_MODE.begin(), REWRITE_OP_MODE.end(), mode) == REWRITE_OP_MODE.end())
    return false;
  mode_ = std::string(mode);
  return true;
}

void RewriteStore::toggleDimension(std::string_view dimension) {
  const auto it = std::find(REWRITE_DIMENSION.begin(), REWRITE_DIMENSION.end(), dimension);
  if (it == REWRITE_DIMENSION.end())
    return;
  const auto i = static_cast<std::size_t>(it - REWRITE_DIMENSION.begin());
  // The last active dimension can't be switched off, so a toggle doesn't leave the list empty.
  // Unknown names were ignored above.
  if (dimensions_[i] && std::count(dimensions_.begin(), dimensions_.end(), true) == 1)
    return;
  dimensions_[i] = !dimensions_[i];
}

// The order is that of REWRITE_DIMENSION, whatever order the user switched them on in.
std::vector<std::string> RewriteStore::activeDimensions() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < REWRITE_DIMENSION.size(); ++i)
    if (dimensions_[i])
      out.emplace_back(REWRITE_DIMENSION[i]);
  return out;
}

// Begins an operation and returns what to send, or nothing when it is already running, no key is
// set or there is no text. Those refusals change no state, so an earlier result stays. The four
// operations run independently of each other.
std::optional<OutgoingRequest> RewriteStore::start(RewriteOp op, const std::string& targetId,
                                                   std::string_view wholeText,
                                                   const StartOptions& options, bool hasKey,
                                                   const OJson* profile) {
  OperationState& s = ops_[index(op)];
  if (s.running || !hasKey)
    return std::nullopt;
  // A blank selection falls back to the whole text. Dialogue analysis ignores any selection.
  const bool selection = op != RewriteOp::Dialogue && !isBlank(options.selectionText);
  const std::string_view text = selection ? std::string_view(options.selectionText) : wholeText;
  if (isBlank(text))
    return std::nullopt;

  // The old result and error go now, so a failed run doesn't leave the previous result looking
  // current. The new token makes a late reply to an earlier run recognisable.
  s.running = true;
  s.targetId = targetId;
  s.result = nullptr;
  s.error.clear();
  s.token = nextToken_++;
  // The hash covers the whole text even when only a selection is sent, because
  // isSceneCacheOutdated() later compares it with the whole scene.
  pending_[index(op)] = {std::string(text), selection,
                         selection ? options.selectionRange : std::nullopt, contentHash(wholeText)};

  OutgoingRequest out;
  out.token = s.token;
  RewritePrompt prompt;
  switch (op) {
  case RewriteOp::Rewrite:
    prompt = RewritePromptLoader::rewrite(mode_, activeDimensions(), text, profile);
    out.maxTokens = selection ? 4096 : 8192;
    break;
  case RewriteOp::Expand:
    prompt = RewritePromptLoader::expansion(text, profile);
    out.maxTokens = selection ? 4096 : 8192;
    break;
  case RewriteOp::LineEdit:
    prompt = RewritePromptLoader::lineEdit(text, selection, profile);
    out.jsonObjectFormat = true;
    break;
  case RewriteOp::Dialogue:
    prompt = RewritePromptLoader::dialogue(text, profile);
    out.jsonObjectFormat = true;
    break;
  }
  out.system = std::move(prompt.system);
  out.user = std::move(prompt.user);
  // Only a forecast for the caller; the request is returned either way. Line edits and dialogue
  // are measured against the default limit of OutgoingRequest, as no limit is set for them above.
  out.likelyTruncated = likelyToOutrun(op, text, out.maxTokens);
  return out;
}

OJson& RewriteStore::cacheFor(RewriteOp op) {
  switch (op) {
  case RewriteOp::Rewrite:
    return rewriteCache_;
  case RewriteOp::LineEdit:
    return lineEditCache_;
  case RewriteOp::Expand:
    return expansionCache_;
  case RewriteOp::Dialogue:
    return dialogueCache_;
  }
  return rewriteCache_;
}

// Maps the key names of the saved JSON to the members, and gives null for any other name.
OJson* RewriteStore::cacheByName(std::string_view name) {
  if (name == "rewriteCache")
    return &rewriteCache_;
  if (name == "lineEditCache")
    return &lineEditCache_;
  if (name == "expansionCache")
    return &expansionCache_;
  if (name == "dialogueCache")
    return &dialogueCache_;
  return nullptr;
}

// An unknown name gives a shared empty object, so callers can search the result without a check.
const OJson& RewriteStore::cache(std::string_view name) const {
  static const OJson empty = OJson::object();
  if (name == "rewriteCache")
    return rewriteCache_;
  if (name == "lineEditCache")
    return lineEditCache_;
  if (name == "expansionCache")
    return expansionCache_;
  if (name == "dialogueCache")
    return dialogueCache_;
  return empty;
}

// Validates the answer and stores it as the current result and in the cache. A rejected answer
// sets only the error, and an older cache entry for the same target survives.
void RewriteStore::finishWithAnswer(RewriteOp op, std::uint64_t token, std::string_view answer,
                                    std::string_view nowIso) {
  OperationState& s = ops_[index(op)];
  // Drops replies to a run that was cancelled, reset or already finished, and those to an earlier
  // run when a newer one has started.
  if (!s.running || s.token != token)
    return;
  s.running = false;
  const Pending& sent = pending_[index(op)];
  OJson result;
  switch (op) {
  case RewriteOp::Rewrite:
  case RewriteOp::Expand: {
    auto text = op == RewriteOp::Rewrite ? validateRewriteResponse(answer)
                                         : validateExpansionResponse(answer);
    if (!text) {
      s.error = text.error().message;
      return;
    }
    result = op == RewriteOp::Rewrite
                 ? OJson{{"status", "success"}, {"rewrittenText", text.value()}}
                 : OJson{{"status", "expanded"}, {"expandedText", text.value()}};
    // The text as sent and its range are kept so that the passage can be found again after the
    // document has moved on.
    result["originalText"] = sent.sentText;
    result["isSelectionScoped"] = sent.scoped;
    result["selectionRange"] = rangeJson(sent.range);
    break;
  }
  case RewriteOp::LineEdit: {
    auto edits = validateLineEditResponse(answer);
    if (!edits) {
      s.error = edits.error().message;
      return;
    }
    OJson list = OJson::array();
    for (const MicroEdit& e : edits.value())
      list.push_back(e.toJson());
    result = OJson{{"status", list.empty() ? "clean" : "edited"}, {"microEdits", list}};
    break;
  }
  case RewriteOp::Dialogue: {
    auto issues = validateDialogueResponse(answer);
    if (!issues) {
      s.error = issues.error().message;
      return;
    }
    result = OJson{{"status", issues.value().empty() ? "clean" : "analyzed"},
                   {"issues", issues.value()}};
    break;
  }
  }
  s.result = result;
  // The hash and time go only into the cached copy; resultOf() takes them off again on restoring.
  OJson entry = result;
  entry["contentHash"] = sent.wholeTextHash;
  entry["analyzedAt"] = nowIso;
  cacheFor(op)[s.targetId] = std::move(entry);
  cacheDirty_ = true;
}

void RewriteStore::finishWithError(RewriteOp op, std::uint64_t token, const Error& error) {
  OperationState& s = ops_[index(op)];
  if (!s.running || s.token != token)
    return;
  s.running = false;
  // Cancelling is the user's own act, so it ends the run without an error text.
  if (error.is("cancelled"))
    return;
  s.error = error.message.empty() ? defaultFailure(op) : error.message;
}

// Stops waiting for all operations and returns the tokens of those that ran, for the caller to
// abort their transfers. Replies that still arrive are ignored because running is now false.
std::vector<std::uint64_t> RewriteStore::cancelRewrite() {
  std::vector<std::uint64_t> tokens;
  for (OperationState& s : ops_) {
    if (s.running)
      tokens.push_back(s.token);
    s.running = false;
  }
  return tokens;
}

// Clears what is shown, but not the caches or the undo history, so restoreFromCache() can bring
// results back.
void RewriteStore::resetRewrite() {
  for (OperationState& s : ops_) {
    s.running = false;
    s.result = nullptr;
    s.error.clear();
  }
}

void RewriteStore::pushHistory(HistoryEntry entry) {
  // historyIndex_ marks the last entry still applied; those after it have been undone and are
  // dropped by a new change. With three entries and two undos the index is 0, so entries 1 and 2
  // go and the new one takes index 1.
  history_.erase(history_.begin() + (historyIndex_ + 1), history_.end());
  history_.push_back(std::move(entry));
  if (history_.size() > MAX_UNDO_HISTORY)
    history_.erase(history_.begin());
  historyIndex_ = static_cast<int>(history_.size()) - 1;
}

std::optional<std::pair<std::string, std::string>> RewriteStore::undoRewrite() {
  if (!canUndo())
    return std::nullopt;
  // Reads the entry before stepping back, whereas redo steps forward before reading. Both return
  // the scene id and HTML for the caller to put in place.
  const HistoryEntry& e = history_[static_cast<std::size_t>(historyIndex_--)];
  return std::make_pair(e.sceneId, e.originalContent);
}

std::optional<std::pair<std::string, std::string>> RewriteStore::redoRewrite() {
  if (!canRedo())
    return std::nullopt;
  const HistoryEntry& e = history_[static_cast<std::size_t>(++historyIndex_)];
  return std::make_pair(e.sceneId, e.rewrittenContent);
}

// Returns the scene's new HTML and records the change for undo. For a result made from a selection
// the caller has already edited the scene, so editedSceneHtml is used and the text argument is
// not. For a whole scene the text is converted to HTML and must not be blank.
Result<std::string> RewriteStore::applyRewrite(const std::string& sceneId, RewriteOp which,
                                               std::string_view text,
                                               const std::string& currentSceneHtml,
                                               const std::optional<std::string>& editedSceneHtml,
                                               const SnapshotHook& snapshot, std::int64_t nowMs) {
  if (which != RewriteOp::Rewrite && which != RewriteOp::Expand)
    return Error{"invalid_argument", "Only a rewrite or an expansion can be applied.", {}};
  const OperationState& s = ops_[index(which)];
  if (s.result.is_null() || s.targetId != sceneId)
    return Error{"not_found", "There is no result to apply to this scene.", {}};
  const bool scoped = s.result.value("isSelectionScoped", false);
  if (scoped && !editedSceneHtml)
    return Error{"passage_changed", kPassageChanged, {}};
  if (isBlank(text) && !scoped)
    return Error{"invalid_argument", "There is no text to apply.", {}};
  std::string next = scoped ? *editedSceneHtml : content::plainTextToHtml(text);
  // The snapshot comes before any change of state: if it fails, history and caches are as before
  // and the call can be repeated. Without a hook this step is skipped.
  if (snapshot)
    if (auto taken = snapshot(sceneId, snapshotLabel(which), currentSceneHtml); !taken)
      return taken.error();
  pushHistory({sceneId, currentSceneHtml, next, nowMs});
  // Both entries were made from the text just replaced, so neither may be restored for this scene.
  rewriteCache_.erase(sceneId);
  expansionCache_.erase(sceneId);
  cacheDirty_ = true;
  return next;
}

void RewriteStore::removeLineEdit(const std::string& sceneId, std::size_t i) {
  OperationState& s = ops_[index(RewriteOp::LineEdit)];
  if (s.result.is_null() || s.targetId != sceneId || !s.result.contains("microEdits"))
    return;
  OJson& list = s.result["microEdits"];
  if (i >= list.size())
    return;
  // A copy, because erasing destroys the element that is still needed to find its twin in the
  // cache.
  const OJson gone = list[i];
  list.erase(i);
  if (lineEditCache_.contains(sceneId)) {
    OJson& cached = lineEditCache_[sceneId]["microEdits"];
    if (cached.is_array()) {
      // Matched by content, not by index, since the cached list need not line up with the shown
      // one. Of equal edits only one is removed.
      const auto it = std::find(cached.begin(), cached.end(), gone);
      if (it != cached.end())
        cached.erase(it);
      // An entry without edits is dropped whole, after which the reference cached is no longer
      // valid.
      if (cached.empty())
        lineEditCache_.erase(sceneId);
    }
    cacheDirty_ = true;
  }
  if (list.empty())
    s.result = nullptr;
}

Result<LineEditOutcome> RewriteStore::acceptLineEdit(const std::string& sceneId, std::size_t i,
                                                     const std::string& currentSceneHtml,
                                                     const SnapshotHook& snapshot,
                                                     std::int64_t nowMs) {
  const OperationState& s = ops_[index(RewriteOp::LineEdit)];
  if (s.result.is_null() || s.targetId != sceneId || !nonEmptyList(s.result, "microEdits") ||
      i >= s.result["microEdits"].size())
    return Error{"not_found", "This edit is no longer listed.", {}};
  // Copied out of the result, since removeLineEdit() erases the edit further down.
  const MicroEdit e = MicroEdit::fromJson(s.result["microEdits"][i]);
  const auto r =
      content::replaceSentenceInHtml(currentSceneHtml, e.originalSentence, e.editedSentence);
  // Not an error result: the HTML comes back unchanged with a warning, and the edit stays listed
  // for the user to dismiss.
  if (!r.replaced)
    return LineEditOutcome{currentSceneHtml,
                           "Original sentence not found \u2014 the text may have been edited",
                           false};
  if (snapshot)
    if (auto taken = snapshot(sceneId, snapshotLabel(RewriteOp::LineEdit), currentSceneHtml);
        !taken)
      return taken.error();
  pushHistory({sceneId, currentSceneHtml, r.html, nowMs});
  removeLineEdit(sceneId, i);
  return LineEditOutcome{r.html, {}, true};
}

void RewriteStore::dismissLineEdit(const std::string& sceneId, std::size_t i) {
  removeLineEdit(sceneId, i);
}

// Applies the edits in turn, each to the HTML the previous one left, with one snapshot and one
// history entry, so a single undo takes them all back. Edits that find no match stay listed.
Result<LineEditOutcome> RewriteStore::acceptAllLineEdits(const std::string& sceneId,
                                                         const std::string& currentSceneHtml,
                                                         const SnapshotHook& snapshot,
                                                         std::int64_t nowMs) {
  OperationState& s = ops_[index(RewriteOp::LineEdit)];
  if (s.result.is_null() || s.targetId != sceneId || !nonEmptyList(s.result, "microEdits"))
    return Error{"not_found", "There are no edits to accept.", {}};
  const OJson edits = s.result["microEdits"];
  std::string html = currentSceneHtml;
  OJson failed = OJson::array();
  std::size_t applied = 0;
  for (const OJson& item : edits) {
    const MicroEdit e = MicroEdit::fromJson(item);
    auto r = content::replaceSentenceInHtml(html, e.originalSentence, e.editedSentence);
    if (r.replaced) {
      html = std::move(r.html);
      ++applied;
    } else {
      failed.push_back(item);
    }
  }
  LineEditOutcome out{currentSceneHtml, {}, false};
  // With no match at all there is no snapshot and no history entry, only the warning. A failed
  // snapshot returns before the list or the cache has changed.
  if (applied > 0) {
    if (snapshot)
      if (auto taken = snapshot(sceneId, snapshotLabel(RewriteOp::LineEdit), currentSceneHtml);
          !taken)
        return taken.error();
    pushHistory({sceneId, currentSceneHtml, html, nowMs});
    out.html = html;
    out.changed = true;
  }
  if (!failed.empty()) {
    // With three edits and one miss this reads "2 of 3 edits applied. 1 could not be matched."
    out.warning = std::to_string(applied) + " of " + std::to_string(edits.size()) +
                  " edits applied. " + std::to_string(failed.size()) + " could not be matched.";
    s.result["microEdits"] = failed;
    // Writing without this check would create an entry that has no hash.
    if (lineEditCache_.contains(sceneId))
      lineEditCache_[sceneId]["microEdits"] = failed;
  } else {
    s.result = nullptr;
    lineEditCache_.erase(sceneId);
  }
  cacheDirty_ = true;
  return out;
}

// Shows the cached results of a scene, or clears the current ones where the cache has none.
void RewriteStore::restoreFromCache(const std::string& sceneId) {
  // One running operation blocks the restore of all three, since changing targetId now would file
  // its answer under the wrong scene.
  for (RewriteOp op : {RewriteOp::Rewrite, RewriteOp::LineEdit, RewriteOp::Expand})
    if (ops_[index(op)].running)
      return;
  auto restore = [&](RewriteOp op, bool usable) {
    OperationState& s = ops_[index(op)];
    const OJson& c = cacheFor(op);
    const auto it = c.find(sceneId);
    if (it != c.end() && usable && it->is_object()) {
      s.result = resultOf(*it);
      s.targetId = sceneId;
    } else {
      s.result = nullptr;
    }
  };
  // loadAICache() checks only that each cache is an object, so a single entry may still have
  // another type and counts as missing.
  auto entry = [&](const OJson& c) -> const OJson* {
    const auto it = c.find(sceneId);
    return it != c.end() && it->is_object() ? &*it : nullptr;
  };
  const OJson* rw = entry(rewriteCache_);
  const OJson* le = entry(lineEditCache_);
  const OJson* ex = entry(expansionCache_);
  restore(RewriteOp::Rewrite, rw && nonEmptyString(*rw, "rewrittenText"));
  // A "clean" line edit has an empty list and is not restored, unlike a clean dialogue analysis.
  restore(RewriteOp::LineEdit, le && nonEmptyList(*le, "microEdits"));
  restore(RewriteOp::Expand, ex && nonEmptyString(*ex, "expandedText"));
}

void RewriteStore::restoreDialogueFromCache(const std::string& chapterId) {
  OperationState& s = ops_[index(RewriteOp::Dialogue)];
  if (s.running)
    return;
  const auto it = dialogueCache_.find(chapterId);
  // An empty issue list counts only with the status "clean", so an analysis that found nothing
  // still shows as done.
  if (it != dialogueCache_.end() && it->is_object() &&
      (nonEmptyList(*it, "issues") || it->value("status", "") == "clean")) {
    s.result = resultOf(*it);
    s.targetId = chapterId;
  } else {
    s.result = nullptr;
  }
}

// Compares the stored hash with that of the current text. Without an entry, or without a hash in
// it, nothing can be compared and the answer is false.
bool RewriteStore::isSceneCacheOutdated(std::string_view cacheName, const std::string& sceneId,
                                        std::string_view currentSceneText) const {
  const OJson& c = cache(cacheName);
  const auto it = c.find(sceneId);
  if (it == c.end() || !it->is_object() || !nonEmptyString(*it, "contentHash"))
    return false;
  return (*it)["contentHash"].get<std::string>() != contentHash(currentSceneText);
}

bool RewriteStore::isDialogueCacheOutdated(const std::string& chapterId,
                                           std::string_view currentChapterText) const {
  return isSceneCacheOutdated("dialogueCache", chapterId, currentChapterText);
}

// Replaces all four caches. Any version but 2 leaves them empty, and a part that is missing or no
// object stays empty without affecting the others.
void RewriteStore::loadAICache(const OJson& parsed) {
  clearAICache();
  if (!parsed.is_object() || parsed.value("version", 0) != 2)
    return;
  for (const char* name : {"rewriteCache", "lineEditCache", "expansionCache", "dialogueCache"}) {
    const auto it = parsed.find(name);
    if (it == parsed.end() || !it->is_object())
      continue;
    *cacheByName(name) = *it;
  }
  cacheDirty_ = false;
}

// Nothing at all, rather than four empty caches, tells saveIntoFolder() to remove the file.
std::optional<OJson> RewriteStore::getAICacheForSave() const {
  if (rewriteCache_.empty() && lineEditCache_.empty() && expansionCache_.empty() &&
      dialogueCache_.empty())
    return std::nullopt;
  return OJson{{"version", 2},
               {"rewriteCache", rewriteCache_},
               {"lineEditCache", lineEditCache_},
               {"expansionCache", expansionCache_},
               {"dialogueCache", dialogueCache_}};
}

void RewriteStore::clearAICache() {
  rewriteCache_ = OJson::object();
  lineEditCache_ = OJson::object();
  expansionCache_ = OJson::object();
  dialogueCache_ = OJson::object();
  // Clearing doesn't count as a change to save: saveIntoFolder() does nothing afterwards until a
  // cache changes again.
  cacheDirty_ = false;
}

// Cleared first, so a folder without stored suggestions doesn't keep those of the previous
// project.
void RewriteStore::loadFromFolder(const storage::ProjectFolder& folder) {
  clearAICache();
  for (const storage::SideFile& f : folder.sideFiles)
    if (f.kind == storage::SideKind::AiSuggestions)
      loadAICache(f.value);
}

void RewriteStore::saveIntoFolder(storage::ProjectFolder& folder) {
  if (!cacheDirty_)
    return;
  const std::string path(kAISuggestionsPath);
  // Leaves the path alone but keeps cacheDirty_ set, so a later save tries again.
  if (folder.protectedPaths.count(path))
    return;
  auto& files = folder.sideFiles;
  const auto it = std::find_if(files.begin(), files.end(), [](const storage::SideFile& f) {
    return f.kind == storage::SideKind::AiSuggestions;
  });
  // A present value is only put into the folder's list and marked dirty. With empty caches the
  // list entry and the file on disk are both removed here; a file that did not exist is fine, and
  // any other failure is just a warning.
  if (auto value = getAICacheForSave()) {
    if (it != files.end()) {
      it->value = std::move(*value);
      it->dirty = true;
    } else {
      files.push_back({storage::SideKind::AiSuggestions, path, std::move(*value), true, false});
    }
  } else {
    if (it != files.end())
      files.erase(it);
    if (auto removed = storage::deleteFile(folder.root.string(), path);
        !removed && !removed.error().is("not_found"))
      aiWarning("Failed to save AI suggestions cache: " + removed.error().message);
  }
  cacheDirty_ = false;
}

} // namespace folio::ai::rewrite
