/*
 * Runs the thumbnail cache around one worker thread. In each frame begin_frame uploads finished
 * pictures, find answers from entries_ and puts misses into wanted_, and end_frame evicts,
 * rebuilds the queue and wakes the worker. The threads meet only in shared_, under its lock.
 * Decoding and uploading happen outside that lock, so neither side waits for the other's slow
 * work.
 */
#include "app/thumbnails.hpp"

#include <algorithm>
#include <cmath>

namespace qv {

PixelSize thumbnail_pixels(float display_scale) {
    // Finite scales are held between 1 and 4, so the box runs from 124 x 84 to 496 x 336; 1.25
    // gives 155 x 105.
    const float s = std::isfinite(display_scale) ? std::clamp(display_scale, 1.0f, 4.0f) : 1.0f;
    return {static_cast<std::uint32_t>(std::lround(kThumbnailWidth * s)),
            static_cast<std::uint32_t>(std::lround(kThumbnailHeight * s))};
}

Thumbnails::Thumbnails() = default;

Thumbnails::~Thumbnails() {
    {
        std::lock_guard<std::mutex> guard(shared_.lock);
        // Set under the lock, so the worker cannot miss it between testing its condition and
        // falling asleep. The join below must finish before shared_ goes, since the worker holds a
        // reference to it.
        shared_.stop = true;
        shared_.queue.clear();
    }
    shared_.wake.notify_all();
    if (worker_.joinable()) worker_.join();
}

bool Thumbnails::same_job(const Job& a, const Job& b) {
    return a.mtime == b.mtime && a.box == b.box && a.path.native() == b.path.native();
}

std::uint64_t Thumbnails::decodes() const {
    std::lock_guard<std::mutex> guard(shared_.lock);
    return shared_.decodes;
}

void Thumbnails::work(Shared& shared) {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> guard(shared.lock);
            // The condition covers spurious wake-ups as well as jobs queued before the wait began.
            shared.wake.wait(guard, [&] { return shared.stop || !shared.queue.empty(); });
            if (shared.stop) return;
            job = std::move(shared.queue.front());
            shared.queue.pop_front();
            // Tells end_frame what the worker has in hand once the job has left the queue, so that
            // it is not queued again.
            shared.current = job;
        }
        std::optional<RgbaImage> image = load_image_file(job.path);
        if (image) {
            image = thumbnail_image(*image, job.box);
            release_freed_memory();
        }
        // One lock covers clearing `current` and filling `done`, so end_frame cannot find the job
        // in neither place and order it twice.
        std::lock_guard<std::mutex> guard(shared.lock);
        ++shared.decodes;
        shared.current.reset();
        if (!shared.stop) shared.done.push_back({std::move(job), std::move(image)});
    }
}

void Thumbnails::begin_frame(Textures& textures, float display_scale) {
    ++frame_;
    enabled_ = textures.available();
    box_ = thumbnail_pixels(display_scale);
    std::vector<Done> ready;
    {
        std::lock_guard<std::mutex> guard(shared_.lock);
        while (!shared_.done.empty() && ready.size() < uploads_per_frame) {
            ready.push_back(std::move(shared_.done.front()));
            shared_.done.pop_front();
        }
    }
    for (Done& d : ready) {
        std::optional<Texture> texture;
        if (d.image) texture = textures.create(*d.image);
        if (texture) bytes_ += texture_bytes(*texture);
        auto it = entries_.find(d.job.path.native());
        if (it != entries_.end()) {
            if (it->second.texture) {
                // Taken off before the texture is released, so that bytes_ stays the sum over the
                // textures kept.
                bytes_ -= texture_bytes(*it->second.texture);
                textures.release(*it->second.texture);
            }
            it->second.mtime = d.job.mtime;
            it->second.box = d.job.box;
            it->second.texture = texture;
        } else {
            entries_.emplace(d.job.path.native(), Entry{d.job.mtime, d.job.box, texture, frame_});
        }
    }
}

std::optional<Texture> Thumbnails::find(const std::filesystem::path& path) {
    if (!enabled_) return std::nullopt;
    std::error_code ec;
    const auto mtime = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    auto it = entries_.find(path.native());
    if (it != entries_.end()) {
        it->second.used = frame_;
        if (it->second.mtime == mtime && it->second.box == box_) return it->second.texture;
    }
    Job job{path, mtime, box_};
    // Several rows may show the same picture; one wish is enough.
    if (std::none_of(wanted_.begin(), wanted_.end(), [&](const Job& j) { return same_job(j, job); }))
        wanted_.push_back(std::move(job));
    // A changed picture keeps showing its old thumbnail until the new one is made.
    return it != entries_.end() ? it->second.texture : std::nullopt;
}

void Thumbnails::evict(Textures& textures) {
    // Never what the rows of this frame show.
    evict_least_recent(entries_, textures, frame_, bytes_,
                       [&] { return entries_.size() > capacity || bytes_ > capacity_bytes; });
}

bool Thumbnails::end_frame(Textures& textures) {
    evict(textures);
    bool start = false;
    {
        std::lock_guard<std::mutex> guard(shared_.lock);
        shared_.queue.clear();
        for (Job& job : wanted_) {
            if (shared_.current && same_job(*shared_.current, job)) continue;
            if (std::any_of(shared_.done.begin(), shared_.done.end(),
                            [&](const Done& d) { return same_job(d.job, job); }))
                continue;
            shared_.queue.push_back(std::move(job));
        }
        // Counted under the same lock, before the worker can take a job: two queued, one done and
        // one in hand make 4.
        in_flight_ = shared_.queue.size() + shared_.done.size() + (shared_.current ? 1 : 0);
        start = !shared_.queue.empty() && !worker_.joinable();
    }
    wanted_.clear();
    // The thread starts with the first wish and then serves all later ones. std::ref is needed
    // because std::thread copies its arguments and Shared, holding a mutex, cannot be copied.
    if (start) worker_ = std::thread(work, std::ref(shared_));
    shared_.wake.notify_one();
    return in_flight_ > 0;
}

}  // namespace qv
