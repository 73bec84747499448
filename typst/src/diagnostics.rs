//! The author-facing text of compiler diagnostics.
//!
//! The generated document is not the author's own text, so a location is given as line and
//! column of the generated source (what a bug report needs) and a hint is passed on as the
//! compiler words it.

use typst::diag::{Severity, SourceDiagnostic};
use typst::syntax::Source;

/// "message at line L:C (hint: …)" for each error, joined with ", "; warnings are left out.
pub fn describe_errors(main: &Source, diagnostics: &[SourceDiagnostic]) -> String {
    diagnostics
        .iter()
        .filter(|diagnostic| diagnostic.severity == Severity::Error)
        .map(|diagnostic| describe(main, diagnostic))
        .collect::<Vec<_>>()
        .join(", ")
}

fn describe(main: &Source, diagnostic: &SourceDiagnostic) -> String {
    let mut text = diagnostic.message.to_string();
    if diagnostic.span.id() == Some(main.id()) {
        if let Some(range) = main.range(diagnostic.span) {
            let (line, column) = line_and_column(main.text(), range.start);
            text.push_str(&format!(" at line {line}:{column}"));
        }
    }
    if let Some(hint) = diagnostic.hints.first() {
        text.push_str(&format!(" (hint: {hint})"));
    }
    text
}

/// One-based line and one-based byte column of `offset` in `text`.
fn line_and_column(text: &str, offset: usize) -> (usize, usize) {
    let before = &text.as_bytes()[..offset.min(text.len())];
    let line = 1 + before.iter().filter(|&&b| b == b'\n').count();
    let line_start = before.iter().rposition(|&b| b == b'\n').map_or(0, |i| i + 1);
    (line, before.len() - line_start + 1)
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn line_and_column_count_bytes_from_the_line_start() {
        let text = "ab\ncdé\n\nxyz";
        let cases = [
            (0, (1, 1)),
            (1, (1, 2)),
            (3, (2, 1)),
            (7, (2, 5)),
            (8, (3, 1)),
            (9, (4, 1)),
            (11, (4, 3)),
        ];
        for (offset, expected) in cases {
            assert_eq!(line_and_column(text, offset), expected, "offset {offset}");
        }
    }
}
