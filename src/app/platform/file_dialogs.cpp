#include "app/platform/file_dialogs.hpp"

#include <gtk/gtk.h>

#include <clocale>

#include "app/platform/file_dialog_rules.hpp"
#include "store/fs.hpp"

// Last: Xlib defines names such as Status as macros.
#include <gdk/gdkx.h>

namespace qv {

namespace {

namespace fs = std::filesystem;

// Lets the closed dialog's window really go away before the frame goes on.
void pump_gtk_events() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

GtkFileChooser* new_chooser(const std::string& title, GtkFileChooserAction action, const char* accept) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), nullptr, action, "_Abbrechen", GTK_RESPONSE_CANCEL,
                                                    accept, GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    return GTK_FILE_CHOOSER(dialog);
}

void add_filter(GtkFileChooser* dialog, const FileFilter& filter) {
    if (filter.extensions.empty()) return;
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, filter.name.c_str());
    for (const std::string& ext : filter.extensions) gtk_file_filter_add_pattern(f, extension_pattern(ext).c_str());
    gtk_file_chooser_add_filter(dialog, f);  // the chooser takes the filter
}

std::optional<fs::path> take_filename(GtkFileChooser* chooser) {
    gchar* name = gtk_file_chooser_get_filename(chooser);
    if (!name) return std::nullopt;  // not a local file
    fs::path p(name);
    g_free(name);
    return p;
}

// Keeps a dialog centred on its owner while GTK settles its size (a file
// chooser may grow once it is shown), until the user first touches it.
struct Centring {
    GdkWindow* owner = nullptr;
    int width = -1, height = -1;  // the size it was last centred at
};

void free_centring(gpointer data) {
    auto* c = static_cast<Centring*>(data);
    g_object_unref(c->owner);
    delete c;
}

void centre(GtkWindow* dialog, Centring& c, int width, int height) {
    if (width == c.width && height == c.height) return;
    c.width = width;
    c.height = height;
    int x = 0, y = 0;
    gdk_window_get_origin(c.owner, &x, &y);
    gtk_window_move(dialog, x + (gdk_window_get_width(c.owner) - width) / 2,
                    y + (gdk_window_get_height(c.owner) - height) / 2);
}

void on_size_allocate(GtkWidget* dialog, GdkRectangle* size, gpointer data) {
    centre(GTK_WINDOW(dialog), *static_cast<Centring*>(data), size->width, size->height);
}

gboolean on_first_touch(GtkWidget* dialog, GdkEvent*, gpointer data) {
    g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(on_size_allocate), data);
    g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(on_first_touch), data);
    return FALSE;
}

// The dialog belongs to the X11 window `parent`: it is transient for it, so
// that a window manager keeps it in front of that window and with it, and it
// opens centred on it.
void attach_to(GtkWindow* dialog, unsigned long parent) {
    if (!parent) return;
    GdkDisplay* display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(display)) return;
    GdkWindow* owner = gdk_x11_window_foreign_new_for_display(display, static_cast<Window>(parent));
    if (!owner) return;  // the window is gone
    gtk_widget_realize(GTK_WIDGET(dialog));
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(dialog));
    gdk_window_set_transient_for(own, owner);
    auto* c = new Centring{owner};
    g_object_set_data_full(G_OBJECT(dialog), "qv-centring", c, free_centring);
    centre(dialog, *c, gdk_window_get_width(own), gdk_window_get_height(own));
    g_signal_connect(dialog, "size-allocate", G_CALLBACK(on_size_allocate), c);
    g_signal_connect(dialog, "button-press-event", G_CALLBACK(on_first_touch), c);
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(on_first_touch), c);
}

// Runs the dialog, lets `read` take its answer, then closes it for good.
template <class Read>
auto run_and_close(GtkFileChooser* chooser, unsigned long parent, Read read) -> decltype(read(chooser)) {
    GtkWidget* dialog = GTK_WIDGET(chooser);
    attach_to(GTK_WINDOW(dialog), parent);
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    decltype(read(chooser)) result{};
    if (response == GTK_RESPONSE_ACCEPT) result = read(chooser);
    gtk_widget_destroy(dialog);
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

std::optional<fs::path> gtk_choose_folder(const std::string& title, unsigned long parent) {
    if (!gtk_ready()) return std::nullopt;
    GtkFileChooser* dialog = new_chooser(title, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Auswählen");
    gtk_file_chooser_set_create_folders(dialog, TRUE);
    return run_and_close(dialog, parent, take_filename);
}

std::vector<fs::path> gtk_choose_files(const std::string& title, const FileFilter& filter, unsigned long parent) {
    if (!gtk_ready()) return {};
    GtkFileChooser* dialog = new_chooser(title, GTK_FILE_CHOOSER_ACTION_OPEN, "_Öffnen");
    gtk_file_chooser_set_select_multiple(dialog, TRUE);
    add_filter(dialog, filter);
    return run_and_close(dialog, parent, [](GtkFileChooser* chooser) {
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
                                      const FileFilter& filter, unsigned long parent) {
    if (!gtk_ready()) return std::nullopt;
    std::string name = file_name;
    std::optional<fs::path> folder;
    // The user may type a name without the extension. When the completed
    // name is taken, the dialog is shown again with it, so replacing that
    // file is confirmed like any other.
    for (int round = 0; round < 16; ++round) {
        GtkFileChooser* chooser = new_chooser(title, GTK_FILE_CHOOSER_ACTION_SAVE, "_Speichern");
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_create_folders(chooser, TRUE);
        add_filter(chooser, filter);
        if (folder) gtk_file_chooser_set_current_folder(chooser, folder->c_str());
        gtk_file_chooser_set_current_name(chooser, name.c_str());
        const std::optional<fs::path> chosen = run_and_close(chooser, parent, take_filename);
        if (!chosen) return std::nullopt;
        const fs::path fixed = with_required_extension(*chosen, filter.extensions);
        if (fixed == *chosen || !path_taken(fixed)) return fixed;
        name = fixed.filename().string();
        folder = fixed.parent_path();
    }
    return std::nullopt;
}

}  // namespace qv
