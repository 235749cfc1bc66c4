#include "app/platform/window.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <GL/gl.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "app/input_feed.hpp"
#include "app/platform/end_signals.hpp"
#include "app/platform/x11_key_text.hpp"

namespace qv {

namespace {

// The window's events are read on the main thread, which does nothing else:
// an event is handled the moment it arrives, so its key is looked up in the
// keyboard mapping of that moment (tools that type by remapping a spare key
// code change the mapping for each character). Frames (Dear ImGui, the
// application, OpenGL) run on a thread of their own, the UI thread; what they
// ask of the window (title, fullscreen, clipboard) is carried out by the main
// thread.

std::mutex g_error_mutex;
std::string g_glfw_error;

void on_glfw_error(int, const char* text) {
    std::lock_guard lock(g_error_mutex);
    g_glfw_error = text ? text : "GLFW error";
}

std::string last_glfw_error(const char* fallback) {
    std::lock_guard lock(g_error_mutex);
    return g_glfw_error.empty() ? std::string(fallback) : g_glfw_error;
}

struct WindowState {
    GLFWwindow* window = nullptr;
    InputFeed input;
    std::unique_ptr<KeyTextReader> key_text;  // main thread
    bool drop_chars = false;                  // GLFW's text of the press being reported is replaced

    // Shared between the two threads, under `mutex`.
    std::mutex mutex;
    std::condition_variable ui_wake;    // the UI thread waits here for input or a deadline
    std::condition_variable main_done;  // the UI thread waits here for the clipboard
    bool wake = false;
    bool close_requested = false;  // by the window manager; handed to the app, which decides
    bool closing = false;          // the app closes the window: the frames end
    bool ui_finished = false;
    bool window_ready = false, window_failed = false;
    std::vector<std::string> dropped;
    int width = 0, height = 0, fb_width = 0, fb_height = 0;
    std::optional<std::string> title;
    std::optional<bool> fullscreen;
    bool close = false;  // asked for by the application
    enum class Clip { Idle, Get, Set } clip = Clip::Idle;
    bool clip_done = false;
    std::string clip_text;

    // Main thread only.
    bool is_fullscreen = false;
    int windowed_x = 0, windowed_y = 0, windowed_w = 0, windowed_h = 0;

    // UI thread only.
    std::string clipboard_result;

    // Wakes the main thread from its wait for window events.
    int main_wake[2] = {-1, -1};
    ~WindowState() {
        for (int fd : main_wake)
            if (fd >= 0) ::close(fd);
    }
    void wake_main() const {
        if (main_wake[1] >= 0) (void)!::write(main_wake[1], "x", 1);
    }

