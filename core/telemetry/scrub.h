#pragma once
// What may leave the machine in a crash report, an error report or a usage event. Reports are
// built from error messages, stack traces and coarse context; everything else an author could
// recognise as theirs (their name, their folders, their book's title, a service key) is cut out
// here before a report is queued for sending.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace folio::telemetry {

/// The user's segment of "/Users/…", "/home/…" and "X:\Users\…" becomes "<user>", every
/// occurrence. The segment runs to the next path separator, so a name with spaces goes whole.
std::string scrubPaths(std::string_view text);

/// A value known to be personal, and what it is replaced by.
struct PersonalValue {
  std::string value;
  std::string placeholder;
  /// Names and titles match only as whole words; folders and keys anywhere.
  bool wholeWord = false;
};

/// The last 6 characters of an id (all of a shorter one).
std::string idSuffix(std::string_view id);

class Scrubber {
public:
  /// Replaces the known personal values (longest first, so a project folder inside the home
  /// folder is named as the project).
  void setPersonalValues(std::vector<PersonalValue> values);

  /// The known personal values, then user folders, credentials (bearer tokens, service keys,
  /// token and key parameters, the queries of links) and quoted text.
  std::string scrub(std::string_view text) const;
  /// A URL without its query and fragment, then scrubbed.
  std::string scrubUrl(std::string_view url) const;
  /// Every string inside `value`, recursively through lists and maps.
  nlohmann::json scrubAll(const nlohmann::json& value) const;

private:
  std::vector<PersonalValue> personal_;
};

/// The context keys a report may carry; anything else is dropped.
const std::vector<std::string_view>& allowedContextKeys();
bool isAllowedContextKey(std::string_view key);
/// The allowed keys that become indexed tags; the others go to the extra data.
bool isTagKey(std::string_view key);

struct SplitContext {
  nlohmann::json tags = nlohmann::json::object();
  nlohmann::json extra = nlohmann::json::object();
};

/// Only allowed keys with plain values (strings scrubbed, id suffixes cut to 6 characters),
/// split into tags and extra data.
SplitContext splitContext(const nlohmann::json& context, const Scrubber& scrubber);
/// The allowed keys of `data` with plain values, strings scrubbed.
nlohmann::json filterContext(const nlohmann::json& data, const Scrubber& scrubber);

/// A parser's message reduced to its error name and the positions it names ("SyntaxError at
/// line 3, column 9, position 41"), so that no quoted piece of an answer survives.
std::string parserMessageSummary(std::string_view message);

} // namespace folio::telemetry
