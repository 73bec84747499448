// Writes "Folioforge Keyboard Shortcuts.pdf" from the application's own menu table.
// Usage: folioforge-shortcuts-pdf OUTPUT.pdf

#include "app/application.h"
#include "app/menu.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <iostream>

namespace {

using folio::app::Menu;
using folio::app::MenuItem;

// Makes an accelerator printable as HTML: "CmdOrCtrl+Shift+E" becomes "Ctrl+Shift+E". Escaping
// comes last, so a key such as "<" shows as itself instead of opening a tag.
QString keysFor(const std::string& accelerator) {
  QString text = QString::fromStdString(accelerator);
  text.replace("CmdOrCtrl", "Ctrl");
  return text.toHtmlEscaped();
}

// Builds one heading with a two-column table for a menu. Only items with an accelerator get a row,
// in the order of the menu table.
QString section(const Menu& menu) {
  QString rows;
  for (const MenuItem& item : menu.items) {
    if (item.kind == MenuItem::Kind::Separator || item.accelerator.empty())
      continue;
    QString label = QString::fromStdString(item.label);
    // Drops the ellipsis character that marks items opening a dialog, so "Open…" is printed as
    // "Open".
    label.remove(QChar(0x2026));
    // Label and keys are put in together by one arg() call, so a "%2" inside a label is not
    // mistaken for the second placeholder.
    rows += QStringLiteral("<tr><td class='action'>%1</td><td class='keys'>%2</td></tr>")
                .arg(label.toHtmlEscaped(), keysFor(item.accelerator));
  }
  // A menu without shortcuts yields nothing at all, which spares the sheet a heading over an empty
  // table.
  if (rows.isEmpty())
    return {};
  // The percent sign in width='100%' has no digit after it, so arg() leaves it alone.
  return QStringLiteral("<h2>%1</h2><table width='100%' cellspacing='0' cellpadding='5'>%2</table>")
      .arg(QString::fromStdString(menu.label).toHtmlEscaped(), rows);
}

} // namespace

int main(int argc, char** argv) {
  // Fonts and text layout need a QGuiApplication, so it must exist before the document is made. It
  // also removes the options Qt knows from argc and argv, which is why the count is tested
  // afterwards: "-platform offscreen out.pdf" still leaves argc at 2.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::cerr << "usage: folioforge-shortcuts-pdf OUTPUT.pdf\n";
    return 2;
  }
  // The page is put together as one string: this opening with the styles, then a section per menu,
  // then fixed tables that close the body. The class names in the styles must match those in the
  // rows of section() and of the fixed tables.
  QString html =
      QStringLiteral("<html><head><style>"
                     "body { font-family: 'DejaVu Sans', sans-serif; color: #222; }"
                     "h1 { font-size: 20pt; font-weight: normal; margin-bottom: 2pt; }"
                     "p.lead { color: #666; font-size: 9.5pt; margin-top: 0; }"
                     "h2 { font-size: 12pt; margin-top: 14pt; margin-bottom: 4pt; color: #5a3e1b; }"
                     "td { font-size: 10pt; border-bottom: 1px solid #ddd; }"
                     "td.keys { text-align: right; font-family: 'DejaVu Sans Mono', monospace; }"
                     "</style></head><body>"
                     "<h1>Folioforge Keyboard Shortcuts</h1>"
                     "<p class='lead'>Version %1. On macOS, use \u2318 Command where this sheet "
                     "says Ctrl.</p>")
          .arg(folio::app::kVersion);
  // The Linux table is used on whatever system the tool runs, so the sheet comes out with Ctrl
  // names everywhere and the lead line explains the Mac key.
  for (const Menu& menu : folio::app::menuTable(folio::app::MenuPlatform::Linux))
    html += section(menu);
  // These rows are written by hand and do not come from the menu table, so a changed key in the
  // editor or the window has to be changed here too. The doubled backslash prints as one.
  html += QStringLiteral(
      "<h2>Writing</h2><table width='100%' cellspacing='0' cellpadding='5'>"
      "<tr><td class='action'>Bold</td><td class='keys'>Ctrl+B</td></tr>"
      "<tr><td class='action'>Italic</td><td class='keys'>Ctrl+I</td></tr>"
      "<tr><td class='action'>Underline</td><td class='keys'>Ctrl+U</td></tr>"
      "<tr><td class='action'>Strikethrough</td><td class='keys'>Ctrl+Shift+X</td></tr>"
      "<tr><td class='action'>Heading 1, 2, 3</td><td class='keys'>Ctrl+Alt+1, 2, 3</td></tr>"
      "<tr><td class='action'>Block Quote</td><td class='keys'>Ctrl+Shift+B</td></tr>"
      "<tr><td class='action'>Numbered / Bulleted List</td><td class='keys'>Ctrl+Shift+7 / "
      "8</td></tr>"
      "<tr><td class='action'>Align Left / Center / Right</td><td class='keys'>Ctrl+Shift+L / C / "
      "R</td></tr>"
      "<tr><td class='action'>Line Break</td><td class='keys'>Shift+Enter</td></tr>"
      "</table>"
      "<h2>In the window</h2><table width='100%' cellspacing='0' cellpadding='5'>"
      "<tr><td class='action'>Next Scene</td><td class='keys'>Ctrl+Shift+]</td></tr>"
      "<tr><td class='action'>Previous Scene</td><td class='keys'>Ctrl+Shift+[</td></tr>"
      "<tr><td class='action'>Details Panel</td><td class='keys'>Ctrl+Shift+M</td></tr>"
      "<tr><td class='action'>Snapshot Panel</td><td class='keys'>Ctrl+Shift+S</td></tr>"
      "<tr><td class='action'>Writing Goals Panel</td><td class='keys'>Ctrl+Shift+G</td></tr>"
      "<tr><td class='action'>Proofread Panel</td><td class='keys'>Ctrl+Alt+G</td></tr>"
      "<tr><td class='action'>Show or Hide the Toolbar</td><td class='keys'>Ctrl+Shift+T</td></tr>"
      "<tr><td class='action'>Show or Hide the Sidebar</td><td class='keys'>Ctrl+\\</td></tr>"
      "<tr><td class='action'>Turn the Split View</td><td class='keys'>Ctrl+Shift+\\</td></tr>"
      "<tr><td class='action'>Send Feedback</td><td class='keys'>Ctrl+Shift+.</td></tr>"
      "<tr><td class='action'>Leave Focus Mode</td><td class='keys'>Esc</td></tr>"
      "</table><p class='lead'>In browser mode, the keys a browser keeps for itself "
      "(Ctrl+W, Ctrl+N, Ctrl+T, Ctrl+Q) are reached through the menu bar on the page.</p>"
      "</body></html>");

  // Command-line arguments arrive in the system's local encoding, so the path is decoded that way
  // to keep accented names intact.
  QPdfWriter writer(QString::fromLocal8Bit(argv[1]));
  writer.setTitle("Folioforge Keyboard Shortcuts");
  writer.setCreator("Folioforge");
  // The layout has to be set before printing starts. Margins of 18 mm on A4 leave an area of 174
  // by 261 mm.
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
  QTextDocument document;
  document.setHtml(html);
  // The document has no page size of its own, so print() divides the text over the writer's pages.
  document.print(&writer);
  return 0;
}
