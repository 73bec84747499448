#pragma once
// The author's language-model settings: the provider and model, a top_p override per
// provider and each service's base address live in the application settings; keys live in
// the system keyring, one item per provider, or, where no keyring runs, in memory until the
// application quits. No getter here is ever used to send a key anywhere but a request.

#include "platform/credentials.h"
#include "platform/settings_store.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio::ai {

/// The keyring service under which every key is filed (the account is the provider id).
inline constexpr const char* kKeyService = "folioforge.ai";
inline constexpr const char* kNoKeyringNotice =
    "No system keyring is available; this key is kept until Folioforge quits.";

struct KeySaveOutcome {
  bool stored = false;
  /// Set when the key went to memory only.
  std::optional<std::string> notice;
};

class AISettings {
public:
  /// `keyring` may be null: then keys are kept in memory for the run.
  AISettings(storage::SettingsStore& settings, std::unique_ptr<platform::CredentialStore> keyring);

  /// Moves keys an older settings file holds (aiApiKey_<provider>, aiApiKey) into the keyring
  /// and out of the file. A key the keyring cannot take stays where it was, so nothing is lost.
  void migrateLegacyKeys();

  std::string getAIProvider();
  std::string getAIModel();
  std::optional<std::string> getAIApiKey();
  std::optional<std::string> getAIApiKeyForProvider(std::string_view provider);
  std::optional<double> getAITopPForProvider(std::string_view provider);
  /// The provider's API address: the aiBaseUrl_<provider> setting, else the documented one.
  std::string getBaseUrl(std::string_view provider);
  /// "byok:" + provider + ":" + model.
  std::string getCurrentModelKey();

  Status saveAIProvider(std::string_view provider);
  Status saveAIModel(std::string_view model);
  /// An empty key removes the stored one.
  Result<KeySaveOutcome> saveAIApiKeyForProvider(std::string_view provider, std::string_view key);
  /// Nothing, or a value that is not a finite number, clears the override.
  Status saveAITopPForProvider(std::string_view provider, std::optional<double> value);
  /// An empty address returns to the documented one.
  Status saveBaseUrl(std::string_view provider, std::string_view url);

  bool keyStored(std::string_view provider);
  /// Whether keys reach a system keyring (false once it proved unreachable).
  bool keyringAvailable();
  /// Every key known this run, for scrubbing them out of text.
  std::vector<std::string> knownKeys();

  storage::SettingsStore& store() { return settings_; }

private:
  std::optional<std::string> lookupKey(const std::string& provider);

  storage::SettingsStore& settings_;
  std::unique_ptr<platform::CredentialStore> keyring_;
  platform::MemoryCredentialStore memory_;
  std::mutex mutex_;
  bool keyringUsable_ = true;
  /// What the keyring answered, so getters do not ask it again.
  std::map<std::string, std::optional<std::string>> cache_;
};

} // namespace folio::ai
