#pragma once
// Sequence diagrams: participants, messages, notes, boxes and activations.
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"

namespace qv {

struct SeqParticipant {
    std::string id, label;
    bool actor = false;
};

enum class SeqArrow { Solid, SolidArrow, SolidCross, SolidOpen, Dotted, DottedArrow, DottedCross, DottedOpen };

enum class SeqItemKind { Message, Note, BlockStart, BlockElse, BlockEnd, Activate, Deactivate };
enum class NotePlace { LeftOf, RightOf, Over };

struct SeqItem {
    SeqItemKind kind = SeqItemKind::Message;
    std::size_t from = 0, to = 0;  // participants (a note over one participant: from == to)
    SeqArrow arrow = SeqArrow::SolidArrow;
    bool activate_target = false, deactivate_source = false;
    NotePlace place = NotePlace::Over;
    std::string text;   // message or note text, block condition
    std::string block;  // "loop", "alt", "else", "and", … for block items
};

struct SequenceDiagram {
    std::vector<SeqParticipant> participants;
    std::vector<SeqItem> items;
    bool autonumber = false;
    std::string title;
};

Result<SequenceDiagram> parse_sequence(const std::vector<SourceLine>& lines);

}  // namespace qv
