//! SVG to PNG, for ornaments in formats that cannot carry vector images.

use std::sync::Arc;

use resvg::tiny_skia::{Pixmap, Transform};
use resvg::usvg::{self, ImageHrefResolver, Options, Tree};

/// The largest width accepted, so a typo cannot ask for gigabytes of pixels.
pub const MAX_WIDTH: u32 = 8192;

/// The PNG of `svg` scaled to `width` pixels, its height following the aspect ratio.
pub fn svg_to_png(svg: &[u8], width: u32) -> Result<Vec<u8>, String> {
    if width == 0 || width > MAX_WIDTH {
        return Err(format!("The image width must be between 1 and {MAX_WIDTH} pixels."));
    }
    let tree = Tree::from_data(svg, &options())
        .map_err(|error| format!("The SVG image could not be read: {error}."))?;
    let size = tree.size();
    let scale = width as f32 / size.width();
    let height = (size.height() * scale).round().max(1.0);
    if !height.is_finite() || height > MAX_WIDTH as f32 * 8.0 {
        return Err("The SVG image is too tall to rasterise.".to_owned());
    }
    let mut pixmap = Pixmap::new(width, height as u32)
        .ok_or_else(|| "The SVG image is too large to rasterise.".to_owned())?;
    resvg::render(&tree, Transform::from_scale(scale, scale), &mut pixmap.as_mut());
    pixmap.encode_png().map_err(|error| format!("The PNG image could not be written: {error}."))
}

/// Parsing options that never touch the disk: by default an `<image href="/some/path">` is read
/// from the file system, and SVGs come from outside the application.
fn options() -> Options<'static> {
    let resolve_data = ImageHrefResolver::default_data_resolver();
    Options {
        image_href_resolver: ImageHrefResolver {
            resolve_data,
            resolve_string: Box::new(|_, _| None),
        },
        fontdb: Arc::new(usvg::fontdb::Database::new()),
        ..Options::default()
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    const SQUARE: &str = r#"<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 10"><rect width="20" height="10" fill="red"/></svg>"#;

    #[test]
    fn width_sets_the_scale() {
        let png = svg_to_png(SQUARE.as_bytes(), 64).unwrap();
        let pixmap = Pixmap::decode_png(&png).unwrap();
        assert_eq!((pixmap.width(), pixmap.height()), (64, 32));
    }

    #[test]
    fn bad_input_is_an_error() {
        assert!(svg_to_png(b"not svg", 64).is_err());
        assert!(svg_to_png(SQUARE.as_bytes(), 0).is_err());
    }

    #[test]
    fn file_references_are_not_followed() {
        let dir = std::env::temp_dir().join(format!("folio-typst-raster-{}", std::process::id()));
        std::fs::create_dir_all(&dir).unwrap();
        let inner = dir.join("inner.png");
        std::fs::write(&inner, svg_to_png(SQUARE.as_bytes(), 4).unwrap()).unwrap();
        let svg = format!(
            r#"<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 4 2"><image width="4" height="2" xlink:href="{}"/></svg>"#,
            inner.display()
        );
        let png = svg_to_png(svg.as_bytes(), 4).unwrap();
        let pixmap = Pixmap::decode_png(&png).unwrap();
        assert!(pixmap.pixels().iter().all(|pixel| pixel.alpha() == 0));
        std::fs::remove_dir_all(&dir).unwrap();
    }
}
