//! Keeps Rust panics on this side of the C boundary.
//!
//! Unwinding into C++ is undefined behaviour, and a panic deep inside the compiler (a bug in a
//! dependency, an input nobody foresaw) must cost the author one failed export, not the
//! application. Every entry point runs its work through [`catch`].

use std::any::Any;
use std::panic::{catch_unwind, AssertUnwindSafe};

/// Runs `work`, turning a panic into an error message that starts with `context`.
pub fn catch<T>(context: &str, work: impl FnOnce() -> Result<T, String>) -> Result<T, String> {
    match catch_unwind(AssertUnwindSafe(work)) {
        Ok(result) => result,
        Err(payload) => Err(format!(
            "{context}: the compiler stopped unexpectedly ({}).",
            panic_text(payload.as_ref())
        )),
    }
}

fn panic_text(payload: &(dyn Any + Send)) -> String {
    if let Some(text) = payload.downcast_ref::<&str>() {
        (*text).to_owned()
    } else if let Some(text) = payload.downcast_ref::<String>() {
        text.clone()
    } else {
        "no details".to_owned()
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn panic_becomes_error() {
        let result: Result<(), String> = catch("PDF generation error", || panic!("boom"));
        assert_eq!(
            result.unwrap_err(),
            "PDF generation error: the compiler stopped unexpectedly (boom)."
        );
    }

    #[test]
    fn result_passes_through() {
        assert_eq!(catch("x", || Ok::<_, String>(3)), Ok(3));
        assert_eq!(catch("x", || Err::<i32, _>("no".to_owned())), Err("no".to_owned()));
    }
}
