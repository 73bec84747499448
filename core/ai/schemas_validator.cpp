/*
 * Turns a model's raw answer into a checked JSON object in a fixed order: extract, require an
 * object, test it against the schema, keep the schema's fields, then run the feature's normalize.
 * The first step that fails ends the run with its sentence in `error`; `ok` turns true after the
 * last one. A failed extraction is also reported, with the answer's tail going to the warning and
 * the log, while telemetry gets parser messages cut down by parserMessageWithoutText.
 */
#include "ai/schemas_validator.h"

#include "ai/extraction.h"
#include "ai/schemas.h"

namespace folio::ai {

namespace {

using OJson = nlohmann::ordered_json;

/// The last `count` UTF-16 units' worth of characters, cut on a character boundary.
std::string tailOf(std::string_view text, std::size_t count) {
  std::size_t units = 0;
  std::size_t i = text.size();
  while (i > 0 && units < count) {
    std::size_t start = i - 1;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so step back to its first byte.
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
      --start;
    // A four-byte character takes two UTF-16 units. With a count of 300 and 299 units taken, such
    // a character would make 301, so the loop stops before moving `i` and returns 299 units.
    units += static_cast<unsigned char>(text[start]) >= 0xF0 ? 2 : 1;
    if (units > count)
      break;
    i = start;
  }
  return std::string(text.substr(i));
}

} // namespace

std::string parserMessageWithoutText(std::string_view message) {
  std::string out;
  if (const auto id = message.find("parse_error."); id != std::string_view::npos) {
    // 12 is the length of "parse_error.", so `end` starts at the first digit of the id.
    std::size_t end = id + 12;
    while (end < message.size() && message[end] >= '0' && message[end] <= '9')
      ++end;
    out = std::string(message.substr(id, end - id));
  } else if (message.find("type_error.") != std::string_view::npos) {
    out = "type_error";
  } else {
    out = "parse_error";
  }
  if (const auto at = message.find("line "); at != std::string_view::npos) {
    std::size_t end = message.find(':', at);
    const std::string_view where =
        message.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    // The position is kept only if it consists of these characters; anything else could be text
    // quoted from the answer, and is dropped.
    if (where.find_first_not_of("line column,0123456789") == std::string_view::npos)
      out += " at " + std::string(where);
  } else if (const auto at = message.rfind(" at "); at != std::string_view::npos) {
    const std::string_view where = message.substr(at + 4);
    if (!where.empty() && where.find_first_not_of("0123456789:") == std::string_view::npos)
      out += " at " + std::string(where);
  }
  return out;
}

ValidatorResult validateStructuredResponse(std::string_view raw, const ValidatorConfig& config,
                                           const ValidatorContext& context) {
  ValidatorResult r;
  Extraction x = extractJSONWithDiagnostics(raw);
  if (x.result.is_null()) {
    const std::string tail = tailOf(raw, 300);
    const std::size_t length = utf16Offset(raw, raw.size());
    aiWarning("[" + config.name + "Validator] Failed to extract JSON from response (length " +
              std::to_string(length) + "). Tail: " + tail);
    if (context.log)
      context.log->logAnalysisEvent("error", config.name + "Validator",
                                    "Failed to extract JSON from response",
                                    OJson{{"responseLength", length}, {"responseTail", tail}});
    if (context.telemetry) {
      OJson diagnostics = x.diagnostics.toJson();
      // The parser quotes the answer; only names and positions leave the machine.
      for (auto& entry : diagnostics["errors"].items())
        entry.value() = parserMessageWithoutText(entry.value().get<std::string>());
      nlohmann::json event{{"validator", config.tag}};
      for (const auto& [key, value] : diagnostics.items())
        event[key] = value;
      // Set after the diagnostics are copied, so these values win if a key has the same name.
      event["model"] = context.model;
      event["provider"] = context.provider;
      event["app_version"] = kAnalysisAppVersion;
      context.telemetry->trackEvent("analysis_error", event);
    }
    r.error = "Failed to extract JSON from response.";
    return r;
  }
  if (!x.result.is_object()) {
    r.error = "Response is not a JSON object.";
    return r;
  }
  if (config.schema) {
    if (auto problem = firstSchemaProblem(x.result, *config.schema)) {
      r.error = *problem;
      return r;
    }
    r.data = keepSchemaFields(x.result, *config.schema);
  } else {
    r.data = std::move(x.result);
  }
  if (config.normalize) {
    if (auto problem = config.normalize(r.data)) {
      r.error = *problem;
      // normalize may have changed part of the object before refusing it, so the caller gets null
      // instead.
      r.data = nullptr;
      return r;
    }
  }
  r.ok = true;
  return r;
}

} // namespace folio::ai
