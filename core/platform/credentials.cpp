/*
 * Checks credential names and secrets, and keeps secrets in a map guarded by a mutex. Each store
 * method validates its input before taking the lock, so a refused call never reaches the map.
 */
#include "platform/credentials.h"

namespace folio::platform {

// Without a secret only the names are checked, which is what get and remove need. The error
// details say which check failed and never quote the values.
Status validateCredential(std::string_view service, std::string_view account,
                          std::optional<std::string_view> secret) {
  auto bad = [](std::string detail) {
    return Error{credential_errors::kInvalid, "The key could not be stored.", std::move(detail)};
  };
  if (service.empty() || account.empty())
    return bad("empty service or account name");
  if (service.find('\0') != std::string_view::npos || account.find('\0') != std::string_view::npos)
    return bad("a service or account name holds a NUL byte");
  if (secret) {
    if (secret->empty())
      return Error{credential_errors::kInvalid, "The key is empty.", "empty secret"};
    if (secret->find('\0') != std::string_view::npos)
      return bad("the secret holds a NUL byte");
  }
  return {};
}

Result<std::optional<std::string>> MemoryCredentialStore::get(std::string_view service,
                                                              std::string_view account) {
  if (Status valid = validateCredential(service, account); !valid)
    return valid.error();
  std::lock_guard lock(mutex_);
  auto it = secrets_.find({std::string(service), std::string(account)});
  // A missing secret is a successful answer holding nothing, distinct from the error for bad
  // names.
  if (it == secrets_.end())
    return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

Status MemoryCredentialStore::set(std::string_view service, std::string_view account,
                                  std::string_view secret) {
  if (Status valid = validateCredential(service, account, secret); !valid)
    return valid;
  std::lock_guard lock(mutex_);
  // Indexing adds a new entry or overwrites the old secret.
  secrets_[{std::string(service), std::string(account)}] = std::string(secret);
  return {};
}

Status MemoryCredentialStore::remove(std::string_view service, std::string_view account) {
  if (Status valid = validateCredential(service, account); !valid)
    return valid;
  std::lock_guard lock(mutex_);
  // Erasing a key that is absent does nothing, so removing twice succeeds.
  secrets_.erase({std::string(service), std::string(account)});
  return {};
}

} // namespace folio::platform
