//! One export: compile the generated document and write its pages as PDF bytes.

use std::collections::HashMap;
use std::sync::Arc;

use typst::foundations::Bytes;
use typst::layout::PagedDocument;
use typst_pdf::PdfOptions;

use crate::diagnostics::describe_errors;
use crate::fonts::FontSet;
use crate::pagetext::{self, DocumentText};
use crate::world::BookWorld;

/// The PDF bytes of `main_text`, or the author-facing error.
pub fn compile_pdf(
    main_text: String,
    files: HashMap<String, Bytes>,
    fonts: Arc<FontSet>,
) -> Result<Vec<u8>, String> {
    compile_with_text(main_text, files, fonts, false).map(|(pdf, _)| pdf)
}

/// The PDF bytes of `main_text` with what its pages show: the characters no face sets always,
/// each page's visible text when `with_pages` is set. Both come from the one layout the PDF is
/// written from, so checking them costs a walk over the pages, not a second compile.
pub fn compile_with_text(
    main_text: String,
    files: HashMap<String, Bytes>,
    fonts: Arc<FontSet>,
    with_pages: bool,
) -> Result<(Vec<u8>, DocumentText), String> {
    let world = BookWorld::new(main_text, files, fonts);
    // Warnings concern the generated markup, not anything the author can act on.
    let document = typst::compile::<PagedDocument>(&world).output.map_err(|errors| {
        format!("Typst compilation error: {}", describe_errors(world.main_source(), &errors))
    })?;
    let text = pagetext::document_text(&document, with_pages);
    let pdf = typst_pdf::pdf(&document, &PdfOptions::default()).map_err(|errors| {
        format!("PDF generation error: {}", describe_errors(world.main_source(), &errors))
    })?;
    Ok((pdf, text))
}

/// Drops everything the compiler memoised. A book is compiled once per export, so keeping its
/// layouts around would only hold memory until the next, different, export.
pub fn evict_caches() {
    comemo::evict(0);
}
