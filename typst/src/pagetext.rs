//! What a reader can see on each laid-out page, as text, and what no face could draw.
//!
//! A glyph counts as printed when its centre lies on the page and inside every clip that
//! encloses it: text that overflows an unbreakable block past the page edge, or that a clipped
//! box cuts off, is laid out but never seen, and that is exactly the loss the export check
//! must find. Glyph 0 is the face's "missing glyph": the compiler falls back to it when no
//! loaded face covers a character, so the character prints as a box.

use typst::layout::{Abs, Frame, FrameItem, GroupItem, PagedDocument, Point, Transform};
use typst::text::TextItem;
use typst::visualize::{Curve, CurveItem};

/// An axis-aligned rectangle in page coordinates (points).
#[derive(Clone, Copy, Debug)]
struct Rect {
    x0: f64,
    y0: f64,
    x1: f64,
    y1: f64,
}

impl Rect {
    fn intersect(self, other: Rect) -> Rect {
        Rect {
            x0: self.x0.max(other.x0),
            y0: self.y0.max(other.y0),
            x1: self.x1.min(other.x1),
            y1: self.y1.min(other.y1),
        }
    }

    fn contains(self, x: f64, y: f64) -> bool {
        x >= self.x0 && x <= self.x1 && y >= self.y0 && y <= self.y1
    }

    fn is_empty(self) -> bool {
        self.x0 > self.x1 || self.y0 > self.y1
    }
}

/// The text of every page, and the characters set with glyph 0 anywhere in the document.
pub struct DocumentText {
    pub pages: Vec<String>,
    pub missing: String,
}

/// Collects the missing characters always, and the page texts when `with_pages` is set.
pub fn document_text(document: &PagedDocument, with_pages: bool) -> DocumentText {
    let mut missing = String::new();
    let mut pages = Vec::new();
    for page in &document.pages {
        let size = page.frame.size();
        let bounds = Rect { x0: 0.0, y0: 0.0, x1: size.x.to_pt(), y1: size.y.to_pt() };
        let mut walker =
            Walker { with_pages, text: String::new(), last: None, missing: &mut missing };
        walker.frame(&page.frame, Transform::identity(), bounds);
        if with_pages {
            pages.push(walker.text);
        }
    }
    DocumentText { pages, missing }
}

/// Where the previous run of visible text ended, to decide what separates it from the next.
#[derive(Clone, Copy)]
struct RunEnd {
    x: f64,
    baseline: f64,
    size: f64,
}

struct Walker<'a> {
    with_pages: bool,
    text: String,
    last: Option<RunEnd>,
    missing: &'a mut String,
}