    void wake_ui() {
        {
            std::lock_guard lock(mutex);
            wake = true;
        }
        ui_wake.notify_one();
    }
};

WindowState* state_of(GLFWwindow* w) { return static_cast<WindowState*>(glfwGetWindowUserPointer(w)); }

ImGuiKeyChord mods_of(int glfw_mods) {
    ImGuiKeyChord m = 0;
    if (glfw_mods & GLFW_MOD_SHIFT) m |= ImGuiMod_Shift;
    if (glfw_mods & GLFW_MOD_CONTROL) m |= ImGuiMod_Ctrl;
    if (glfw_mods & GLFW_MOD_ALT) m |= ImGuiMod_Alt;
    if (glfw_mods & GLFW_MOD_SUPER) m |= ImGuiMod_Super;
    return m;
}

// GLFW names key positions of a US keyboard; letters follow the keyboard
// layout instead (a German keyboard's Z key is Y).
int layout_key(int key, int scancode) {
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) {
        if (const char* name = glfwGetKeyName(key, scancode)) {
            if (name[0] != '\0' && name[1] == '\0') {
                const char c = name[0];
                if (c >= 'a' && c <= 'z') return GLFW_KEY_A + (c - 'a');
                if (c >= 'A' && c <= 'Z') return GLFW_KEY_A + (c - 'A');
            }
        }
    }
    return key;
}

ImGuiKey imgui_key(int key) {
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) return static_cast<ImGuiKey>(ImGuiKey_A + (key - GLFW_KEY_A));
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) return static_cast<ImGuiKey>(ImGuiKey_0 + (key - GLFW_KEY_0));
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F24) return static_cast<ImGuiKey>(ImGuiKey_F1 + (key - GLFW_KEY_F1));
    if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9)
        return static_cast<ImGuiKey>(ImGuiKey_Keypad0 + (key - GLFW_KEY_KP_0));
    switch (key) {
        case GLFW_KEY_TAB: return ImGuiKey_Tab;
        case GLFW_KEY_LEFT: return ImGuiKey_LeftArrow;
        case GLFW_KEY_RIGHT: return ImGuiKey_RightArrow;
        case GLFW_KEY_UP: return ImGuiKey_UpArrow;
        case GLFW_KEY_DOWN: return ImGuiKey_DownArrow;
        case GLFW_KEY_PAGE_UP: return ImGuiKey_PageUp;
        case GLFW_KEY_PAGE_DOWN: return ImGuiKey_PageDown;
        case GLFW_KEY_HOME: return ImGuiKey_Home;
        case GLFW_KEY_END: return ImGuiKey_End;
        case GLFW_KEY_INSERT: return ImGuiKey_Insert;
        case GLFW_KEY_DELETE: return ImGuiKey_Delete;
        case GLFW_KEY_BACKSPACE: return ImGuiKey_Backspace;
        case GLFW_KEY_SPACE: return ImGuiKey_Space;
        case GLFW_KEY_ENTER: return ImGuiKey_Enter;
        case GLFW_KEY_ESCAPE: return ImGuiKey_Escape;
        case GLFW_KEY_APOSTROPHE: return ImGuiKey_Apostrophe;
        case GLFW_KEY_COMMA: return ImGuiKey_Comma;
        case GLFW_KEY_MINUS: return ImGuiKey_Minus;
        case GLFW_KEY_PERIOD: return ImGuiKey_Period;
        case GLFW_KEY_SLASH: return ImGuiKey_Slash;
        case GLFW_KEY_SEMICOLON: return ImGuiKey_Semicolon;
        case GLFW_KEY_EQUAL: return ImGuiKey_Equal;
        case GLFW_KEY_LEFT_BRACKET: return ImGuiKey_LeftBracket;
        case GLFW_KEY_BACKSLASH: return ImGuiKey_Backslash;
        case GLFW_KEY_RIGHT_BRACKET: return ImGuiKey_RightBracket;
        case GLFW_KEY_GRAVE_ACCENT: return ImGuiKey_GraveAccent;
        case GLFW_KEY_CAPS_LOCK: return ImGuiKey_CapsLock;
        case GLFW_KEY_SCROLL_LOCK: return ImGuiKey_ScrollLock;
        case GLFW_KEY_NUM_LOCK: return ImGuiKey_NumLock;
        case GLFW_KEY_PRINT_SCREEN: return ImGuiKey_PrintScreen;
        case GLFW_KEY_PAUSE: return ImGuiKey_Pause;
        case GLFW_KEY_KP_DECIMAL: return ImGuiKey_KeypadDecimal;
        case GLFW_KEY_KP_DIVIDE: return ImGuiKey_KeypadDivide;
        case GLFW_KEY_KP_MULTIPLY: return ImGuiKey_KeypadMultiply;
        case GLFW_KEY_KP_SUBTRACT: return ImGuiKey_KeypadSubtract;
        case GLFW_KEY_KP_ADD: return ImGuiKey_KeypadAdd;
        case GLFW_KEY_KP_ENTER: return ImGuiKey_KeypadEnter;
        case GLFW_KEY_KP_EQUAL: return ImGuiKey_KeypadEqual;
        case GLFW_KEY_LEFT_SHIFT: return ImGuiKey_LeftShift;
        case GLFW_KEY_LEFT_CONTROL: return ImGuiKey_LeftCtrl;
        case GLFW_KEY_LEFT_ALT: return ImGuiKey_LeftAlt;
        case GLFW_KEY_LEFT_SUPER: return ImGuiKey_LeftSuper;
        case GLFW_KEY_RIGHT_SHIFT: return ImGuiKey_RightShift;
        case GLFW_KEY_RIGHT_CONTROL: return ImGuiKey_RightCtrl;
        case GLFW_KEY_RIGHT_ALT: return ImGuiKey_RightAlt;
        case GLFW_KEY_RIGHT_SUPER: return ImGuiKey_RightSuper;
        case GLFW_KEY_MENU: return ImGuiKey_Menu;
        default: return ImGuiKey_None;
    }
}

