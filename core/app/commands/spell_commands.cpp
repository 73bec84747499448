/*
 * Registers the spelling checker's commands on the dispatcher as thin handlers around one session.
 * The dispatcher checks arguments against the declared schema first; paragraph lists are then
 * checked and converted here before they reach the checker. Most handlers call session.spelling(),
 * while the personal dictionary and the project's switch go through the session itself. Handlers
 * with nothing to report answer null, and failures leave as CommandFailure, which the dispatcher
 * turns into an error answer.
 */
#include "app/commands/spell_commands.h"

#include <fmt/format.h>

namespace folio::app {

namespace {

std::vector<language::SpellParagraph> paragraphsArg(const Json& args) {
  const Json& value = requireArg(args, "paragraphs");
  if (!value.is_array())
    throw CommandFailure("invalid_argument", "The argument \"paragraphs\" must be a list.");
  std::vector<language::SpellParagraph> out;
  out.reserve(value.size());
  for (const Json& p : value) {
    // The row declares this argument as any value, so the shape of the entries is checked here.
    // One bad entry refuses the whole list, and the checker is not called for the good ones.
    if (!p.is_object() || !p.contains("text") || !p["text"].is_string() || !p.contains("key") ||
        !(p["key"].is_string() || p["key"].is_number_integer()) || !p.contains("startPos") ||
        !p["startPos"].is_number_integer())
      throw CommandFailure("invalid_argument",
                           "Every paragraph needs a key, its text and a whole startPos.");
    // An integer key becomes its decimal text, so 12 and "12" both end up as the key "12" and are
    // no longer distinct.
    out.push_back({p["key"].is_string() ? p["key"].get<std::string>() : p["key"].dump(),
                   p["text"].get<std::string>(), p["startPos"].get<long long>()});
  }
  return out;
}

} // namespace

void registerSpellCommands(Dispatcher& d, Session& session) {
  // Rows run on the session thread unless they name another affinity. The helper is called during
  // registration alone, so holding `d` by reference is enough.
  const auto row = [&d](std::string name, std::vector<ArgSpec> args, std::string result,
                        Handler handler, Affinity affinity = Affinity::Session) {
    d.add(CommandRow{std::move(name), affinity, std::move(args), std::move(result),
                     std::move(handler)});
  };
  const ArgSpec word = text("word");

  row("spellCheckStore.getState", {}, "SpellCheckState",
      [&session](const Json&, CommandContext&) -> Json { return session.spelling().toJson(); });

  row("spellCheckStore.initWorker", {}, "void", [&session](const Json&, CommandContext&) -> Json {
    session.spelling().initWorker();
    return nullptr;
  });

  row("spellCheckStore.checkParagraphs", {anyValue("paragraphs", "SpellParagraph[]")}, "void",
      [&session](const Json& args, CommandContext&) -> Json {
        session.spelling().checkParagraphs(paragraphsArg(args));
        return nullptr;
      });

  // On the job runner: waiting up to the timeout must not hold up the session's commands.
  row(
      "spellCheckStore.getSuggestions", {word}, "string[]",
      [&session](const Json& args, CommandContext&) -> Json {
        return session.spelling().getSuggestions(stringArg(args, "word"));
      },
      Affinity::Job);

  row("spellCheckStore.addToPersonalDictionary", {word}, "void",
      [&session](const Json& args, CommandContext&) -> Json {
        session.addToPersonalDictionary(stringArg(args, "word"));
        return nullptr;
      });

  row("spellCheckStore.ignoreAll", {word}, "void",
      [&session](const Json& args, CommandContext&) -> Json {
        session.spelling().ignoreAll(stringArg(args, "word"));
        return nullptr;
      });

  row("spellCheckStore.setEnabled", {flag("enabled")}, "void",
      [&session](const Json& args, CommandContext&) -> Json {
        session.spelling().setEnabled(boolArg(args, "enabled"));
        return nullptr;
      });

  row("spellCheckStore.clearAll", {}, "void", [&session](const Json&, CommandContext&) -> Json {
    session.spelling().clearAll();
    return nullptr;
  });

  row("editorStore.toggleSpellCheck", {}, "boolean",
      [&session](const Json&, CommandContext&) -> Json {
        auto toggled = session.toggleSpellCheck();
        // The error's own code and message are carried over, so the caller sees the reason the
        // session gave.
        if (!toggled)
          throw CommandFailure(toggled.error().code, toggled.error().message);
        return toggled.value();
      });
}

} // namespace folio::app