impl Walker<'_> {
    fn frame(&mut self, frame: &Frame, ts: Transform, clip: Rect) {
        for (pos, item) in frame.items() {
            match item {
                FrameItem::Group(group) => self.group(group, *pos, ts, clip),
                FrameItem::Text(text) => self.text(text, *pos, ts, clip),
                _ => {}
            }
        }
    }

    fn group(&mut self, group: &GroupItem, pos: Point, ts: Transform, clip: Rect) {
        let ts = ts.pre_concat(Transform::translate(pos.x, pos.y)).pre_concat(group.transform);
        let clip = match &group.clip {
            Some(curve) => clip.intersect(curve_bounds(curve, ts)),
            None => clip,
        };
        // Nothing inside an empty clip is seen, but its missing glyphs still print as boxes
        // nowhere, so there is nothing to report for it either.
        if clip.is_empty() {
            return;
        }
        self.frame(&group.frame, ts, clip);
    }

    fn text(&mut self, item: &TextItem, pos: Point, ts: Transform, clip: Rect) {
        let size = item.size.to_pt();
        let mut x = 0.0;
        let mut visible: Vec<(usize, usize)> = Vec::new();
        let mut run_start: Option<f64> = None;
        let mut run_end = 0.0;
        let last_index = item.glyphs.len().saturating_sub(1);
        let mut trailing_hyphen = false;
        for (index, glyph) in item.glyphs.iter().enumerate() {
            let advance = glyph.x_advance.get() * size;
            let offset = glyph.x_offset.get() * size;
            let range = glyph.range();
            if glyph.id == 0 {
                // Ranges are byte ranges of the item's text; one that splits a character would
                // be a compiler fault, and costs only that glyph's report.
                if let Some(text) = item.text.get(range.clone()) {
                    self.note_missing(text);
                }
            }
            if self.with_pages {
                // The centre of the glyph's box: half its advance along, a third of the size up
                // from the baseline.
                let centre = Point::new(
                    pos.x + Abs::pt(x + offset + advance / 2.0),
                    pos.y - Abs::pt(size / 3.0),
                )
                .transform(ts);
                if clip.contains(centre.x.to_pt(), centre.y.to_pt()) {
                    if run_start.is_none() {
                        run_start = Some(x);
                    }
                    run_end = x + advance;
                    if range.is_empty() && index == last_index && index > 0 {
                        // A hyphen the line breaker added; it has no characters of its own.
                        trailing_hyphen = true;
                    } else {
                        visible.push((range.start, range.end));
                    }
                }
            }
            x += advance;
        }
        let Some(start) = run_start else { return };
        visible.sort_unstable();
        let mut piece = String::new();
        let mut covered = 0;
        for (from, to) in visible {
            let from = from.max(covered);
            if from < to {
                if let Some(text) = item.text.get(from..to) {
                    piece.push_str(text);
                }
                covered = to;
            }
        }
        if trailing_hyphen {
            piece.push('-');
        }
        let begin = Point::new(pos.x + Abs::pt(start), pos.y).transform(ts);
        let end = Point::new(pos.x + Abs::pt(run_end), pos.y).transform(ts);
        let scaled = size * ts.sy.get().abs().max(ts.sx.get().abs());
        self.separate(begin.x.to_pt(), begin.y.to_pt(), scaled);
        self.text.extend(piece.chars().filter(|c| *c != '\u{c}'));
        self.last = Some(RunEnd { x: end.x.to_pt(), baseline: end.y.to_pt(), size: scaled });
    }

    /// A line break when the next run starts back to the left or far below, a space when it
    /// starts clearly after the previous run or on a shifted baseline (a box or a drop cap
    /// beside the line), nothing when the two touch (a word split across runs by a change of
    /// face or small capitals).
    fn separate(&mut self, x: f64, baseline: f64, size: f64) {
        let Some(last) = self.last else { return };
        let scale = last.size.max(size);
        let shift = (baseline - last.baseline).abs();
        if x < last.x - scale * 0.5 || shift > scale * 2.0 {
            self.text.push('\n');
        } else if shift > scale * 0.4 || x > last.x + scale * 0.15 {
            self.text.push(' ');
        }
    }

    fn note_missing(&mut self, text: &str) {
        for c in text.chars() {
            // The compiler shapes line breaks and spaces too; a face without them is no loss.
            if c.is_whitespace() || c.is_control() || self.missing.contains(c) {
                continue;
            }
            self.missing.push(c);
        }
    }
}

/// The page-space bounding box of `curve` under `ts`. The control points bound a cubic
/// segment, so the box may be a little generous for curved clips, never too small.
fn curve_bounds(curve: &Curve, ts: Transform) -> Rect {
    let mut rect =
        Rect { x0: f64::INFINITY, y0: f64::INFINITY, x1: -f64::INFINITY, y1: -f64::INFINITY };
    let mut add = |p: Point| {
        let p = p.transform(ts);
        rect.x0 = rect.x0.min(p.x.to_pt());
        rect.y0 = rect.y0.min(p.y.to_pt());
        rect.x1 = rect.x1.max(p.x.to_pt());
        rect.y1 = rect.y1.max(p.y.to_pt());
    };
    for item in &curve.0 {
        match item {
            CurveItem::Move(p) | CurveItem::Line(p) => add(*p),
            CurveItem::Cubic(a, b, c) => {
                add(*a);
                add(*b);
                add(*c);
            }
            CurveItem::Close => {}
        }
    }
    rect
}
