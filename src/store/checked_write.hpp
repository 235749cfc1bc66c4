#pragma once
// Writing over a file only as it was judged: the writer opens the file, a
// check looks at that open file (its stamp, and its contents read through
// the same descriptor), and the new content goes into that descriptor. What
// is checked is what is written over, and the stamp kept afterwards is the
// written file's own, so that another program's write or rename at any of
// these moments is never taken for this app's.
#include <functional>
#include <string>

#include "store/file_stamp.hpp"

namespace qv {

// The file at the path of a checked write, as the writer opened it.
struct OpenedFile {
    int fd = -1;      // -1: there is no file at the path (or no folder); the write makes it
    FileStamp stamp;  // of the open file
    bool exists() const { return fd >= 0; }
    // Its whole content, read through the descriptor.
    Result<std::string> read() const;
};

// Judges the opened file before `data` goes over it; may change `data`. A
// failure ends the write with nothing written.
using WriteCheck = std::function<Status(const OpenedFile& file, std::string& data)>;

// Writes as write_file_safe does, with `check` run on the file as opened for
// the write. When the file there changes after the check (while the journal
// is made durable), or another file takes its place before the write is
// done, the check runs again on what is there then; when that keeps
// happening the write fails. A missing file is made, with its missing
// folders, once the check agrees. `written` is the stamp of the file written,
// taken from its descriptor after the final sync (unknown should that fail).
Status write_file_checked(const fs::path& path, std::string& data, const fs::path& within, const WriteCheck& check,
                          FileStamp& written);

}  // namespace qv
