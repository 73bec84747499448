//! The C interface. Every function here converts raw arguments to Rust values, runs the work
//! under [`guard::catch`], and hands back a status and an owned buffer; nothing else.
//!
//! Status: 0 on success (the buffer holds the result), 1 on failure (the buffer holds the
//! author-facing message as UTF-8). Buffers are released with [`folio_typst_buffer_free`].

use std::collections::HashMap;
use std::ffi::{c_char, CStr};
use std::fmt::Write;
use std::path::PathBuf;
use std::slice;

use typst::foundations::Bytes;

pub use crate::buffer::FolioTypstBuffer;
use crate::compile;
use crate::fonts::{self, FontConfig};
use crate::guard::catch;
use crate::picture;
use crate::raster;

/// One file of the compile environment.
#[repr(C)]
pub struct FolioTypstFile {
    pub name: *const u8,
    pub name_len: usize,
    pub data: *const u8,
    pub data_len: usize,
}

/// A catalogue family and the family of the faces to register under it when it is missing.
#[repr(C)]
pub struct FolioTypstSubstitute {
    pub family: *const c_char,
    pub substitute: *const c_char,
}

#[repr(C)]
pub struct FolioTypstFontConfig {
    /// Null or empty for none.
    pub shipped_dir: *const c_char,
    pub scan_system: i32,
    pub substitutes: *const FolioTypstSubstitute,
    pub substitute_count: usize,
}

/// Builds the font set on the first call (later configs are ignored) and describes it as lines
/// "faces\t{count}", "seconds\t{build seconds}", then "substitution\t{family}\t{substitute}" for
/// each substitution.
///
/// # Safety
/// `config` points to a valid config whose strings are NUL-terminated; `out` is writable.
#[no_mangle]
pub unsafe extern "C" fn folio_typst_font_set(
    config: *const FolioTypstFontConfig,
    out: *mut FolioTypstBuffer,
) -> i32 {
    let config = read_font_config(config);
    finish(out, catch("Font loading error", || Ok(describe_font_set(config))))
}

/// Compiles `main` as "main.typ" with `files` as the only readable files and exports the PDF.
/// The font set must have been built by [`folio_typst_font_set`].
///
/// # Safety
/// Every pointer/length pair describes readable memory (a null pointer only with length 0);
/// `out` is writable.
#[no_mangle]
pub unsafe extern "C" fn folio_typst_compile_pdf(
    main: *const u8,
    main_len: usize,
    files: *const FolioTypstFile,
    file_count: usize,
    out: *mut FolioTypstBuffer,
) -> i32 {
    let main_text = String::from_utf8_lossy(bytes(main, main_len)).into_owned();
    let files = read_files(files, file_count);
    finish(
        out,
        catch("PDF generation error", || {
            let Some(fonts) = fonts::built_font_set() else {
                return Err("PDF generation error: the fonts have not been loaded.".to_owned());
            };
            compile::compile_pdf(main_text, files, fonts)
        }),
    )
}

/// What [`folio_typst_compile`] hands back.
#[repr(C)]
pub struct FolioTypstCompileOutput {
    /// The PDF bytes on success, the author-facing message on failure.
    pub pdf: FolioTypstBuffer,
    /// UTF-8: each character that no face sets (drawn with glyph 0), once, in order of first
    /// use. Empty on failure.
    pub missing: FolioTypstBuffer,
    /// UTF-8: when page text was asked for, each page's visible text in reading order, the
    /// pages separated by form feeds (U+000C, which page text never holds). Empty otherwise.
    pub pages: FolioTypstBuffer,
    pub page_count: usize,
}

/// Compiles like [`folio_typst_compile_pdf`] and, from the same layout, reports the characters
/// no face sets and (when `want_page_text` is non-zero) the text each page shows: only glyphs
/// inside the page and inside every enclosing clip. Release `out` with
/// [`folio_typst_compile_output_free`].
///
/// # Safety
/// As [`folio_typst_compile_pdf`]; `out` is writable.
#[no_mangle]
pub unsafe extern "C" fn folio_typst_compile(
    main: *const u8,
    main_len: usize,
    files: *const FolioTypstFile,
    file_count: usize,
    want_page_text: i32,
    out: *mut FolioTypstCompileOutput,
) -> i32 {
    let main_text = String::from_utf8_lossy(bytes(main, main_len)).into_owned();
    let files = read_files(files, file_count);
    let result = catch("PDF generation error", || {
        let Some(fonts) = fonts::built_font_set() else {
            return Err("PDF generation error: the fonts have not been loaded.".to_owned());
        };
        compile::compile_with_text(main_text, files, fonts, want_page_text != 0)
    });
    let (status, output) = match result {
        Ok((pdf, text)) => (
            0,
            FolioTypstCompileOutput {
                pdf: FolioTypstBuffer::from_vec(pdf),
                missing: FolioTypstBuffer::from_vec(text.missing.into_bytes()),
                page_count: text.pages.len(),
                pages: FolioTypstBuffer::from_vec(text.pages.join("\u{c}").into_bytes()),
            },
        ),
        Err(message) => (
            1,
            FolioTypstCompileOutput {
                pdf: FolioTypstBuffer::from_vec(message.into_bytes()),
                missing: FolioTypstBuffer::empty(),
                pages: FolioTypstBuffer::empty(),
                page_count: 0,
            },
        ),
    };
    if !out.is_null() {
        *out = output;
    }
    status
}

