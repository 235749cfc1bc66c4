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

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "app/fonts.hpp"
#include "app/input_queue.hpp"
#include "app/keys.hpp"
#include "app/platform/end_signals.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

std::string g_glfw_error;

struct WindowState {
    InputQueue input;
    std::vector<std::string> dropped;
    bool close_requested = false;
    bool fullscreen = false;
    int windowed_x = 0, windowed_y = 0, windowed_w = 0, windowed_h = 0;
};

WindowState* state_of(GLFWwindow* w) { return static_cast<WindowState*>(glfwGetWindowUserPointer(w)); }

int mods_of(int glfw_mods) {
    int m = 0;
    if (glfw_mods & GLFW_MOD_SHIFT) m |= keys::ModShift;
    if (glfw_mods & GLFW_MOD_CONTROL) m |= keys::ModCtrl;
    if (glfw_mods & GLFW_MOD_ALT) m |= keys::ModAlt;
    if (glfw_mods & GLFW_MOD_SUPER) m |= keys::ModSuper;
    return m;
}

// Letters follow the keyboard layout: a German keyboard's Z key reports Y.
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

void on_key(GLFWwindow* w, int key, int scancode, int action, int mods) {
    if (key == GLFW_KEY_UNKNOWN || action == GLFW_REPEAT) {
        if (action == GLFW_REPEAT && key != GLFW_KEY_UNKNOWN) {
            // A held key repeats as release and press, each in its own frame.
            const int k = layout_key(key, scancode);
            state_of(w)->input.key(k, false, mods_of(mods));
            state_of(w)->input.key(k, true, mods_of(mods));
        }
        return;
    }
    state_of(w)->input.key(layout_key(key, scancode), action == GLFW_PRESS, mods_of(mods));
}
void on_char(GLFWwindow* w, unsigned int c) { state_of(w)->input.character(static_cast<char32_t>(c)); }
void on_mouse_button(GLFWwindow* w, int button, int action, int) {
    state_of(w)->input.mouse_button(button, action == GLFW_PRESS);
}
void on_cursor(GLFWwindow* w, double x, double y) {
    state_of(w)->input.mouse_move(static_cast<float>(x), static_cast<float>(y));
}
void on_scroll(GLFWwindow* w, double dx, double dy) {
    state_of(w)->input.scroll(static_cast<float>(dx), static_cast<float>(dy));
}
void on_focus(GLFWwindow* w, int focused) { state_of(w)->input.focus(focused != 0); }
void on_cursor_enter(GLFWwindow* w, int entered) {
    if (!entered) state_of(w)->input.mouse_move(-FLT_MAX, -FLT_MAX);
}
// The app decides whether the window closes (it may have notes to save first).
void on_close(GLFWwindow* w) {
    glfwSetWindowShouldClose(w, GLFW_FALSE);
    state_of(w)->close_requested = true;
}
void on_drop(GLFWwindow* w, int count, const char** paths) {
    for (int i = 0; i < count; ++i)
        if (paths[i]) state_of(w)->dropped.emplace_back(paths[i]);
}

const char* get_clipboard(void* user) { return glfwGetClipboardString(static_cast<GLFWwindow*>(user)); }
std::atomic<unsigned long> g_clipboard_owner{0};

void set_clipboard(void* user, const char* text) {
    glfwSetClipboardString(static_cast<GLFWwindow*>(user), text);
    // GLFW serves the selection from a hidden window of its own: remember it,
    // so a clipboard image read never waits for us.
    if (Display* dpy = glfwGetX11Display())
        g_clipboard_owner = XGetSelectionOwner(dpy, XInternAtom(dpy, "CLIPBOARD", False));
}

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

void set_fullscreen(GLFWwindow* w, WindowState& st, bool on) {
    if (on == st.fullscreen) return;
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
    st.fullscreen = on;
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

}  // namespace

unsigned long own_clipboard_window() { return g_clipboard_owner; }

