/*
 * Exposes one shared proofreading store as dispatcher commands. A handler works on the store under
 * the service's mutex, turns the whole state into JSON, publishes it on the event bus and returns
 * the same JSON to the caller. The project's settings own the list of disabled categories, so the
 * store commands copy it in before they act, and the command that changes the list edits the
 * project first and the store second. The handlers share ownership of the store but hold the
 * session and the bus as plain pointers.
 */
#include "app/commands/proofread_commands.h"

#include "editing/editor_state.h"
#include "language/grammar_text.h"
#include "language/proofread_store.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace folio::app {

namespace {

using editing::EditorState;
using language::ProofreadStore;

constexpr const char* kState = "ProofreadState";

// The mutex guards the store; take it before any call on the store, including toJson.
struct ProofreadService {
  std::mutex mutex;
  ProofreadStore store;
};

// Wall-clock time, so it can jump backwards when the system clock is set.
std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// One item that is not a text rejects the whole list. An empty list passes, and order and
// duplicates are kept.
std::vector<std::string> stringListArg(const Json& args, const char* name) {
  const Json& value = requireArg(args, name);
  if (!value.is_array())
    throw CommandFailure("invalid_argument",
                         std::string("The argument \"") + name + "\" must be a list of texts.");
  std::vector<std::string> out;
  for (const Json& item : value) {
    if (!item.is_string())
      throw CommandFailure("invalid_argument",
                           std::string("The argument \"") + name + "\" must be a list of texts.");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// A float such as 3.0 is rejected even though it is whole, because only JSON integers pass. Zero
// is accepted.
std::size_t nonNegative(const Json& item, const char* key) {
  auto it = item.find(key);
  if (it == item.end() || !it->is_number_integer() || it->get<long long>() < 0)
    throw CommandFailure("invalid_argument", std::string("Each spelling mark needs a whole \"") +
                                                 key + "\" of 0 or more.");
  return static_cast<std::size_t>(it->get<long long>());
}

std::vector<language::SpellingMark> marksArg(const Json& args) {
  const Json& value = requireArg(args, "marks");
  if (!value.is_array())
    throw CommandFailure("invalid_argument", "The argument \"marks\" must be a list.");
  std::vector<language::SpellingMark> out;
  for (const Json& item : value) {
    // The checks run in this order because subscripting a const object with a key it lacks is
    // undefined in the JSON library.
    if (!item.is_object() || !item.contains("word") || !item["word"].is_string())
      throw CommandFailure("invalid_argument", "Each spelling mark needs its word.");
    out.push_back({static_cast<int>(nonNegative(item, "block")), nonNegative(item, "offset"),
                   nonNegative(item, "length"), item["word"].get<std::string>()});
  }
  return out;
}

} // namespace

void registerProofreadCommands(Dispatcher& d, Session& session, EventBus& events) {
  auto service = std::make_shared<ProofreadService>();
  Session* s = &session;
  EventBus* bus = &events;
  // Every row answers the state after it and announces it; the disabled categories are read
  // from the project's settings each time, so a project opened or a setting changed elsewhere
  // is always in force.
  const auto row = [&d, service, s, bus](const std::string& name, std::vector<ArgSpec> args,
                                         auto fn) {
    d.add(CommandRow{"proofreadStore." + name, Affinity::Session, std::move(args), kState,
                     [service, s, bus, fn](const Json& a, CommandContext&) -> Json {
                       // Held until the state is published, so events leave in the order of the
                       // changes they describe. The mutex is not recursive: code called from here
                       // must not take it again on this thread.
                       std::lock_guard lock(service->mutex);
                       service->store.setDisabledCategories(s->read([](const EditorState& e) {
                         return e.projectSettings().proofreadDisabledCategories;
                       }));
                       // If this throws on a bad argument, nothing is published, though the
                       // refreshed categories stay in the store.
                       fn(service->store, a);
                       const Json state = service->store.toJson();
                       bus->publish(events::kProofreadChanged, state);
                       return state;
                     }});
  };

  // Even this plain read goes through the shared wrapper, so it refreshes the categories and
  // publishes the changed event.
  row("getState", {}, [](ProofreadStore&, const Json&) {});
  row("openScene", {optional(text("sceneId"))}, [](ProofreadStore& store, const Json& a) {
    store.openScene(optionalStringArg(a, "sceneId"));
  });
  row("setPanelOpen", {flag("open")},
      [](ProofreadStore& store, const Json& a) { store.setPanelOpen(boolArg(a, "open")); });
  row("sceneBecameDirty", {}, [](ProofreadStore& store, const Json&) { store.sceneBecameDirty(); });
  row("runGrammar", {text("sceneId"), textList("blocks")},
      [](ProofreadStore& store, const Json& a) {
        // Lengths are counted in UTF-16 units, 7 more per block for the tags: "Hi" and "there"
        // give (2 + 7) + (5 + 7) = 21.
        std::vector<std::u16string> blocks;
        std::size_t contentLength = 0;
        for (const std::string& block : stringListArg(a, "blocks")) {
          blocks.push_back(language::toUtf16(block));
          // The stored form of a paragraph: its text inside "<p>" and "</p>".
          contentLength += blocks.back().size() + 7;
        }
        store.runGrammar(stringArg(a, "sceneId"), blocks, contentLength, nowMs());
      });
  row("setSpellingIssues", {text("sceneId"), anyValue("marks", "SpellingMark[]")},
      [](ProofreadStore& store, const Json& a) {
        store.setSpelling(stringArg(a, "sceneId"), marksArg(a));
      });
  row("setStyleIssues", {text("sceneId"), anyValue("issues", "unknown")},
      [](ProofreadStore& store, const Json& a) {
        // The shape of the issues is not checked here; the store receives the JSON value as it
        // came.
        store.setStyleIssues(stringArg(a, "sceneId"), requireArg(a, "issues"), nowMs());
      });
  row("dismiss", {text("id")},
      [](ProofreadStore& store, const Json& a) { store.dismiss(stringArg(a, "id")); });
  row("ignoreRule", {text("rule")},
      [](ProofreadStore& store, const Json& a) { store.ignoreRule(stringArg(a, "rule")); });
  row("markApplied", {textList("ids")},
      [](ProofreadStore& store, const Json& a) { store.markApplied(stringListArg(a, "ids")); });

  // Registered without the helper, because its name has another prefix and the project must be
  // edited before the store.
  d.add(CommandRow{
      "editorStore.setProofreadDisabledCategories",
      Affinity::Session,
      {textList("categories")},
      kState,
      [service, s, bus](const Json& a, CommandContext&) -> Json {
        std::vector<std::string> categories = stringListArg(a, "categories");
        // Keeps the caller's order but drops unknown keys and repeats: if only "a" is a category,
        // the list "a", "x", "a" becomes "a".
        std::vector<std::string> known;
        for (const std::string& c : categories) {
          for (const language::CategoryInfo& info : language::proofreadCategories())
            if (c == info.key && std::find(known.begin(), known.end(), c) == known.end())
              known.push_back(c);
        }
        // Done before the mutex is taken. If the edit fails, the store is untouched and no event
        // goes out.
        const auto done =
            s->edit([&](EditorState& e) { return e.setProofreadDisabledCategories(known); });
        if (!done.ok())
          throw CommandFailure(*done.error);
        std::lock_guard lock(service->mutex);
        service->store.setDisabledCategories(known);
        const Json state = service->store.toJson();
        bus->publish(events::kProofreadChanged, state);
        return state;
      }});
}

} // namespace folio::app
