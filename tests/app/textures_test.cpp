// Textures, the App's picture cache and the note list's thumbnails, headless
// with a fake texture device.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <set>
#include <thread>

#include "app/fake_textures.hpp"
#include "app/image_cache.hpp"
#include "app_fixture.hpp"
#include "panels/note_list.hpp"
#include "store/image_codec.hpp"

using namespace qv;

namespace {

std::string png_bytes(std::uint32_t w, std::uint32_t h, std::uint8_t shade) {
    RgbaImage img;
    img.width = w;
    img.height = h;
    img.pixels.assign(static_cast<std::size_t>(w) * h * 4, shade);
    for (std::size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
    return *encode_png_rgba(img);
}

void write_picture(const std::filesystem::path& p, std::uint32_t w, std::uint32_t h, std::uint8_t shade = 128) {
    ASSERT_TRUE(qv::create_directories(p.parent_path()));
    ASSERT_TRUE(write_file_safe(p, png_bytes(w, h, shade)));
}

// Moves the file's last-write time by whole seconds.
void touch(const std::filesystem::path& p, int seconds) {
    const auto t = std::filesystem::last_write_time(p);
    std::filesystem::last_write_time(p, t + std::chrono::seconds(seconds));
}

// The user textures the last frame's draw data names.
std::set<ImTextureID> drawn_textures() {
    std::set<ImTextureID> out;
    const ImDrawData* dd = ImGui::GetDrawData();
    if (!dd) return out;
    for (int i = 0; i < dd->CmdListsCount; ++i)
        for (const ImDrawCmd& c : dd->CmdLists[i]->CmdBuffer)
            if (!c.TexRef._TexData) out.insert(c.TexRef.GetTexID());  // not one of Dear ImGui's own
    return out;
}

// The drawn textures without the pictures the open note shows in the editor.
std::set<ImTextureID> drawn_thumbnails(const App& app) {
    std::set<ImTextureID> out = drawn_textures();
    for (const auto& [path, entry] : app.image_textures)
        if (entry.texture) out.erase(entry.texture->id);
    return out;
}

// Records like the fake, and counts deletions made while a frame is open.
class CheckingDevice final : public TextureDevice {
public:
    CheckingDevice(FakeTextureLog& log, int& inside_frame) : inner_(log), inside_(inside_frame) {}
    std::optional<ImTextureID> create(const RgbaImage& image) override { return inner_.create(image); }
    void destroy(ImTextureID id) override {
        if (GImGui && GImGui->WithinFrameScope) ++inside_;
        inner_.destroy(id);
    }

private:
    FakeTextureDevice inner_;
    int& inside_;
};

struct ThumbFixture : AppFixture {
    FakeTextureLog log;
    int destroyed_inside_frame = 0;

    ~ThumbFixture() { app.reset(); }  // the App's textures go before the log

    App& start_with_textures() {
        App& a = start();
        a.textures.install(std::make_unique<CheckingDevice>(log, destroyed_inside_frame));
        return a;
    }
    // Runs frames until `done` holds, giving the worker time; false after ~5 s.
    template <class Pred>
    bool frames_until(Pred done) {
        for (int i = 0; i < 2500; ++i) {
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Frames until the worker has nothing left to do.
    bool settle() {
        return frames_until([&] { return !app->thumbnails.busy(); });
    }
    std::optional<ImTextureID> texture_of_size(std::uint32_t w, std::uint32_t h) const {
        for (const auto& m : log.created)
            if (m.width == w && m.height == h && log.alive(m.id)) return m.id;
        return std::nullopt;
    }
};

}  // namespace

TEST(Textures, ReleaseWaitsForTheFrameToBeDrawn) {
    FakeTextureLog log;
    {
        Textures t;
        EXPECT_FALSE(t.create(RgbaImage{}));  // no device
        t.install(fake_texture_device(log));
        RgbaImage img;
        img.width = 2;
        img.height = 1;
        img.pixels.assign(8, 255);
        const auto a = t.create(img);
        const auto b = t.create(img);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->width, 2u);
        EXPECT_NE(a->id, b->id);
        img.pixels.pop_back();
        EXPECT_FALSE(t.create(img));  // pixels do not fill the size
        t.release(*a);
        t.release(*a);  // once is enough
        EXPECT_TRUE(log.destroyed.empty());
        EXPECT_EQ(t.queued_count(), 1u);
        t.frame_rendered();
        ASSERT_EQ(log.destroyed.size(), 1u);
        EXPECT_EQ(log.destroyed[0], a->id);
        log.fail_uploads = true;
        img.pixels.push_back(255);
        EXPECT_FALSE(t.create(img));
    }
    // What was still alive goes with the owner.
    EXPECT_EQ(log.destroyed.size(), 2u);
    EXPECT_EQ(log.alive_count(), 0u);
}

TEST(ImageTextureCache, KeyedByPathAndLastWriteTimeFailuresIncluded) {
    ThumbFixture f;
    App& app = f.start_with_textures();
    const auto big = f.vault_root() / "Bilder" / "breit.png";
    const auto broken = f.vault_root() / "Bilder" / "kaputt.png";
    write_picture(big, 2100, 600);
    ASSERT_TRUE(write_file_safe(broken, "kein Bild"));

    const auto picture = app.image_texture(big);
    ASSERT_TRUE(picture);
    const Texture* t = &picture->texture;
    EXPECT_EQ(t->width, 2048u);
    EXPECT_EQ(t->height, 585u);
    EXPECT_EQ(picture->size, (PixelSize{2100, 600}));
    EXPECT_EQ(app.image_texture(big), picture);  // cached: no second upload
    EXPECT_EQ(f.log.created.size(), 1u);

    // An undecodable file is remembered as such until it changes.
    EXPECT_FALSE(app.image_texture(broken));
    const auto broken_time = std::filesystem::last_write_time(broken);
    write_picture(broken, 10, 10);
    std::filesystem::last_write_time(broken, broken_time);
    EXPECT_FALSE(app.image_texture(broken));
    touch(broken, 5);
    EXPECT_TRUE(app.image_texture(broken));

    // A missing file gives nothing and is not cached.
    const std::size_t entries = app.image_textures.size();
    EXPECT_FALSE(app.image_texture(f.vault_root() / "fehlt.png"));
    EXPECT_EQ(app.image_textures.size(), entries);

    // A changed file is loaded again; the old texture goes after the frame.
    touch(big, 10);
    const auto t2 = app.image_texture(big);
    ASSERT_TRUE(t2);
    EXPECT_NE(t2->texture.id, t->id);
    EXPECT_TRUE(f.log.alive(t->id));
    app.frame_rendered();
    EXPECT_FALSE(f.log.alive(t->id));

    std::map<std::filesystem::path, Picture> map;
    write_picture(f.vault_root() / "Bilder" / "klein.png", 800, 600);
    load_image_textures(app, {big, f.vault_root() / "fehlt.png", f.vault_root() / "Bilder" / "klein.png"},
                        kLargestTexture, map);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(f.vault_root() / "Bilder" / "klein.png").texture.width, 800u);
}

// A texture holds the pixels the picture is shown at, not the file's: a
// smaller box is served by the texture at hand, a larger one loads it again
// (the old texture deleted after the frame), and a picture smaller than the
// box is never enlarged nor loaded again.
TEST(ImageTextureCache, TexturesHoldThePixelsShownNotTheFiles) {
    ThumbFixture f;
    App& app = f.start_with_textures();
    const auto photo = f.vault_root() / "Bilder" / "foto.png";
    const auto small = f.vault_root() / "Bilder" / "klein.png";
    write_picture(photo, 1600, 1200);
    write_picture(small, 300, 200);
    const std::size_t uploads = f.log.created.size();
    const auto shown = app.image_texture(photo, {760, 560});
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->texture.width, 747u);
    EXPECT_EQ(shown->texture.height, 560u);
    EXPECT_EQ(shown->size, (PixelSize{1600, 1200}));  // laid out from the file's size
    EXPECT_EQ(app.image_texture(photo, {480, 560}), shown);
    EXPECT_EQ(f.log.created.size(), uploads + 1);

