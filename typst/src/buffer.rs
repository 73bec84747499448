//! Bytes handed across the C boundary.
//!
//! A buffer is a `Box<[u8]>` split into pointer and length so C++ can read it without knowing
//! Rust's layout; it must come back through [`FolioTypstBuffer::free`] because only Rust's
//! allocator may release it.

use std::ptr;

/// An owned byte buffer, as seen from C.
#[repr(C)]
pub struct FolioTypstBuffer {
    pub data: *mut u8,
    pub len: usize,
}

impl FolioTypstBuffer {
    /// The buffer holding nothing, safe to free.
    pub const fn empty() -> Self {
        Self { data: ptr::null_mut(), len: 0 }
    }

    /// Moves `bytes` to the C side.
    pub fn from_vec(bytes: Vec<u8>) -> Self {
        let boxed = bytes.into_boxed_slice();
        let len = boxed.len();
        let data = Box::into_raw(boxed) as *mut u8;
        Self { data, len }
    }

    /// Releases a buffer made by [`FolioTypstBuffer::from_vec`].
    ///
    /// # Safety
    /// `self` must come from `from_vec` (or be empty) and not have been freed before.
    pub unsafe fn free(self) {
        if self.data.is_null() {
            return;
        }
        let slice = ptr::slice_from_raw_parts_mut(self.data, self.len);
        drop(Box::from_raw(slice));
    }
}
