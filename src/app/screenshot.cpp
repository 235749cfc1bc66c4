/*
 * Takes one picture of the window, writes it to a file, and picks a private folder for the vault
 * used meanwhile. screenshot_step runs once per frame and keeps its progress in the state: it
 * hands the window a callback, the callback leaves the image in the shared slot, and a later pass
 * through the step collects it, converts it to straight alpha, writes it and asks the window to
 * close. The slot's mutex allows the callback to run on another thread.
 */
#include "app/screenshot.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "store/fs.hpp"
#include "store/image_codec.hpp"
#include "store/text.hpp"

namespace qv {

RgbaImage unpremultiply(const RgbaImage& image) {
    RgbaImage out = image;
    // The smaller of the two counts bounds the loop, so an image with fewer pixels than its size
    // claims is not read past its end.
    const std::size_t n = std::min(out.pixels.size() / 4, static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* p = &out.pixels[i * 4];
        const std::uint8_t a = p[3];
        // Alpha 0 would divide by zero, and at 255 the colours are already straight.
        if (a == 0 || a == 255) continue;
        const float scale = 255.0f / static_cast<float>(a);
        for (int c = 0; c < 3; ++c) {
            // Adding 0.5 rounds to nearest: colour 64 at alpha 128 gives 127.5 + 0.5, stored as
            // 128. Colour 200 at alpha 100 would give 510 and is capped at 255.
            float v = static_cast<float>(p[c]) * scale + 0.5f;
            if (v < 0.0f) v = 0.0f;
            if (v > 255.0f) v = 255.0f;
            p[c] = static_cast<std::uint8_t>(v);
        }
    }
    return out;
}

Status write_image_file(const std::filesystem::path& path, const RgbaImage& image) {
    auto bytes = encode_image_for_extension(image, path.extension().string());
    if (!bytes) return Error{bytes.error()};
    return replace_file(path, *bytes);
}

void screenshot_step(ScreenshotState& state, FrameIO& io) {
    ++state.frames;
    io.request_repaint(0.0f);
    if (state.frames > 119 && !state.requested) {
        state.requested = true;
        // The callback holds its own share of the slot, not a reference to the state, so the slot
        // outlives the state if the image comes late.
        std::shared_ptr<ScreenshotSlot> slot = state.slot;
        io.screenshot_request = [slot](RgbaImage image) {
            std::lock_guard<std::mutex> guard(slot->lock);
            slot->image = std::move(image);
        };
    }
    std::optional<RgbaImage> image;
    {
        std::lock_guard<std::mutex> guard(state.slot->lock);
        // Swapping empties the slot, so an image is handled once, and the slow encoding happens
        // after the lock is released.
        image.swap(state.slot->image);
    }
    if (image) {
        const RgbaImage straight = unpremultiply(*image);
        if (state.path.has_parent_path()) {
            std::error_code ec;
            std::filesystem::create_directories(state.path.parent_path(), ec);
        }
        // An image of size zero with no pixels would pass the length check (0 equals 0), hence the
        // separate tests.
        if (straight.pixels.size() != static_cast<std::size_t>(straight.width) * straight.height * 4 ||
            straight.width == 0 || straight.height == 0) {
            std::fputs("Screenshot: ungültige Bilddaten\n", stderr);
        } else {
            const Status written = write_image_file(state.path, straight);
            if (written) {
                std::printf("Screenshot gespeichert: %s\n", state.path.string().c_str());
                std::fflush(stdout);
            } else {
                std::fprintf(stderr, "Screenshot konnte nicht gespeichert werden: %s\n", written.error().c_str());
            }
        }
        // Also set after a failed write: there is no second attempt.
        io.close = true;
    }
    if (state.frames > 900) {
        std::fputs("Screenshot: Zeitüberschreitung\n", stderr);
        io.close = true;
    }
}

namespace {

// A folder of ours: created with mode 0700 when missing; refused when it is a
// link, not a folder, someone else's, or open to others.
bool private_folder(const std::filesystem::path& dir) {
    // An existing folder is not an error yet; the checks below decide. lstat does not follow a
    // link, so a link fails the folder test, and mode 0750 fails the last one because 0750 & 0077
    // is 0050.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    return (st.st_mode & 0077) == 0;
}

}  // namespace

std::optional<std::filesystem::path> screenshot_vault_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        const std::filesystem::path dir(runtime);
        struct stat st;
        if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 0077) == 0)
            return dir / "quorvel-writer-screenshot-vault";
    }
    // Only the "quorvel-{uid}" level is created here, so the temporary folder itself must already
    // exist.
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::path base = (tmp && tmp[0] == '/') ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
    const std::filesystem::path mine = base / ("quorvel-" + std::to_string(::geteuid()));
    if (!private_folder(mine)) return std::nullopt;
    return mine / "quorvel-writer-screenshot-vault";
}

}  // namespace qv