std::optional<std::string> run_window(const WindowOptions& options,
                                      const std::function<std::unique_ptr<FrameHandler>()>& create) {
    glfwSetErrorCallback([](int, const char* text) { g_glfw_error = text ? text : "GLFW error"; });
    if (!glfwInit()) return g_glfw_error.empty() ? std::string("GLFW could not start") : g_glfw_error;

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
        std::string err = g_glfw_error.empty() ? std::string("the window could not be created") : g_glfw_error;
        glfwTerminate();
        return err;
    }
    WindowState st;
    glfwSetWindowUserPointer(window, &st);
    glfwSetWindowSizeLimits(window, options.min_width, options.min_height, GLFW_DONT_CARE, GLFW_DONT_CARE);
    if (options.icon && options.icon->width > 0) {
        GLFWimage img{static_cast<int>(options.icon->width), static_cast<int>(options.icon->height),
                      const_cast<unsigned char*>(options.icon->pixels.data())};
        glfwSetWindowIcon(window, 1, &img);
    }
    if (options.screenshot_mode) keep_below(window);
    glfwShowWindow(window);
    if (options.fullscreen) set_fullscreen(window, st, true);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    glfwSetKeyCallback(window, on_key);
    glfwSetCharCallback(window, on_char);
    glfwSetMouseButtonCallback(window, on_mouse_button);
    glfwSetCursorPosCallback(window, on_cursor);
    glfwSetScrollCallback(window, on_scroll);
    glfwSetWindowFocusCallback(window, on_focus);
    glfwSetCursorEnterCallback(window, on_cursor_enter);
    glfwSetDropCallback(window, on_drop);
    glfwSetWindowCloseCallback(window, on_close);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendPlatformName = "quorvel_glfw";
    io.SetClipboardTextFn = set_clipboard;
    io.GetClipboardTextFn = get_clipboard;
    io.ClipboardUserData = window;
    setup_imgui_keymap(io);
    ImGui_ImplOpenGL3_Init("#version 330");

    std::unique_ptr<FrameHandler> app = create();

    // A signal to end wakes the loop from its wait; the frame then hands it to the app.
    install_end_signals();
    std::atomic<bool> stopping{false};
    std::thread signal_waker([&stopping] {
        const int fd = end_signal_fd();
        if (fd < 0) return;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) return;
            char buf[64];
            while (::read(fd, buf, sizeof buf) > 0) {
            }
            if (stopping) return;
            glfwPostEmptyEvent();
        }
    });
    bool end_handed = false;

    double last_time = glfwGetTime();
    int extra_frames = 2;
    float wait = 0.0f;
    bool more_input = false;
    while (!glfwWindowShouldClose(window)) {
        if (extra_frames > 0 || more_input) {
            glfwPollEvents();
        } else {
            glfwWaitEventsTimeout(std::max(0.0f, wait));
            // Dear ImGui sees a press and its release only in separate frames.
            extra_frames = 2;
        }
        if (extra_frames > 0) --extra_frames;
        if (glfwWindowShouldClose(window)) break;

        FrameIO frame;
        frame.now = MonoClock::now();
        more_input = st.input.feed_frame(io, frame);
        frame.dropped_files.swap(st.dropped);
        frame.close_requested = std::exchange(st.close_requested, false);
        if (!end_handed && end_signal_arrived()) frame.end_requested = end_handed = true;

        int w, h, fw, fh;
        glfwGetWindowSize(window, &w, &h);
        glfwGetFramebufferSize(window, &fw, &fh);
        io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
        if (w > 0 && h > 0)
            io.DisplayFramebufferScale = ImVec2(static_cast<float>(fw) / w, static_cast<float>(fh) / h);
        const double t = glfwGetTime();
        io.DeltaTime = t > last_time ? static_cast<float>(t - last_time) : 1.0f / 60.0f;
        last_time = t;

        ImGui_ImplOpenGL3_NewFrame();
        // Sizes asked for during earlier frames are baked now, between frames.
        if (rebuild_fonts_between_frames()) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
        }
        ImGui::NewFrame();
        app->update(frame);
        ImGui::Render();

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
        glfwSwapBuffers(window);

        if (frame.title) glfwSetWindowTitle(window, frame.title->c_str());
        if (frame.fullscreen) set_fullscreen(window, st, *frame.fullscreen);
        if (frame.close) glfwSetWindowShouldClose(window, GLFW_TRUE);
        wait = frame.repaint_within.value_or(4.0f);
    }

    stopping = true;
    wake_end_signal_waiter();
    signal_waker.join();
    app->on_exit();
    app.reset();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return std::nullopt;
}

}  // namespace qv
