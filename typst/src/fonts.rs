//! The process-wide font set: shipped faces, filtered system faces and catalogue substitutes.
//!
//! Scanning and parsing fonts is the slowest part of an export, so the set is built once per
//! process, behind a mutex, and then shared read-only by every compilation. Faces are
//! reference-counted ([`Font`] wraps its bytes in an `Arc`), so sharing the set never copies font
//! data.
//!
//! A catalogue family that the machine lacks (Georgia on a Linux desktop, say) would otherwise
//! fall through to whatever fallback the compiler picks; registering a metrically similar shipped
//! face under the catalogue name keeps books looking as designed everywhere.
//!
//! No book face sets Arabic, and several lack Hebrew, Greek or Cyrillic. The compiler's fallback
//! takes the closest loaded face that covers a character, so the set always holds faces that
//! cover those scripts: the shipped DejaVu faces, or the system's own when a build shipped none.

use std::collections::HashSet;
use std::fs;
use std::path::{Path, PathBuf};
use std::sync::{Arc, Mutex};
use std::time::Instant;

use typst::foundations::Bytes;
use typst::text::{Font, FontBook, FontInfo};
use typst::utils::LazyHash;
use typst_kit::fonts::FontSearcher;

/// Words one of which a system family name must contain for its faces to be loaded. Every
/// catalogue family contains one; loading only these bounds the memory the set takes.
const SYSTEM_FAMILY_WORDS: [&str; 21] = [
    "georgia",
    "garamond",
    "times new roman",
    "times",
    "palatino",
    "baskerville",
    "charter",
    "iowan old style",
    "new york",
    "hoefler text",
    "cochin",
    "helvetica",
    "helvetica neue",
    "avenir",
    "futura",
    "gill sans",
    "optima",
    "verdana",
    "courier",
    "menlo",
    "monaco",
];

/// Families kept from the system scan whatever the catalogue says, so that the scripts the book
/// faces lack still have a face for the compiler's fallback to pick.
const FALLBACK_FAMILIES: [&str; 2] = ["DejaVu Sans", "DejaVu Serif"];

/// What to load; decided by the caller, which knows the catalogue and where resources live.
#[derive(Debug, Default, Clone)]
pub struct FontConfig {
    /// Folder of the faces shipped with the application, loaded whatever the system has.
    pub shipped_dir: Option<PathBuf>,
    /// Whether to scan the system's font folders.
    pub scan_system: bool,
    /// (family, substitute family): register the substitute's faces under `family` when no
    /// loaded face carries that family name.
    pub substitutes: Vec<(String, String)>,
}

/// Fonts ready for compilation, in the order the font book indexes them.
pub struct FontSet {
    pub book: LazyHash<FontBook>,
    pub fonts: Vec<Font>,
    /// (family, substitute family) for each substitution that was registered.
    pub substitutions: Vec<(String, String)>,
    pub build_seconds: f64,
}

static FONT_SET: Mutex<Option<Arc<FontSet>>> = Mutex::new(None);

/// The font set, built from `config` on the first call; later calls ignore their config.
pub fn font_set(config: impl FnOnce() -> FontConfig) -> Arc<FontSet> {
    // A panic while building leaves the slot empty, so a poisoned lock holds nothing half-made.
    let mut slot = FONT_SET.lock().unwrap_or_else(|poisoned| poisoned.into_inner());
    if let Some(set) = slot.as_ref() {
        return Arc::clone(set);
    }
    let set = Arc::new(build(&config()));
    *slot = Some(Arc::clone(&set));
    set
}

/// The font set when it has been built.
pub fn built_font_set() -> Option<Arc<FontSet>> {
    FONT_SET.lock().unwrap_or_else(|poisoned| poisoned.into_inner()).clone()
}

/// Whether a system family belongs to the catalogue's families.
pub fn keeps_system_family(first_family: &str) -> bool {
    let name = first_family.to_lowercase();
    SYSTEM_FAMILY_WORDS.iter().any(|word| name.contains(word))
}

/// Whether a system family is one of the fallback families for scripts the book faces lack.
pub fn is_fallback_family(first_family: &str) -> bool {
    FALLBACK_FAMILIES.iter().any(|family| family.eq_ignore_ascii_case(first_family))
}

