#include "ai/prompts/prompt_text.h"

namespace folio::ai {

namespace {

/// Length of the line break starting at `i` (CR LF, LF, CR, U+2028, U+2029), or 0.
std::size_t lineBreakAt(std::string_view s, std::size_t i) {
  if (s[i] == '\r')
    return i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
  if (s[i] == '\n')
    return 1;
  if (s.substr(i, 3) == "\u2028" || s.substr(i, 3) == "\u2029")
    return 3;
  return 0;
}

std::string withTag(std::string_view line, std::string_view tag) {
  return std::string(line) + " [" + std::string(tag) + "]";
}

std::string flattened(std::string_view value) {
  std::string flat;
  flat.reserve(value.size());
  for (std::size_t i = 0; i < value.size();) {
    std::size_t n = lineBreakAt(value, i);
    if (n == 0) {
      flat += value[i++];
      continue;
    }
    while (i < value.size() && (n = lineBreakAt(value, i)) != 0)
      i += n;
    if (!flat.empty() && flat.back() != ' ')
      flat += ' ';
  }
  return flat;
}

} // namespace

std::optional<std::string> contextLine(std::string_view label, std::string_view value) {
  if (value.empty())
    return std::nullopt;
  return std::string(label) + ": \"" + flattened(value) + "\"";
}

std::optional<std::string> contextListLine(std::string_view label,
                                           const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (name.empty())
      continue;
    if (!joined.empty())
      joined += ", ";
    joined += flattened(name);
  }
  if (joined.empty())
    return std::nullopt;
  return std::string(label) + ": " + joined;
}

std::string fenceTag(std::string_view text, std::string_view open, std::string_view close) {
  if (text.find(open) == std::string_view::npos && text.find(close) == std::string_view::npos)
    return {};
  for (unsigned n = 1;; ++n) {
    std::string tag = "fence " + std::to_string(n);
    if (text.find(tag) == std::string_view::npos)
      return tag;
  }
}

std::string fencedText(std::string_view text, std::string_view open, std::string_view close) {
  const std::string tag = fenceTag(text, open, close);
  std::string out = tag.empty() ? std::string(open) : withTag(open, tag);
  out += '\n';
  out += text;
  out += '\n';
  out += tag.empty() ? std::string(close) : withTag(close, tag);
  return out;
}

PromptLines& PromptLines::add(std::string_view line) {
  lines_.emplace_back(line);
  return *this;
}

PromptLines& PromptLines::add(const std::optional<std::string>& line) {
  if (line)
    lines_.push_back(*line);
  return *this;
}

PromptLines& PromptLines::fenced(std::string_view text, std::string_view open,
                                 std::string_view close) {
  lines_.push_back(fencedText(text, open, close));
  return *this;
}

std::string PromptLines::text() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i)
      out += '\n';
    out += lines_[i];
  }
  return out;
}

} // namespace folio::ai
