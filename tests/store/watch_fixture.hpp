#pragma once
// A watched vault: what its scans found, what a fresh open finds, changes
// behind its back, and whether a rescan walked.
#include <fstream>
#include <string>
#include <vector>

#include "vault_fixture.hpp"

namespace qv {

class Watch : public VaultTest {
protected:
    // What a scan found, in order: path, trash flag and body of every note, then the folders.
    static std::vector<std::string> summary(const Vault& v) {
        std::vector<std::string> out;
        for (const Note& n : v.notes)
            out.push_back(v.display_path(n.path) + (n.in_trash ? " (trash)" : "") + " = " + n.body);
        for (const std::string& f : v.folders) out.push_back("folder " + f);
        return out;
    }
    // What a fresh open of the vault finds.
    std::vector<std::string> fresh() {
        Vault v = open();
        return summary(v);
    }
    // Rewrites a file in place (as many editors do) and moves its time on.
    void edit_in_place(const std::string& relative, const std::string& text) {
        {
            std::ofstream out(root / relative, std::ios::binary | std::ios::trunc);
            out << text;
        }
        ASSERT_TRUE(set_modified_time(root / relative, Clock::now() + std::chrono::hours(1)).ok());
    }
    void move(const std::string& from, const std::string& to) {
        fs::create_directories((root / to).parent_path());
        fs::rename(root / from, root / to);
    }
    // Rescans and tells whether that walked.
    static bool rescan_walks(Vault& v) {
        const std::size_t before = v.full_scans;
        v.rescan();
        return v.full_scans != before;
    }
    // Rescans and tells whether that found anything: it walked, or it
    // settled changed files without a walk.
    static bool rescan_finds(Vault& v) {
        const std::size_t before = v.full_scans;
        const RescanChange change = v.rescan();
        return v.full_scans != before || change.any();
    }
};

}  // namespace qv
