#pragma once
// Opening the folder that a write, rename or removal acts in, the way every
// such operation of the store does: inside a vault without following a
// symbolic link below its root. Internal to the store's file layer.
#include <string>

#include "store/fd.hpp"
#include "store/fs.hpp"

namespace qv {

// A folder opened for the operations at its entries.
struct OpenFolder {
    Fd fd;
    fs::path path;  // as given, for messages
};

// Opens `folder`. Without `within`, as the path says. With it, `folder` must
// lie inside `within` (component by component); `within` itself is opened as
// given and each component below it without following a link. Missing
// folders are created when `create` is set, each made durable in its parent.
Result<OpenFolder> open_folder(const fs::path& folder, const fs::path& within, bool create);

// The folder and the last name of `path`, opened as above; fails for a path
// without a name ("/", "", "..").
struct EntryAt {
    OpenFolder folder;
    std::string name;
};
Result<EntryAt> open_entry(const fs::path& path, const fs::path& within, bool create_folders);

// Makes the folder's entries durable (fsync of the folder); failures are
// ignored, as a folder that cannot be synced can still be used.
void sync_folder(int folder_fd);

}  // namespace qv
