//! Raster pictures re-encoded as PNG, for the formats a target cannot read (WebP in Typst, in
//! EPUB's core media types and in word processors).

use std::io::Cursor;

use image::codecs::png::PngEncoder;
use image::{ExtendedColorType, ImageEncoder, ImageFormat, ImageReader, Limits};
use image_webp::WebPDecoder;

/// The largest picture accepted, in pixels: a book page never needs more, and a forged header
/// must not make the decoder reserve gigabytes.
pub const MAX_PIXELS: u64 = 100_000_000;

/// Decodes a WebP, PNG, JPEG or GIF picture (the first frame of an animation) and encodes it as
/// PNG, keeping its alpha channel when it has one.
pub fn raster_to_png(bytes: &[u8]) -> Result<Vec<u8>, String> {
    if is_webp(bytes) {
        webp_to_png(bytes)
    } else {
        other_to_png(bytes)
    }
}

fn is_webp(bytes: &[u8]) -> bool {
    bytes.len() >= 12 && &bytes[0..4] == b"RIFF" && &bytes[8..12] == b"WEBP"
}

fn webp_to_png(bytes: &[u8]) -> Result<Vec<u8>, String> {
    let mut decoder = WebPDecoder::new(Cursor::new(bytes)).map_err(unreadable)?;
    let (width, height) = decoder.dimensions();
    check_size(width, height)?;
    let size = decoder.output_buffer_size().ok_or_else(too_large)?;
    let mut pixels = vec![0; size];
    decoder.read_image(&mut pixels).map_err(unreadable)?;
    let color =
        if decoder.has_alpha() { ExtendedColorType::Rgba8 } else { ExtendedColorType::Rgb8 };
    encode_png(&pixels, width, height, color)
}

fn other_to_png(bytes: &[u8]) -> Result<Vec<u8>, String> {
    let reader = ImageReader::new(Cursor::new(bytes)).with_guessed_format().map_err(unreadable)?;
    if !matches!(reader.format(), Some(ImageFormat::Png | ImageFormat::Jpeg | ImageFormat::Gif)) {
        return Err("The picture is not in a format the export can read (PNG, JPEG, GIF or WebP)."
            .to_owned());
    }
    let (width, height) = reader_dimensions(bytes)?;
    check_size(width, height)?;
    let mut reader =
        ImageReader::new(Cursor::new(bytes)).with_guessed_format().map_err(unreadable)?;
    let mut limits = Limits::default();
    limits.max_alloc = Some(MAX_PIXELS * 8);
    reader.limits(limits);
    let picture = reader.decode().map_err(unreadable)?;
    let (color, pixels) = if picture.color().has_alpha() {
        (ExtendedColorType::Rgba8, picture.into_rgba8().into_raw())
    } else {
        (ExtendedColorType::Rgb8, picture.into_rgb8().into_raw())
    };
    encode_png(&pixels, width, height, color)
}

fn reader_dimensions(bytes: &[u8]) -> Result<(u32, u32), String> {
    ImageReader::new(Cursor::new(bytes))
        .with_guessed_format()
        .map_err(unreadable)?
        .into_dimensions()
        .map_err(unreadable)
}

fn check_size(width: u32, height: u32) -> Result<(), String> {
    if width == 0 || height == 0 {
        return Err("The picture has no pixels.".to_owned());
    }
    if u64::from(width) * u64::from(height) > MAX_PIXELS {
        return Err(too_large());
    }
    Ok(())
}

fn encode_png(
    pixels: &[u8],
    width: u32,
    height: u32,
    color: ExtendedColorType,
) -> Result<Vec<u8>, String> {
    let mut png = Vec::new();
    PngEncoder::new(&mut png)
        .write_image(pixels, width, height, color)
        .map_err(|error| format!("The PNG image could not be written: {error}."))?;
    Ok(png)
}

fn too_large() -> String {
    format!("The picture is larger than {} megapixels.", MAX_PIXELS / 1_000_000)
}

fn unreadable(error: impl std::fmt::Display) -> String {
    format!("The picture could not be read: {error}.")
}

#[cfg(test)]
mod tests {
    use super::*;

    use image_webp::{ColorType, WebPEncoder};

    fn webp(width: u32, height: u32, color: ColorType, pixels: &[u8]) -> Vec<u8> {
        let mut out = Vec::new();
        WebPEncoder::new(&mut out).encode(pixels, width, height, color).unwrap();
        out
    }

    fn decode(png: &[u8]) -> image::DynamicImage {
        image::load_from_memory_with_format(png, ImageFormat::Png).unwrap()
    }

    #[test]
    fn webp_pixels_survive() {
        let pixels: Vec<u8> = (0..6u8).flat_map(|i| [i * 40, 255 - i * 40, 7, 128 + i]).collect();
        let png = raster_to_png(&webp(3, 2, ColorType::Rgba8, &pixels)).unwrap();
        let picture = decode(&png);
        assert_eq!((picture.width(), picture.height()), (3, 2));
        assert_eq!(picture.into_rgba8().into_raw(), pixels);

        let opaque: Vec<u8> = (0..12u8).map(|i| i * 20).collect();
        let png = raster_to_png(&webp(2, 2, ColorType::Rgb8, &opaque)).unwrap();
        let picture = decode(&png);
        assert!(!picture.color().has_alpha());
        assert_eq!(picture.into_rgb8().into_raw(), opaque);
    }

    #[test]
    fn png_is_re_encoded() {
        let mut source = Vec::new();
        PngEncoder::new(&mut source)
            .write_image(&[1, 2, 3, 4, 5, 6], 2, 1, ExtendedColorType::Rgb8)
            .unwrap();
        assert_eq!(
            decode(&raster_to_png(&source).unwrap()).into_rgb8().into_raw(),
            [1, 2, 3, 4, 5, 6]
        );
    }

    #[test]
    fn bad_input_is_a_sentence() {
        for bytes in
            [&b""[..], b"not a picture", b"RIFF\0\0\0\0WEBPVP8 garbage", b"\x89PNG\r\n\x1a\n"]
        {
            let error = raster_to_png(bytes).unwrap_err();
            assert!(error.starts_with("The picture"), "{error}");
        }
    }

    #[test]
    fn oversized_header_is_refused_before_decoding() {
        // A lossless WebP header claiming 12000 × 12000 pixels with no image data behind it.
        let mut header = b"RIFF\0\0\0\0WEBPVP8L".to_vec();
        header.extend_from_slice(&5u32.to_le_bytes());
        let bits: u32 = 11999 | (11999 << 14);
        header.push(0x2f);
        header.extend_from_slice(&bits.to_le_bytes());
        let size = (header.len() - 8) as u32;
        header[4..8].copy_from_slice(&size.to_le_bytes());
        assert_eq!(
            raster_to_png(&header).unwrap_err(),
            "The picture is larger than 100 megapixels."
        );
    }
}
