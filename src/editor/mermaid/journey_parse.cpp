/*
 * Reads the statements of a journey into its sections, tasks and actors. Each statement is first
 * offered to shared_statement, which gets the title and the section list to fill; what it does not
 * take must be a task, split at its first two colons into name, score and actors. Tasks refer to
 * sections and actors by index, so both lists only grow while parsing.
 */
#include <algorithm>

#include "editor/mermaid/chart_words.hpp"
#include "editor/mermaid/source_text.hpp"
#include "editor/mermaid/journey.hpp"
#include "store/text.hpp"

namespace qv {

namespace {
constexpr std::size_t kMaxTasks = 500, kMaxActors = 50;
}

Result<Journey> parse_journey(const std::vector<SourceLine>& lines) {
    Journey j;
    Status st = each_statement(lines, [&](const SourceLine& line) -> Status {
        if (auto shared = shared_statement(line, j.title, &j.sections)) return *shared;
        std::string_view t = line.text;
        const int n = line.number;
        std::size_t c1 = t.find(':');
        // Only the first two colons separate; later ones stay in the actor list. With no second
        // colon, as in "Tea: 4", c2 is npos and the task has no actors.
        std::size_t c2 = c1 == std::string_view::npos ? c1 : t.find(':', c1 + 1);
        if (c1 == std::string_view::npos)
            return syntax_error(n, "Aufgabe „Name: Wertung: Beteiligte“, „section“ oder „title“ erwartet, gefunden „" +
                                       std::string(t) + "“");
        std::string_view score_text = trim(t.substr(c1 + 1, c2 == std::string_view::npos ? c2 : c2 - c1 - 1));
        auto score = read_number(score_text);
        if (!score || *score != static_cast<int>(*score) || *score < 1 || *score > 5)
            return syntax_error(n, "Wertung 1 bis 5 erwartet, gefunden „" + std::string(score_text) + "“");
        if (j.tasks.size() >= kMaxTasks) return too_many(n, "Aufgaben", kMaxTasks);
        JourneyTask task;
        task.name = label_text(t.substr(0, c1));
        task.score = static_cast<int>(*score);
        // The latest section so far. The cast comes before the subtraction, so an empty list gives
        // -1.
        task.section = static_cast<int>(j.sections.size()) - 1;
        if (c2 != std::string_view::npos) {
            std::string_view list = t.substr(c2 + 1);
            std::size_t pos = 0;
            // pos may equal the size: an empty list or a trailing comma gives one more pass with
            // an empty name, which is skipped.
            while (pos <= list.size()) {
                std::size_t comma = list.find(',', pos);
                std::string name = label_text(list.substr(pos, comma == std::string_view::npos ? comma : comma - pos));
                if (!name.empty()) {
                    // An actor keeps the index of the first mention, so the same name has the same
                    // dot colour in every task.
                    auto it = std::find(j.actors.begin(), j.actors.end(), name);
                    if (it == j.actors.end()) {
                        if (j.actors.size() >= kMaxActors) return too_many(n, "Beteiligte", kMaxActors);
                        it = j.actors.insert(j.actors.end(), name);
                    }
                    std::size_t a = static_cast<std::size_t>(it - j.actors.begin());
                    // A name repeated within one task counts once.
                    if (std::find(task.actors.begin(), task.actors.end(), a) == task.actors.end())
                        task.actors.push_back(a);
                }
                if (comma == std::string_view::npos) break;
                pos = comma + 1;
            }
        }
        j.tasks.push_back(std::move(task));
        return ok_status();
    });
    if (!st) return Error{st.error()};
    return j;
}

}  // namespace qv
