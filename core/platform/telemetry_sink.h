#pragma once
// Where the modules below telemetry report what happened: product-usage events, persistence
// breadcrumbs and caught errors. The application connects a real sink (which honours the
// author's opt-in and scrubs everything); until then, and in tests, reports go nowhere.

#include <string_view>

#include <nlohmann/json.hpp>

namespace folio::platform {

class TelemetrySink {
public:
  virtual ~TelemetrySink() = default;
  /// A product-usage event by its name ("onboarding_started", "manuscript_imported", …).
  virtual void trackEvent(std::string_view name, const nlohmann::json& properties) = 0;
  /// A breadcrumb for a save or load step: `data` carries ok, durationMs, errorCode, ….
  virtual void reportPersistence(std::string_view action, std::string_view kind,
                                 const nlohmann::json& data) = 0;
  /// A failure worth a report; `context` passes the allowlist before anything leaves.
  virtual void captureError(std::string_view message, const nlohmann::json& context) = 0;
};

/// Drops every report.
class NullTelemetrySink final : public TelemetrySink {
public:
  void trackEvent(std::string_view, const nlohmann::json&) override {}
  void reportPersistence(std::string_view, std::string_view, const nlohmann::json&) override {}
  void captureError(std::string_view, const nlohmann::json&) override {}
};

} // namespace folio::platform
