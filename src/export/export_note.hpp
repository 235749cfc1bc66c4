#pragma once
// The records the HTML and EPUB exporters work on.
#include <filesystem>
#include <string>
#include <vector>

namespace qv {

// One note as handed to an exporter.
struct ExportNote {
    std::string title;          // the note's display title
    std::string body;           // Markdown body without its frontmatter
    std::filesystem::path dir;  // folder of the note's file; relative image targets resolve against it
    // The vault's root folder. Local images are embedded only from inside it;
    // with no root, no local image is embedded.
    std::filesystem::path root;
    // The note's own file; links between the chapters of a book are found by it.
    std::filesystem::path path;
};

// The book's metadata as typed in the export dialog (untrimmed).
struct EpubMeta {
    std::string title;
    std::string author;
    std::string language;
};

// One image file of an EPUB book.
struct EpubImage {
    std::filesystem::path source;  // the image file on disk; empty for a picture written as a data: address
    std::string name;              // its name inside the book, such as img001.png
    std::string bytes;             // what the book holds: the file's bytes, or their PNG conversion
    std::string media_type;
};

// One written chapter, for the navigation documents.
struct EpubChapter {
    std::string file;  // ch001.xhtml
    std::string title;
};

}  // namespace qv
