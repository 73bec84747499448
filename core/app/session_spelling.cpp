/*
 * Keeps the spell checker in step with the project: whether it is on, the author's own words, and
 * the names of characters and locations. loadSpellingLocked fills spelling_ from the open folder,
 * after which syncSpellingNamesLocked can refresh just the names. Added words are written to the
 * dictionary file at once, while the on/off flag is stored in the project manifest. Methods ending
 * in Locked expect the caller to hold mutex_.
 */
#include "app/session.h"

#include "storage/file_system.h"

#include <fmt/format.h>

namespace folio::app {

namespace {

constexpr const char* kDictionaryFile = "reference/dictionary.json";
constexpr const char* kEnabledKey = "spellCheckEnabled";

/// The author's words of a dictionary file's content; anything else in it is ignored.
std::vector<std::string> dictionaryWords(const storage::OrderedJson& value) {
  std::vector<std::string> out;
  if (!value.is_object())
    return out;
  auto words = value.find("words");
  if (words == value.end() || !words->is_array())
    return out;
  // Entries that are not strings are skipped one by one: ["Ana", 3, "Bo"] gives Ana and Bo.
  for (const auto& w : *words)
    if (w.is_string())
      out.push_back(w.get<std::string>());
  return out;
}

// Accepts either one string or an array of strings under key; a missing key or another type adds
// nothing.
void addTexts(const storage::OrderedJson& record, const char* key, std::vector<std::string>& out) {
  auto it = record.find(key);
  if (it == record.end())
    return;
  if (it->is_string())
    out.push_back(it->get<std::string>());
  else if (it->is_array())
    for (const auto& entry : *it)
      if (entry.is_string())
        out.push_back(entry.get<std::string>());
}

} // namespace

std::vector<std::string> personalDictionaryOf(const std::vector<storage::SideFile>& files) {
  std::vector<std::string> words;
  for (const storage::SideFile& file : files) {
    // Assigned and not appended, so with several dictionary files the last one counts.
    if (file.kind == storage::SideKind::Dictionary)
      words = dictionaryWords(file.value);
  }
  return words;
}

void addSpellingNames(const storage::OrderedJson& record, bool character,
                      std::vector<std::string>& names) {
  addTexts(record, "name", names);
  if (!character)
    return;
  addTexts(record, "aliases", names);
  addTexts(record, "aiAliases", names);
}

std::unique_ptr<language::SpellCheckStore> Session::makeSpellingStore() {
  language::SpellCheckStore::Options options;
  // The bus pointer is copied into one callback and the other captures this, so the store must not
  // call them after the bus or the session is gone.
  EventBus* bus = options_.events;
  options.changed = [bus](const Json& state) {
    if (bus)
      bus->publish(events::kSpellCheckChanged, state);
  };
  options.log = [this](const std::string& line) { log(line); };
  return std::make_unique<language::SpellCheckStore>(std::move(options));
}

void Session::loadSpellingLocked() {
  std::vector<std::string> words;
  auto& side = folder_->sideFiles;
  // erase returns the position after the removed entry, so the iterator is advanced by hand only
  // for entries that stay. From here on the words live in spelling_, not in sideFiles.
  for (auto it = side.begin(); it != side.end();) {
    if (it->kind != storage::SideKind::Dictionary) {
      ++it;
      continue;
    }
    words = dictionaryWords(it->value);
    it = side.erase(it);
  }
  // Spell checking is on unless the manifest holds a boolean false; a missing or mistyped setting
  // leaves it on.
  bool enabled = true;
  if (folder_->manifest.is_object()) {
    auto settings = folder_->manifest.find("settings");
    if (settings != folder_->manifest.end() && settings->is_object()) {
      auto flag = settings->find(kEnabledKey);
      if (flag != settings->end() && flag->is_boolean())
        enabled = flag->get<bool>();
    }
  }
  spelling_->setEnabled(enabled);
  spelling_->loadPersonalDictionary(words);
  syncSpellingNamesLocked();
}

void Session::syncSpellingNamesLocked() {
  std::vector<std::string> names;
  for (const auto& record : characters_.records())
    addSpellingNames(record.value, true, names);
  for (const auto& record : locations_.records())
    addSpellingNames(record.value, false, names);
  spelling_->syncNameWords(names);
}

void Session::addToPersonalDictionary(const std::string& word) {
  std::lock_guard lock(mutex_);
  if (spelling_->addToPersonalDictionary(word))
    saveDictionaryLocked();
}

void Session::saveDictionaryLocked() {
  // With no project open there is no file to write, and the word stays only in spelling_.
  if (!folder_)
    return;
  // A file that failed to load is never written over: the author's words in it would be lost.
  if (folder_->protectedPaths.count(kDictionaryFile) > 0) {
    log("Failed to save personal dictionary: the file could not be read when the project "
        "opened, so it is kept unchanged.");
    return;
  }
  storage::OrderedJson file = storage::OrderedJson::object();
  file["version"] = 1;
  file["words"] = spelling_->authorWords();
  if (auto written =
          storage::writeFile(folder_->root.string(), kDictionaryFile, file.dump(2) + "\n");
      !written)
    log("Failed to save personal dictionary: " + written.error().message);
}

Result<bool> Session::toggleSpellCheck() {
  std::lock_guard lock(mutex_);
  if (!folder_ || !folder_->manifest.is_object())
    return Error{session_codes::kNoProject, "No project is open.", {}};
  const bool enabled = !spelling_->enabled();
  storage::OrderedJson& manifest = folder_->manifest;
  // A key can only be set inside an object, so a missing or mistyped settings value is first
  // replaced with an empty one.
  if (!manifest.contains("settings") || !manifest["settings"].is_object())
    manifest["settings"] = storage::OrderedJson::object();
  manifest["settings"][kEnabledKey] = enabled;
  spelling_->setEnabled(enabled);
  if (Status saved = saveProjectJson(); !saved)
    return saved.error();
  return enabled;
}

} // namespace folio::app