fn build(config: &FontConfig) -> FontSet {
    let started = Instant::now();
    let mut faces = Faces::default();

    if let Some(dir) = &config.shipped_dir {
        for font in shipped_faces(dir) {
            faces.push(font.info().clone(), font);
        }
    }
    let shipped_count = faces.fonts.len();
    if config.scan_system {
        for font in system_faces() {
            let duplicate =
                faces.infos[..shipped_count].iter().any(|info| same_face(info, font.info()));
            if !duplicate {
                faces.push(font.info().clone(), font);
            }
        }
    }

    let mut substitutions = Vec::new();
    for (family, substitute) in &config.substitutes {
        if faces.has_family(family) {
            continue;
        }
        let standing_in: Vec<usize> = faces.indices_of_family(substitute);
        if standing_in.is_empty() {
            continue;
        }
        for index in standing_in {
            let info = FontInfo { family: family.clone(), ..faces.infos[index].clone() };
            let font = faces.fonts[index].clone();
            faces.push(info, font);
        }
        substitutions.push((family.clone(), substitute.clone()));
    }

    FontSet {
        book: LazyHash::new(FontBook::from_infos(faces.infos)),
        fonts: faces.fonts,
        substitutions,
        build_seconds: started.elapsed().as_secs_f64(),
    }
}

/// Book entries and faces kept side by side until the book is made.
#[derive(Default)]
struct Faces {
    infos: Vec<FontInfo>,
    fonts: Vec<Font>,
}

impl Faces {
    fn push(&mut self, info: FontInfo, font: Font) {
        self.infos.push(info);
        self.fonts.push(font);
    }

    fn has_family(&self, family: &str) -> bool {
        self.infos.iter().any(|info| info.family.eq_ignore_ascii_case(family))
    }

    fn indices_of_family(&self, family: &str) -> Vec<usize> {
        (0..self.infos.len())
            .filter(|&i| self.infos[i].family.eq_ignore_ascii_case(family))
            .collect()
    }
}

/// A system copy of a shipped face adds nothing but memory.
fn same_face(a: &FontInfo, b: &FontInfo) -> bool {
    a.family.eq_ignore_ascii_case(&b.family) && a.variant == b.variant
}

/// Every face in the shipped folder, in path order so the book is the same on every machine.
fn shipped_faces(dir: &Path) -> Vec<Font> {
    let found = FontSearcher::new().include_system_fonts(false).search_with([dir]);
    let mut slots: Vec<_> = found.fonts.iter().collect();
    slots.sort_by(|a, b| (a.path(), a.index()).cmp(&(b.path(), b.index())));
    slots.into_iter().filter_map(|slot| slot.get()).collect()
}

/// The system faces of the catalogue families: every face of each font file that holds one.
fn system_faces() -> Vec<Font> {
    let mut db = fontdb::Database::new();
    db.load_system_fonts();
    db.load_fonts_dir("/System/Library/Fonts");
    db.load_fonts_dir("/Library/Fonts");
    if let Some(home) = std::env::var_os("HOME").filter(|home| !home.is_empty()) {
        db.load_fonts_dir(Path::new(&home).join("Library/Fonts"));
    }

    let mut seen = HashSet::new();
    let mut files = Vec::new();
    for face in db.faces() {
        let Some((first_family, _)) = face.families.first() else { continue };
        if !keeps_system_family(first_family) && !is_fallback_family(first_family) {
            continue;
        }
        let path = match &face.source {
            fontdb::Source::File(path) | fontdb::Source::SharedFile(path, _) => path,
            fontdb::Source::Binary(_) => continue,
        };
        if seen.insert(path.clone()) {
            files.push(path.clone());
        }
    }

    let mut fonts = Vec::new();
    for path in files {
        let Ok(data) = fs::read(&path) else { continue };
        fonts.extend(Font::iter(Bytes::new(data)));
    }
    fonts
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn family_filter_matches_words_anywhere_in_any_case() {
        for kept in
            ["Georgia", "EB Garamond", "Times", "Helvetica Neue LT", "Courier New", "NEW YORK"]
        {
            assert!(keeps_system_family(kept), "{kept}");
        }
        for dropped in ["Arial", "DejaVu Sans", "Liberation Serif", "Geneva", ""] {
            assert!(!keeps_system_family(dropped), "{dropped}");
        }
    }

    #[test]
    fn fallback_families_are_whole_names() {
        for kept in ["DejaVu Sans", "dejavu serif"] {
            assert!(is_fallback_family(kept), "{kept}");
        }
        for dropped in ["DejaVu Sans Mono", "DejaVu Sans Condensed", "DejaVu", "Arial", ""] {
            assert!(!is_fallback_family(dropped), "{dropped}");
        }
    }
}