/// Releases the buffers of a [`FolioTypstCompileOutput`] and empties it.
///
/// # Safety
/// `out` is null or holds buffers from [`folio_typst_compile`] not freed before.
#[no_mangle]
pub unsafe extern "C" fn folio_typst_compile_output_free(out: *mut FolioTypstCompileOutput) {
    let Some(out) = out.as_mut() else { return };
    std::mem::replace(&mut out.pdf, FolioTypstBuffer::empty()).free();
    std::mem::replace(&mut out.missing, FolioTypstBuffer::empty()).free();
    std::mem::replace(&mut out.pages, FolioTypstBuffer::empty()).free();
    out.page_count = 0;
}

/// Rasterises `svg` to a PNG `width` pixels wide.
///
/// # Safety
/// `svg`/`len` describe readable memory; `out` is writable.
#[no_mangle]
pub unsafe extern "C" fn folio_typst_svg_to_png(
    svg: *const u8,
    len: usize,
    width: u32,
    out: *mut FolioTypstBuffer,
) -> i32 {
    let svg = bytes(svg, len);
    finish(out, catch("SVG conversion error", || raster::svg_to_png(svg, width)))
}

/// Re-encodes a WebP, PNG, JPEG or GIF picture as PNG.
///
/// # Safety
/// `data`/`len` describe readable memory; `out` is writable.
#[no_mangle]
pub unsafe extern "C" fn folio_typst_raster_to_png(
    data: *const u8,
    len: usize,
    out: *mut FolioTypstBuffer,
) -> i32 {
    let data = bytes(data, len);
    finish(out, catch("Picture conversion error", || picture::raster_to_png(data)))
}

/// Drops the compiler's memoised results.
#[no_mangle]
pub extern "C" fn folio_typst_evict_caches() {
    // Nothing useful can be reported if eviction itself panics; the next compile simply runs
    // with whatever the caches hold.
    let _ = catch("", || {
        compile::evict_caches();
        Ok(())
    });
}

/// Releases a buffer returned by this library.
///
/// # Safety
/// `buffer` came from this library and has not been freed.
#[no_mangle]
pub unsafe extern "C" fn folio_typst_buffer_free(buffer: FolioTypstBuffer) {
    buffer.free();
}

fn describe_font_set(config: FontConfig) -> Vec<u8> {
    let set = fonts::font_set(|| config);
    let mut text = format!("faces\t{}\nseconds\t{}\n", set.fonts.len(), set.build_seconds);
    for (family, substitute) in &set.substitutions {
        let _ = writeln!(text, "substitution\t{family}\t{substitute}");
    }
    text.into_bytes()
}

unsafe fn finish(out: *mut FolioTypstBuffer, result: Result<Vec<u8>, String>) -> i32 {
    let (status, payload) = match result {
        Ok(bytes) => (0, bytes),
        Err(message) => (1, message.into_bytes()),
    };
    if !out.is_null() {
        *out = FolioTypstBuffer::from_vec(payload);
    }
    status
}

unsafe fn bytes<'a>(data: *const u8, len: usize) -> &'a [u8] {
    if data.is_null() || len == 0 {
        &[]
    } else {
        slice::from_raw_parts(data, len)
    }
}

unsafe fn text(value: *const c_char) -> String {
    if value.is_null() {
        String::new()
    } else {
        CStr::from_ptr(value).to_string_lossy().into_owned()
    }
}

unsafe fn read_files(files: *const FolioTypstFile, count: usize) -> HashMap<String, Bytes> {
    let entries: &[FolioTypstFile] =
        if files.is_null() || count == 0 { &[] } else { slice::from_raw_parts(files, count) };
    entries
        .iter()
        .map(|file| {
            let name = String::from_utf8_lossy(bytes(file.name, file.name_len)).into_owned();
            (name, Bytes::new(bytes(file.data, file.data_len).to_vec()))
        })
        .collect()
}

unsafe fn read_font_config(config: *const FolioTypstFontConfig) -> FontConfig {
    let Some(config) = config.as_ref() else { return FontConfig::default() };
    let shipped_dir = text(config.shipped_dir);
    let substitutes: &[FolioTypstSubstitute] =
        if config.substitutes.is_null() || config.substitute_count == 0 {
            &[]
        } else {
            slice::from_raw_parts(config.substitutes, config.substitute_count)
        };
    FontConfig {
        shipped_dir: (!shipped_dir.is_empty()).then(|| PathBuf::from(shipped_dir)),
        scan_system: config.scan_system != 0,
        substitutes: substitutes
            .iter()
            .map(|entry| (text(entry.family), text(entry.substitute)))
            .collect(),
    }
}
