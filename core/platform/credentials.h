#pragma once
// Secrets the author hands us (service keys) live in a credential store, never in settings or
// project files. A secret leaves the store only into the request that needs it.

#include "base/result.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace folio::platform {

namespace credential_errors {
/// No keyring runs (or none can be reached): the caller decides what to do for this run.
inline constexpr const char* kUnavailable = "unavailable";
/// The keyring is there but refused or failed the operation (locked, dismissed prompt, …).
inline constexpr const char* kFailed = "credential_failed";
inline constexpr const char* kInvalid = "invalid_credential";
} // namespace credential_errors

/// A secret is filed under a service ("folioforge.ai") and an account (the provider's id).
class CredentialStore {
public:
  virtual ~CredentialStore() = default;

  /// The stored secret, or nothing when none is stored under these names.
  virtual Result<std::optional<std::string>> get(std::string_view service,
                                                 std::string_view account) = 0;
  /// Stores `secret`, replacing one stored before under the same names.
  virtual Status set(std::string_view service, std::string_view account,
                     std::string_view secret) = 0;
  /// Forgets the secret; forgetting one that is not stored succeeds.
  virtual Status remove(std::string_view service, std::string_view account) = 0;
};

/// Checks the names and the secret every backend receives: non-empty names, no NUL anywhere.
Status validateCredential(std::string_view service, std::string_view account,
                          std::optional<std::string_view> secret = std::nullopt);

/// Holds secrets in this process only; gone when it quits. For tests, and for runs where no
/// system keyring exists.
class MemoryCredentialStore final : public CredentialStore {
public:
  Result<std::optional<std::string>> get(std::string_view service,
                                         std::string_view account) override;
  Status set(std::string_view service, std::string_view account, std::string_view secret) override;
  Status remove(std::string_view service, std::string_view account) override;

private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> secrets_;
};

/// The desktop's Secret Service (GNOME Keyring, KWallet) through libsecret, one item per
/// service and account. Without a session bus or a keyring every call fails with
/// "unavailable"; it never falls back to a file.
std::unique_ptr<CredentialStore> makeSecretServiceStore();

} // namespace folio::platform