bool is_modifier_key(int key) { return key >= GLFW_KEY_LEFT_SHIFT && key <= GLFW_KEY_RIGHT_SUPER; }

// Event callbacks, on the main thread. The modifiers that come with an event
// are the X server's state when it happened (before the key itself).
void on_key(GLFWwindow* w, int key, int scancode, int action, int mods) {
    WindowState& st = *state_of(w);
    // The text of a key whose mapping just changed comes from the key text
    // reader; GLFW's characters for this press follow this call and are dropped.
    std::optional<std::u32string> text;
    if (action != GLFW_RELEASE && st.key_text) text = st.key_text->text_of_next_press(static_cast<unsigned>(scancode));
    st.drop_chars = text.has_value();
    if (action != GLFW_REPEAT && key != GLFW_KEY_UNKNOWN) {
        if (!is_modifier_key(key)) st.input.modifiers(mods_of(mods));
        st.input.key(imgui_key(layout_key(key, scancode)), action == GLFW_PRESS);
    }
    if (text && !(mods & (GLFW_MOD_CONTROL | GLFW_MOD_ALT)))
        for (char32_t c : *text) st.input.character(c);
    // A held key repeats on Dear ImGui's clock; its repeat events only wake the frames.
    st.wake_ui();
}
void on_char(GLFWwindow* w, unsigned int c) {
    WindowState& st = *state_of(w);
    if (st.drop_chars) return;
    st.input.character(static_cast<char32_t>(c));
    st.wake_ui();
}
void on_mouse_button(GLFWwindow* w, int button, int action, int mods) {
    WindowState& st = *state_of(w);
    st.input.modifiers(mods_of(mods));
    st.input.mouse_button(button, action == GLFW_PRESS);
    st.wake_ui();
}
void on_cursor(GLFWwindow* w, double x, double y) {
    state_of(w)->input.mouse_move(static_cast<float>(x), static_cast<float>(y));
    state_of(w)->wake_ui();
}
void on_scroll(GLFWwindow* w, double dx, double dy) {
    state_of(w)->input.scroll(static_cast<float>(dx), static_cast<float>(dy));
    state_of(w)->wake_ui();
}
void on_focus(GLFWwindow* w, int focused) {
    state_of(w)->input.focus(focused != 0);
    state_of(w)->wake_ui();
}
void on_cursor_enter(GLFWwindow* w, int entered) {
    if (!entered) state_of(w)->input.mouse_move(-FLT_MAX, -FLT_MAX);
    state_of(w)->wake_ui();
}
void on_drop(GLFWwindow* w, int count, const char** paths) {
    WindowState& st = *state_of(w);
    {
        std::lock_guard lock(st.mutex);
        for (int i = 0; i < count; ++i)
            if (paths[i]) st.dropped.emplace_back(paths[i]);
    }
    st.wake_ui();
}
// The sizes come with the events; asked for only once, when the window shows.
void read_sizes(GLFWwindow* w) {
    WindowState& st = *state_of(w);
    {
        std::lock_guard lock(st.mutex);
        glfwGetWindowSize(w, &st.width, &st.height);
        glfwGetFramebufferSize(w, &st.fb_width, &st.fb_height);
    }
    st.wake_ui();
}
// A new size of the window (or of its framebuffer), as its event gives it.
void store_size(GLFWwindow* w, int WindowState::*width_of, int WindowState::*height_of, int width, int height) {
    WindowState& st = *state_of(w);
    {
        std::lock_guard lock(st.mutex);
        st.*width_of = width;
        st.*height_of = height;
    }
    st.wake_ui();
}
void on_size(GLFWwindow* w, int width, int height) {
    store_size(w, &WindowState::width, &WindowState::height, width, height);
}
void on_framebuffer_size(GLFWwindow* w, int width, int height) {
    store_size(w, &WindowState::fb_width, &WindowState::fb_height, width, height);
}
void on_refresh(GLFWwindow* w) { state_of(w)->wake_ui(); }
// The app decides whether the window closes (it may have notes to save first).
void on_close(GLFWwindow* w) {
    glfwSetWindowShouldClose(w, GLFW_FALSE);
    WindowState& st = *state_of(w);
    {
        std::lock_guard lock(st.mutex);
        st.close_requested = true;
    }
    st.wake_ui();
}

