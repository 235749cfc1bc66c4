// Which notes a list holds, the search, the orders, the counts and the titles.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "app/app_fixture.hpp"
#include "panels/list_index.hpp"
#include "panels/lists.hpp"
#include "panels/note_rows.hpp"
#include "panels/sidebar.hpp"

using namespace qv;
using K = ListSelection::Kind;

namespace {

// Checks which notes the lists show and in what order, along with the search, counts, titles and
// date texts. The short tests write a few notes and compare with fixed results. The long ones
// change notes, queries and selections at random or step by step, and compare the app's kept
// results with reference functions that go through every note anew. Lists are vectors of indices
// into app->vault->notes, so they hold just until that vector changes; this helper turns them into
// titles in the same order.
std::vector<std::string> titles(const App& app, const std::vector<std::size_t>& list) {
    std::vector<std::string> out;
    for (std::size_t i : list) out.push_back(app.vault->notes[i].title());
    return out;
}

// Keeps the order of the list, so the membership tests sort the result while the order tests
// compare it as it is.
std::vector<std::string> visible_titles(const App& app) { return titles(app, visible_notes(app)); }

// The plain definition: every note tested, a stable sort with compare_notes.
std::vector<std::size_t> reference_visible(const App& app) {
    std::vector<std::size_t> out;
    // The day is taken once, so that every note in this pass is measured against the same one.
    const LocalDate today = local_date_of(Clock::now());
    // note_in_list gets the query in its prepared form, trimmed and in lower case, so this is done
    // once before the loop.
    const std::string q = prepare_query(app.search_query);
    for (std::size_t i = 0; i < app.vault->notes.size(); ++i)
        if (note_in_list(app.selection, app.vault->notes[i], today, app.vault->root, q)) out.push_back(i);
    // Indices are collected in rising order and the sort is stable, so notes that compare equal
    // keep their vault order. The tests compare index by index, which makes the order of ties part
    // of the result.
    std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
        return compare_notes(app.vault->settings.sort_by, app.vault->notes, a, b);
    });
    return out;
}

// Writes notes with a set age. The default of ten days keeps a note out of the list for today
// unless a test asks for 0. The time is set after writing, because writing stamps the file with
// the current time.
struct ListsFixture : AppFixture {
    void write(const std::string& rel, const std::string& text, int days_ago = 10) {
        const auto p = write_note(rel, text);
        set_modified_time(p, Clock::now() - std::chrono::hours(24 * days_ago));
    }
    // Hides the pointer of the same name in the base class and dereferences it, so start() must
    // have run.
    App& app() { return *AppFixture::app; }
};

}  // namespace

