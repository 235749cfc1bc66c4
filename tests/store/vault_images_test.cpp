// Pasted and imported images in the vault's image folder.
#include <sys/stat.h>

#include "store/image_codec.hpp"
#include "store/timefmt.hpp"
#include "vault_fixture.hpp"

namespace qv {
namespace {

using Images = VaultTest;

// Byte i holds i * 7 modulo 256, so neighbouring bytes differ and a swapped channel or row shows
// up; index 37 gives 259, which wraps to 3. A byte depends on its index alone, so pixels(450)
// begins with exactly the bytes of pixels(400).
std::vector<std::uint8_t> pixels(std::size_t n) {
    std::vector<std::uint8_t> p(n);
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(i * 7);
    return p;
}

TEST_F(Images, PastedPicturesAreNumberedWithinTheSameSecond) {
    Vault v = open();
    auto a = v.save_clipboard_image(10, 10, pixels(400));
    // A 10 × 10 picture at 4 bytes a pixel needs 400 bytes, so 50 of these are surplus.
    auto b = v.save_clipboard_image(10, 10, pixels(450));  // longer than needed: the first 400 bytes
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    EXPECT_EQ(a->parent_path(), root / "Bilder");
    const std::string name = a->filename().string();
    // Just the length is compared with the sample name, as the real digits depend on the clock.
    ASSERT_EQ(name.size(), std::string("Bild 2024-05-01 14-03-22.png").size()) << name;
    EXPECT_TRUE(name.starts_with("Bild ")) << name;
    // Within the same second the second name carries " 1"; else it has its own time.
    if (b->filename().string().size() != name.size()) {
        // The last four characters are ".png"; the number goes between the time and the extension.
        EXPECT_EQ(b->filename().string(), name.substr(0, name.size() - 4) + " 1.png");
    }
    // Decodes the second file, the one made from the over-long buffer, so the comparison below
    // shows that the surplus bytes left no trace.
    auto decoded = decode_image_rgba(*read_file(*b));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->width, 10u);
    EXPECT_EQ(decoded->pixels, pixels(400));
}

TEST_F(Images, NameClashInTheSameSecondIsForced) {
    Vault v = open();
    // Take the plain names of this and the next seconds, however the clock moves meanwhile.
    fs::create_directories(root / "Bilder");
    const TimePoint now = Clock::now();
    // Blocks five names, from now to now + 4 s. The save has to fall in that window; later than
    // that its plain name would be free and the " 1" check would fail.
    for (int s = 0; s < 5; ++s)
        write_file_safe(root / "Bilder" / ("Bild " + format_local(now + std::chrono::seconds(s), "%Y-%m-%d %H-%M-%S") + ".png"),
                        "alt");
    auto r = v.save_clipboard_image(1, 1, pixels(4));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->stem().string().ends_with(" 1")) << *r;
    // The clash must be solved by a new name alone, so each file that was there before still has
    // its old content.
    for (const auto& e : fs::directory_iterator(root / "Bilder"))
        if (e.path() != *r) {
            EXPECT_EQ(*read_file(e.path()), "alt");
        }
}

TEST_F(Images, InvalidPictureDataWritesNothing) {
    Vault v = open();
    // One byte short of the 10 × 10 × 4 = 400 needed.
    auto shortbuf = v.save_clipboard_image(10, 10, pixels(399));
    ASSERT_FALSE(shortbuf.ok());
    EXPECT_EQ(shortbuf.error(), kInvalidImageData);
    // With 0x80000000 the product is 2^64, which wraps to 0 in 64 bits; with 0xFFFFFFFF it wraps
    // to 4 in 32 bits. Either wrapped size would make the 16 bytes here look like enough.
    for (std::uint32_t side : {0xFFFFFFFFu, 0x80000000u}) {  // width × 4 × height overflows
        auto overflow = v.save_clipboard_image(side, side, pixels(16));
        ASSERT_FALSE(overflow.ok());
        EXPECT_EQ(overflow.error(), kInvalidImageData);
    }
    // This overload of is_empty throws for a missing path, so the image folder has to exist here
    // although no picture was saved.
    EXPECT_TRUE(fs::is_empty(root / "Bilder"));
    // A plain file now has the name of the image folder. The picture itself is valid this time, so
    // the refusal comes from the folder.
    put("Bilder2", "Datei");
    v.settings.image_folder = "Bilder2";
    EXPECT_FALSE(v.save_clipboard_image(1, 1, pixels(4)).ok());
}

