#include "panels/list_index.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "app/app.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

void mix(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }

// The properties in full; the body is followed by its length and buffer in
// the stamp (a body changes through an edit, which marks the note unsaved, or
// through a save or load, which gives it a new file time).
std::size_t content_hash_of(const Note& n) {
    const std::hash<std::string_view> hs;
    std::size_t h = n.body.size();
    for (const FrontmatterEntry& e : n.frontmatter) {
        mix(h, hs(e.key));
        mix(h, e.value.kind.index());
        if (const auto* t = e.value.as_text()) mix(h, hs(t->text));
        if (const auto* r = e.value.as_raw()) mix(h, hs(r->text));
        if (const auto* l = e.value.as_list()) {
            mix(h, l->items.size());
            for (const std::string& s : l->items) mix(h, hs(s));
        }
    }
    return h;
}

// Path components joined with "/", empty and "." components left out (the
// same component comparison that membership by folder uses).
void append_components(std::string& out, const fs::path& p) {
    for (const auto& c : p) {
        const std::string& s = c.native();
        if (s.empty() || s == ".") continue;
        if (!out.empty() && out.back() != '/') out += '/';
        out += s;
    }
}

std::optional<std::string> relative_key(const fs::path& file, const fs::path& root) {
    auto f = file.begin();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it->empty() || *it == ".") continue;
        while (f != file.end() && (f->empty() || *f == ".")) ++f;
        if (f == file.end() || *f != *it) return std::nullopt;
        ++f;
    }
    std::string out;
    for (; f != file.end(); ++f) {
        const std::string& s = f->native();
        if (s.empty() || s == ".") continue;
        if (!out.empty()) out += '/';
        out += s;
    }
    return out;
}

// `exact`: the path compared by its text; otherwise by its buffer, which is
// enough between commands and rescans (the only places that change paths).
std::size_t path_hash_of(const Note& n) {
    const std::size_t h = std::hash<std::string_view>{}(n.path.native());
    return h ? h : 1;
}

bool same_path_text(const NoteFacts& f, const Note& n, bool exact) {
    const std::string& p = n.path.native();
    if (exact) return f.path_size == p.size() && f.path_hash == path_hash_of(n);
    return f.path_size == p.size() && f.path_data == p.data();
}

bool stamp_matches(const NoteFacts& f, const Note& n) {
    return f.in_trash == n.in_trash && f.modified == n.modified &&
           f.created == n.created && f.dirty == n.dirty && f.last_edit == n.last_edit &&
           f.body_data == n.body.data() && f.body_size == n.body.size() && f.frontmatter_size == n.frontmatter.size();
}

void record_stamp(NoteFacts& f, const Note& n) {
    f.path_hash = path_hash_of(n);
    f.path_data = n.path.native().data();
    f.path_size = n.path.native().size();
    f.in_trash = n.in_trash;
    f.modified = n.modified;
    f.created = n.created;
    f.dirty = n.dirty;
    f.last_edit = n.last_edit;
    f.body_data = n.body.data();
    f.body_size = n.body.size();
    f.frontmatter_size = n.frontmatter.size();
}

struct Change {
    bool any = false;     // anything the lists read
    bool members = false; // what membership and order read
    bool counts = false;  // what the counts and the folder counts read
    bool tags = false;    // what the tag tree reads
};

