/*
 * Keeps the spelling state of a project: which paragraphs were checked, what was found, and which
 * words are accepted. Paragraphs whose text or position needs it go to a background worker, and
 * the answers are merged only if they still match the current state. One mutex guards everything,
 * and methods ending in Locked expect the caller to hold it. Text is checked only after initWorker
 * has been called and the worker has reported ready; words given earlier are kept and handed over
 * then. Changes raise or reset the version and publish the whole state.
 */
#include "language/spell_store.h"

#include "language/tokenizer.h"

#include <algorithm>
#include <iostream>

namespace folio::language {

using nlohmann::json;

SpellCheckStore::SpellCheckStore(Options options) : options_(std::move(options)) {}

SpellCheckStore::~SpellCheckStore() {
  // The worker's threads finish first: their callbacks use this store.
  std::unique_ptr<SpellWorker> worker;
  {
    std::lock_guard lock(mutex_);
    worker = std::move(worker_);
  }
  // Destroyed after the lock is released: a callback still running needs mutex_, and waiting for
  // its thread while holding the lock would never end.
  worker.reset();
}

SpellCheckStore::TextSignature SpellCheckStore::signatureOf(const std::string& text) {
  // FNV-1a over the bytes: any change of the text changes the pair but by rare collision.
  std::uint64_t hash = 14695981039346656037ull;
  // Reading bytes as unsigned keeps values from 0x80 up from being sign-extended before the XOR.
  // The product wraps modulo 2^64, as FNV expects.
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return {text.size(), hash};
}

void SpellCheckStore::initWorker(std::filesystem::path dictionaries) {
  std::lock_guard lock(mutex_);
  if (started_) {
    // A page that loaded again learns the state of the checker that already runs.
    publishLocked();
    return;
  }
  // Set before the worker has answered, so a second call during loading does not start another
  // one.
  started_ = true;
  worker_ = std::make_unique<SpellWorker>();
  worker_->init(std::move(dictionaries),
                [this](std::optional<Error> failure) { onReady(std::move(failure)); });
}

void SpellCheckStore::onReady(std::optional<Error> failure) {
  // Logged without the store's lock: the log may lead anywhere.
  if (failure) {
    const std::string line =
        "[SpellCheck] Worker init failed: " + failure->message + " (" + failure->detail + ")";
    if (options_.log)
      options_.log(line);
    else
      std::cerr << line << '\n';
    // ready_ stays false, so later checks and suggestion requests return at once with nothing.
    return;
  }
  std::lock_guard lock(mutex_);
  // Must come before the words are loaded, because loadIntoCheckerLocked does nothing until ready_
  // is set.
  ready_ = true;
  std::vector<std::string> words(authorSet_.begin(), authorSet_.end());
  words.insert(words.end(), nameWords_.begin(), nameWords_.end());
  loadIntoCheckerLocked(std::move(words));
  ++version_;
  publishLocked();
}

// Sends each word to the worker once, with loaded_ remembering what has gone. Before the worker is
// ready nothing is recorded, so the words are not taken as sent and onReady can pass them on.
void SpellCheckStore::loadIntoCheckerLocked(std::vector<std::string> words) {
  if (!ready_ || !worker_)
    return;
  std::vector<std::string> fresh;
  for (std::string& w : words)
    if (loaded_.insert(w).second)
      fresh.push_back(std::move(w));
  if (!fresh.empty())
    worker_->add(std::move(fresh));
}

// Expects the word normalized and in lower case, the form in which findings are compared.
bool SpellCheckStore::acceptedLocked(const std::string& lowerWord) const {
  return ignored_.count(lowerWord) > 0 || authorSet_.count(lowerWord) > 0 ||
         nameWords_.count(lowerWord) > 0;
}

// Takes the full set of current paragraphs, not just the changed ones: any key absent from the
// list loses its signature and its findings.
void SpellCheckStore::checkParagraphs(const std::vector<SpellParagraph>& paragraphs) {
  std::lock_guard lock(mutex_);
  if (!ready_ || !enabled_ || !worker_)
    return;
  std::set<std::string> current;
  std::vector<ParagraphText> send;
  std::map<std::string, TextSignature> sent;
  std::map<std::string, long long> starts;
  bool changed = false;
  for (const SpellParagraph& p : paragraphs) {
    if (!current.insert(p.key).second)
      continue; // a key twice: the first one counts
    const TextSignature signature = signatureOf(p.text);
    auto known = checked_.find(p.key);
    if (known != checked_.end() && known->second == signature) {
      // Same text at a known key is skipped, unless its findings now start elsewhere.
      auto entry = misspelled_.find(p.key);
      // Findings hold absolute positions. If text typed above moves a paragraph from 100 to 120,
      // its marks are stale although its own text is the same, so it is sent again. Without
      // findings there is nothing to move.
      if (entry == misspelled_.end() || entry->second.startPos == p.startPos)
        continue;
    }
    // Recorded on sending, not on answering, so the same text is not sent twice while a check is
    // under way. merge compares against this signature.
    checked_[p.key] = signature;
    sent[p.key] = signature;
    starts[p.key] = p.startPos;
    send.push_back({p.key, p.text});
  }
  for (auto it = checked_.begin(); it != checked_.end();)
    it = current.count(it->first) ? std::next(it) : checked_.erase(it);
  for (auto it = misspelled_.begin(); it != misspelled_.end();) {
    if (current.count(it->first)) {
      ++it;
    } else {
      it = misspelled_.erase(it);
      changed = true;
    }
  }
  // Only removed findings are published here; new ones are published when merge receives them.
  if (changed) {
    ++version_;
    publishLocked();
  }
  if (send.empty())
    return;
  ++pendingChecks_;
  // The callback carries copies of the generation, signatures and starts as they were on sending,
  // so merge can tell what has changed since.
  worker_->check(std::move(send), [this, generation = generation_, sent = std::move(sent),
                                   starts = std::move(starts)](std::vector<ParagraphResult> r) {
    merge(generation, sent, starts, std::move(r));
  });
}

void SpellCheckStore::merge(std::uint64_t generation, std::map<std::string, TextSignature> sent,
                            std::map<std::string, long long> starts,
                            std::vector<ParagraphResult> results) {
  std::lock_guard lock(mutex_);
  // Counted down before the early return, so waitForChecks also ends for discarded answers. The
  // waiter needs the mutex to go on and therefore sees the merged findings.
  --pendingChecks_;
  checksDone_.notify_all();
  // setEnabled, resetProject and clearAll raise the generation, so an answer sent under generation
  // 3 is dropped once it is 4.
  if (generation != generation_ || !enabled_)
    return;
  for (ParagraphResult& result : results) {
    auto now = checked_.find(result.key);
    // The paragraph changed (or went) since this check was sent: a newer check covers it.
    if (now == checked_.end() || !(now->second == sent[result.key]))
      continue;
    const long long start = starts[result.key];
    Entry entry{start, {}};
    for (Misspelling& m : result.misspelled) {
      // A word may have been ignored or added after the check was sent, so the worker's verdict is
      // filtered again here.
      if (acceptedLocked(lowerCase(normalizedWord(m.word))))
        continue;
      // Turns paragraph offsets into absolute ones with an exclusive end: start 120, offset 5 and
      // length 4 give 125 to 129.
      const long long from = start + static_cast<long long>(m.offset);
      entry.words.push_back({std::move(m.word), from, from + static_cast<long long>(m.length)});
    }
    auto old = misspelled_.find(result.key);
    // A paragraph without findings has no entry at all. checkParagraphs relies on this when it
    // takes a missing entry to mean nothing to move.
    if (entry.words.empty()) {
      if (old != misspelled_.end())
        misspelled_.erase(old);
      continue;
    }
    misspelled_[result.key] = std::move(entry);
  }
  // A result is news even when nothing was flagged: the editor learns the check ran.
  ++version_;
  publishLocked();
}

std::vector<std::string> SpellCheckStore::getSuggestions(const std::string& word) {
  std::future<std::vector<std::string>> answer;
  {
    std::lock_guard lock(mutex_);
    if (!ready_ || !worker_)
      return {};
    answer = worker_->suggest(word);
  }
  // Waits without the lock, so checks can be merged meanwhile. A timeout gives the same empty list
  // as having no suggestions.
  if (answer.wait_for(options_.suggestionTimeout) != std::future_status::ready)
    return {};
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return {}; // the worker stopped before answering
  }
}

