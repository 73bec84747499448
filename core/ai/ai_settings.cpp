/*
 * Keeps the user's choices for the AI services: provider, model, sampling value and address go to
 * the settings store, while keys go to the system keyring, or to a memory store when there is
 * none. Key reads pass through a cache that also remembers that a provider has no key. Once the
 * keyring reports itself unavailable, this code stops asking it for the life of the object. The
 * mutex covers the cache, the memory store and that flag; `lookupKey` does not lock, so its
 * callers must hold the mutex.
 */
#include "ai/ai_settings.h"

#include "ai/provider_models.h"
#include "base/ascii.h"

#include <cmath>

namespace folio::ai {

namespace {

namespace cred = platform::credential_errors;

Error invalid(std::string message, std::string detail = {}) {
  return Error{"invalid_setting", std::move(message), std::move(detail)};
}

} // namespace

AISettings::AISettings(storage::SettingsStore& settings,
                       std::unique_ptr<platform::CredentialStore> keyring)
    : settings_(settings), keyring_(std::move(keyring)) {
  // A null keyring is accepted. The flag then stays false, and each use of `keyring_` is behind
  // it.
  keyringUsable_ = keyring_ != nullptr;
}

// Looks in the cache, then the keyring, then the memory store, and caches the answer. A cached
// answer is final until a save replaces it, so a key changed in the keyring by another program is
// not noticed.
std::optional<std::string> AISettings::lookupKey(const std::string& provider) {
  if (auto it = cache_.find(provider); it != cache_.end())
    return it->second;
  std::optional<std::string> key;
  if (keyringUsable_) {
    auto found = keyring_->get(kKeyService, provider);
    if (found) {
      key = found.value();
    } else if (found.error().is(cred::kUnavailable)) {
      keyringUsable_ = false;
    }
  }
  if (!key) {
    if (auto inMemory = memory_.get(kKeyService, provider); inMemory && inMemory.value())
      key = inMemory.value();
  }
  cache_[provider] = key;
  return key;
}

// Moves keys kept as plain settings into the key store. The per-provider entries go first, so
// `aiApiKey_anthropic` takes precedence over the single `aiApiKey`, which is also filed under
// anthropic.
void AISettings::migrateLegacyKeys() {
  std::vector<std::pair<std::string, std::string>> moves; // settings key, provider
  for (const std::string& id : providerIds())
    moves.push_back({"aiApiKey_" + id, id});
  moves.push_back({"aiApiKey_custom", "custom"});
  for (const auto& [settingKey, provider] : moves) {
    auto value = settings_.get(settingKey);
    if (!value)
      continue;
    // A value that is not text, or is empty, holds no key to move and is simply deleted.
    if (!value->is_string() || value->get<std::string>().empty()) {
      settings_.remove(settingKey);
      continue;
    }
    std::optional<std::string> existing;
    {
      // The lock is confined to this block because `saveAIApiKeyForProvider` below takes the same
      // mutex itself.
      std::lock_guard lock(mutex_);
      existing = lookupKey(provider);
    }
    // A key already in the keyring is the newer one.
    if (existing ||
        saveAIApiKeyForProvider(provider, value->get<std::string>()).valueOr({}).stored) {
      // When the save only reached the memory store, the setting stays; deleting it would lose the
      // key when the program ends.
      if (existing || keyringAvailable())
        settings_.remove(settingKey);
    }
  }
  if (auto single = settings_.get("aiApiKey")) {
    bool moved = !single->is_string() || single->get<std::string>().empty();
    if (!moved) {
      std::optional<std::string> existing;
      {
        std::lock_guard lock(mutex_);
        existing = lookupKey("anthropic");
      }
      if (existing) {
        moved = true;
      } else {
        auto saved = saveAIApiKeyForProvider("anthropic", single->get<std::string>());
        // As above, a key held only in memory does not count as moved.
        moved = saved && saved.value().stored && keyringAvailable();
      }
    }
    if (moved)
      settings_.remove("aiApiKey");
  }
}

std::string AISettings::getAIProvider() {
  auto v = settings_.get("aiProvider");
  // An unknown id is answered as stored, so the router can say which provider it lacks.
  if (v && v->is_string() && !ascii::trim(v->get<std::string>()).empty())
    return v->get<std::string>();
  return "anthropic";
}

std::string AISettings::getAIModel() {
  auto v = settings_.get("aiModel");
  if (v && v->is_string() && !ascii::trim(v->get<std::string>()).empty())
    return v->get<std::string>();
  return "claude-sonnet-4-6";
}

std::optional<std::string> AISettings::getAIApiKey() {
  return getAIApiKeyForProvider(getAIProvider());
}

// An unknown provider gets no key, and the keyring is not asked. `getAIApiKey` can therefore
// return nothing for a stored provider id that is not known.
std::optional<std::string> AISettings::getAIApiKeyForProvider(std::string_view provider) {
  if (!isKnownProvider(provider))
    return std::nullopt;
  std::lock_guard lock(mutex_);
  return lookupKey(std::string(provider));
}

std::optional<double> AISettings::getAITopPForProvider(std::string_view provider) {
  auto v = settings_.get("aiTopP_" + std::string(provider));
  if (v && v->is_number() && std::isfinite(v->get<double>()))
    return v->get<double>();
  return std::nullopt;
}

// A stored address wins over the provider's default. With neither, as for an unknown provider, the
// result is an empty string.
std::string AISettings::getBaseUrl(std::string_view provider) {
  auto v = settings_.get("aiBaseUrl_" + std::string(provider));
  if (v && v->is_string() && !ascii::trim(v->get<std::string>()).empty())
    return std::string(ascii::trim(v->get<std::string>()));
  const ProviderMeta* meta = providerMeta(provider);
  return meta ? meta->defaultBaseUrl : "";
}

// With nothing stored this gives `byok:anthropic:claude-sonnet-4-6`.
std::string AISettings::getCurrentModelKey() {
  return "byok:" + getAIProvider() + ":" + getAIModel();
}

Status AISettings::saveAIProvider(std::string_view provider) {
  if (!isKnownProvider(provider))
    return invalid("That service is not supported.", std::string(provider));
  settings_.set("aiProvider", std::string(provider));
  return {};
}

Status AISettings::saveAIModel(std::string_view model) {
  const std::string trimmed(ascii::trim(model));
  if (trimmed.empty())
    return invalid("Enter a model id.");
  settings_.set("aiModel", trimmed);
  return {};
}

// A blank key means removal. Otherwise the outcome says the key is stored, with a notice when it
// went only to memory. Validation comes before either store is touched, so a rejected key leaves
// the old one in place.
Result<KeySaveOutcome> AISettings::saveAIApiKeyForProvider(std::string_view provider,
                                                           std::string_view key) {
  if (!isKnownProvider(provider))
    return invalid("That service is not supported.", std::string(provider));
  const std::string id(provider);
  const std::string value(ascii::trim(key));
  std::lock_guard lock(mutex_);
  if (value.empty()) {
    if (keyringUsable_) {
      // An unavailable keyring does not stop the removal, but any other error returns here, before
      // the memory store and the cache change, so the key still counts as stored.
      Status removed = keyring_->remove(kKeyService, id);
      if (!removed && removed.error().is(cred::kUnavailable))
        keyringUsable_ = false;
      else if (!removed)
        return removed.error();
    }
    (void)memory_.remove(kKeyService, id);
    cache_[id] = std::nullopt;
    return KeySaveOutcome{false, std::nullopt};
  }
  if (Status valid = platform::validateCredential(kKeyService, id, value); !valid)
    return valid.error();
  if (keyringUsable_) {
    Status stored = keyring_->set(kKeyService, id, value);
    if (stored) {
      (void)memory_.remove(kKeyService, id);
      cache_[id] = value;
      return KeySaveOutcome{true, std::nullopt};
    }
    // Only an unavailable keyring leads to the memory store. Other errors go back to the caller,
    // with the cache unchanged.
    if (!stored.error().is(cred::kUnavailable))
      return stored.error();
    keyringUsable_ = false;
  }
  if (Status kept = memory_.set(kKeyService, id, value); !kept)
    return kept.error();
  cache_[id] = value;
  return KeySaveOutcome{true, std::string(kNoKeyringNotice)};
}

Status AISettings::saveAITopPForProvider(std::string_view provider, std::optional<double> value) {
  if (!isKnownProvider(provider))
    return invalid("That service is not supported.", std::string(provider));
  const std::string key = "aiTopP_" + std::string(provider);
  // No value, NaN and infinity all clear the setting, after which the getter returns nothing.
  if (!value || !std::isfinite(*value))
    settings_.remove(key);
  else
    settings_.set(key, *value);
  return {};
}

Status AISettings::saveBaseUrl(std::string_view provider, std::string_view url) {
  if (!isKnownProvider(provider))
    return invalid("That service is not supported.", std::string(provider));
  const std::string key = "aiBaseUrl_" + std::string(provider);
  const std::string trimmed(ascii::trim(url));
  // A blank address removes the override, so `getBaseUrl` falls back to the provider's default.
  if (trimmed.empty()) {
    settings_.remove(key);
    return {};
  }
  if (!ascii::istartsWith(trimmed, "https://") && !ascii::istartsWith(trimmed, "http://"))
    return invalid("The address must begin with https:// (or http:// on this computer).");
  settings_.set(key, trimmed);
  return {};
}

// A key held only in memory counts as stored too.
bool AISettings::keyStored(std::string_view provider) {
  return getAIApiKeyForProvider(provider).has_value();
}

bool AISettings::keyringAvailable() {
  std::lock_guard lock(mutex_);
  // An empty cache means no lookup has finished yet, so the flag has not been tested. The answer
  // to the probe is cached, which saves asking again for that provider.
  if (keyringUsable_ && cache_.empty()) {
    // Ask once, so the settings screen can say where a key would go before one is typed.
    auto probe = keyring_->get(kKeyService, "anthropic");
    if (!probe && probe.error().is(cred::kUnavailable))
      keyringUsable_ = false;
    else if (probe)
      cache_["anthropic"] = probe.value();
  }
  return keyringUsable_;
}

// Returns copies of the keys cached so far, not of everything in the keyring: a provider not yet
// looked up or saved is absent. Entries that record a missing key are skipped.
std::vector<std::string> AISettings::knownKeys() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  for (const auto& [id, key] : cache_) {
    if (key)
      keys.push_back(*key);
  }
  return keys;
}

} // namespace folio::ai
