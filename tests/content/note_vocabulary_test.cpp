// The note vocabulary: the scene vocabulary without comment and font-family spans, with task
// lists and the note font sizes; scenes never take the note-only forms.

#include "content/html_parser.h"
#include "content/html_writer.h"

#include <gtest/gtest.h>

namespace folio::content {
namespace {

std::string note(std::string_view html, bool strict = true) {
  ParseOptions options;
  options.note = true;
  options.allowStrictReader = strict;
  return writeHtml(parseHtml(html, options));
}

std::string scene(std::string_view html) { return writeHtml(parseHtml(html)); }

TEST(NoteVocabulary, KeepsTasksAndSizesDropsCommentsAndFamilies) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const std::vector<Case> cases = {
      // The editor's task list form, and its rendered form with the checkbox.
      {R"(<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>done</p></li></ul>)",
       R"(<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>done</p></li></ul>)"},
      {R"(<ul data-type="taskList"><li data-checked="false" data-type="taskItem"><label><input type="checkbox"><span></span></label><div><p>open</p></div></li></ul>)",
       R"(<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>open</p></li></ul>)"},
      // Nested task items, and a plain item inside a task list becomes a task.
      {R"(<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>a</p><ul data-type="taskList"><li><p>b</p></li></ul></li></ul>)",
       R"(<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>a</p><ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>b</p></li></ul></li></ul>)"},
      // A task item outside a task list is a plain item.
      {R"(<ul><li data-type="taskItem" data-checked="true"><p>x</p></li></ul>)",
       "<ul><li><p>x</p></li></ul>"},
      {R"(<p><span style="font-size: 11px">small</span> <span style="font-size:20PX">big</span></p>)",
       R"(<p><span style="font-size: 11px">small</span> <span style="font-size: 20px">big</span></p>)"},
      // Sizes the note editor does not offer, comments and families are dropped, text kept.
      {R"(<p><span style="font-size: 90px">huge</span></p>)", "<p>huge</p>"},
      {R"(<p><span data-comment-id="c1" class="comment-highlight">noted</span></p>)",
       "<p>noted</p>"},
      {R"(<p><span data-font-family="Georgia" style="font-family: Georgia">set</span></p>)",
       "<p>set</p>"},
      {R"(<p><strong><span style="font-size: 16px">both</span></strong></p>)",
       R"(<p><span style="font-size: 16px"><strong>both</strong></span></p>)"},
      {R"x(<p onclick="steal()">hi<script>steal()</script></p><style>p{}</style>)x", "<p>hi</p>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(note(c.input), c.expected) << c.input;
    EXPECT_EQ(note(c.input, false), c.expected) << "HTML5 reader: " << c.input;
    // Canonical: reading the written form again changes nothing.
    EXPECT_EQ(note(c.expected), c.expected) << c.expected;
  }
  EXPECT_EQ(sanitizeNoteHtml(cases.front().input), cases.front().expected);
}

TEST(NoteVocabulary, ScenesNeverTakeNoteForms) {
  EXPECT_EQ(
      scene(
          R"(<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>x</p></li></ul>)"),
      "<ul><li><p>x</p></li></ul>");
  EXPECT_EQ(scene(R"(<p><span style="font-size: 11px">s</span></p>)"), "<p>s</p>");
  EXPECT_EQ(scene(R"(<p><span data-comment-id="c1" class="comment-highlight">n</span></p>)"),
            R"(<p><span data-comment-id="c1" class="comment-highlight">n</span></p>)");
}

} // namespace
} // namespace folio::content