// Removes every finding of the word whatever its case or outer apostrophes, and drops entries left
// empty. Raising the version and publishing are left to the caller.
void SpellCheckStore::removeWordLocked(const std::string& lowerWord) {
  for (auto it = misspelled_.begin(); it != misspelled_.end();) {
    std::erase_if(it->second.words, [&](const SpellFinding& f) {
      return lowerCase(normalizedWord(f.word)) == lowerWord;
    });
    it = it->second.words.empty() ? misspelled_.erase(it) : std::next(it);
  }
}

bool SpellCheckStore::addToPersonalDictionary(const std::string& word) {
  std::lock_guard lock(mutex_);
  const std::string lower = lowerCase(normalizedWord(word));
  if (lower.empty())
    return false;
  loadIntoCheckerLocked({lower});
  if (!authorSet_.insert(lower).second)
    return false;
  authorWords_.push_back(lower);
  removeWordLocked(lower);
  // Forgetting the signatures makes the next checkParagraphs send everything again, so forms the
  // exact match above leaves, such as a possessive, are judged anew.
  checked_.clear();
  ++version_;
  publishLocked();
  return true;
}

// The word is not given to the checker; it is only filtered out in merge. Just this form is
// silenced, in any case, and not its plural or possessive.
void SpellCheckStore::ignoreAll(const std::string& word) {
  std::lock_guard lock(mutex_);
  const std::string lower = lowerCase(normalizedWord(word));
  if (lower.empty())
    return;
  ignored_.insert(lower);
  removeWordLocked(lower);
  ++version_;
  publishLocked();
}

