/*
 * Assembles the system and user prompt of each rewrite operation. The four builders share one
 * pattern: the style profile block, any instruction lines, then the text, paired with a constant
 * system prompt that fixes the form of the answer. Nothing is kept between calls. The rewrite
 * store works on the JSON asked for here, so a change to the field names or to the meaning of an
 * empty array concerns both sides.
 */
#include "ai/rewrite/prompt_loader.h"

#include "ai/prompts/prompt_text.h"

namespace folio::ai::rewrite {

namespace {

// Marks where the scene text begins and ends in the rewrite and expansion prompts, so that prose
// which reads like an instruction stays apart from the real ones. The line-edit and dialogue
// prompts add their text without these markers.
constexpr std::string_view kSceneOpen = "--- SCENE TEXT ---";
constexpr std::string_view kSceneClose = "--- END SCENE TEXT ---";

// The modes are spelled with blanks to match what rewrite() puts after "Rewrite mode:". The blank
// line between paragraphs is also how textBetween() joins the blocks of a selection.
const char* const kRewriteSystem =
    "You are an expert literary editor performing a careful rewrite.\n"
    "Rewrite the text in the requested rewrite mode, focusing on the requested dimensions:\n"
    "- meaning preserving: improve the expression while every sentence keeps its meaning.\n"
    "- continuity preserving: as above, and every name, fact, event and their order stays "
    "exactly as it is.\n"
    "- suggestions: change only what clearly needs it and leave the rest word for word.\n"
    "Keep the author's voice, the meaning and the continuity of the story.\n"
    "When an author style profile is given, match its rhythm, vocabulary, register and "
    "structural habits.\n"
    "Return ONLY the rewritten text \u2014 no explanation, no commentary, no markup.\n"
    "Keep the paragraph structure: separate paragraphs with a blank line.";

// The verbatim copy matters: acceptLineEdit() looks for originalSentence in the scene to find the
// place to change, and a sentence it can't match is left listed with a warning. A result without
// edits is stored with the status "clean".
const char* const kLineEditSystem =
    "You are a meticulous line editor.\n"
    "Make micro-edits that improve clarity, rhythm, diction and flow without changing the "
    "meaning.\n"
    "Return a JSON array of objects with exactly these fields:\n"
    "- \"originalSentence\": the sentence exactly as it appears in the text, copied verbatim\n"
    "- \"editedSentence\": the improved sentence\n"
    "- \"editType\": one of \"CLARITY\", \"RHYTHM\", \"DICTION\", \"STRUCTURAL_SMOOTHING\", "
    "\"VOICE_SAFE\"\n"
    "- \"rationale\": one short sentence on why the edit helps\n"
    "Include only sentences that benefit from an edit. If the text is clean, return an empty "
    "array: []\n"
    "Return only the JSON, with no other text.";

// Because a longer text is asked for, estimateAnswerTokens() reckons with an answer twice the size
// of the original.
const char* const kExpansionSystem =
    "You are an expert fiction writer expanding prose.\n"
    "Enrich the text with sensory detail, interiority, environmental texture and emotional "
    "depth.\n"
    "Keep every story beat, in its order, and keep the author's voice.\n"
    "When an author style profile is given, write in its style.\n"
    "The result must be noticeably richer and longer than the original.\n"
    "Return only the expanded text \u2014 no explanation, no commentary, no markup.\n"
    "Keep the same paragraph structure: separate paragraphs with a blank line.";

// Asks for findings, not for changed prose; applyRewrite() refuses a dialogue result. A result
// without issues is stored as "clean" and can be restored like one with issues.
const char* const kDialogueSystem =
    "You are a dialogue expert analyzing fiction.\n"
    "Look for voice inconsistency between characters, unnatural speech, missed subtext, "
    "imbalance between speakers and characters who are not differentiated.\n"
    "When an author style profile is given, do not flag intentional stylistic choices that are "
    "consistent with it.\n"
    "Return a JSON array of objects with exactly these fields:\n"
    "- \"character\": the character concerned\n"
    "- \"issue\": what is wrong\n"
    "- \"excerpt\": a short quote from the text\n"
    "- \"suggestion\": how to improve it\n"
    "- \"severity\": \"high\", \"medium\" or \"low\"\n"
    "If there are no issues, return an empty array: []\n"
    "Return only the JSON, with no other text.";

// Turns a stored mode into the wording of the system prompt: "meaning_preserving" becomes "meaning
// preserving".
std::string withUnderscoresAsBlanks(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == '_')
      c = ' ';
  return out;
}

} // namespace

// A null pointer and a JSON null both count as having no profile.
std::string styleProfileBlock(const nlohmann::ordered_json* profile) {
  if (!profile || profile->is_null())
    return {};
  PromptLines lines;
  // The dump leaves non-ASCII letters unescaped, and its replace handler writes U+FFFD for invalid
  // UTF-8, where the default handler would throw.
  lines.add("## Author's Style Profile")
      .add(profile->dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
      .add("")
      .add("Calibrate all suggestions to the author's established voice. Do not flatten,")
      .add("homogenize, or \"correct\" patterns that are consistent with the profile.")
      .add("");
  return lines.text();
}

RewritePrompt RewritePromptLoader::rewrite(std::string_view mode,
                                           const std::vector<std::string>& dimensions,
                                           std::string_view text,
                                           const nlohmann::ordered_json* profile) {
  PromptLines user;
  user.add(styleProfileBlock(profile));
  user.add("Rewrite mode: " + withUnderscoresAsBlanks(mode));
  // Without dimensions the line is left out altogether. Otherwise the names are joined in the
  // order given, separated by a comma and a blank.
  if (!dimensions.empty()) {
    std::string joined;
    for (const auto& d : dimensions)
      joined += (joined.empty() ? "" : ", ") + d;
    user.add("Focus dimensions: " + joined);
  }
  user.add("").fenced(text, kSceneOpen, kSceneClose);
  return {kRewriteSystem, user.text()};
}

RewritePrompt RewritePromptLoader::lineEdit(std::string_view text, bool isSelection,
                                            const nlohmann::ordered_json* profile) {
  PromptLines user;
  user.add(styleProfileBlock(profile));
  // The flag changes only this wording; start() has already chosen the passage or the whole scene
  // as the text.
  user.add(std::string("Line-edit the following ") + (isSelection ? "selected passage" : "text") +
           ":");
  user.add("").add(text);
  return {kLineEditSystem, user.text()};
}

RewritePrompt RewritePromptLoader::expansion(std::string_view text,
                                             const nlohmann::ordered_json* profile) {
  PromptLines user;
  user.add(styleProfileBlock(profile));
  user.add("").fenced(text, kSceneOpen, kSceneClose);
  return {kExpansionSystem, user.text()};
}

RewritePrompt RewritePromptLoader::dialogue(std::string_view chapterText,
                                            const nlohmann::ordered_json* profile) {
  PromptLines user;
  user.add(styleProfileBlock(profile));
  user.add("Analyze the dialogue in the following chapter text. Identify issues with character "
           "voice consistency, unnatural speech, missed subtext opportunities, and dialogue "
           "balance.");
  user.add("").add(chapterText);
  return {kDialogueSystem, user.text()};
}

} // namespace folio::ai::rewrite
