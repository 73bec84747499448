#pragma once
/* C interface of the folio_typst static library (typst/src/ffi.rs).
 *
 * Functions returning int32_t answer 0 on success, with the result in *out, and 1 on failure,
 * with the author-facing message (UTF-8) in *out. Every buffer written to *out must be released
 * with folio_typst_buffer_free. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FolioTypstBuffer {
  uint8_t* data;
  size_t len;
} FolioTypstBuffer;

typedef struct FolioTypstFile {
  const uint8_t* name;
  size_t name_len;
  const uint8_t* data;
  size_t data_len;
} FolioTypstFile;

typedef struct FolioTypstSubstitute {
  const char* family;
  const char* substitute;
} FolioTypstSubstitute;

typedef struct FolioTypstFontConfig {
  const char* shipped_dir; /* null or empty: none */
  int32_t scan_system;
  const FolioTypstSubstitute* substitutes;
  size_t substitute_count;
} FolioTypstFontConfig;

/* Builds the process-wide font set on the first call (later configs are ignored). *out holds
 * lines "faces\t{count}", "seconds\t{seconds}" and "substitution\t{family}\t{substitute}". */
int32_t folio_typst_font_set(const FolioTypstFontConfig* config, FolioTypstBuffer* out);

/* Compiles main (as "main.typ") with files as the only readable files; *out holds the PDF. */
int32_t folio_typst_compile_pdf(const uint8_t* main, size_t main_len, const FolioTypstFile* files,
                                size_t file_count, FolioTypstBuffer* out);

typedef struct FolioTypstCompileOutput {
  FolioTypstBuffer pdf;     /* the PDF on success, the message on failure */
  FolioTypstBuffer missing; /* UTF-8: each character no face sets (glyph 0), once */
  FolioTypstBuffer pages;   /* UTF-8: each page's visible text, pages separated by '\f' */
  size_t page_count;
} FolioTypstCompileOutput;

/* Compiles as folio_typst_compile_pdf and reports, from the same layout, the characters no face
 * sets and, when want_page_text is non-zero, each page's text in reading order: only glyphs
 * inside the page and inside every enclosing clip. Release with
 * folio_typst_compile_output_free, whatever the status. */
int32_t folio_typst_compile(const uint8_t* main, size_t main_len, const FolioTypstFile* files,
                            size_t file_count, int32_t want_page_text,
                            FolioTypstCompileOutput* out);

void folio_typst_compile_output_free(FolioTypstCompileOutput* out);

/* Rasterises an SVG document to a PNG width_px wide. */
int32_t folio_typst_svg_to_png(const uint8_t* svg, size_t len, uint32_t width_px,
                               FolioTypstBuffer* out);

/* Re-encodes a WebP, PNG, JPEG or GIF picture (the first frame of an animation) as PNG; pictures
 * over 100 megapixels are refused. */
int32_t folio_typst_raster_to_png(const uint8_t* data, size_t len, FolioTypstBuffer* out);

/* Drops the compiler's memoised results. */
void folio_typst_evict_caches(void);

void folio_typst_buffer_free(FolioTypstBuffer buffer);

#ifdef __cplusplus
}
#endif
