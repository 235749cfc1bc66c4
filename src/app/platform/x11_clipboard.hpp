#pragma once
// Images from the X11 CLIPBOARD selection, read over a connection of our own
// so that the window's connection is not disturbed: the owner is asked for
// its TARGETS, then for the first of image/png, image/bmp and image/jpeg it
// offers; large transfers (INCR) are taken in chunks. The whole read gives up
// after a timeout.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "store/image_codec.hpp"

namespace qv {

struct ClipboardReadOptions {
    std::string display;                               // empty: $DISPLAY
    std::chrono::milliseconds timeout{2000};           // for the whole read
    unsigned long own_owner = 0;                       // a window of ours: no read while it owns the clipboard
    std::size_t max_bytes = std::size_t{1} << 30;      // larger transfers are dropped
};

// The MIME types asked for, in order of preference.
const std::vector<std::string>& clipboard_image_types();

// Index into `preferred` of the first entry that `offered` contains.
std::optional<std::size_t> pick_offered(const std::vector<unsigned long>& offered,
                                        const std::vector<unsigned long>& preferred);

struct ClipboardData {
    std::string type;   // the MIME type that was read
    std::string bytes;  // the encoded image as the owner sent it
};

// The encoded image the clipboard owner offers; none when there is no owner,
// we own it, it offers no image type, it does not answer in time, or the
// transfer fails.
std::optional<ClipboardData> read_clipboard_image_data(const ClipboardReadOptions& options);

// The same, decoded into 8-bit RGBA.
std::optional<RgbaImage> read_clipboard_image(const ClipboardReadOptions& options);

}  // namespace qv