Change derive(NoteFacts& f, const Note& n, const fs::path& root, std::size_t hash) {
    NoteFacts old = std::move(f);
    f = NoteFacts{};
    record_stamp(f, n);
    f.content_hash = hash;
    f.title = n.title();
    f.lower_title = to_lower(f.title);
    f.body_hash = std::hash<std::string_view>{}(n.body);
    f.open_task = n.has_open_task();
    f.tags = n.tags();
    for (std::size_t k = 0; k < f.tags.size(); ++k) {
        std::string lower = to_lower(f.tags[k]);
        if (lower != f.tags[k] && f.lower_tags_if_other.empty()) f.lower_tags_if_other = f.tags;
        if (!f.lower_tags_if_other.empty()) f.lower_tags_if_other[k] = std::move(lower);
    }
    f.pinned = frontmatter_bool(n.frontmatter, "pinned");
    f.archived = frontmatter_bool(n.frontmatter, "archived");
    f.modified_date = local_date_of(n.modified);
    f.folder_key = relative_key(n.path.parent_path(), root);
    Change c;
    c.tags = old.tags != f.tags || old.in_trash != f.in_trash || old.archived != f.archived;
    c.counts = c.tags || old.pinned != f.pinned || old.open_task != f.open_task ||
               old.folder_key != f.folder_key ||
               !(old.modified_date == f.modified_date);
    c.members = c.counts || old.folder_key != f.folder_key || old.modified != f.modified || old.created != f.created ||
                old.lower_title != f.lower_title;
    c.any = c.members || old.path_hash != f.path_hash || old.title != f.title || old.modified != f.modified ||
            old.created != f.created || old.body_hash != f.body_hash || old.content_hash != f.content_hash;
    return c;
}


inline char ascii_folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

#if defined(__x86_64__) && defined(__GNUC__)
// The loop of find_text thirty-two places at a time, for processors with
// AVX2; `i` moves on to where it stopped.
template <bool Fold, class Same>
__attribute__((target("avx2"))) bool find_text_avx2(const char* h, std::size_t& i, std::size_t starts, const char* nd,
                                                    std::size_t m, const Same& same_from) {
    const std::size_t mid = m / 2;
    const auto case_bit = [](char c) -> char { return Fold && c >= 'a' && c <= 'z' ? 0x20 : 0; };
    const __m256i first = _mm256_set1_epi8(nd[0]), middle = _mm256_set1_epi8(nd[mid]), last = _mm256_set1_epi8(nd[m - 1]);
    const __m256i first_or = _mm256_set1_epi8(case_bit(nd[0])), middle_or = _mm256_set1_epi8(case_bit(nd[mid])),
                  last_or = _mm256_set1_epi8(case_bit(nd[m - 1]));
    for (; i + 32 <= starts; i += 32) {
        const __m256i a = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i)), first_or);
        const __m256i c = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + mid)), middle_or);
        const __m256i b = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + m - 1)), last_or);
        unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(c, middle)), _mm256_cmpeq_epi8(b, last))));
        while (mask) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (same_from(i + bit)) return true;
            mask &= mask - 1;
        }
    }
    return false;
}

bool has_avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// Finds the needle by its first, middle and last byte, sixteen (or thirty-two)
// places at a time.
// `Fold`: the haystack is ASCII whose letters count as lower-cased, and the
// needle holds no upper-case ASCII letter (a letter of it matches both cases).
template <bool Fold>
bool find_text(std::string_view hay, std::string_view needle) {
    const std::size_t m = needle.size(), n = hay.size();
    if (m == 0) return true;
    if (m > n) return false;
    const char* h = hay.data();
    const char* nd = needle.data();
    if (!Fold && m == 1) return std::memchr(h, nd[0], n) != nullptr;
    const auto same_from = [&](std::size_t at) {
        if constexpr (!Fold) return std::memcmp(h + at, nd, m) == 0;
        for (std::size_t k = 0; k < m; ++k)
            if (ascii_folded(h[at + k]) != nd[k]) return false;
        return true;
    };
    const std::size_t starts = n - m + 1;
    std::size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (has_avx2() && find_text_avx2<Fold>(h, i, starts, nd, m, same_from)) return true;
#endif
#if defined(__SSE2__)
    // With folding, a letter's bytes are compared with bit 5 set.
    const auto case_bit_of = [](char c) {
        return Fold && c >= 'a' && c <= 'z' ? _mm_set1_epi8(0x20) : _mm_setzero_si128();
    };
    // The first, the middle and the last byte of the needle.
    const std::size_t mid = m / 2;
    const __m128i first = _mm_set1_epi8(nd[0]), middle = _mm_set1_epi8(nd[mid]), last = _mm_set1_epi8(nd[m - 1]);
    const __m128i first_or = case_bit_of(nd[0]), middle_or = case_bit_of(nd[mid]), last_or = case_bit_of(nd[m - 1]);
    for (; i + 16 <= starts; i += 16) {
        const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i)), first_or);
        const __m128i c = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + mid)), middle_or);
        const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + m - 1)), last_or);
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(c, middle)), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (same_from(i + bit)) return true;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < starts; ++i)
        if (same_from(i)) return true;
    return false;
}

