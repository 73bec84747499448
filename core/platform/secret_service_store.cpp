/*
 * Keeps credentials in the desktop keyring through libsecret's blocking calls. Each operation
 * validates its arguments first, copies them into null-terminated strings for the C API, and turns
 * a GError into the application's own error. Service and account together form the lookup key, so
 * get, set and remove must pass the same attribute names that the schema declares.
 */
#include "platform/credentials.h"

#include <libsecret/secret.h>

namespace folio::platform {

namespace {

// Built once on first use and static because libsecret is handed a pointer to it. The zeroed
// remainder of the attribute array marks where the list ends.
const SecretSchema* schema() {
  static const SecretSchema s = [] {
    SecretSchema schema{};
    schema.name = "org.folioforge.Credential";
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
  }();
  return &s;
}

/// A failure to reach the bus or the keyring service means there is no keyring for this run;
/// anything the keyring itself answered (locked, prompt dismissed) is a failed operation.
Error keyringError(GError* error, const char* doing) {
  const bool unreachable = error && (error->domain == G_IO_ERROR || error->domain == G_DBUS_ERROR ||
                                     error->domain == G_SPAWN_ERROR);
  std::string detail = std::string(doing) + ": " + (error ? error->message : "unknown failure");
  if (error)
    g_error_free(error);
  if (unreachable)
    return Error{credential_errors::kUnavailable, "No system keyring is available.", detail};
  return Error{credential_errors::kFailed, "The system keyring did not complete the request.",
               detail};
}

class SecretServiceStore final : public CredentialStore {
public:
  Result<std::optional<std::string>> get(std::string_view service,
                                         std::string_view account) override {
    if (Status valid = validateCredential(service, account); !valid)
      return valid.error();
    const std::string s(service), a(account);
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", s.c_str(),
                                                "account", a.c_str(), nullptr);
    if (error)
      return keyringError(error, "looking up a secret");
    // Null without an error means no such entry, which is a successful, empty result rather than a
    // failure.
    if (!secret)
      return std::optional<std::string>();
    std::optional<std::string> out(secret);
    secret_password_free(secret); // wipes the keyring's copy
    return out;
  }

  Status set(std::string_view service, std::string_view account, std::string_view secret) override {
    if (Status valid = validateCredential(service, account, secret); !valid)
      return valid;
    const std::string s(service), a(account), value(secret);
    const std::string label = "Folioforge: " + s + " (" + a + ")";
    GError* error = nullptr;
    // The null before the error pointer is the cancellable; the last one ends the variable
    // attribute list, which libsecret reads up to that terminator.
    const gboolean stored = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr, &error,
        "service", s.c_str(), "account", a.c_str(), nullptr);
    // A false return without an error is also a failure here, unlike in remove(); keyringError()
    // then reports "unknown failure".
    if (error || !stored)
      return keyringError(error, "storing a secret");
    return {};
  }

  Status remove(std::string_view service, std::string_view account) override {
    if (Status valid = validateCredential(service, account); !valid)
      return valid;
    const std::string s(service), a(account);
    GError* error = nullptr;
    // False without an error means nothing was stored: removing it is done as well.
    secret_password_clear_sync(schema(), nullptr, &error, "service", s.c_str(), "account",
                               a.c_str(), nullptr);
    if (error)
      return keyringError(error, "removing a secret");
    return {};
  }
};

} // namespace

std::unique_ptr<CredentialStore> makeSecretServiceStore() {
  return std::make_unique<SecretServiceStore>();
}

} // namespace folio::platform