std::atomic<unsigned long> g_clipboard_owner{0};
std::atomic<unsigned long> g_main_window{0};

// Asks the window manager to keep the window below all others.
void keep_below(GLFWwindow* w) {
    Display* dpy = glfwGetX11Display();
    const Window win = glfwGetX11Window(w);
    if (!dpy || !win) return;
    const Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
    const Atom below = XInternAtom(dpy, "_NET_WM_STATE_BELOW", False);
    XChangeProperty(dpy, win, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&below), 1);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = win;
    ev.xclient.message_type = state;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 1;  // add
    ev.xclient.data.l[1] = static_cast<long>(below);
    ev.xclient.data.l[3] = 1;
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(dpy);
}

void set_fullscreen(WindowState& st, bool on) {
    GLFWwindow* w = st.window;
    if (on == st.is_fullscreen) return;
    if (on) {
        glfwGetWindowPos(w, &st.windowed_x, &st.windowed_y);
        glfwGetWindowSize(w, &st.windowed_w, &st.windowed_h);
        GLFWmonitor* mon = glfwGetPrimaryMonitor();
        if (!mon) return;
        const GLFWvidmode* mode = glfwGetVideoMode(mon);
        glfwSetWindowMonitor(w, mon, 0, 0, mode->width, mode->height, mode->refreshRate);
    } else {
        glfwSetWindowMonitor(w, nullptr, st.windowed_x, st.windowed_y, st.windowed_w, st.windowed_h, 0);
    }
    st.is_fullscreen = on;
}

// On the main thread, after each wake-up: what the UI thread asked for.
void serve_requests(WindowState& st) {
    std::optional<std::string> title;
    std::optional<bool> fullscreen;
    bool close = false;
    bool answered = false;
    {
        std::unique_lock lock(st.mutex);
        title.swap(st.title);
        fullscreen.swap(st.fullscreen);
        close = st.close;
        st.close = false;
        const auto clip = st.clip;
        if (clip != WindowState::Clip::Idle) {
            std::string text = std::move(st.clip_text);
            lock.unlock();
            // GLFW may read the selection from its owner and wait for it: not under the lock.
            std::string answer;
            if (clip == WindowState::Clip::Set) {
                glfwSetClipboardString(st.window, text.c_str());
                // GLFW serves the selection from a hidden window of its own:
                // remember it, so a clipboard image read never waits for us.
                if (Display* dpy = glfwGetX11Display())
                    g_clipboard_owner = XGetSelectionOwner(dpy, XInternAtom(dpy, "CLIPBOARD", False));
            } else if (const char* got = glfwGetClipboardString(st.window)) {
                answer = got;
            }
            lock.lock();
            st.clip_text = std::move(answer);
            st.clip = WindowState::Clip::Idle;
            st.clip_done = true;
            answered = true;
        }
    }
    if (answered) st.main_done.notify_one();
    if (title) glfwSetWindowTitle(st.window, title->c_str());
    if (fullscreen) set_fullscreen(st, *fullscreen);
    if (close) {
        {
            std::lock_guard lock(st.mutex);
            st.closing = true;
        }
        st.ui_wake.notify_one();
    }
}