bool contains(std::string_view hay, std::string_view needle) { return find_text<false>(hay, needle); }
bool contains_folded(std::string_view hay, std::string_view needle) { return find_text<true>(hay, needle); }

bool has_tag_path(const std::vector<std::string>& tags, const std::string& tag) {
    for (const std::string& t : tags) {
        if (t == tag) return true;
        if (t.size() > tag.size() && t.compare(0, tag.size(), tag) == 0 && t[tag.size()] == '/') return true;
    }
    return false;
}

bool in_folder_key(const std::optional<std::string>& note_key, const std::string& folder_key) {
    if (!note_key) return false;
    if (folder_key.empty()) return true;
    const std::string& k = *note_key;
    if (k.size() < folder_key.size() || k.compare(0, folder_key.size(), folder_key) != 0) return false;
    return k.size() == folder_key.size() || k[folder_key.size()] == '/';
}

std::string folder_key_of(const std::string& folder_text) {
    std::string key;
    append_components(key, sanitize_relative_path(folder_text));
    return key;
}

// Membership of the list, before the search.
bool member(const ListSelection& sel, const NoteFacts& f, const LocalDate& today, const std::string& folder_key) {
    using K = ListSelection::Kind;
    if (sel.kind == K::Trash) return f.in_trash;
    if (f.in_trash) return false;
    if (sel.kind == K::Archive) return f.archived;
    if (f.archived) return false;
    bool in = false;
    switch (sel.kind) {
        case K::AllNotes: in = true; break;
        case K::Untagged: in = f.tags.empty(); break;
        case K::OpenTasks: in = f.open_task; break;
        case K::Today: in = f.modified_date == today; break;
        case K::Pinned: in = f.pinned; break;
        case K::Tag: in = has_tag_path(f.tags, sel.text); break;
        case K::Folder: in = in_folder_key(f.folder_key, folder_key); break;
        default: break;
    }
    return in;
}

// The bit of the body filter for the three bytes that end with the byte
// last shifted into v: one of 2048.
inline unsigned gram3_of(std::uint64_t v) {
    return static_cast<unsigned>(((v & 0xFFFFFFull) * 0x9E3779B97F4A7C15ull) >> 53);
}
inline std::uint64_t shift_in(std::uint64_t v, char c) { return (v << 8) | static_cast<unsigned char>(c); }

unsigned gram3_bit(const char* p) { return gram3_of(shift_in(shift_in(shift_in(0, p[0]), p[1]), p[2])); }

// The sequences of the lower-cased text; `fold` lower-cases ASCII letters as
// they are read (for a text of ASCII only, where that is all lower-casing does).
void collect_grams(GramBits& g3, std::string_view text, bool fold) {
    g3.fill(0);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        v = shift_in(v, fold ? ascii_folded(text[i]) : text[i]);
        if (i >= 2) {
            const unsigned b = gram3_of(v);
            g3[b >> 6] |= std::uint64_t{1} << (b & 63);
        }
    }
}

