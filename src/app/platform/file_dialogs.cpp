#include "app/platform/file_dialogs.hpp"

#include <gtk/gtk.h>

#include <clocale>

#include "app/platform/file_dialog_rules.hpp"
#include "store/fs.hpp"

namespace qv {

namespace {

namespace fs = std::filesystem;

// Lets the closed dialog's window really go away before the frame goes on.
void pump_gtk_events() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

GtkFileChooserNative* new_chooser(const std::string& title, GtkFileChooserAction action, const char* accept) {
    return gtk_file_chooser_native_new(title.c_str(), nullptr, action, accept, "_Abbrechen");
}

void add_filter(GtkFileChooserNative* dialog, const FileFilter& filter) {
    if (filter.extensions.empty()) return;
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, filter.name.c_str());
    for (const std::string& ext : filter.extensions) gtk_file_filter_add_pattern(f, extension_pattern(ext).c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), f);  // the chooser takes the filter
}

std::optional<fs::path> take_filename(GtkFileChooser* chooser) {
    gchar* name = gtk_file_chooser_get_filename(chooser);
    if (!name) return std::nullopt;  // not a local file
    fs::path p(name);
    g_free(name);
    return p;
}

// Runs the dialog, lets `read` take its answer, then closes it for good.
template <class Read>
auto run_and_close(GtkFileChooserNative* dialog, Read read) -> decltype(read(GTK_FILE_CHOOSER(dialog))) {
    const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog));
    decltype(read(GTK_FILE_CHOOSER(dialog))) result{};
    if (response == GTK_RESPONSE_ACCEPT) result = read(GTK_FILE_CHOOSER(dialog));
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
    g_object_unref(dialog);
    pump_gtk_events();
    return result;
}

}  // namespace

bool gtk_ready() {
    static const bool ready = [] {
        // GTK would switch the whole process to the user's locale, numbers
        // included; only its own messages follow the user's language.
        gtk_disable_setlocale();
        std::setlocale(LC_MESSAGES, "");
        return gtk_init_check(nullptr, nullptr) != FALSE;
    }();
    return ready;
}

std::optional<fs::path> gtk_choose_folder(const std::string& title) {
    if (!gtk_ready()) return std::nullopt;
    GtkFileChooserNative* dialog = new_chooser(title, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Auswählen");
    gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialog), TRUE);
    return run_and_close(dialog, take_filename);
}

std::vector<fs::path> gtk_choose_files(const std::string& title, const FileFilter& filter) {
    if (!gtk_ready()) return {};
    GtkFileChooserNative* dialog = new_chooser(title, GTK_FILE_CHOOSER_ACTION_OPEN, "_Öffnen");
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), TRUE);
    add_filter(dialog, filter);
    return run_and_close(dialog, [](GtkFileChooser* chooser) {
        std::vector<fs::path> out;
        GSList* names = gtk_file_chooser_get_filenames(chooser);
        for (GSList* it = names; it; it = it->next) {
            out.emplace_back(static_cast<const char*>(it->data));
            g_free(it->data);
        }
        g_slist_free(names);
        return out;
    });
}

std::optional<fs::path> gtk_save_file(const std::string& title, const std::string& file_name,
                                      const FileFilter& filter) {
    if (!gtk_ready()) return std::nullopt;
    std::string name = file_name;
    std::optional<fs::path> folder;
    // The user may type a name without the extension. When the completed
    // name is taken, the dialog is shown again with it, so replacing that
    // file is confirmed like any other.
    for (int round = 0; round < 16; ++round) {
        GtkFileChooserNative* dialog = new_chooser(title, GTK_FILE_CHOOSER_ACTION_SAVE, "_Speichern");
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_create_folders(chooser, TRUE);
        add_filter(dialog, filter);
        if (folder) gtk_file_chooser_set_current_folder(chooser, folder->c_str());
        gtk_file_chooser_set_current_name(chooser, name.c_str());
        const std::optional<fs::path> chosen = run_and_close(dialog, take_filename);
        if (!chosen) return std::nullopt;
        const fs::path fixed = with_required_extension(*chosen, filter.extensions);
        if (fixed == *chosen || !path_taken(fixed)) return fixed;
        name = fixed.filename().string();
        folder = fixed.parent_path();
    }
    return std::nullopt;
}

}  // namespace qv
