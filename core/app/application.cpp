/*
 * Registers the commands common to all faces, judges links before they are opened outside, and
 * holds the telemetry switch. The constructor adds the rows, so the dispatcher knows them as soon
 * as the object exists. The menu and telemetry handlers capture this and act on the object that
 * registered them. A change of the switch, by command or by direct call, takes one path: store the
 * value, then tell the listeners.
 */
#include "app/application.h"

#include "design/style_model.h"

#include <algorithm>
#include <cctype>

namespace folio::app {

bool isExternalUrlAllowed(std::string_view url) {
  auto colon = url.find(':');
  // Without a colon, or with nothing before it, there is no scheme to judge, so relative links are
  // refused.
  if (colon == std::string_view::npos || colon == 0)
    return false;
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Control characters and spaces would let a value smuggle a second argument or header.
  bool clean =
      std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
  if (!clean)
    return false;
  if (scheme == "mailto")
    return url.size() > colon + 1;
  if (scheme == "http" || scheme == "https")
    return url.substr(colon + 1).starts_with("//") && url.size() > colon + 3;
  return false;
}

Application::Application() { registerCommands(); }

void Application::setNativeTelemetryEnabled(bool enabled) {
  nativeTelemetry_.store(enabled);
  std::vector<std::function<void(bool)>> listeners;
  {
    // Copy under the lock and call outside it: a listener that registers another one would
    // otherwise lock the same mutex twice and hang.
    std::lock_guard lock(nativeTelemetryMutex_);
    listeners = nativeTelemetryListeners_;
  }
  for (const auto& listener : listeners)
    listener(enabled);
}

// A new listener hears later settings only, not the current value, and stays registered for the
// life of the object.
void Application::onNativeTelemetryChanged(std::function<void(bool)> listener) {
  std::lock_guard lock(nativeTelemetryMutex_);
  nativeTelemetryListeners_.push_back(std::move(listener));
}

void Application::registerCommands() {
  const auto row = [this](std::string name, Affinity affinity, std::vector<ArgSpec> args,
                          std::string result, Handler handler) {
    dispatcher_.add(
        {std::move(name), affinity, std::move(args), std::move(result), std::move(handler)});
  };
  row("get_menu_table", Affinity::Gui, {}, "MenuTable", [this](const Json&, CommandContext&) {
    Json state = Json::object();
    for (const auto& [id, enabled] : menuState_.snapshot())
      state[id] = enabled;
    return Json{{"menus", menuTableToJson(menuTable(currentMenuPlatform()))}, {"state", state}};
  });
  row("set_find_enabled", Affinity::Gui, {flag("enabled")}, "null",
      [this](const Json& args, CommandContext&) {
        menuState_.setFindEnabled(boolArg(args, "enabled"));
        return Json();
      });
  row("set_duplicate_enabled", Affinity::Gui, {flag("enabled")}, "null",
      [this](const Json& args, CommandContext&) {
        menuState_.setDuplicateEnabled(boolArg(args, "enabled"));
        return Json();
      });
  // Cannot fail: the workspace ignores the answer, and a switch left as it was is safe.
  row("set_native_telemetry_enabled", Affinity::Gui, {flag("enabled")}, "null",
      [this](const Json& args, CommandContext&) {
        setNativeTelemetryEnabled(boolArg(args, "enabled"));
        return Json();
      });
  // The style model's static tables, read once from the shipped resources: the interface gets
  // them here instead of keeping copies of its own.
  row("styleModel.getTables", Affinity::Session, {}, "StyleTables",
      [](const Json&, CommandContext&) {
        const auto& model = design::StyleModel::shared();
        // A load error becomes a command failure here, so the page gets a code and a sentence
        // instead of tables.
        if (!model.loadError().empty()) {
          throw CommandFailure("resources_missing",
                               "The book design tables could not be read: " + model.loadError());
        }
        return Json(model.tables());
      });
}

} // namespace folio::app
