#include "store/note.hpp"

namespace qv {

Note Note::parse(const fs::path& path, std::string_view text, TimePoint modified, TimePoint created, bool in_trash) {
    Note n;
    n.path = path;
    n.body = std::string(text);
    n.modified = modified;
    n.created = created;
    n.in_trash = in_trash;
    return n;
}
Result<Note> Note::load(const fs::path&, bool) { return Error{"not yet"}; }
Status Note::save() { return Error{"not yet"}; }
std::string Note::to_text() const { return body; }

}  // namespace qv
