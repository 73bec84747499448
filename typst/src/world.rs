//! The compile environment of one export.
//!
//! The compiler asks its world for everything outside the main text. A book export must not read
//! the author's disk, the network or the clock: the document is generated, its only inputs are the
//! images handed over with it, and the same book must give the same PDF tomorrow. So this world
//! answers from memory only and refuses everything else.

use std::collections::HashMap;
use std::sync::{Arc, OnceLock};

use typst::diag::{FileError, FileResult};
use typst::foundations::{Bytes, Datetime};
use typst::syntax::{FileId, Source, VirtualPath};
use typst::text::{Font, FontBook};
use typst::utils::LazyHash;
use typst::{Library, World};

use crate::fonts::FontSet;

/// The name the generated document is compiled under.
pub const MAIN_NAME: &str = "main.typ";

/// The standard library with its defaults; building it costs more than a small document's
/// layout, and it never changes.
fn library() -> &'static LazyHash<Library> {
    static LIBRARY: OnceLock<LazyHash<Library>> = OnceLock::new();
    LIBRARY.get_or_init(|| LazyHash::new(Library::default()))
}

pub struct BookWorld {
    main: Source,
    files: HashMap<String, Bytes>,
    fonts: Arc<FontSet>,
}

impl BookWorld {
    /// `files` maps a file name, as the document refers to it, to its bytes.
    pub fn new(main_text: String, files: HashMap<String, Bytes>, fonts: Arc<FontSet>) -> Self {
        let id = FileId::new(None, VirtualPath::new(MAIN_NAME));
        Self { main: Source::new(id, main_text), files, fonts }
    }

    pub fn main_source(&self) -> &Source {
        &self.main
    }
}

impl World for BookWorld {
    fn library(&self) -> &LazyHash<Library> {
        library()
    }

    fn book(&self) -> &LazyHash<FontBook> {
        &self.fonts.book
    }

    fn main(&self) -> FileId {
        self.main.id()
    }

    fn source(&self, id: FileId) -> FileResult<Source> {
        if id == self.main.id() {
            Ok(self.main.clone())
        } else {
            Err(FileError::NotFound(id.vpath().as_rootless_path().into()))
        }
    }

    fn file(&self, id: FileId) -> FileResult<Bytes> {
        if id.package().is_some() {
            return Err(FileError::AccessDenied);
        }
        let name = id.vpath().as_rootless_path().to_string_lossy();
        self.files.get(name.as_ref()).cloned().ok_or(FileError::AccessDenied)
    }

    fn font(&self, index: usize) -> Option<Font> {
        self.fonts.fonts.get(index).cloned()
    }

    fn today(&self, _offset: Option<i64>) -> Option<Datetime> {
        None
    }
}