TEST(Lists, MembershipOfTheNineSelections) {
    ListsFixture f;
    f.write("Notizen/plain.md", "# Plain\ntext\n");
    f.write("Notizen/task.md", "---\ntags: [projekt/buch]\n---\n# Task\n- [ ] offen\n");
    f.write("Notizen/projekte.md", "---\ntags: [projekte]\n---\n# Projekte\n");
    f.write("Notizen/pinned.md", "---\npinned: ja\n---\n# Pinned\n");
    f.write("Notizen/archived.md", "---\narchived: true\ntags: [projekt]\n---\n# Archived\n");
    f.write(".trash/trashed.md", "---\narchived: true\n---\n# Trashed\n");
    f.write("Rezepte/Italien/pasta.md", "# Pasta\n");
    f.write("Rezepte alt/alt.md", "# Alt\n");
    f.write("Notizen/today.md", "# Today\n", 0);
    f.start();
    // Sets the selection and sorts the titles, which leaves membership as the one thing compared.
    const auto in = [&](ListSelection s) {
        f.app().selection = s;
        auto v = visible_titles(f.app());
        std::sort(v.begin(), v.end());
        return v;
    };
    using V = std::vector<std::string>;
    // The trashed note is also marked archived, yet it shows up here and not in the archive: the
    // trash comes first.
    EXPECT_EQ(in(ListSelection::of(K::Trash)), (V{"Trashed"}));
    EXPECT_EQ(in(ListSelection::of(K::Archive)), (V{"Archived"}));
    EXPECT_EQ(in(ListSelection::all_notes()), (V{"Alt", "Pasta", "Pinned", "Plain", "Projekte", "Task", "Today"}));
    // The seven notes of the general list less Task and Projekte, which have tags.
    EXPECT_EQ(in(ListSelection::of(K::Untagged)), (V{"Alt", "Pasta", "Pinned", "Plain", "Today"}));
    EXPECT_EQ(in(ListSelection::of(K::OpenTasks)), (V{"Task"}));
    EXPECT_EQ(in(ListSelection::of(K::Today)), (V{"Today"}));
    EXPECT_EQ(in(ListSelection::of(K::Pinned)), (V{"Pinned"}));
    // A tag list matches at "/" boundaries; the archived note is left out.
    EXPECT_EQ(in(ListSelection::tag("projekt")), (V{"Task"}));
    // Task has just "projekt/buch" and is found by the parent tag as well. "projekte" merely
    // starts with the same letters and stays out.
    EXPECT_EQ(in(ListSelection::tag("projekt/buch")), (V{"Task"}));
    // A folder list matches by whole components, sub-folders included.
    EXPECT_EQ(in(ListSelection::folder("Rezepte")), (V{"Pasta"}));
    EXPECT_EQ(in(ListSelection::folder("Rezepte alt")), (V{"Alt"}));
    EXPECT_EQ(in(ListSelection::folder(" Rezepte / Italien ")), (V{"Pasta"}));
    EXPECT_EQ(in(ListSelection::folder("Rezepte/../Italien")), (V{"Pasta"}));  // ".." pieces are dropped
    // "Rezept" is the beginning of a folder name but no whole component, so it matches nothing.
    EXPECT_EQ(in(ListSelection::folder("Rezept")), (V{}));
    // Counts agree with the lists.
    const ListCounts c = list_counts(f.app(), local_date_of(Clock::now()));
    // 7 in the general list, 5 of them untagged, and one note in each of the other five lists
    // checked above.
    EXPECT_EQ(c, (ListCounts{7, 5, 1, 1, 1, 1, 1}));
    EXPECT_EQ(folder_note_count(f.app(), "Rezepte"), 1u);
    // Six files outside the trash lie in this folder, but the archived one is not counted.
    EXPECT_EQ(folder_note_count(f.app(), "Notizen"), 5u);
}

