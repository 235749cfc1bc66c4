// Pasted and imported images, kept in the vault's image folder.
#include <sys/stat.h>

#include <cerrno>

#include "store/image_codec.hpp"
#include "store/links.hpp"
#include "store/text.hpp"
#include "store/timefmt.hpp"
#include "store/vault.hpp"

namespace qv {

// The pixels are taken as four bytes each, in rows without padding. The path returned is that of
// the PNG written, and a failure at any step comes back as the error.
Result<fs::path> Vault::save_clipboard_image(std::uint32_t width, std::uint32_t height,
                                             std::vector<std::uint8_t> pixels) {
    const fs::path folder = image_folder();
    if (Status made = qv::create_directories(folder, root); !made) return Error{made.error()};
    // The time stops at whole seconds, so a second paste within the same second gets the same stem
    // and unique_note_path numbers it, as in "... 1.png".
    const std::string stem = "Bild " + format_local(Clock::now(), "%Y-%m-%d %H-%M-%S");
    const Result<fs::path> free_path = unique_note_path(folder, stem, "png");
    if (!free_path) return Error{free_path.error()};
    const fs::path target = *free_path;

    std::size_t row = 0, expected = 0;
    // 1920 x 1080 gives a row of 7680 bytes and 8294400 expected. A product that wrapped round
    // could come out small enough to pass the size test, and the encoder would then read past the
    // buffer. Surplus bytes are accepted.
    if (__builtin_mul_overflow(static_cast<std::size_t>(width), std::size_t{4}, &row) ||
        __builtin_mul_overflow(row, static_cast<std::size_t>(height), &expected) || pixels.size() < expected)
        return Error{std::string(kInvalidImageData)};

    Result<std::string> png = encode_png(pixels.data(), width, height, 4);
    if (!png) return Error{png.error()};
    if (Status written = write_file_safe(target, *png, root); !written) return Error{written.error()};
    return target;
}

Result<fs::path> Vault::import_image_file(const fs::path& source) {
    const fs::path folder = image_folder();
    std::error_code ec;
    const fs::path abs_source = normalize_path(fs::absolute(source, ec));
    const fs::path abs_folder = normalize_path(fs::absolute(folder, ec));
    // An image already in the image folder is not copied again. Both paths are made absolute and
    // normalised first, because path_within compares them component by component.
    if (path_within(abs_source, abs_folder)) return source;

    if (Status made = qv::create_directories(folder, root); !made) return Error{made.error()};
    std::string stem = to_valid_utf8(source.stem().native());
    if (stem.empty()) stem = "Bild";
    stem = file_stem_for_title(stem);
    std::string extension = source.extension().native();
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    // "Foto.JPG" gives "jpg", and a name without an extension gives "png"; only the name is
    // affected, as the bytes are copied unchanged.
    extension = extension.empty() ? std::string("png") : ascii_lower(to_valid_utf8(extension));
    const Result<fs::path> free_path = unique_note_path(folder, stem, extension);
    if (!free_path) return Error{free_path.error()};
    const fs::path target = *free_path;

    // Only regular files are copied: reading a FIFO or a device would block.
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is imported with its target's
    // content.
    if (::stat(source.c_str(), &st) != 0) return Error{os_error_text(errno)};
    if (!S_ISREG(st.st_mode)) return Error{os_error_text(S_ISDIR(st.st_mode) ? EISDIR : EINVAL)};
    Result<std::string> data = read_file(source);
    if (!data) return Error{data.error()};
    if (Status written = write_file_safe(target, *data, root); !written) return Error{written.error()};
    return target;
}

}  // namespace qv
