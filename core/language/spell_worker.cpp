/*
 * Runs spelling work as tasks on two queues: those on `checks_` use `checker_`, those on
 * `suggestions_` use `suggester_`, so neither checker is shared between threads. `init` loads
 * both, and a task that finds its pointer still null gives empty results or does nothing. Added
 * words go to both queues so the two checkers accept the same words.
 */
#include "language/spell_worker.h"

namespace folio::language {

SpellWorker::SpellWorker() = default;

SpellWorker::~SpellWorker() {
  suggestions_.shutdown();
  checks_.shutdown();
}

void SpellWorker::init(std::filesystem::path directory,
                       std::function<void(std::optional<Error>)> done) {
  directory_ = directory;
  // A promise cannot be copied, so the shared pointer keeps the lambda that captures it copyable.
  auto suggesterLoaded = std::make_shared<std::promise<std::optional<Error>>>();
  std::shared_future<std::optional<Error>> suggesterReady = suggesterLoaded->get_future().share();
  suggestions_.post([this, directory, suggesterLoaded] {
    auto opened = SpellChecker::open(directory);
    if (!opened) {
      suggesterLoaded->set_value(opened.error());
      return;
    }
    suggester_ = std::move(opened.value());
    suggesterLoaded->set_value(std::nullopt);
  });
  // `done` runs once on either path: a failure here is reported without waiting for the other
  // load. When only the suggester fails, `done` gets that error though `checker_` is set.
  checks_.post([this, directory, suggesterReady, done = std::move(done)] {
    auto opened = SpellChecker::open(directory);
    if (!opened) {
      done(opened.error());
      return;
    }
    checker_ = std::move(opened.value());
    // Ready only once both threads have a checker; the second load runs alongside this one.
    done(suggesterReady.get());
  });
}

void SpellWorker::check(std::vector<ParagraphText> paragraphs,
                        std::function<void(std::vector<ParagraphResult>)> done) {
  // Gives one result for each paragraph, in the order received.
  checks_.post([this, paragraphs = std::move(paragraphs), done = std::move(done)] {
    std::vector<ParagraphResult> results;
    results.reserve(paragraphs.size());
    for (const ParagraphText& p : paragraphs)
      results.push_back({p.key, checker_ ? checker_->check(p.text) : std::vector<Misspelling>{}});
    done(std::move(results));
  });
}

std::future<std::vector<std::string>> SpellWorker::suggest(std::string word) {
  auto promise = std::make_shared<std::promise<std::vector<std::string>>>();
  auto future = promise->get_future();
  suggestions_.post([this, promise, word = std::move(word)] {
    promise->set_value(suggester_ ? suggester_->suggest(word) : std::vector<std::string>{});
  });
  return future;
}

void SpellWorker::add(std::vector<std::string> words) {
  checks_.post([this, words] {
    if (checker_)
      for (const std::string& w : words)
        checker_->addWord(w);
  });
  suggestions_.post([this, words] {
    if (suggester_)
      for (const std::string& w : words)
        suggester_->addWord(w);
  });
}

void SpellWorker::reload() {
  if (directory_.empty())
    return;
  // The directory is copied into the task, and a failed open leaves the current checker in place.
  checks_.post([this, directory = directory_] {
    if (auto opened = SpellChecker::open(directory))
      checker_ = std::move(opened.value());
  });
  suggestions_.post([this, directory = directory_] {
    if (auto opened = SpellChecker::open(directory))
      suggester_ = std::move(opened.value());
  });
}

} // namespace folio::language
