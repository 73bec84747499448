#include "telemetry/scrub.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <regex>

namespace folio::telemetry {

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isSeparator(char c) { return c == '/' || c == '\\'; }

/// Where a path ends inside a message; a user segment never runs past one of these.
bool endsPath(char c) {
  switch (c) {
  case '\n':
  case '\r':
  case '\t':
  case '"':
  case '\'':
  case ',':
  case ';':
  case '(':
  case ')':
  case '[':
  case ']':
  case '<':
  case '>':
  case '|':
    return true;
  default:
    return false;
  }
}

/// The end of the user segment starting at `from`: the next separator when one follows on the
/// same stretch of path (so "Anna Lee" goes whole), else the first white space.
std::size_t userSegmentEnd(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (isSeparator(text[i]))
      return i;
    if (endsPath(text[i]))
      break;
  }
  std::size_t i = from;
  while (i < text.size() && !isSpace(text[i]) && !isSeparator(text[i]) && !endsPath(text[i]) &&
         text[i] != ':')
    ++i;
  return i;
}

bool startsWithAt(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.substr(at, prefix.size()) == prefix;
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool isWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) != 0 || c == '_';
}

std::size_t findNoCase(std::string_view text, std::string_view needle, std::size_t from) {
  if (needle.empty() || text.size() < needle.size())
    return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    bool same = true;
    for (std::size_t k = 0; k < needle.size() && same; ++k)
      same = lower(text[i + k]) == lower(needle[k]);
    if (same)
      return i;
  }
  return std::string_view::npos;
}

std::string replacePersonal(std::string text, const PersonalValue& personal) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t hit = findNoCase(text, personal.value, at);
    if (hit == std::string::npos)
      break;
    const std::size_t end = hit + personal.value.size();
    const bool bounded = !personal.wholeWord || ((hit == 0 || !isWordByte(text[hit - 1])) &&
                                                 (end >= text.size() || !isWordByte(text[end])));
    out.append(text, at, hit - at);
    if (bounded) {
      out += personal.placeholder;
    } else {
      out.append(text, hit, personal.value.size());
    }
    at = end;
  }
  out.append(text, at, std::string::npos);
  return out;
}

struct Rule {
  std::regex pattern;
  std::string replacement;
};

const std::vector<Rule>& credentialRules() {
  using std::regex_constants::ECMAScript;
  using std::regex_constants::icase;
  static const std::vector<Rule> rules{
      // Links lose their queries and fragments: sign-in callbacks carry tokens there.
      {std::regex(R"(([A-Za-z][A-Za-z0-9+.\-]*://[^\s?#"'<>]*)[?#][^\s"'<>]*)", ECMAScript), "$1"},
      {std::regex(R"(\b(Bearer)\s+[A-Za-z0-9._~+/=\-*]{4,})", ECMAScript | icase), "$1 <token>"},
      {std::regex(R"(\b(x-api-key|x-goog-api-key|api-key|authorization|x-sentry-auth))"
                  R"((\s*[:=]\s*)((Bearer|Basic)\s+)?[^\s,;"']+)",
                  ECMAScript | icase),
       "$1$2$3<redacted>"},
      // A provider's refusal may echo part of the key it was given.
      {std::regex(R"((API key provided:\s*)[^\s,;"']*[^\s,;"'.])", ECMAScript | icase), "$1<key>"},
      {std::regex(R"(\b(sk-ant-|sk-proj-|sk-or-|sk-|gsk_|xai-|r8_|AIza)[A-Za-z0-9_\-*.]{4,})",
                  ECMAScript),
       "<key>"},
      {std::regex(R"(\b(access_token|refresh_token|id_token|token|api_key|apikey|key|secret|)"
                  R"(password|state|code|sig|signature)=[^&\s"'#]+)",
                  ECMAScript | icase),
       "$1=<redacted>"},
      // Whatever an author wrote (a title, a character's name, a passage) reaches error
      // messages in quotes.
      {std::regex(R"("[^"\n]+")", ECMAScript), "\"<text>\""},
      {std::regex("\xE2\x80\x9C[^\n]*?\xE2\x80\x9D", ECMAScript), "\xE2\x80\x9C<text>\xE2\x80\x9D"},
  };
  return rules;
}

} // namespace

std::string scrubPaths(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t segment = std::string_view::npos;
    std::string_view keep;
    if (startsWithAt(text, i, "/Users/")) {
      keep = text.substr(i, 7);
      segment = i + 7;
    } else if (startsWithAt(text, i, "/home/")) {
      keep = text.substr(i, 6);
      segment = i + 6;
    } else if (i + 9 <= text.size() && std::isalpha(static_cast<unsigned char>(text[i])) &&
               text[i + 1] == ':' && text[i + 2] == '\\' && startsWithAt(text, i + 3, "Users\\")) {
      keep = text.substr(i, 9);
      segment = i + 9;
    }
    if (segment != std::string_view::npos && segment < text.size() && !isSpace(text[segment]) &&
        !isSeparator(text[segment])) {
      // Already cut (a personal value went first): keep it as it is.
      const std::size_t end =
          startsWithAt(text, segment, "<user>") ? segment + 6 : userSegmentEnd(text, segment);
      if (end > segment) {
        out += keep;
        out += "<user>";
        i = end;
        continue;
      }
    }
    out += text[i];
    ++i;
  }
  return out;
}