bool is_ascii(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        if (w & 0x8080808080808080ull) return false;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

void set_short_text(SearchIndex& si, std::size_t i, const NoteFacts& f) {
    const std::size_t at = si.short_texts.size();
    si.short_texts += f.lower_title;
    for (const std::string& t : f.lower_tags()) {
        si.short_texts += '\0';
        si.short_texts += t;
    }
    si.short_spans[i] = {at, si.short_texts.size() - at};
}

// Note i's body as the search reads it: lower-cased and kept, or (ASCII
// only) the note's own text, folded as it is read.
bool body_contains(const SearchIndex& si, const std::vector<Note>& notes, std::size_t i, std::string_view q) {
    const auto [at, len] = si.lowered_spans[i];
    if (at == SearchIndex::kOwnText) return contains_folded(notes[i].body, q);
    return contains(std::string_view(si.lowered).substr(at, len), q);
}

// Takes in note i's body: its lower-cased copy when it is not ASCII, and the
// bits of its sequences (set in the rows by the caller).
void take_body(SearchIndex& si, std::size_t i, const std::string& body, GramBits& grams) {
    if (si.lowered_spans[i].first != SearchIndex::kOwnText) si.live_lowered_bytes -= si.lowered_spans[i].second;
    if (is_ascii(body)) {
        si.lowered_spans[i] = {SearchIndex::kOwnText, 0};
        collect_grams(grams, body, true);
        return;
    }
    const std::string lower = to_lower(body);
    si.lowered_spans[i] = {si.lowered.size(), lower.size()};
    si.lowered += lower;
    si.live_lowered_bytes += lower.size();
    collect_grams(grams, lower, false);
}

// Brings the search's view up to date with the facts and the notes.
void update_search_index(ListIndex& ix, const std::vector<Note>& notes) {
    SearchIndex& si = ix.search;
    const std::size_t n = std::min(ix.facts.size(), notes.size());
    if (si.built_rev == ix.revision && si.notes == n && !ix.search_rebuild && ix.search_changed.empty()) return;
    if (ix.search_rebuild || si.notes != n) {
        si.notes = n;
        si.words = (n + 63) / 64;
        si.lowered.clear();
        si.lowered.shrink_to_fit();
        si.live_lowered_bytes = 0;
        si.lowered_spans.assign(n, {SearchIndex::kOwnText, 0});
        si.rows.assign(kGramBits * si.words, 0);
        // Sixty-four notes at a time, so that each row is written once per
        // word of notes.
        std::vector<GramBits> block(64);
        for (std::size_t w = 0; w < si.words; ++w) {
            const std::size_t from = w * 64, to = std::min(n, from + 64);
            for (std::size_t i = from; i < to; ++i) take_body(si, i, notes[i].body, block[i - from]);
            for (std::size_t g = 0; g < block[0].size(); ++g)
                for (std::size_t i = from; i < to; ++i)
                    for (std::uint64_t bits = block[i - from][g]; bits; bits &= bits - 1) {
                        const std::size_t b = g * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
                        si.rows[b * si.words + w] |= std::uint64_t{1} << (i - from);
                    }
        }
    } else {
        for (std::size_t i : ix.search_changed) {
            if (i >= n) continue;
            GramBits grams;
            take_body(si, i, notes[i].body, grams);
            const std::uint64_t bit = std::uint64_t{1} << (i % 64);
            for (std::size_t b = 0; b < kGramBits; ++b) {
                std::uint64_t& word = si.rows[b * si.words + i / 64];
                if (grams[b >> 6] >> (b & 63) & 1)
                    word |= bit;
                else
                    word &= ~bit;
            }
        }
        if (si.lowered.size() > 2 * si.live_lowered_bytes + (std::size_t{1} << 20)) {
            std::string packed;
            packed.reserve(si.live_lowered_bytes);
            for (auto& span : si.lowered_spans) {
                if (span.first == SearchIndex::kOwnText) continue;
                const std::size_t at = packed.size();
                packed.append(si.lowered, span.first, span.second);
                span.first = at;
            }
            si.lowered = std::move(packed);
        }
    }
    ix.search_rebuild = false;
    ix.search_changed.clear();
    si.short_texts.clear();
    si.short_spans.assign(n, {0, 0});
    for (std::size_t i = 0; i < n; ++i) set_short_text(si, i, ix.facts[i]);
    si.built_rev = ix.revision;
}

// The filter rows of every three-byte sequence of the query.
void and_rows(std::vector<std::uint64_t>& maybe, const std::vector<std::uint64_t>& rows, std::size_t words,
              const std::string& q) {
    std::vector<unsigned> seen;
    for (std::size_t k = 0; k + 3 <= q.size(); ++k) {
        const unsigned b = gram3_bit(q.data() + k);
        if (std::find(seen.begin(), seen.end(), b) != seen.end()) continue;
        seen.push_back(b);
        const std::uint64_t* row = &rows[b * words];
        for (std::size_t w = 0; w < words; ++w) maybe[w] &= row[w];
    }
}

// The notes of `from` that pass the search, in the same order.
std::vector<std::size_t> search_notes(ListIndex& ix, const std::vector<Note>& notes,
                                      const std::vector<std::size_t>& from, const std::string& query) {
    std::vector<std::size_t> out;
    out.reserve(from.size());
    update_search_index(ix, notes);
    const SearchIndex& si = ix.search;
    // The texts joined by NUL can stand in for the title and the tags only
    // for a query without NUL: no match can then run across two of them.
    if (query.find('\0') != std::string::npos) {
        for (std::size_t i : from) {
            const NoteFacts& f = ix.facts[i];
            bool found = contains(f.lower_title, query) || body_contains(si, notes, i, query);
            for (const std::string& t : f.lower_tags()) found = found || contains(t, query);
            if (found) out.push_back(i);
        }
        return out;
    }
    // The notes whose body may hold the query: every one of its sequences
    // is among the body's (a filter that never leaves out a body holding it).
    std::vector<std::uint64_t> wanted(si.words, 0), maybe, found(si.words, 0);
    for (std::size_t i : from) wanted[i / 64] |= std::uint64_t{1} << (i % 64);
    maybe = wanted;
    and_rows(maybe, si.rows, si.words, query);
    // Titles and tags first; then the bodies left, in the order of the
    // notes, each fetched a few notes ahead (they lie apart on the heap).
    const std::string_view shorts(si.short_texts);
    std::vector<std::size_t> scan;
    for (std::size_t w = 0; w < si.words; ++w)
        for (std::uint64_t bits = wanted[w]; bits; bits &= bits - 1) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
            const auto [at, len] = si.short_spans[i];
            if (contains(shorts.substr(at, len), query))
                found[w] |= std::uint64_t{1} << (i % 64);
            else if (maybe[w] >> (i % 64) & 1)
                scan.push_back(i);
        }
    constexpr std::size_t kAhead = 8;
    for (std::size_t k = 0; k < scan.size(); ++k) {
        if (k + kAhead < scan.size()) {
            const std::size_t j = scan[k + kAhead];
            const char* next = si.lowered_spans[j].first == SearchIndex::kOwnText
                                   ? notes[j].body.data()
                                   : si.lowered.data() + si.lowered_spans[j].first;
            __builtin_prefetch(next);
            __builtin_prefetch(next + 64);
            __builtin_prefetch(next + 128);
        }
        if (k + 2 * kAhead < scan.size()) __builtin_prefetch(&notes[scan[k + 2 * kAhead]].body);
        const std::size_t i = scan[k];
        if (body_contains(si, notes, i, query)) found[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    for (std::size_t i : from)
        if (found[i / 64] >> (i % 64) & 1) out.push_back(i);
    return out;
}

}  // namespace

void note_facts_may_have_changed(App& app) { ++app.notes_epoch; }
void note_path_changed(App& app, std::size_t index) {
    if (app.list_index) app.list_index->touched.push_back(index);
}
void note_changed(App& app, std::size_t index) {
    if (app.list_index) app.list_index->touched.push_back(index);
}
void notes_rescanned(App& app, const RescanChange& change) {
    if (change.relisted) {
        note_facts_may_have_changed(app);
        return;
    }
    for (std::size_t i : change.reloaded) note_changed(app, i);
}

ListIndex& refresh_list_index(const App& app) {
    if (!app.list_index) app.list_index = std::make_shared<ListIndex>();
    ListIndex& ix = *app.list_index;
    if (!app.vault) {
        if (!ix.facts.empty()) {
            ix.facts.clear();
            ix.search_rebuild = true;
            ix.members_all = true;
            ++ix.revision;
            ++ix.members_revision;
            ++ix.counts_revision;
            ++ix.tags_revision;
        }
        return ix;
    }
    const Vault& v = *app.vault;
    const std::vector<Note>& notes = v.notes;
    // Within one frame, with no command run since, the notes are as they were.
    const ImGuiContext* ctx = ImGui::GetCurrentContext();
    const bool in_frame = ctx && ctx->WithinFrameScope;
    if (in_frame && ix.refreshed_frame == ctx->FrameCount && ix.seen_epoch == app.notes_epoch &&
        ix.touched.empty() && ix.facts.size() == notes.size() && ix.notes_data == notes.data() &&
        ix.root.native() == v.root.native())
        return ix;
    ix.refreshed_frame = in_frame ? ctx->FrameCount : -1;
    bool changed = false, members = false, counts = false, tags = false;
    if (ix.root.native() != v.root.native()) {
        ix.root = v.root;
        ix.facts.clear();
        ix.search_rebuild = true;
        ix.members_all = true;
        changed = members = counts = tags = true;
    }
    const bool verify = ix.seen_epoch != app.notes_epoch;
    const bool exact_paths = verify;
    ix.seen_epoch = app.notes_epoch;
    std::vector<std::size_t> touched = std::move(ix.touched);
    ix.touched.clear();
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    const auto was_touched = [&touched](std::size_t i) { return std::binary_search(touched.begin(), touched.end(), i); };
    const bool same_count = ix.facts.size() == notes.size();
    // Every note is looked at after a command, a changed list or another
    // vault; otherwise just the open note and those named as changed.
    const bool every_note = verify || !same_count || changed || ix.notes_data != notes.data();
    ix.notes_data = notes.data();
    std::vector<std::size_t> looked_at;
    if (!every_note) {
        looked_at = touched;
        if (app.editor.open_note_path)
            if (auto open = app.note_index(*app.editor.open_note_path)) looked_at.push_back(*open);
        std::sort(looked_at.begin(), looked_at.end());
        looked_at.erase(std::unique(looked_at.begin(), looked_at.end()), looked_at.end());
    }
    if (every_note) {
        // Notes that moved to another index take their facts along. A few
        // paths changed in place (renames) are simply derived again where they are.
        std::size_t misplaced = 0;
        for (std::size_t i = 0; same_count && i < notes.size() && misplaced <= 16; ++i)
            if (was_touched(i) || !same_path_text(ix.facts[i], notes[i], exact_paths)) ++misplaced;
        if (!same_count || misplaced > 16) {
            std::unordered_map<std::size_t, std::vector<NoteFacts>> by_path;
            by_path.reserve(ix.facts.size());
            for (NoteFacts& f : ix.facts)
                if (f.path_hash) by_path[f.path_hash].push_back(std::move(f));
            std::vector<NoteFacts> next(notes.size());
            for (std::size_t i = 0; i < notes.size(); ++i) {
                auto it = by_path.find(path_hash_of(notes[i]));
                if (it != by_path.end() && !it->second.empty()) {
                    next[i] = std::move(it->second.front());
                    it->second.erase(it->second.begin());
                }
            }
            // The queue of laid-out rows names the old places.
            for (NoteFacts& f : next) f.row.reset();
            ix.rows_with_text.clear();
            ix.facts = std::move(next);
            ix.search_rebuild = true;
            ix.members_all = true;
            ix.row_tops.heights.clear();
            changed = members = counts = tags = true;
        }
    }
    const auto look_at = [&](std::size_t i) {
        const Note& n = notes[i];
        NoteFacts& f = ix.facts[i];
        const bool fresh = f.path_hash == 0;
        bool redo = fresh || was_touched(i) || !same_path_text(f, n, exact_paths) || !stamp_matches(f, n);
        std::size_t hash = f.content_hash;
        if (redo || verify) {
            hash = content_hash_of(n);
            if (!redo && hash != f.content_hash) redo = true;
        }
        if (!redo) return;
        const Change c = derive(f, n, v.root, hash);
        if (i < ix.row_tops.heights.size()) {
            ix.row_tops.heights[i] = -1;  // laid out again when in view
            ix.row_tops.valid = false;
        }
        // The open note comes again with every edit: once in the list is enough.
        if (!ix.search_rebuild && (ix.search_changed.empty() || ix.search_changed.back() != i)) {
            ix.search_changed.push_back(i);
            if (ix.search_changed.size() > 256) ix.search_rebuild = true;
        }
        if (fresh || c.any) changed = true;
        if (fresh || c.members) {
            members = true;
            if (!ix.members_all && (ix.members_changed.empty() || ix.members_changed.back() != i)) {
                ix.members_changed.push_back(i);
                if (ix.members_changed.size() > 64) ix.members_all = true;
            }
        }
        if (fresh || c.counts) counts = true;
        if (fresh || c.tags) tags = true;
    };
    if (every_note) {
        for (std::size_t i = 0; i < notes.size(); ++i) look_at(i);
    } else {
        for (std::size_t i : looked_at)
            if (i < notes.size()) look_at(i);
    }
    if (changed) ++ix.revision;
    if (members) ++ix.members_revision;
    if (counts) ++ix.counts_revision;
    if (tags) ++ix.tags_revision;
    return ix;
}

const ListCounts& list_counts(const App& app, const LocalDate& today) {
    ListIndex& ix = refresh_list_index(app);
    if (ix.counts_rev == ix.counts_revision && ix.counts_day == today) return ix.counts;
    ix.counts_rev = ix.counts_revision;
    ix.counts_day = today;
    ListCounts c;
    ix.folder_counts.clear();
    for (const NoteFacts& f : ix.facts) {
        if (f.in_trash) {
            ++c.trashed;
            continue;
        }
        if (f.archived) {
            ++c.archived;
            continue;
        }
        ++c.all;
        if (f.tags.empty()) ++c.untagged;
        if (f.open_task) ++c.open_tasks;
        if (f.modified_date == today) ++c.today;
        if (f.pinned) ++c.pinned;
        if (f.folder_key) {
            // The note's folder and every folder above it (the root "" included) hold the note.
            const std::string& k = *f.folder_key;
            ++ix.folder_counts[std::string()];
            for (std::size_t p = k.find('/'); p != std::string::npos; p = k.find('/', p + 1))
                ++ix.folder_counts[k.substr(0, p)];
            if (!k.empty()) ++ix.folder_counts[k];
        }
    }
    ix.counts = c;
    return ix.counts;
}

std::size_t folder_note_count(const App& app, const std::string& folder) {
    list_counts(app, local_date_of(Clock::now()));
    return folder_count_lookup(*app.list_index, folder);
}

std::size_t folder_count_lookup(const ListIndex& ix, const std::string& folder) {
    auto it = ix.folder_counts.find(folder_key_of(folder));
    return it == ix.folder_counts.end() ? 0 : it->second;
}

const std::vector<TagNode>& cached_tag_tree(const App& app) {
    ListIndex& ix = refresh_list_index(app);
    if (ix.tags_rev != ix.tags_revision) {
        ix.tags_rev = ix.tags_revision;
        ix.tag_tree = app.vault ? app.vault->tag_tree() : std::vector<TagNode>{};
    }
    return ix.tag_tree;
}

std::vector<std::size_t> visible_notes(const App& app) { return cached_visible_notes(app); }

const std::vector<FolderNode>& cached_folder_tree(const App& app) {
    ListIndex& ix = refresh_list_index(app);
    static const std::vector<std::string> none;
    const std::vector<std::string>& folders = app.vault ? app.vault->folders : none;
    list_counts(app, local_date_of(Clock::now()));
    if (ix.folders_rev != ix.counts_rev || ix.folders_source != folders) {
        ix.folders_rev = ix.counts_rev;
        ix.folders_source = folders;
        ix.folder_tree = collect_folder_children(app, folders, "");
    }
    return ix.folder_tree;
}

const std::vector<std::size_t>& cached_visible_notes(const App& app) {
    ListIndex& ix = refresh_list_index(app);
    if (!app.vault) {
        ix.visible.clear();
        ix.members.clear();
        ix.visible_rev = ~0ull;
        ++ix.visible_version;
        return ix.visible;
    }
    const LocalDate today = local_date_of(Clock::now());
    const std::string query = prepare_query(app.search_query);
    const std::string& sort_by = app.vault->settings.sort_by;
    const bool same_members = ix.visible_rev == ix.members_revision && ix.visible_day == today &&
                              ix.visible_selection == app.selection && ix.visible_sort == sort_by &&
                              ix.visible_rev != ~0ull;
    // The last search result holds while no fact changed at all.
    const bool same_texts = same_members && ix.visible_text_rev == ix.revision;
    if (same_texts && ix.visible_query == query) return ix.visible;
    const auto& F = ix.facts;
    // Display order: pinned first, then by the chosen key, ties in discovery
    // order (what a stable sort of the members gives).
    const bool by_title = sort_by == "title";
    const bool by_created = sort_by == "created";
    const auto time_of = [&](std::size_t i) { return (by_created ? F[i].created : F[i].modified).time_since_epoch().count(); };
    const auto before = [&](std::size_t a, std::size_t b) {
        if (F[a].pinned != F[b].pinned) return F[a].pinned;
        if (by_title) {
            if (F[a].lower_title != F[b].lower_title) return F[a].lower_title < F[b].lower_title;
        } else if (time_of(a) != time_of(b)) {
            return time_of(a) > time_of(b);
        }
        return a < b;
    };
    const std::string folder_key =
        app.selection.kind == ListSelection::Kind::Folder ? folder_key_of(app.selection.text) : std::string();
    const bool same_list = ix.visible_day == today && ix.visible_selection == app.selection &&
                           ix.visible_sort == sort_by && ix.visible_rev != ~0ull;
    if (!same_members && same_list && !ix.members_all) {
        // A few notes changed: each leaves the list and, when it still
        // belongs, goes back in at its place.
        std::vector<std::size_t>& m = ix.members;
        std::vector<std::size_t> changed = std::move(ix.members_changed);
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        m.erase(std::remove_if(m.begin(), m.end(),
                               [&](std::size_t i) { return std::binary_search(changed.begin(), changed.end(), i); }),
                m.end());
        for (std::size_t i : changed)
            if (i < F.size() && member(app.selection, F[i], today, folder_key))
                m.insert(std::upper_bound(m.begin(), m.end(), i, before), i);
        ix.members_changed.clear();
        ix.visible_rev = ix.members_revision;
        ix.visible_query.clear();
        ix.visible = ix.members;
        ++ix.visible_version;
    } else if (!same_members) {
        // The members in display order: filtering this list keeps its order,
        // so a new search needs no sort.
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < F.size(); ++i)
            if (member(app.selection, F[i], today, folder_key)) out.push_back(i);
        // Sort keys side by side, so the sort touches no note.
        struct Key {
            bool pinned;
            TimePoint::rep time;
            const std::string* title;
            std::size_t index;
        };
        std::vector<Key> keys;
        keys.reserve(out.size());
        for (std::size_t i : out) keys.push_back({F[i].pinned, time_of(i), &F[i].lower_title, i});
        if (by_title) {
            std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
                if (a.pinned != b.pinned) return a.pinned;
                return *a.title < *b.title;
            });
        } else {
            std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
                if (a.pinned != b.pinned) return a.pinned;
                return a.time > b.time;
            });
        }
        for (std::size_t k = 0; k < keys.size(); ++k) out[k] = keys[k].index;
        ix.members = std::move(out);
        ix.members_changed.clear();
        ix.members_all = false;
        ix.visible_rev = ix.members_revision;
        ix.visible_day = today;
        ix.visible_selection = app.selection;
        ix.visible_sort = sort_by;
        ix.visible_query.clear();
        ix.visible = ix.members;
        ++ix.visible_version;
    }
    if (query.empty()) {
        ix.visible_query.clear();
        ix.visible_text_rev = ix.revision;
        if (ix.visible != ix.members) {
            ix.visible = ix.members;
            ++ix.visible_version;
        }
        return ix.visible;
    }
    // A query that contains the last one finds only notes the last one found.
    const bool narrower = same_texts && !ix.visible_query.empty() && query.find(ix.visible_query) != std::string::npos;
    const std::vector<std::size_t>& from = narrower ? ix.visible : ix.members;
    std::vector<std::size_t> out = search_notes(ix, app.vault->notes, from, query);
    ix.visible_query = query;
    ix.visible_text_rev = ix.revision;
    if (out != ix.visible) {
        ix.visible = std::move(out);
        ++ix.visible_version;
    }
    return ix.visible;
}

}  // namespace qv