// On the UI thread: the clipboard through the main thread.
std::string clipboard_exchange(WindowState& st, WindowState::Clip kind, std::string text) {
    std::unique_lock lock(st.mutex);
    st.clip = kind;
    st.clip_text = std::move(text);
    st.clip_done = false;
    st.wake_main();
    st.main_done.wait(lock, [&] { return st.clip_done; });
    return std::move(st.clip_text);
}

const char* get_clipboard(ImGuiContext*) {
    WindowState& st = *static_cast<WindowState*>(ImGui::GetPlatformIO().Platform_ClipboardUserData);
    st.clipboard_result = clipboard_exchange(st, WindowState::Clip::Get, {});
    return st.clipboard_result.c_str();
}

void set_clipboard(ImGuiContext*, const char* text) {
    WindowState& st = *static_cast<WindowState*>(ImGui::GetPlatformIO().Platform_ClipboardUserData);
    clipboard_exchange(st, WindowState::Clip::Set, text ? text : "");
}

RgbaImage read_back_buffer(int width, int height) {
    RgbaImage img;
    img.width = static_cast<std::uint32_t>(width);
    img.height = static_cast<std::uint32_t>(height);
    img.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    std::vector<std::uint8_t> rows(img.pixels.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)  // GL rows run bottom to top
        std::memcpy(&img.pixels[y * stride], &rows[(height - 1 - y) * stride], stride);
    return img;
}

// The two threads share GLFW's connection to the X server. A call of the UI
// thread that waits for a reply (the buffer swap does) reads whatever arrived
// before it into the connection's queue, where the main thread, asleep on the
// socket, would not see it until the next event: a close request or a key
// press would sit there. After such calls the UI thread wakes the main thread
// when events are queued.
void hand_over_window_events(const WindowState& st) {
    if (Display* dpy = glfwGetX11Display(); dpy && XEventsQueued(dpy, QueuedAlready) > 0) st.wake_main();
}

// Empties a wake-up pipe (non-blocking).
void drain(int fd) {
    char buf[64];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
}

// The main thread's wait: until the X connection has data, the UI thread wakes
// it, or, as a backstop, a quarter of a second has passed.
void wait_for_window_events(const WindowState& st, Display* dpy) {
    if (!dpy) {
        glfwWaitEventsTimeout(0.25);
        return;
    }
    if (XEventsQueued(dpy, QueuedAfterFlush) > 0) return;
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {st.main_wake[0], POLLIN, 0}};
    if (::poll(fds, st.main_wake[0] >= 0 ? 2 : 1, 250) > 0 && (fds[1].revents & POLLIN)) {
        drain(st.main_wake[0]);
    }
}