void SpellCheckStore::setEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  if (enabled_ == enabled)
    return;
  enabled_ = enabled;
  // Off drops the findings; on starts from nothing and the next check refills.
  misspelled_.clear();
  checked_.clear();
  ++generation_;
  ++version_;
  publishLocked();
}

// Replaces the author's list. The set drops duplicates and the vector keeps the order of first
// appearance.
void SpellCheckStore::loadPersonalDictionary(const std::vector<std::string>& words) {
  std::lock_guard lock(mutex_);
  authorWords_.clear();
  authorSet_.clear();
  for (const std::string& w : words) {
    const std::string lower = lowerCase(normalizedWord(w));
    if (!lower.empty() && authorSet_.insert(lower).second)
      authorWords_.push_back(lower);
  }
  loadIntoCheckerLocked(authorWords_);
  ++version_;
  publishLocked();
}

void SpellCheckStore::syncNameWords(const std::vector<std::string>& names) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> fresh;
  for (const std::string& name : names)
    for (std::string& piece : nameWords(name))
      if (nameWords_.insert(piece).second)
        fresh.push_back(normalizedWord(piece));
  // Names already known change nothing, so repeated syncs neither raise the version nor publish.
  if (fresh.empty())
    return;
  for (const std::string& w : fresh)
    removeWordLocked(w);
  loadIntoCheckerLocked(std::move(fresh));
  ++version_;
  publishLocked();
}

void SpellCheckStore::resetProject() {
  std::lock_guard lock(mutex_);
  authorWords_.clear();
  authorSet_.clear();
  nameWords_.clear();
  if (!loaded_.empty() && worker_)
    worker_->reload();
  // Cleared along with the reload, so the next project's words count as unsent and are passed on
  // again.
  loaded_.clear();
  misspelled_.clear();
  checked_.clear();
  // Raised while the version returns to 0: the generation must never repeat, or a late answer from
  // the old project could match.
  ++generation_;
  version_ = 0;
  publishLocked();
}

// Drops findings and signatures but keeps the accepted words, so the next checkParagraphs starts
// over with the same dictionary.
void SpellCheckStore::clearAll() {
  std::lock_guard lock(mutex_);
  misspelled_.clear();
  checked_.clear();
  ++generation_;
  version_ = 0;
  publishLocked();
}

// Leaves out words that are also name words, keeping the order in which the rest were added.
std::vector<std::string> SpellCheckStore::authorWords() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const std::string& w : authorWords_)
    if (nameWords_.count(w) == 0)
      out.push_back(w);
  return out;
}

bool SpellCheckStore::ready() const {
  std::lock_guard lock(mutex_);
  return ready_;
}

bool SpellCheckStore::enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void SpellCheckStore::waitForChecks() {
  std::unique_lock lock(mutex_);
  checksDone_.wait(lock, [&] { return pendingChecks_ == 0; });
}

json SpellCheckStore::toJson() const {
  std::lock_guard lock(mutex_);
  return stateLocked();
}

json SpellCheckStore::stateLocked() const {
  // Pointers avoid copying the findings and stay valid because the lock is held until the JSON is
  // built.
  std::vector<std::pair<const std::string*, const SpellFinding*>> all;
  for (const auto& [key, entry] : misspelled_)
    for (const SpellFinding& f : entry.words)
      all.push_back({&key, &f});
  std::stable_sort(all.begin(), all.end(),
                   [](const auto& a, const auto& b) { return a.second->from < b.second->from; });
  json words = json::object();
  // After sorting by position the cap keeps the earliest marks, while misspelledTotal still counts
  // them all.
  const std::size_t shown = std::min(all.size(), kMaxSpellingMarks);
  for (std::size_t i = 0; i < shown; ++i) {
    json& list = words[*all[i].first];
    if (list.is_null())
      list = json::array();
    list.push_back(
        {{"word", all[i].second->word}, {"from", all[i].second->from}, {"to", all[i].second->to}});
  }
  return {{"enabled", enabled_},
          {"ready", ready_},
          {"misspelledWords", std::move(words)},
          {"misspelledTotal", all.size()},
          {"ignoredWords", json(std::vector<std::string>(ignored_.begin(), ignored_.end()))},
          {"personalDictionaryCount", authorSet_.size() + nameWords_.size()},
          {"_version", version_}};
}

void SpellCheckStore::publishLocked() {
  if (!options_.changed)
    return;
  // Runs with mutex_ held, so the receiver should use the state it is given and not call back into
  // the store's locking methods.
  options_.changed(stateLocked());
}

} // namespace folio::language
