// Kills at random moments of saves: a child process saves a note (or the
// settings files) over and over through the real save paths and is killed
// with SIGKILL after a random delay; the vault is then opened as the app
// opens it, and what is on disk must be one complete version.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <random>
#include <thread>

#include "fault_support.hpp"
#include "store/settings.hpp"
#include "store/vault.hpp"

namespace qv::faults {
namespace {

using namespace std::chrono_literals;

struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t mode = 0;
    TimePoint created{};
    bool operator==(const Identity&) const = default;
};
Identity identity_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    auto times = file_times(p);
    return {st.st_dev, st.st_ino, st.st_mode, times ? times->created : TimePoint{}};
}

// Starts a child that runs `setup` once, tells it is ready, and then runs
// `step` with 1, 2, 3 ... until it is killed. Returns its pid once ready.
pid_t start_saver(const std::function<void()>& setup, const std::function<void(unsigned)>& step) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        setup();
        (void)!::write(ready[1], "r", 1);
        for (unsigned i = 1;; ++i) step(i);
    }
    ::close(ready[1]);
    char c;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    return pid;
}

// The child's setup: the vault opened as the app opens it.
std::function<void()> open_into(const fs::path& root, Vault& vault) {
    return [&root, &vault] {
        auto v = Vault::open(root);
        if (!v) ::_exit(2);
        vault = std::move(*v);
    };
}

void kill_after(pid_t pid, std::chrono::microseconds delay) {
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// How long one save of `size` bytes takes here, so that the kills spread
// over whole saves.
std::chrono::microseconds save_time(const fs::path& folder, std::size_t size) {
    Note n = Note::parse(folder / "probe.md", version_text(0, size), {}, {}, false);
    const auto start = std::chrono::steady_clock::now();
    for (unsigned i = 1; i <= 5; ++i) {
        n.body = version_text(i, size);
        (void)n.save();
    }
    (void)remove_file(n.path);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / 5 +
           50us;
}

struct NoteCase {
    const char* name;
    std::size_t size;
    int trials;
};

class KillDuringNoteSave : public ::testing::TestWithParam<NoteCase> {};

TEST_P(KillDuringNoteSave, LeavesOneCompleteVersionAndNoLeftover) {
    const NoteCase c = GetParam();
    TempDir dir;
    const fs::path root = dir.path() / "Tresor", folder = root / "Notizen", file = folder / "Notiz.md";
    ASSERT_TRUE(qv::create_directories(folder));
    ASSERT_TRUE(write_file_safe(file, version_text(0, c.size)));
    ::chmod(file.c_str(), 0640);
    // A hard link elsewhere sees every save: the file is written in place.
    const fs::path link = dir.path() / "Verweis.md";
    ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
    const Identity before = identity_of(file);
    const auto per_save = save_time(folder, c.size);

    std::mt19937 rng(12345);
    std::uniform_int_distribution<long> delay(0, 3 * per_save.count());
    int empty = 0, broken = 0, missing = 0, changed_identity = 0, link_differs = 0, left = 0, listed_extra = 0;
    int journals = 0;
    unsigned newest = 0;
    std::size_t lost = 0;
    const int n = trials(c.trials);
    for (int t = 0; t < n; ++t) {
        Vault child_vault;
        const pid_t pid = start_saver(
            open_into(root, child_vault),
            [&](unsigned i) {
                Note& note = child_vault.notes.front();
                note.body = version_text(newest + i, c.size);
                note.dirty = true;
                (void)note.save();
            });
        ASSERT_GT(pid, 0);
        kill_after(pid, std::chrono::microseconds(delay(rng)));

        journals += leftovers(folder);  // cut short: finished by the open below
        auto v = Vault::open(root);
        ASSERT_TRUE(v.ok()) << v.error();
        const auto text = read_file(file);
        if (!text) {
            ++missing;
            lost += c.size;
        } else if (text->empty()) {
            ++empty;
            lost += c.size;
        } else if (auto version = version_of(*text, c.size)) {
            newest = *version;
        } else {
            ++broken;
            lost += c.size;
        }
        if (v->notes.size() != 1) ++listed_extra;
        if (!(identity_of(file) == before)) ++changed_identity;
        if (read_file(link).value() != read_file(file).value()) ++link_differs;
        left += leftovers(folder);
    }
    report(std::string("kill during a save of ") + c.name + " notes",
           std::to_string(n) + " kills (" + std::to_string(journals) + " cut a save short), " +
               std::to_string(empty) + " empty, " + std::to_string(broken) +
               " truncated or mixed, " + std::to_string(missing) + " missing, " + std::to_string(left) +
               " leftover files, " + std::to_string(listed_extra) + " extra listed, " +
               std::to_string(changed_identity) + " changed identity, " + std::to_string(link_differs) +
               " hard links out of step, newest version " + std::to_string(newest),
           lost);
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(listed_extra, 0);
    EXPECT_EQ(changed_identity, 0);
    EXPECT_EQ(link_differs, 0);
    EXPECT_GT(newest, 0u);  // the kills did land during saves that completed
}

INSTANTIATE_TEST_SUITE_P(Sizes, KillDuringNoteSave,
                         ::testing::Values(NoteCase{"5 KB", 5 * 1024, 100}, NoteCase{"20 KB", 20 * 1024, 150},
                                           NoteCase{"1 MB", 1024 * 1024, 60}),
                         [](const auto& info) { return std::to_string(info.param.size / 1024) + "KiB"; });

// The vault's settings and the per-user configuration are written the same way.
TEST(KillDuringSettingsSave, SettingsAndConfigStayReadable) {
    TempDir dir;
    const fs::path root = dir.path() / "Tresor";
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().c_str());
    ASSERT_TRUE(Vault::open(root).ok());
    const std::string pad(4000, 'x');
    std::mt19937 rng(777);
    std::uniform_int_distribution<long> delay(0, 4000);
    int unreadable_settings = 0, unreadable_config = 0, left = 0;
    std::size_t lost = 0;
    const int n = trials(100);
    for (int t = 0; t < n; ++t) {
        Vault child_vault;
        AppConfig config;
        const pid_t pid = start_saver(
            open_into(root, child_vault),
            [&](unsigned i) {
                child_vault.settings.name = "Tresor " + std::to_string(i) + pad;
                (void)child_vault.save_settings();
                config.add_recent_vault(root / std::to_string(i));
                config.save();
            });
        kill_after(pid, std::chrono::microseconds(delay(rng)));

        auto v = Vault::open(root);
        ASSERT_TRUE(v.ok()) << v.error();
        const auto text = read_file(root / ".quorvel" / "settings.json");
        if (!text || !parse_vault_settings(*text)) {
            ++unreadable_settings;
            lost += text ? text->size() : 0;
        }
        AppConfig::load();  // as every start does
        if (path_taken(dir.path() / "QuorvelWriter" / "config.json")) {
            const auto cfg = read_file(dir.path() / "QuorvelWriter" / "config.json");
            if (!cfg || !parse_app_config(*cfg)) ++unreadable_config;
        }
        left += leftovers(root / ".quorvel") + leftovers(dir.path() / "QuorvelWriter");
    }
    report("kill during settings and config saves",
           std::to_string(n) + " kills, " + std::to_string(unreadable_settings) + " unreadable settings.json, " +
               std::to_string(unreadable_config) + " unreadable config.json, " + std::to_string(left) +
               " leftover files",
           lost);
    EXPECT_EQ(unreadable_settings, 0);
    EXPECT_EQ(unreadable_config, 0);
    EXPECT_EQ(left, 0);
}

}  // namespace
}  // namespace qv::faults