std::string idSuffix(std::string_view id) {
  return std::string(id.size() <= 6 ? id : id.substr(id.size() - 6));
}

void Scrubber::setPersonalValues(std::vector<PersonalValue> values) {
  values.erase(std::remove_if(values.begin(), values.end(),
                              [](const PersonalValue& v) {
                                // Too short to name anyone: "/" or a two-letter login would
                                // blank out half of every message.
                                return v.value.size() < 3;
                              }),
               values.end());
  std::stable_sort(values.begin(), values.end(),
                   [](const auto& a, const auto& b) { return a.value.size() > b.value.size(); });
  personal_ = std::move(values);
}

std::string Scrubber::scrub(std::string_view text) const {
  std::string out(text);
  for (const PersonalValue& personal : personal_)
    out = replacePersonal(std::move(out), personal);
  out = scrubPaths(out);
  for (const Rule& rule : credentialRules())
    out = std::regex_replace(out, rule.pattern, rule.replacement);
  return out;
}

std::string Scrubber::scrubUrl(std::string_view url) const {
  const std::size_t cut = url.find_first_of("?#");
  return scrub(url.substr(0, cut));
}

nlohmann::json Scrubber::scrubAll(const nlohmann::json& value) const {
  if (value.is_string())
    return scrub(value.get_ref<const std::string&>());
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& item : value)
      out.push_back(scrubAll(item));
    return out;
  }
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, item] : value.items())
      out[scrub(key)] = scrubAll(item);
    return out;
  }
  return value;
}

const std::vector<std::string_view>& allowedContextKeys() {
  static const std::vector<std::string_view> keys{
      "action",
      "kind",
      "view",
      "feature",
      "durationMs",
      "ok",
      "sizeBucket",
      "errorCode",
      "sceneIdSuffix",
      "chapterIdSuffix",
      "projectIdSuffix",
      "appVersion",
      "os",
      "platform",
  };
  return keys;
}

bool isAllowedContextKey(std::string_view key) {
  const auto& keys = allowedContextKeys();
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool isTagKey(std::string_view key) {
  static constexpr std::array<std::string_view, 6> tags{"feature", "action",    "kind",
                                                        "view",    "errorCode", "sizeBucket"};
  return std::find(tags.begin(), tags.end(), key) != tags.end();
}

namespace {

constexpr std::size_t kMaxValueBytes = 200;

/// A plain value as it may be sent, or null when it may not.
nlohmann::json allowedValue(std::string_view key, const nlohmann::json& value,
                            const Scrubber& scrubber) {
  if (value.is_boolean() || value.is_number())
    return value;
  if (!value.is_string())
    return nullptr;
  std::string text = value.get<std::string>();
  if (key.ends_with("IdSuffix"))
    text = idSuffix(text);
  text = scrubber.scrub(text);
  if (text.size() > kMaxValueBytes)
    text.resize(kMaxValueBytes);
  return text;
}

} // namespace

SplitContext splitContext(const nlohmann::json& context, const Scrubber& scrubber) {
  SplitContext split;
  if (!context.is_object())
    return split;
  for (const auto& [key, value] : context.items()) {
    if (!isAllowedContextKey(key))
      continue;
    nlohmann::json allowed = allowedValue(key, value, scrubber);
    if (allowed.is_null())
      continue;
    if (isTagKey(key))
      split.tags[key] = allowed.is_string() ? allowed : nlohmann::json(allowed.dump());
    else
      split.extra[key] = std::move(allowed);
  }
  return split;
}

nlohmann::json filterContext(const nlohmann::json& data, const Scrubber& scrubber) {
  nlohmann::json out = nlohmann::json::object();
  if (!data.is_object())
    return out;
  for (const auto& [key, value] : data.items()) {
    if (!isAllowedContextKey(key))
      continue;
    nlohmann::json allowed = allowedValue(key, value, scrubber);
    if (!allowed.is_null())
      out[key] = std::move(allowed);
  }
  return out;
}

std::string parserMessageSummary(std::string_view message) {
  static const std::regex name(R"(\b([A-Z][A-Za-z0-9]*(Error|Exception))\b)");
  static const std::regex position(
      R"(\b(line|column|col|position|pos|offset|index)\s*[:=]?\s*(\d+))",
      std::regex_constants::ECMAScript | std::regex_constants::icase);
  const std::string text(message);
  std::smatch found;
  std::string out = std::regex_search(text, found, name) ? found[1].str() : "ParseError";
  std::vector<std::string> places;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), position);
       it != std::sregex_iterator(); ++it) {
    std::string word = (*it)[1].str();
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (word == "col")
      word = "column";
    if (word == "pos")
      word = "position";
    places.push_back(word + " " + (*it)[2].str());
  }
  for (std::size_t k = 0; k < places.size(); ++k)
    out += (k == 0 ? " at " : ", ") + places[k];
  return out;
}

} // namespace folio::telemetry
