#pragma once
// The note list's thumbnails: small copies of the notes' first pictures, made
// off the frame.
//
// The rows in view ask for their picture with `find` every frame; what is not
// ready yet goes on this frame's wish list, which replaces the worker's queue
// at the end of the frame (so rows scrolled away are no longer decoded). The
// worker reads, decodes, crops and shrinks the picture to the row's box at the
// display scale and hands the pixels back through a lock-guarded queue; the UI
// thread turns at most a few of them into textures per frame. Entries are kept
// by path and last-write time (failed decodes too, so a broken file is not
// read again until it changes), at most `capacity` of them holding at most
// `capacity_bytes` of pixels, the least recently shown going first (never one
// shown in the frame at hand).
//
// Only the UI thread calls these members; the worker sees nothing but paths
// and pixels. Destroying the cache stops the worker (after the picture it is
// working on).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/image_files.hpp"
#include "app/textures.hpp"

namespace qv {

// The thumbnail box in points.
inline constexpr float kThumbnailWidth = 124.0f;
inline constexpr float kThumbnailHeight = 84.0f;

// The box in pixels at a display scale (1 when unknown or smaller).
PixelSize thumbnail_pixels(float display_scale);

class Thumbnails {
public:
    std::size_t capacity = 1024;
    std::size_t capacity_bytes = std::size_t{4} << 20;
    std::size_t uploads_per_frame = 3;

    Thumbnails();
    ~Thumbnails();
    Thumbnails(const Thumbnails&) = delete;
    Thumbnails& operator=(const Thumbnails&) = delete;

    // Before the rows: takes finished pictures and uploads a few of them.
    // Without a texture device nothing is ever loaded.
    void begin_frame(Textures& textures, float display_scale);
    // The thumbnail of the picture at `path` when it is ready; none while it
    // is being made, when it cannot be decoded, or when the file is not there.
    std::optional<Texture> find(const std::filesystem::path& path);
    // After the rows: keeps the cache within its bound and hands the worker
    // this frame's wish list. True while pictures are still on their way.
    bool end_frame(Textures& textures);

    // Pictures were still on their way at the end of the last frame.
    bool busy() const { return in_flight_ > 0; }
    std::size_t size() const { return entries_.size(); }
    // The pixels of the thumbnails kept.
    std::size_t bytes() const { return bytes_; }
    // Pictures the worker has read and decoded so far (for tests).
    std::uint64_t decodes() const;

private:
    struct Job {
        std::filesystem::path path;
        std::filesystem::file_time_type mtime;
        PixelSize box;
    };
    struct Done {
        Job job;
        std::optional<RgbaImage> image;
    };
    struct Entry {
        std::filesystem::file_time_type mtime;
        PixelSize box;
        std::optional<Texture> texture;  // none: the picture could not be decoded
        std::uint64_t used = 0;          // the frame it was last asked for
    };
    struct Shared {
        mutable std::mutex lock;
        std::condition_variable wake;
        std::deque<Job> queue;
        std::optional<Job> current;
        std::deque<Done> done;
        std::uint64_t decodes = 0;
        bool stop = false;
    };

    static bool same_job(const Job& a, const Job& b);
    static void work(Shared& shared);
    void evict(Textures& textures);

    bool enabled_ = false;
    PixelSize box_{};
    std::uint64_t frame_ = 0;
    // By the path's text: the rows hand in normalised paths.
    std::unordered_map<std::string, Entry> entries_;
    std::size_t bytes_ = 0;
    std::vector<Job> wanted_;
    std::size_t in_flight_ = 0;  // asked for and not yet back, as of the last frame
    Shared shared_;
    std::thread worker_;
};

}  // namespace qv