TEST_F(Images, ImportCopiesWithLowerCaseExtensionAndFreeName) {
    fs::create_directories(dir.path() / "a");
    fs::create_directories(dir.path() / "b");
    write_file_safe(dir.path() / "a" / "Urlaub.JPG", "jpeg 1");
    write_file_safe(dir.path() / "b" / "Urlaub.jpg", "jpeg 2");
    write_file_safe(dir.path() / "ohne", "irgendwas");
    write_file_safe(dir.path() / "a" / "Wie: so?.png", "png");
    Vault v = open();
    auto first = v.import_image_file(dir.path() / "a" / "Urlaub.JPG");
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(*first, root / "Bilder" / "Urlaub.jpg");
    EXPECT_EQ(get("Bilder/Urlaub.jpg"), "jpeg 1");
    // The clash is with the stored name, not the source name: "Urlaub.JPG" already became
    // "Urlaub.jpg", so this one gets " 1" before its extension.
    auto second = v.import_image_file(dir.path() / "b" / "Urlaub.jpg");
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*second, root / "Bilder" / "Urlaub 1.jpg");
    // A name without an extension gets ".png". The content is no picture at all, so an import
    // copies bytes without decoding them.
    auto bare = v.import_image_file(dir.path() / "ohne");
    ASSERT_TRUE(bare.ok());
    EXPECT_EQ(*bare, root / "Bilder" / "ohne.png");
    auto odd = v.import_image_file(dir.path() / "a" / "Wie: so?.png");
    ASSERT_TRUE(odd.ok());
    EXPECT_EQ(odd->parent_path(), root / "Bilder");  // never leaves the image folder
    EXPECT_EQ(get("Bilder/" + odd->filename().string()), "png");
}

TEST_F(Images, ImportOfAnImageInsideTheImageFolderCopiesNothing) {
    put("Bilder/Reise/a.png", "a");
    Vault v = open();
    // Taken after open(), so that anything opening the vault creates does not count as a change.
    const std::string before = snapshot();
    auto r = v.import_image_file(root / "Bilder" / "Reise" / "a.png");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, root / "Bilder" / "Reise" / "a.png");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Images, ImportFailuresAreReported) {
    Vault v = open();
    EXPECT_FALSE(v.import_image_file(dir.path() / "gibt-es-nicht.png").ok());
    fs::create_directories(dir.path() / "Ordner.png");
    // A matching extension is not enough: this is a folder.
    EXPECT_FALSE(v.import_image_file(dir.path() / "Ordner.png").ok());
    // A plain open of a FIFO for reading waits until something opens it for writing, which nothing
    // does here. An import that did so would hang the test instead of failing it.
    mkfifo((dir.path() / "rohr.png").c_str(), 0644);
    EXPECT_FALSE(v.import_image_file(dir.path() / "rohr.png").ok());  // and does not block
    EXPECT_TRUE(fs::is_empty(root / "Bilder"));
}

TEST_F(Images, EmptyImageFolderSettingMeansTheRoot) {
    write_file_safe(dir.path() / "x.png", "x");
    Vault v = open();
    // The setting is changed on the open vault and has to apply to the next import without
    // reopening.
    v.settings.image_folder = "";
    auto r = v.import_image_file(dir.path() / "x.png");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, root / "x.png");
}

}  // namespace
}  // namespace qv
