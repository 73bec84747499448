//! Typst compilation to PDF, SVG rasterising and picture conversion for the Folioforge core, behind a C interface.
//!
//! The core is C++, so everything it calls lives in [`ffi`]: plain functions taking pointers and
//! lengths, returning owned buffers. The other modules are ordinary Rust and never see a raw
//! pointer, which keeps the unsafe surface to one file.

mod buffer;
mod compile;
mod diagnostics;
mod ffi;
mod fonts;
mod guard;
mod pagetext;
mod picture;
mod raster;
mod world;

pub use ffi::*;