// The UI thread: the application is made and its first frame laid out while
// the main thread still creates the window (GL start-up takes a while); that
// frame is drawn once the window is there, then every frame runs here until
// the exit hook. Returns at once, without a frame, when there is no window.
void run_frames(WindowState& st, const std::function<std::unique_ptr<FrameHandler>()>& create,
                const std::function<void(FrameHandler&)>& renderer_ready) {
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigMemoryCompactTimer = kToolkitCompactSeconds;
    io.BackendPlatformName = "quorvel_glfw";
    // What the OpenGL 3 renderer will declare once its context exists; the
    // first frame, laid out before, asks it for its textures as any other.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset | ImGuiBackendFlags_RendererHasTextures;
    ImGuiPlatformIO& pio = ImGui::GetPlatformIO();
    pio.Platform_GetClipboardTextFn = get_clipboard;
    pio.Platform_SetClipboardTextFn = set_clipboard;
    pio.Platform_ClipboardUserData = &st;

    std::unique_ptr<FrameHandler> app = create();
    bool gl_ready = false;
    // A signal to end wakes the frames from their wait; the frame then hands it to the app.
    std::atomic<bool> stopping{false};
    std::thread signal_waker;
    bool end_handed = false;

    using Clock = std::chrono::steady_clock;
    Clock::time_point last_time = Clock::now();
    int extra_frames = 2;
    Clock::time_point deadline = Clock::now();
    while (true) {
        FrameIO frame;
        int w, h, fw, fh;
        {
            std::unique_lock lock(st.mutex);
            if (gl_ready && extra_frames == 0 && !st.input.pending())
                st.ui_wake.wait_until(lock, deadline, [&] { return st.wake || st.close_requested || st.closing; });
            if (st.closing) break;
            frame.close_requested = std::exchange(st.close_requested, false);
            if (!end_handed && end_signal_arrived()) frame.end_requested = end_handed = true;
            if (st.wake) extra_frames = 2;  // settle hover and animations after input
            st.wake = false;
            frame.dropped_files.swap(st.dropped);
            w = st.width;
            h = st.height;
            fw = st.fb_width;
            fh = st.fb_height;
        }
        if (extra_frames > 0) --extra_frames;

        frame.now = MonoClock::now();
        st.input.feed_frame();
        io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
        if (w > 0 && h > 0)
            io.DisplayFramebufferScale = ImVec2(static_cast<float>(fw) / w, static_cast<float>(fh) / h);
        const Clock::time_point t = Clock::now();
        io.DeltaTime = t > last_time ? std::chrono::duration<float>(t - last_time).count() : 1.0f / 60.0f;
        last_time = t;

        if (gl_ready) ImGui_ImplOpenGL3_NewFrame();
        ImGui::NewFrame();
        app->update(frame);
        ImGui::Render();

        bool draw = !st.input.pending() || frame.screenshot_request;
        if (!gl_ready) {
            {
                std::unique_lock lock(st.mutex);
                st.ui_wake.wait(lock, [&] { return st.window_ready || st.window_failed; });
                if (st.window_failed) break;
                // Laid out for another size than the window came with (full
                // screen): the next frame follows at once.
                if (st.width != w || st.height != h || st.fb_width != fw || st.fb_height != fh) draw = false;
            }
            glfwMakeContextCurrent(st.window);
            glfwSwapInterval(1);
            ImGui_ImplOpenGL3_Init("#version 330");
            ImGui_ImplOpenGL3_NewFrame();
            hand_over_window_events(st);
            gl_ready = true;
            renderer_ready(*app);
            install_end_signals();
            signal_waker = std::thread([&st, &stopping] {
                const int fd = end_signal_fd();
                if (fd < 0) return;
                for (;;) {
                    pollfd p{fd, POLLIN, 0};
                    if (::poll(&p, 1, -1) < 0 && errno != EINTR) return;
                    drain(fd);
                    if (stopping) return;
                    st.wake_ui();
                }
            });
            if (!draw) extra_frames = std::max(extra_frames, 1);
        }

        // While input is still queued the next frame follows at once and would
        // replace this picture: it is not drawn (drawing and sending a frame to
        // the display is most of a frame's time under software GL), so a fast
        // typist's keys are taken at the pace they come. Dear ImGui's texture
        // requests wait for the next drawn frame.
        if (draw) {
            glViewport(0, 0, fw, fh);
            glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            if (frame.screenshot_request) {
                // Read before the swap, while the back buffer holds this frame.
                frame.screenshot_request(read_back_buffer(fw, fh));
                extra_frames = std::max(extra_frames, 1);
            }
            app->frame_rendered();
            glfwSwapBuffers(st.window);
            hand_over_window_events(st);
        } else {
            app->frame_rendered();  // nothing of this frame reaches the GPU
        }

        const float wait = frame.repaint_within.value_or(4.0f);
        deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<float>(std::max(0.0f, wait)));
        if (frame.title || frame.fullscreen || frame.close) {
            {
                std::lock_guard lock(st.mutex);
                if (frame.title) st.title = std::move(frame.title);
                if (frame.fullscreen) st.fullscreen = frame.fullscreen;
                if (frame.close) st.close = true;
            }
            st.wake_main();
        }
    }

    if (!gl_ready) {  // no window: the application goes without its exit hook
        app.reset();
        ImGui::DestroyContext(ctx);
        return;
    }
    stopping = true;
    wake_end_signal_waiter();
    signal_waker.join();
    app->on_exit();
    app.reset();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(ctx);
    glfwMakeContextCurrent(nullptr);
}

}  // namespace

unsigned long own_clipboard_window() { return g_clipboard_owner; }

unsigned long main_x11_window() { return g_main_window; }

