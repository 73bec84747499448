/*
 * Packs named byte strings into a ZIP archive that libzip writes to a memory buffer, then reads
 * that buffer back as one string. The archive is written when it is closed, so the entries' bytes
 * must stay alive and unchanged until then. Errors come back as a result carrying libzip's own
 * message where it has one.
 */
#include "export/docx_package.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>

namespace folio::exporting {

namespace {

// 1980-01-01 00:00:00, the earliest time a ZIP entry can carry: no build time leaks in.
constexpr zip_uint16_t kFixedDosDate = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kFixedDosTime = 0;

Error failure(const std::string& detail) {
  return {"export_failed", "The Word document could not be packed (" + detail + ").", detail};
}

} // namespace

Result<std::string> buildPackage(const std::vector<PackageEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer) {
    std::string detail = zip_error_strerror(&error);
    zip_error_fini(&error);
    return failure(detail);
  }
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!archive) {
    std::string detail = zip_error_strerror(&error);
    zip_error_fini(&error);
    zip_source_free(buffer);
    return failure(detail);
  }
  zip_error_fini(&error);
  // Closing the archive gives up its reference to the buffer; this extra one keeps the packed
  // bytes readable afterwards.
  zip_source_keep(buffer);
  // The message is already copied into a string when the archive that owns it is discarded.
  auto fail = [&](const std::string& detail) -> Error {
    zip_discard(archive);
    zip_source_free(buffer);
    return failure(detail);
  };

  for (const PackageEntry& entry : entries) {
    // The last argument, 0, leaves the bytes owned by the entry; libzip borrows them until
    // zip_close.
    zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    if (!source)
      return fail(zip_strerror(archive));
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // The archive takes the source over when the add succeeds; after a failure it is still ours
      // to free.
      zip_source_free(source);
      return fail(zip_strerror(archive));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 6) != 0 ||
        zip_file_set_dostime(archive, at, kFixedDosTime, kFixedDosDate, 0) != 0) {
      return fail(zip_strerror(archive));
    }
  }
  if (zip_close(archive) != 0)
    return fail(zip_strerror(archive));

  std::string bytes;
  if (zip_source_open(buffer) != 0 || zip_source_seek(buffer, 0, SEEK_END) != 0) {
    zip_source_free(buffer);
    return failure("reading the packed document failed");
  }
  const zip_int64_t size = zip_source_tell(buffer);
  zip_source_seek(buffer, 0, SEEK_SET);
  bytes.resize(static_cast<std::size_t>(std::max<zip_int64_t>(size, 0)));
  const zip_int64_t read = zip_source_read(buffer, bytes.data(), bytes.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  if (read != size)
    return failure("short read of the packed document");
  return bytes;
}

} // namespace folio::exporting