TEST(Lists, SearchTrimsLowerCasesAndLooksAtTitleBodyTags) {
    ListsFixture f;
    f.write("Notizen/a.md", "# Mein buch\n");
    f.write("Notizen/b.md", "# Zwei\nEIN BUCH hier\n");
    f.write("Notizen/c.md", "---\ntags: [Buch/Roman]\n---\n# Drei\n");
    f.write("Notizen/d.md", "---\nautor: Buch\n---\n# Straße\n");
    f.start();
    App& app = f.app();
    // Goes through the same list as the screen does, with just the query changed; sorting takes
    // the order out of the comparison.
    const auto found = [&](const std::string& q) {
        app.search_query = q;
        auto v = visible_titles(app);
        std::sort(v.begin(), v.end());
        return v;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(found("  Buch "), (V{"Drei", "Mein buch", "Zwei"}));  // other properties are not searched
    // Lower case turns this into "strasse", which is not the same text as "straße". The capital ẞ
    // in the next query does become ß and matches.
    EXPECT_EQ(found("STRASSE"), (V{}));
    EXPECT_EQ(found("STRAẞE"), (V{"Straße"}));
    // Nothing is left after trimming, and an empty query lets all four notes through.
    EXPECT_EQ(found("   ").size(), 4u);
    EXPECT_EQ(found("ein buch"), (V{"Mein buch", "Zwei"}));  // a plain substring test
}

TEST(Lists, OrdersPutPinnedFirstAndKeepTies) {
    ListsFixture f;
    f.write("Notizen/1.md", "# apfel\n", 3);
    f.write("Notizen/2.md", "# Apfelkuchen\n", 1);
    f.write("Notizen/3.md", "# Apfel\n", 2);
    // Pinned, yet the oldest note and the last by title, so it would come last in both orders if
    // the pin did not win.
    f.write("Notizen/4.md", "---\npinned: true\n---\n# Zitrone\n", 5);
    f.start();
    App& app = f.app();
    using V = std::vector<std::string>;
    app.vault->settings.sort_by = "title";
    // "apfel" and "Apfel" are equal when case is ignored, so they keep their vault order, although
    // the second one is newer.
    EXPECT_EQ(visible_titles(app), (V{"Zitrone", "apfel", "Apfel", "Apfelkuchen"}));
    app.vault->settings.sort_by = "modified";
    EXPECT_EQ(visible_titles(app), (V{"Zitrone", "Apfelkuchen", "Apfel", "apfel"}));
    // An unknown order gives the same result as "modified".
    app.vault->settings.sort_by = "irgendwas";
    EXPECT_EQ(visible_titles(app), (V{"Zitrone", "Apfelkuchen", "Apfel", "apfel"}));
}

// The kept facts give exactly the plain definition, also after notes change
// in memory behind the signs the cache looks at.
TEST(Lists, CachedListEqualsThePlainDefinition) {
    ListsFixture f;
    // The fixed seed makes a failure repeatable.
    std::mt19937 rng(7);
    const char* tags[] = {"projekt", "projekt/buch", "privat", "Buch/Roman"};
    for (int i = 0; i < 60; ++i) {
        std::string fm = "---\n";
        if (rng() % 2) fm += std::string("tags: [") + tags[rng() % 4] + "]\n";
        if (rng() % 5 == 0) fm += "pinned: yes\n";
        if (rng() % 7 == 0) fm += "archived: ja\n";
        fm += "---\n";
        // About two thirds of the notes go to "Notizen". The rest are split between a nested
        // folder and one whose name just starts like "Rezepte"; the next line sends about one note
        // in nine to the trash instead.
        const std::string folder = rng() % 3 ? "Notizen/" : (rng() % 2 ? "Rezepte/Italien/" : "Rezepte alt/");
        const std::string place = rng() % 9 == 0 ? ".trash/" : folder;
        // With 60 notes and 20 numbers some titles must repeat, so ties are certain. The query
        // "titel 1" also matches "Titel 10" to "Titel 19". Ages of 0 to 2 days put notes on both
        // sides of today.
        f.write(place + "n" + std::to_string(i) + ".md",
                fm + "# Titel " + std::to_string(rng() % 20) + "\n" + (rng() % 4 ? "- [ ] task\n" : "Text Buch\n"),
                static_cast<int>(rng() % 3));
    }
    f.start();
    App& app = f.app();
    const ListSelection sels[] = {ListSelection::all_notes(),     ListSelection::of(K::Untagged),
                                  ListSelection::of(K::OpenTasks), ListSelection::of(K::Today),
                                  ListSelection::of(K::Pinned),    ListSelection::of(K::Archive),
                                  ListSelection::of(K::Trash),     ListSelection::tag("projekt"),
                                  ListSelection::folder("Rezepte")};
    // Runs 3 orders, 3 queries and 9 selections, 81 comparisons in all. A failing ASSERT leaves
    // just this lambda, so the test goes on with the next change.
    const auto check_all = [&] {
        for (const char* sort : {"modified", "created", "title"})
            for (const char* q : {"", "buch", "titel 1"})
                for (const ListSelection& s : sels) {
                    // The three values are set directly, without an action, so visible_notes has
                    // to notice by itself that its kept list is for another question.
                    app.vault->settings.sort_by = sort;
                    app.search_query = q;
                    app.selection = s;
                    ASSERT_EQ(visible_notes(app), reference_visible(app)) << sort << " " << q << " " << list_title(s);
                }
    };
    check_all();
    // A frontmatter change that keeps the property count, as a command does.
    Note& n = app.vault->notes[3];
    n.frontmatter = parse_frontmatter("pinned: true\ntags: [privat]\n");
    // Announces the direct change of the properties. The body edit further down does without this
    // call: it marks the open note as dirty, as the editor would.
    note_facts_may_have_changed(app);
    check_all();
    // An unsaved edit of the body, in the editor.
    app.open_note(app.vault->notes[5].path);
    // Index 5 is read again after opening the note, and the edit goes straight into the stored
    // note, not into a copy.
    Note& m = app.vault->notes[5];
    m.body = "# Neu Buch\n";
    m.dirty = true;
    check_all();
    // A note removed shifts the others.
    app.vault->notes.erase(app.vault->notes.begin());
    // Each remaining note now has an index one lower than before, including the open one. The
    // references n and m are no longer valid after the erase and must not be used from here on.
    check_all();
}

// Searches as they are typed, narrowed and widened, with bodies edited and
// paths renamed in between, give exactly the plain definition: the kept
// members, the narrowing from the last query and the sequence filter of the
// bodies never drop or add a note.
TEST(Lists, CachedSearchEqualsThePlainDefinition) {
    ListsFixture f;
    std::mt19937 rng(11);
    // Brackets and braces are in here because "[" and "{" differ by the same single bit as "K" and
    // "k". A lower-casing that just sets this bit would find "{kap" in "[Kap]".
    const char* words[] = {"kapitel", "garten", "Budget", "Äpfel", "straße", "zz", "notiz", "ab", "c", "[Kap]", "{zz}"};
    const char* tags[] = {"projekt/Buch", "privat", "gar", "ten", "Äpfel"};
    for (int i = 0; i < 80; ++i) {
        std::string fm = "---\n";
        if (rng() % 3) fm += std::string("tags: [") + tags[rng() % 5] + ", " + tags[rng() % 5] + "]\n";
        if (rng() % 6 == 0) fm += "pinned: yes\n";
        fm += "---\n";
        std::string body = std::string("# ") + words[rng() % 11] + " " + words[rng() % 11] + "\n";
        // Up to 39 words, about one in five joined to the next without a space, so that queries
        // such as "kapitelnotiz" can match across two words.
        for (int w = 0, n = static_cast<int>(rng() % 40); w < n; ++w) body += std::string(words[rng() % 11]) + (rng() % 5 ? " " : "");
        f.write((rng() % 2 ? "Notizen/" : "Rezepte/") + std::string("n") + std::to_string(i) + ".md", fm + body + "\n",
                static_cast<int>(rng() % 3));
    }
    // A title ending and a tag starting with the two halves of a query.
    f.write("Notizen/grenze.md", "---\ntags: [ten]\n---\n# Im gar\n");
    f.start();
    App& app = f.app();
    // Sets the query and compares at once, so the kept result of one call is the starting point
    // for the next. The order of the calls is therefore part of the test.
    const auto check = [&](const std::string& q) {
        app.search_query = q;
        ASSERT_EQ(visible_notes(app), reference_visible(app)) << '"' << q << '"' << " in " << list_title(app.selection);
    };
    // These change case, run over word ends and carry spaces. "gar\nten" is meant for the note
    // written last, whose title ends in "gar" and whose tag is "ten": the two must count as a
    // match just when the plain definition says so.
    const std::string typed[] = {"garten budget", "kapitelnotiz", "äpfel", "STRASSE", "straße", "zzz", "gar\nten",
                                 "garten", " c ", "budgetä", "[kap]", "{zz", "{kap"};
    for (const ListSelection& s : {ListSelection::all_notes(), ListSelection::tag("projekt"), ListSelection::folder("Rezepte")}) {
        app.selection = s;
        // Steps are bytes, not characters. The "ä" in "äpfel" takes two bytes, so the first prefix
        // is half a character, and both sides still have to agree on it.
        for (const std::string& word : typed) {
            // Typed one byte at a time, then taken back.
            for (std::size_t k = 0; k <= word.size(); ++k) check(word.substr(0, k));
            // Counts down from size - 1 to 0; testing before the decrement keeps the unsigned
            // index from wrapping. For "zzz" this asks for "zz", "z" and then the empty query.
            for (std::size_t k = word.size(); k-- > 0;) check(word.substr(0, k));
        }
        check("garten");
        // Every note with "garten" also has "ten", but not the other way round, so filtering the
        // previous result would lose notes.
        check("ten");  // wider than the last query
        check("gar");
    }
    app.selection = ListSelection::all_notes();
    check("garten");
    // A body edited in the editor while the search stands, then edited back.
    app.open_note(app.vault->notes[4].path);
    Note& n = app.vault->notes[4];
    // A copy, since the body itself is about to change and has to be put back exactly.
    const std::string kept = n.body;
    n.body += "\nneuer gartenzaun\n";
    n.dirty = true;
    // Extends the standing query "garten" after the edit. If the note had no "garten" before, it
    // is not among the members found last, and narrowing from those alone would miss it.
    check("gartenz");
    check("gartenza");
    n.body = kept;
    // The query is the same as in the last check and just the body has changed back, so a result
    // kept by query alone would still hold this note.
    check("gartenza");
    check("garten");
    // Saved, and another note's file renamed in place.
    ASSERT_TRUE(n.save());
    const std::filesystem::path old_path = app.vault->notes[7].path;
    // Saves another note through the app, which may touch its path, while the search stands; the
    // two queries after it must not rely on facts kept from before.
    app.save_note(7);
    check("gartenza");
    check("notiz");
    // A query with NUL looks at the title and the tags one by one.
    check(std::string("gar\0ten", 7));
    // Notes removed and added shift every index.
    app.vault->notes.erase(app.vault->notes.begin() + 2);
    // The notes behind the removed one have moved down by one, so kept indices would now point at
    // their neighbours. The reference n must not be used after the erase.
    check("notiz");
    // Trimming makes this the same query as the one before, so the result has to stay the same.
    check("notiz ");
    note_facts_may_have_changed(app);
    check("kapitel");
    (void)old_path;
}

TEST(Lists, TitlesOfTheLists) {
    // Tags and folders show just their last component, as in "#buch" and "Italien"; the "#" keeps
    // a tag apart from a folder of that name. The general list and the folder "Notizen" share a
    // title, so a title does not identify a selection.
    const std::pair<ListSelection, std::string> cases[] = {
        {ListSelection::all_notes(), "Notizen"},        {ListSelection::of(K::Untagged), "Ohne Tags"},
        {ListSelection::of(K::OpenTasks), "Aufgaben"},  {ListSelection::of(K::Today), "Heute"},
        {ListSelection::of(K::Pinned), "Angeheftet"},   {ListSelection::of(K::Archive), "Archiv"},
        {ListSelection::of(K::Trash), "Papierkorb"},    {ListSelection::tag("projekt/buch"), "#buch"},
        {ListSelection::tag("idee"), "#idee"},          {ListSelection::folder("Rezepte/Italien"), "Italien"},
        {ListSelection::folder("Notizen"), "Notizen"},
    };
    for (const auto& [sel, title] : cases) EXPECT_EQ(list_title(sel), title);
}

TEST(Lists, TagIcons) {
    // Case must not matter, umlauts included: "BÄREN" gets an animal icon like "Hunde". "Urlaub
    // 2024" shows that a name may hold more than the deciding word, and "Bücher" and "idee" share
    // the plain label.
    const std::pair<const char*, const char*> cases[] = {
        {"Urlaub 2024", "✈"}, {"Bücher", "🏷"},   {"Projekte", "💼"}, {"Arbeit", "💼"}, {"Hunde", "🐾"},
        {"BÄREN", "🐾"},      {"Familie", "👪"}, {"roman", "📖"},    {"dev", "💻"},    {"Kochen", "🍴"},
        {"idee", "🏷"},       {"Unikram", "🎓"},
    };
    for (const auto& [name, icon] : cases) EXPECT_EQ(tag_icon(name), icon) << name;
}

TEST(Lists, DateTexts) {
    // Built from local calendar values so that the test holds in any time zone.
    const auto at = [](int y, int mo, int d, int h, int mi) {
        std::tm tm{};
        // std::tm counts years from 1900 and months from 0, so June 2024 is stored as 124 and 5.
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        // A negative value lets mktime find out whether summer time applies on that day; a fixed 0
        // would shift summer times by an hour in some zones.
        tm.tm_isdst = -1;
        return Clock::from_time_t(std::mktime(&tm));
    };
    using std::chrono::seconds;
    const TimePoint now = at(2024, 6, 15, 14, 5);
    EXPECT_EQ(note_date_text(now - seconds(30), now), "Gerade eben");
    // The limit lies between 89 and 90 seconds. Ninety seconds before 14:05:00 is 14:03:30, which
    // is shown as 14:03 with the seconds cut off.
    EXPECT_EQ(note_date_text(now - seconds(89), now), "Gerade eben");
    EXPECT_EQ(note_date_text(now - seconds(90), now), "Heute, 14:03");
    EXPECT_EQ(note_date_text(at(2024, 6, 15, 14, 3), now), "Heute, 14:03");
    // A time slightly ahead of now is not "Gerade eben" but gets its clock time.
    EXPECT_EQ(note_date_text(now + seconds(60), now), "Heute, 14:06");
    // Just 15 minutes apart, but midnight lies between them: the calendar day decides, not the
    // number of hours.
    EXPECT_EQ(note_date_text(at(2024, 6, 14, 23, 50), at(2024, 6, 15, 0, 5)), "Gestern");
    EXPECT_EQ(note_date_text(at(2024, 3, 3, 9, 0), now), "3. März");
    // Within the current year the month is written out and the year left off. In another year the
    // month is shortened and the year added.
    EXPECT_EQ(note_date_text(at(2023, 10, 14, 9, 0), now), "14. Okt. 2023");
    // Yesterday is tested before the year, so the turn of the year does not bring out the long
    // form.
    EXPECT_EQ(note_date_text(at(2023, 12, 31, 12, 0), at(2024, 1, 1, 10, 0)), "Gestern");
}

TEST(Lists, FolderTreeFollowsTheStoredOrder) {
    ListsFixture f;
    f.write("Rezepte/Italien/pasta.md", "# Pasta\n");
    f.write("Rezepte/b.md", "# B\n");
    f.write("Arbeit/x.md", "# X\n");
    f.start();
    // The empty parent path asks for the top level; deeper folders hang below in children.
    const auto nodes = collect_folder_children(f.app(), f.app().vault->folders, "");
    std::vector<std::string> top;
    for (const auto& n : nodes) top.push_back(n.path);
    // "Notizen" is listed although no note was written there, so a folder does not need notes to
    // appear.
    EXPECT_EQ(top, (std::vector<std::string>{"Arbeit", "Notizen", "Rezepte"}));
    const FolderNode& r = nodes.back();
    // b.md lies directly in the folder and pasta.md in its sub-folder; the count takes in both.
    EXPECT_EQ(r.count, 2u);
    // Stops the test here if the size is wrong, since the next lines read the first child.
    ASSERT_EQ(r.children.size(), 1u);
    EXPECT_EQ(r.children[0].name, "Italien");
    EXPECT_EQ(r.children[0].count, 1u);
}

namespace {

// Counts without anything kept. Trash is tested first and archive second, and both end the work on
// a note, so an archived note in the trash adds to trashed alone. Other notes add to the total and
// to each list they fit: a pinned note with an open task adds to three counts or more.
ListCounts reference_counts(const App& app) {
    ListCounts c;
    const LocalDate today = local_date_of(Clock::now());
    for (const Note& n : app.vault->notes) {
        if (n.in_trash) {
            ++c.trashed;
            continue;
        }
        if (frontmatter_bool(n.frontmatter, "archived")) {
            ++c.archived;
            continue;
        }
        ++c.all;
        if (n.tags().empty()) ++c.untagged;
        if (n.has_open_task()) ++c.open_tasks;
        if (local_date_of(n.modified) == today) ++c.today;
        if (frontmatter_bool(n.frontmatter, "pinned")) ++c.pinned;
    }
    return c;
}

}  // namespace

// The structures kept up to date by the operations that change notes (the
// lists' facts, members and counts, the path lookup, the timers' notes) give
// exactly their plain definitions after random sequences of the app's own
// operations and of changes other programs make to the files, with the
// clock moving so that autosaves, renames and rescans run where they fall.
TEST(Lists, KeptStructuresEqualThePlainDefinitionsAfterRandomOperations) {
    ListsFixture f;
    std::mt19937 rng(16);
    const char* words[] = {"garten", "Budget", "Äpfel", "kapitel", "- [ ] aufgabe", "notiz"};
    const char* folders[] = {"Notizen/", "Rezepte/", "Rezepte/Italien/", ""};
    std::vector<std::string> files;
    for (int i = 0; i < 24; ++i) {
        // Spreads the files over four places, six each; the empty string is the vault's root.
        // These are the names at the start. A file may be deleted later, so an action can also get
        // a path that no longer names a note.
        files.push_back(folders[i % 4] + std::string("n") + std::to_string(i) + ".md");
        f.write(files.back(), "---\ntags: [t" + std::to_string(i % 3) + "]\n---\n# Titel " + std::to_string(i) + "\n" +
                                  words[i % 6] + "\n",
                static_cast<int>(i % 3));
    }
    f.start();
    App& app = f.app();
    int tick = 0;
    // Writes as another program would, past the app. The growing tick puts each write at a later
    // time than the one before, so that two writes in quick succession still differ in their file
    // time.
    const auto elsewhere = [&](const std::string& rel, const std::string& text) {
        (void)f.write_note(rel, text);
        (void)set_modified_time(f.vault_root() / rel, Clock::now() + std::chrono::seconds(++tick));
    };
    const ListSelection sels[] = {ListSelection::all_notes(), ListSelection::of(K::Today),
                                  ListSelection::of(K::OpenTasks), ListSelection::of(K::Pinned),
                                  ListSelection::tag("t1"), ListSelection::folder("Rezepte")};
    for (int step = 0; step < 160; ++step) {
        // Adds the step number to any failure below, which is needed to find the place in a random
        // run.
        SCOPED_TRACE(step);
        const std::string rel = files[rng() % files.size()];
        switch (rng() % 8) {
            case 0:
            case 1:  // typed into the open note, as the editor writes it
                if (app.editor.open_note_path)
                    if (auto i = app.note_index(*app.editor.open_note_path)) {
                        // Does what typing does: the body changes in place, the note is marked
                        // dirty, and two clocks are set. last_edit uses the simulated time that
                        // the test advances, modified uses the real one.
                        Note& n = app.vault->notes[*i];
                        n.body += std::string(" ") + words[rng() % 6];
                        n.dirty = true;
                        n.last_edit = f.ui.now();
                        n.modified = Clock::now();
                    }
                break;
            // Just queued here; the frame after the switch runs it.
            case 2: app.actions.push_back(action::OpenNote{f.vault_root() / rel}); break;
            case 3:  // another program
                // About one time in four the file is deleted, otherwise it is written anew. That
                // also brings back a file deleted earlier, so notes both vanish and appear.
                if (rng() % 4 == 0)
                    std::filesystem::remove(f.vault_root() / rel);
                else
                    elsewhere(rel, "# Fremd " + std::to_string(step) + "\n" + words[rng() % 6] + "\n");
                f.ui.advance(4.0f);
                break;
            case 4: app.actions.push_back(action::TogglePin{f.vault_root() / rel}); break;
            // A short and a long wait, so that the app's timers run out in some steps and not in
            // others.
            case 5: f.ui.advance(rng() % 2 ? 1.5f : 6.0f); break;
            case 6:
                app.actions.push_back(action::SelectList{sels[rng() % 6]});
                // Set without an action, so the list has to notice the new order by itself.
                app.vault->settings.sort_by = rng() % 2 ? "title" : "modified";
                break;
            case 7: app.search_query = rng() % 2 ? "" : words[rng() % 6]; break;
        }
        // A single frame runs the queue and the timers that are due. The comparisons follow at
        // once, so the kept structures must be right after each frame and not just once things
        // settle.
        f.frame();
        ASSERT_EQ(visible_notes(app), reference_visible(app)) << list_title(app.selection) << " " << app.search_query;
        ASSERT_EQ(list_counts(app, local_date_of(Clock::now())), reference_counts(app));
        // Each note has to be found under its own path at its present index, which catches entries
        // left behind when notes are renamed, removed or shifted.
        for (std::size_t i = 0; i < app.vault->notes.size(); ++i)
            ASSERT_EQ(app.note_index(app.vault->notes[i].path), std::optional<std::size_t>(i))
                << app.vault->notes[i].path;
        ASSERT_FALSE(app.note_index(f.vault_root() / "fehlt.md"));
    }
    // Left alone, every change reaches its file.
    for (int k = 0; k < 3; ++k) f.after(2.0f);
    // By now the waits above must have let the last saves run. Each file is loaded afresh and has
    // to equal the note in memory, text and properties alike, so neither an edit nor an outside
    // change may be stuck on one side.
    for (const Note& n : app.vault->notes) {
        EXPECT_FALSE(n.dirty) << n.path;
        const auto on_disk = Note::load(n.path, n.in_trash);
        ASSERT_TRUE(on_disk) << n.path;
        EXPECT_EQ(on_disk->body, n.body) << n.path;
        EXPECT_EQ(on_disk->frontmatter, n.frontmatter) << n.path;
    }
}