std::optional<std::string> run_window(const WindowOptions& options,
                                      const std::function<std::unique_ptr<FrameHandler>()>& create,
                                      const std::function<void(FrameHandler&)>& renderer_ready) {
    // Both threads use Xlib (GLFW's connection, the GL driver's): it must lock
    // itself, from before the first call.
    XInitThreads();
    WindowState st;
    if (::pipe2(st.main_wake, O_CLOEXEC | O_NONBLOCK) != 0) st.main_wake[0] = st.main_wake[1] = -1;
    // The first frame is laid out for the size the window is asked for.
    st.width = st.fb_width = options.width;
    st.height = st.fb_height = options.height;
    std::thread ui([&] {
        run_frames(st, create, renderer_ready);
        {
            std::lock_guard lock(st.mutex);
            st.ui_finished = true;
        }
        st.wake_main();
    });
    auto fail = [&](std::string err) {
        {
            std::lock_guard lock(st.mutex);
            st.window_failed = true;
        }
        st.ui_wake.notify_one();
        ui.join();
        return err;
    };

    glfwSetErrorCallback(on_glfw_error);
    // A display busy with a program that has just ended can turn a new
    // connection away for a moment: a few more tries within a second.
    bool started = glfwInit();
    const char* display = std::getenv("DISPLAY");
    for (int tries = 0; !started && display && *display && tries < 5; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        started = glfwInit();
    }
    if (!started) return fail(last_glfw_error("GLFW could not start"));

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    if (!options.wm_class.empty()) {
        glfwWindowHintString(GLFW_X11_CLASS_NAME, options.wm_class.c_str());
        glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "quorvel");
    }
    if (options.screenshot_mode) {
        glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
        glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
    }
    GLFWwindow* window = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
    if (!window) {
        std::string err = fail(last_glfw_error("the window could not be created"));
        glfwTerminate();
        return err;
    }
    st.window = window;
    glfwSetWindowUserPointer(window, &st);
    glfwSetWindowSizeLimits(window, options.min_width, options.min_height, GLFW_DONT_CARE, GLFW_DONT_CARE);
    if (options.screenshot_mode) keep_below(window);

    glfwSetKeyCallback(window, on_key);
    glfwSetCharCallback(window, on_char);
    glfwSetMouseButtonCallback(window, on_mouse_button);
    glfwSetCursorPosCallback(window, on_cursor);
    glfwSetScrollCallback(window, on_scroll);
    glfwSetWindowFocusCallback(window, on_focus);
    glfwSetCursorEnterCallback(window, on_cursor_enter);
    glfwSetDropCallback(window, on_drop);
    glfwSetWindowSizeCallback(window, on_size);
    glfwSetFramebufferSizeCallback(window, on_framebuffer_size);
    glfwSetWindowRefreshCallback(window, on_refresh);
    glfwSetWindowCloseCallback(window, on_close);

    st.key_text = KeyTextReader::start(glfwGetX11Window(window));
    g_main_window = glfwGetX11Window(window);
    glfwShowWindow(window);
    if (options.fullscreen) set_fullscreen(st, true);
    read_sizes(window);
    {
        std::lock_guard lock(st.mutex);
        st.window_ready = true;
    }
    st.ui_wake.notify_one();
    // While the first frames are drawn.
    if (options.icon) {
        const RgbaImage icon = options.icon();
        if (icon.width > 0) {
            GLFWimage img{static_cast<int>(icon.width), static_cast<int>(icon.height),
                          const_cast<unsigned char*>(icon.pixels.data())};
            glfwSetWindowIcon(window, 1, &img);
        }
    }
    Display* dpy = glfwGetX11Display();
    while (true) {
        glfwPollEvents();
        serve_requests(st);
        {
            std::lock_guard lock(st.mutex);
            if (st.ui_finished) break;
        }
        wait_for_window_events(st, dpy);
    }
    ui.join();

    st.key_text.reset();
    g_main_window = 0;
    glfwDestroyWindow(window);
    glfwTerminate();
    return std::nullopt;
}

}  // namespace qv
