#pragma once
// The pieces every feature's prompt is assembled from: lines joined by "\n", context lines
// whose value is quoted on one line, and the fence around the author's text. Author text is
// inserted verbatim; the fence alone keeps it from being read as instructions.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::ai {

/// `Label: "value"` with the value's line breaks turned into blanks, so a title or synopsis
/// can never start a line of its own; none when the value is empty.
std::optional<std::string> contextLine(std::string_view label, std::string_view value);

/// `Label: a, b, c` (names joined by ", "), line breaks turned into blanks; none when there
/// are no names.
std::optional<std::string> contextListLine(std::string_view label,
                                           const std::vector<std::string>& names);

/// The tag both delimiter lines get when `text` contains either of them; empty when the text
/// contains neither, so the usual prompt stays byte for byte what it always was. The tag is
/// chosen so that the text does not contain it, hence cannot contain a tagged line either.
std::string fenceTag(std::string_view text, std::string_view open, std::string_view close);

/// The lines `open`, `text`, `close` joined by "\n", each delimiter tagged as `fenceTag` says.
std::string fencedText(std::string_view text, std::string_view open, std::string_view close);

/// Collects prompt lines; `text()` joins them with "\n".
class PromptLines {
public:
  PromptLines& add(std::string_view line);
  /// Adds the line when there is one (a context line without a value is left out).
  PromptLines& add(const char* line) { return add(std::string_view(line)); }
  PromptLines& add(const std::string& line) { return add(std::string_view(line)); }
  PromptLines& add(const std::optional<std::string>& line);
  PromptLines& fenced(std::string_view text, std::string_view open, std::string_view close);
  std::string text() const;

private:
  std::vector<std::string> lines_;
};

} // namespace folio::ai