    const auto sharp = app.image_texture(photo, {1520, 1120});  // display scale 2
    ASSERT_TRUE(sharp);
    EXPECT_EQ(sharp->texture.width, 1493u);
    EXPECT_EQ(sharp->texture.height, 1120u);
    EXPECT_TRUE(f.log.alive(shown->texture.id));
    app.frame_rendered();
    EXPECT_FALSE(f.log.alive(shown->texture.id));
    EXPECT_EQ(app.image_texture(photo, {760, 560}), sharp);

    const auto little = app.image_texture(small, {760, 560});
    ASSERT_TRUE(little);
    EXPECT_EQ(little->texture.width, 300u);
    EXPECT_EQ(app.image_texture(small, {2048, 2048}), little);
    EXPECT_EQ(f.log.created.size(), uploads + 3);
}

// The pictures hold at most their bytes: the least recently shown goes
// first, never one shown in the frame at hand, and its texture only after
// that frame was drawn.
TEST(ImageTextureCache, BoundedByBytesLeastRecentlyShownFirst) {
    ThumbFixture f;
    App& app = f.start_with_textures();
    std::vector<std::filesystem::path> pics;
    for (int k = 0; k < 5; ++k) {
        pics.push_back(f.vault_root() / "Bilder" / ("b" + std::to_string(k) + ".png"));
        write_picture(pics.back(), 100, 50, static_cast<std::uint8_t>(k * 40));
    }
    app.image_cache_bytes = 3 * 100 * 50 * 4;  // three pictures
    std::vector<ImTextureID> ids;
    const auto show = [&](std::initializer_list<int> shown) {
        ++app.frame_number;
        for (int k : shown) {
            const auto t = app.image_texture(pics[static_cast<std::size_t>(k)]);
            ASSERT_TRUE(t);
            if (ids.size() <= static_cast<std::size_t>(k)) ids.resize(static_cast<std::size_t>(k) + 1);
            ids[static_cast<std::size_t>(k)] = t->texture.id;
        }
        app.trim_image_textures();
    };
    const auto kept = [&] {
        std::vector<int> out;
        for (int k = 0; k < 5; ++k)
            if (app.image_textures.count(pics[static_cast<std::size_t>(k)])) out.push_back(k);
        return out;
    };
    show({0});
    show({1});
    show({2});
    show({0});  // shown again: now the most recent
    show({3});
    EXPECT_EQ(kept(), (std::vector<int>{0, 2, 3}));
    EXPECT_TRUE(f.log.alive(ids[1]));  // released, deleted once the frame is drawn
    app.frame_rendered();
    EXPECT_FALSE(f.log.alive(ids[1]));
    // All shown in one frame: none of them goes, however many bytes.
    show({0, 1, 2, 3, 4});
    EXPECT_EQ(kept().size(), 5u);
    show({4});
    EXPECT_EQ(kept(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(f.destroyed_inside_frame, 0);
}

TEST(Thumbnails, AppearAfterTheWorkerMadeThemAndFollowChanges) {
    ThumbFixture f;
    const auto pic = f.vault_root() / "Bilder" / "foto.png";
    write_picture(pic, 1000, 500, 40);
    f.write_note("Notizen/Foto.md", "# Foto\n\nText.\n\n![Foto](../Bilder/foto.png)\n");
    App& app = f.start_with_textures();

    // (The editor shows the picture itself too, from its own cache.)
    // The first frame only asks: the row has no picture yet.
    f.frame();
    EXPECT_TRUE(drawn_thumbnails(app).empty());
    ASSERT_TRUE(f.frames_until([&] { return !drawn_thumbnails(app).empty(); }));
    // Cropped to the box and kept at its size (display scale 1).
    const auto first = f.texture_of_size(124, 84);
    ASSERT_TRUE(first);
    EXPECT_EQ(drawn_thumbnails(app), std::set<ImTextureID>{*first});
    EXPECT_EQ(app.thumbnails.decodes(), 1u);
    f.frames(5);
    EXPECT_EQ(app.thumbnails.decodes(), 1u);  // shown from the cache

    // A new last-write time makes a new thumbnail; the old texture is deleted
    // only once a frame without it has been drawn.
    write_picture(pic, 600, 600, 200);
    touch(pic, 30);
    ASSERT_TRUE(f.frames_until([&] {
        const auto d = drawn_thumbnails(app);
        return !d.empty() && d.count(*first) == 0;
    }));
    EXPECT_EQ(app.thumbnails.decodes(), 2u);
    EXPECT_TRUE(f.texture_of_size(124, 84));
    f.frame();
    EXPECT_FALSE(f.log.alive(*first));
    EXPECT_EQ(f.destroyed_inside_frame, 0);
}

TEST(Thumbnails, BrokenFilesAreDecodedOnceAndOthersNeverRead) {
    ThumbFixture f;
    ASSERT_TRUE(qv::create_directories(f.vault_root() / "Bilder"));
    ASSERT_TRUE(write_file_safe(f.vault_root() / "Bilder" / "kaputt.png", "kein Bild"));
    const auto outside = f.dir.path() / "draussen.png";
    write_picture(outside, 20, 20);
    f.write_note("Notizen/Kaputt.md", "# Kaputt\n\n![x](../Bilder/kaputt.png)\n");
    f.write_note("Notizen/Web.md", "# Web\n\n![x](https://example.com/a.png)\n");
    f.write_note("Notizen/Daten.md", "# Daten\n\n![x](data:image/png;base64,iVBORw0KGgo=)\n");
    f.write_note("Notizen/Absolut.md", "# Absolut\n\n![x](" + outside.string() + ")\n");
    f.write_note("Notizen/Hinaus.md", "# Hinaus\n\n![x](../../draussen.png)\n");
    f.write_note("Notizen/Fehlt.md", "# Fehlt\n\n![x](../Bilder/fehlt.png)\n");
    App& app = f.start_with_textures();

    // Only the note with the broken picture inside the vault has a path to load.
    std::size_t with_path = 0;
    for (std::size_t i = 0; i < app.vault->notes.size(); ++i)
        if (auto p = thumbnail_path(app, i)) {
            ++with_path;
            EXPECT_EQ(p->parent_path().filename(), "Bilder");
        }
    EXPECT_EQ(with_path, 2u);  // the broken and the missing picture

    ASSERT_TRUE(f.frames_until([&] { return app.thumbnails.decodes() >= 1; }));
    f.settle();
    f.frames(20);
    EXPECT_EQ(app.thumbnails.decodes(), 1u);
    EXPECT_TRUE(f.log.created.empty());
    EXPECT_TRUE(drawn_textures().empty());
}

TEST(Thumbnails, OnlyRowsInViewAndNothingWhenSwitchedOff) {
    ThumbFixture f;
    for (int k = 0; k < 40; ++k) {
        const std::string n = std::to_string(k);
        write_picture(f.vault_root() / "Bilder" / ("b" + n + ".png"), 64, 48, static_cast<std::uint8_t>(k));
        f.write_note("Notizen/N" + n + ".md", "# Notiz " + n + "\n\nText.\n\n![b](../Bilder/b" + n + ".png)\n");
    }
    App& app = f.start_with_textures();
    app.vault->settings.show_thumbnails = false;
    f.frames(30);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    f.frames(3);
    EXPECT_EQ(app.thumbnails.decodes(), 0u);

    app.vault->settings.show_thumbnails = true;
    ASSERT_TRUE(f.settle());
    const std::uint64_t first_view = app.thumbnails.decodes();
    EXPECT_GE(first_view, 3u);
    // The rows that fit into 900 points, counted while they were still short
    // (a row grows when its picture arrives).
    EXPECT_LE(first_view, 14u);
    const auto drawn = drawn_textures();
    EXPECT_GE(drawn.size(), 3u);
    for (ImTextureID id : drawn) EXPECT_TRUE(f.log.alive(id));

    // Scrolled down, the next rows get theirs.
    f.ui.move_mouse(400, 400);
    for (int i = 0; i < 6; ++i) {
        f.ui.input().scroll(0, -5);
        f.frame();
    }
    ASSERT_TRUE(f.settle());
    EXPECT_GT(app.thumbnails.decodes(), first_view);
    EXPECT_LT(app.thumbnails.decodes(), 40u);
}

// Bound by the number of entries and by their bytes alike.
TEST(Thumbnails, CacheBoundHoldsAndKeepsWhatIsShown) {
  const std::size_t one = std::size_t{thumbnail_pixels(1.0f).width} * thumbnail_pixels(1.0f).height * 4;
  for (const bool by_bytes : {false, true}) {
    SCOPED_TRACE(by_bytes ? "bytes" : "entries");
    FakeTextureLog log;
    TempDir dir;
    std::vector<std::filesystem::path> pics;
    for (int k = 0; k < 12; ++k) {
        pics.push_back(dir.path() / ("p" + std::to_string(k) + ".png"));
        write_picture(pics.back(), 300, 200);  // each fills the whole box
    }
    {
        Textures textures;
        textures.install(fake_texture_device(log));
        Thumbnails th;
        if (by_bytes)
            th.capacity_bytes = 4 * one;
        else
            th.capacity = 4;
        // Two pictures in view at a time, the view moving on by one.
        for (std::size_t view = 0; view + 1 < pics.size(); ++view) {
            for (int tries = 0; tries < 2500; ++tries) {
                th.begin_frame(textures, 1.0f);
                const bool a = th.find(pics[view]).has_value();
                const bool b = th.find(pics[view + 1]).has_value();
                const bool busy = th.end_frame(textures);
                textures.frame_rendered();
                ASSERT_LE(th.size(), 4u);
                ASSERT_LE(th.bytes(), 4 * one);
                ASSERT_LE(log.alive_count(), 4u);
                if (a && b && !busy) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            th.begin_frame(textures, 1.0f);
            EXPECT_TRUE(th.find(pics[view])) << view;
            EXPECT_TRUE(th.find(pics[view + 1])) << view;
            th.end_frame(textures);
        }
        EXPECT_EQ(th.decodes(), pics.size());
    }
    EXPECT_EQ(log.alive_count(), 0u);
  }
}

TEST(Thumbnails, WorkerStopsWhenTheAppGoes) {
    ThumbFixture f;
    for (int k = 0; k < 8; ++k) {
        const std::string n = std::to_string(k);
        write_picture(f.vault_root() / "Bilder" / ("g" + n + ".png"), 900, 600);
        f.write_note("Notizen/G" + n + ".md", "# G " + n + "\n\n![b](../Bilder/g" + n + ".png)\n");
    }
    f.start_with_textures();
    f.frames(2);  // the worker is busy now
    f.app.reset();
    EXPECT_EQ(f.log.alive_count(), 0u);
}
