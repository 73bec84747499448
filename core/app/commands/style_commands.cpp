#include "app/commands/style_commands.h"

#include "design/ornament_library.h"
#include "design/style_model.h"
#include "export/book_builder.h"
#include "export/ornament_collection.h"
#include "export/ornament_markup.h"

namespace folio::exporting {

namespace {

using app::CommandFailure;

const Json& argsObject(const Json& args) {
  static const Json empty = Json::object();
  if (args.is_null()) return empty;
  if (!args.is_object()) throw CommandFailure("invalid_argument", "The arguments must be an object.");
  return args;
}

std::string exportTargetArg(const Json& args) {
  auto target = app::optionalStringArg(args, "exportTarget");
  if (!target) return {};
  if (*target != "print" && *target != "ebook")
    throw CommandFailure("invalid_argument", "\"exportTarget\" must be \"print\", \"ebook\" or null.");
  return *target;
}

std::optional<double> optionalNumber(const Json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || it->is_null()) return std::nullopt;
  if (!it->is_number()) throw CommandFailure("invalid_argument", std::string("\"") + name + "\" must be a number.");
  return it->get<double>();
}

bool optionalBool(const Json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || it->is_null()) return false;
  if (!it->is_boolean()) throw CommandFailure("invalid_argument", std::string("\"") + name + "\" must be true or false.");
  return it->get<bool>();
}

/// Everything the sheet and the markup are made from, copied out of the session.
struct Inputs {
  ResolvedStyles styles;
  std::set<std::string, std::less<>> fontOverrides;
  OrnamentTable ornaments;
};

Inputs inputsFor(app::Session& session, std::string_view exportTarget,
                 const std::set<std::string, std::less<>>& extraOrnamentIds = {}) {
  Inputs in;
  session.readStyles([&](const design::StyleStore& s) {
    for (const design::StyleTarget& t : design::StyleModel::shared().targets())
      in.styles.emplace(t.key, toRecordStyle(s.resolveTarget(t.key, exportTarget)));
    in.fontOverrides = fontFamilyOverrides(s);
    return 0;
  });
  const Json stored = session.read([](const editing::EditorState& s) { return s.projectSettings().customOrnaments; });
  const std::vector<design::OrnamentDefinition> custom = design::ornamentListFromJson(stored);
  std::set<std::string, std::less<>> ids = extraOrnamentIds;
  for (const auto& [target, style] : in.styles) {
    for (const char* key : {"ornament", "ornamentAbove", "ornamentBelow", "ornamentLeft", "ornamentRight", "cornerOrnament"})
      if (auto id = style.string("ornamentation", key); id && !id->empty()) ids.insert(*id);
  }
  OrnamentSources sources;
  sources.library = &design::OrnamentLibrary::shared();
  sources.custom = custom;
  sources.projectDir = session.projectPath();
  std::vector<std::string> warnings;
  in.ornaments = buildOrnamentLibrary(ids, sources, warnings);
  return in;
}

} // namespace

std::set<std::string, std::less<>> fontFamilyOverrides(const design::StyleStore& styles) {
  std::set<std::string, std::less<>> out;
  for (const design::StyleTarget& t : design::StyleModel::shared().targets()) {
    const Json v = styles.getUserOverride(t.key, "typography", "fontFamily");
    if (!v.is_null() && !(v.is_string() && v.get_ref<const std::string&>().empty())) out.insert(t.key);
  }
  return out;
}

void registerStyleCommands(app::Dispatcher& d, app::Session& session) {
  d.add("export.styleSheet", app::Affinity::Session, [&session](const Json& args, app::CommandContext&) -> Json {
    const std::string target = exportTargetArg(argsObject(args));
    Inputs in = inputsFor(session, target);
    return Json{{"css", generateStylesheet({&in.styles, in.fontOverrides, &in.ornaments}, target)}};
  });
  d.add("export.previewStyleSheet", app::Affinity::Session, [&session](const Json& args, app::CommandContext&) -> Json {
    const Json& a = argsObject(args);
    const std::string target = exportTargetArg(a);
    const std::string scope = app::optionalStringArg(a, "scope").value_or(std::string(kManuscriptPreviewScope));
    Inputs in = inputsFor(session, target);
    return Json{{"css", generatePreviewStylesheet({&in.styles, in.fontOverrides, &in.ornaments}, target, scope)}};
  });
  d.add("export.targetCss", app::Affinity::Session, [&session](const Json& args, app::CommandContext&) -> Json {
    const Json& a = argsObject(args);
    const std::string styleTarget = app::stringArg(a, "target");
    if (!design::isValidStyleTarget(styleTarget))
      throw CommandFailure("invalid_argument", "\"" + styleTarget + "\" is not a style target.");
    Inputs in = inputsFor(session, exportTargetArg(a));
    return Json{{"css", generateTargetCss({&in.styles, in.fontOverrides, &in.ornaments}, styleTarget)}};
  });
  d.add("export.inlineStyle", app::Affinity::Session, [&session](const Json& args, app::CommandContext&) -> Json {
    const Json& a = argsObject(args);
    const std::string styleTarget = app::stringArg(a, "target");
    if (!design::isValidStyleTarget(styleTarget))
      throw CommandFailure("invalid_argument", "\"" + styleTarget + "\" is not a style target.");
    const std::string exportTarget = exportTargetArg(a);
    const ResolvedStyle style = session.readStyles(
        [&](const design::StyleStore& s) { return toRecordStyle(s.resolveTarget(styleTarget, exportTarget)); });
    return Json{{"style", resolvedToInlineStyle(&style)}};
  });
  d.add("export.ornamentMarkup", app::Affinity::Session, [&session](const Json& args, app::CommandContext&) -> Json {
    const Json& a = argsObject(args);
    OrnamentMarkupRequest r;
    r.id = app::stringArg(a, "ornamentId");
    r.size = optionalNumber(a, "size");
    r.spacing = app::optionalStringArg(a, "spacing").value_or("");
    r.horizontalSpacing = app::optionalStringArg(a, "horizontalSpacing").value_or("");
    r.position = app::optionalStringArg(a, "position").value_or("");
    r.flipH = optionalBool(a, "flipHorizontal");
    r.flipV = optionalBool(a, "flipVertical");
    Inputs in = inputsFor(session, {}, {r.id});
    return Json{{"html", generateOrnamentHtml(r, in.ornaments)}};
  });
  d.add("export.cornerOrnamentMarkup", app::Affinity::Session, [&session](const Json& args, app::CommandContext&) -> Json {
    const Json& a = argsObject(args);
    const std::string id = app::stringArg(a, "ornamentId");
    Inputs in = inputsFor(session, {}, {id});
    return Json{{"html", generateCornerOrnamentHtml(id, optionalNumber(a, "size"), in.ornaments)}};
  });
}

} // namespace folio::exporting
