#pragma once
// Sequence diagrams: participants of several kinds, boxes around them,
// messages, notes, frames (loop, alt, par, …), background rects,
// activations, creation and destruction.
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"

namespace qv {

enum class SeqShape { Box, Actor, Boundary, Control, Entity, Database, Collections, Queue };

struct SeqParticipant {
    std::string id, label;
    SeqShape shape = SeqShape::Box;
    int box = -1;              // index into boxes
    bool created = false;      // appears with the message after "create"
    bool destroyed = false;    // ends with the message after "destroy"
};

struct SeqBox {
    std::string label, color;  // color empty: transparent
};

// Line: solid or dotted. Head: what the arrow ends in; half heads show one
// side of the arrowhead (upper or lower), "stick" ones only its stroke.
enum class SeqHead { None, Arrow, Cross, Open, HalfTop, HalfBottom, StickTop, StickBottom };

enum class SeqItemKind { Message, Note, BlockStart, BlockElse, BlockEnd, Activate, Deactivate, Autonumber };
enum class NotePlace { LeftOf, RightOf, Over };

struct SeqItem {
    SeqItemKind kind = SeqItemKind::Message;
    std::size_t from = 0, to = 0;  // participants (a note over one participant: from == to)
    bool dotted = false;
    SeqHead head = SeqHead::Arrow;
    bool head_at_start = false;  // the reverse half heads point back at the sender
    bool both_ends = false;      // <<->>
    bool central_from = false, central_to = false;  // "()" at the sender / receiver side
    bool activate_target = false, deactivate_source = false;
    bool creates = false, destroys_from = false, destroys_to = false;
    NotePlace place = NotePlace::Over;
    std::string text;   // message or note text, block condition, rect colour
    std::string block;  // "loop", "alt", "else", "and", "rect", … for block items
    double number = 0, step = 1;  // autonumber start and step; step 0 turns numbering off
};

struct SequenceDiagram {
    std::vector<SeqParticipant> participants;
    std::vector<SeqBox> boxes;
    std::vector<SeqItem> items;
    std::string title;
};

Result<SequenceDiagram> parse_sequence(const std::vector<SourceLine>& lines);

}  // namespace qv
