// Draws formatted text blocks (marks shown, clean view, clean view with the
// cursor in one paragraph) in a GLFW window and writes the frame as a PNG.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "editor/font_provider.hpp"
#include "editor/text_block_layouter.hpp"
#include "editor/text_field.hpp"

namespace {

// Fonts baked at a few sizes per family; a size is drawn from the nearest baked one at or above it.
std::map<qv::FontFamily, std::map<float, ImFont*>> g_fonts;

void load_fonts() {
    ImGuiIO& io = ImGui::GetIO();
    // Pairs of first and last code point, closed by a zero. ImGui keeps the pointer until the
    // atlas is built, so the array has to outlive this function and is static.
    static const ImWchar ranges[] = {0x20, 0x24F, 0x2000, 0x206F, 0x2190, 0x21FF, 0x2600, 0x26FF, 0};
    const std::pair<qv::FontFamily, const char*> files[] = {
        {qv::FontFamily::Proportional, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {qv::FontFamily::Bold, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
        {qv::FontFamily::Heavy, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
        {qv::FontFamily::Italic, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf"},
        {qv::FontFamily::Monospace, "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"},
    };
    for (auto [family, path] : files)
        for (float size : {12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 18.0f, 20.0f, 23.0f, 28.0f})
            if (ImFont* f = io.Fonts->AddFontFromFileTTF(path, size, nullptr, ranges)) g_fonts[family][size] = f;
    // If no file could be loaded the map stays empty: the provider then returns null for each
    // family and the atlas gets ImGui's default font.
    if (g_fonts.empty()) io.Fonts->AddFontDefault();
    qv::set_font_provider([](qv::FontFamily family, float size) -> ImFont* {
        auto it = g_fonts.find(family);
        if (it == g_fonts.end()) return nullptr;
        // A request for 17 gets the font baked at 18. The 0.01 of slack lets a size such as 15.005
        // still match 15 instead of moving up to 16.
        auto f = it->second.lower_bound(size - 0.01f);
        // Above the largest baked size that size is used. The inner map has at least one entry,
        // because a family is entered together with a loaded size.
        if (f == it->second.end()) return it->second.rbegin()->second;
        return f->second;
    });
}

const char* kNote =
    "# Reisenotizen\n"
    "Ein Absatz mit *kursivem*, **fettem** und ==markiertem== Text, `code` und ~~alt~~.\n"
    "\n"
    "## Liste\n"
    "- Zelte und [Karte](karte.md) #reise\n"
    "- [ ] Proviant kaufen\n"
    "- [x] Route planen\n"
    "1. Aufbruch um https://example.org/zeit\n"
    "> Unterwegs ist das Ziel.\n"
    "\n"
    "---\n"
    "Letzter Absatz mit **Marken**.";

}  // namespace

int main(int argc, char** argv) {
    const char* out = argc > 1 ? argv[1] : "editor.png";
    if (!glfwInit()) {
        std::fprintf(stderr, "Error: no display\n");
        return 1;
    }
    // Hints apply to windows created after them, so they come first; 3.3 core fits the "#version
    // 330" given to the ImGui backend.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    const int W = 1260, H = 520;
    GLFWwindow* win = glfwCreateWindow(W, H, "editor", nullptr, nullptr);
    if (!win) {
        std::fprintf(stderr, "Error: no window\n");
        return 1;
    }
    glfwMakeContextCurrent(win);
    ImGui::CreateContext();
    // No imgui.ini is read or written, so a saved window layout cannot change the picture.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsLight();
    load_fonts();
    ImGui_ImplGlfw_InitForOpenGL(win, false);
    ImGui_ImplOpenGL3_Init("#version 330");

    std::string texts[3] = {kNote, kNote, kNote};
    const char* titles[3] = {"Marken sichtbar", "Klare Ansicht", "Klare Ansicht, Cursor im 2. Absatz"};
    const ImGuiID ids[3] = {qv::text_field_id("blk", 1, 0), qv::text_field_id("blk", 1, 1),
                            qv::text_field_id("blk", 1, 2)};
    // Index 110 counts characters of kNote: 108 come before the first list item and its "- " takes
    // two more, so the cursor stands before "Zelte". Edits to the lines above move it.
    qv::set_text_field_cursor(ids[2], qv::CursorRange::collapsed(110));
    qv::request_text_field_focus(ids[2]);

    std::vector<unsigned char> pixels(static_cast<std::size_t>(W) * H * 4);
    // The style below reads the focus before its field is shown, so a focus taken inside
    // text_field reaches the layout one frame later. The extra frames let this settle before the
    // last one is read.
    for (int frame = 0; frame < 4; ++frame) {
        glfwPollEvents();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(W, H));
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        for (int i = 0; i < 3; ++i) {
            // The second and third columns start at 425 and 840; with fields 400 wide the last
            // ends at 1240, inside the window's 1260.
            if (i > 0) ImGui::SameLine(10.0f + 415.0f * static_cast<float>(i));
            ImGui::BeginGroup();
            ImGui::TextUnformatted(titles[i]);
            qv::MarkdownStyle st;
            st.font_size = 15.0f;
            st.hide_markdown = i > 0;
            if (i == 2 && qv::focused_text_field() == ids[2] && qv::text_field_cursor(ids[2]))
                st.cursor = qv::text_field_cursor(ids[2])->primary.index;
            qv::TextFieldOptions o;
            o.frame = false;
            o.width = 400.0f;
            o.tab_inserts = true;
            qv::use_markdown_layouter(o, st, texts[i]);
            qv::text_field(ids[i], texts[i], o);
            ImGui::EndGroup();
        }
        ImGui::End();
        ImGui::Render();
        int fw = 0, fh = 0;
        glfwGetFramebufferSize(win, &fw, &fh);
        glViewport(0, 0, fw, fh);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // The back buffer is read before the swap, since its content is undefined afterwards.
        if (frame == 3) {
            glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        glfwSwapBuffers(win);
    }
    // Rows come bottom-up from GL.
    std::vector<unsigned char> flipped(pixels.size());
    // Row 0 of the picture comes from GL row 519, and row 519 from GL row 0.
    for (int y = 0; y < H; ++y)
        std::copy_n(&pixels[static_cast<std::size_t>(H - 1 - y) * W * 4], W * 4, &flipped[static_cast<std::size_t>(y) * W * 4]);
    int ok = stbi_write_png(out, W, H, 4, flipped.data(), W * 4);
    // The backends go before the ImGui context they belong to, and the OpenGL one while its GL
    // context still exists.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(win);
    glfwTerminate();
    std::printf("%s %s\n", ok ? "wrote" : "failed", out);
    return ok ? 0 : 1;
}
