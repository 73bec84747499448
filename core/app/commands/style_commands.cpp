/*
 * Gathers what the exporters need from an open session into one StyleInputs. Styles are resolved
 * for the export target first, because the ornament ids are read from the resolved styles. Those
 * ids, the caller's extras and the project's custom definitions then go into the ornament table.
 */
#include "app/commands/style_commands.h"

#include "design/ornament_library.h"
#include "design/style_model.h"
#include "export/book_builder.h"
#include "export/ornament_collection.h"

namespace folio::exporting {

StyleInputs styleInputs(app::Session& session, std::string_view exportTarget,
                        const std::set<std::string, std::less<>>& extraOrnamentIds) {
  StyleInputs in;
  // Styles and font overrides are taken in one callback, whose returned 0 is not used.
  session.readStyles([&](const design::StyleStore& s) {
    for (const design::StyleTarget& t : design::StyleModel::shared().targets())
      in.styles.emplace(t.key, toRecordStyle(s.resolveTarget(t.key, exportTarget)));
    in.fontOverrides = authorFontFamilies(s);
    return 0;
  });
  const Json stored = session.read(
      [](const editing::EditorState& s) { return s.projectSettings().customOrnaments; });
  const std::vector<design::OrnamentDefinition> custom = design::ornamentListFromJson(stored);
  std::set<std::string, std::less<>> ids = extraOrnamentIds;
  for (const auto& [target, style] : in.styles) {
    // Unset and empty ids are skipped. The set merges repeats: two targets naming the same
    // ornament add one id.
    for (const char* key : {"ornament", "ornamentAbove", "ornamentBelow", "ornamentLeft",
                            "ornamentRight", "cornerOrnament"})
      if (auto id = style.string("ornamentation", key); id && !id->empty())
        ids.insert(*id);
  }
  OrnamentSources sources;
  sources.library = &design::OrnamentLibrary::shared();
  sources.custom = custom;
  sources.projectDir = session.projectPath();
  in.ornaments = buildOrnamentLibrary(ids, sources).ornaments;
  return in;
}

} // namespace folio::exporting
