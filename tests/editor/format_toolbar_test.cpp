// The format toolbar: what each button and menu entry pushes onto the queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/format_toolbar.hpp"
#include "imgui_harness.hpp"

using namespace qv;
using namespace qv::test;

namespace {

using K = FormatOp::Kind;

// Drives the toolbar and the image menu with synthetic clicks and compares the queued actions as
// short strings. `Toolbar` draws the area in every harness frame; the tests sweep the mouse across
// it in small steps, empty the queue before each click and describe what arrives. Buttons are thus
// identified by their effect and order, while menus show up as an open popup. An open menu has to
// be closed before the sweep goes on, or it would take the next click.
std::string describe(const Action& a) {
    if (const auto* f = std::get_if<action::Format>(&a))
        return "Format " + std::to_string(static_cast<int>(f->op.kind)) + "/" + std::to_string(f->op.level);
    if (std::holds_alternative<action::InsertImageFromFile>(a)) return "ImageFromFile";
    if (std::holds_alternative<action::InsertImageFromClipboard>(a)) return "ImageFromClipboard";
    if (const auto* s = std::get_if<action::ShowInExplorer>(&a)) return "ShowInExplorer " + s->path.string();
    return "other";
}

// Expected values pass through `describe` as well, so both sides of a comparison share one
// spelling.
std::string format(K k, unsigned level = 0) { return describe(action::Format{FormatOp{k, level}}); }

// The drawing callback captures `this`, so the object has to stay where it was built; the harness
// member, which cannot be copied, ensures that.
struct Toolbar {
    ImGuiHarness ui{ImVec2(800, 600)};
    std::vector<Action> actions;
    static constexpr float kTop = 300, kLeft = 40;
    Toolbar() {
        ui.set_ui([this] {
            ImGui::SetCursorScreenPos(ImVec2(kLeft, kTop));
            format_toolbar_area(480.0f, Rgba{80, 80, 80, 255}, actions);
        });
        // The toolbar has been drawn twice before a test sends its first click.
        ui.frames(2);
    }
    // A click on an empty spot closes an open menu.
    void close_menu() { ui.click(ImVec2(780, 20)); }
    // Null means no popup, more than one nested popup, or one that was opened but has not been
    // drawn yet.
    ImGuiWindow* open_popup() {
        return GImGui->OpenPopupStack.Size == 1 ? GImGui->OpenPopupStack[0].Window : nullptr;
    }
    // Clicks each entry of the open menu, top to bottom, reopening it with a click at `button`.
    std::vector<std::string> menu_entries(ImVec2 button) {
        std::vector<std::string> got;
        ui.click(button);
        ui.frames(2);  // measured
        ImGuiWindow* popup = open_popup();
        if (!popup) return got;
        // The rectangle is kept as a copy because the popup closes and reopens during the loop;
        // reopened from the same button, it is expected at the same place.
        const ImRect r = popup->Rect();
        // Steps of 3 pixels are finer than a row, so an entry is hit several times and none is
        // skipped.
        for (float y = r.Min.y + popup->WindowPadding.y + 2; y < r.Max.y - popup->WindowPadding.y; y += 3) {
            // A click on an entry closes the menu, while one between entries leaves it open, so it
            // is reopened only when needed.
            if (!open_popup()) ui.click(button);
            actions.clear();
            ui.click(ImVec2(r.Min.x + 25, y));
            // The odd lists returned here and below match no expectation, so the failure message
            // names the broken rule.
            if (actions.size() > 1) return {"more than one action"};
            if (actions.empty()) continue;
            if (open_popup()) return {"menu stayed open"};
            const std::string d = describe(actions.front());
            // Only neighbouring repeats are merged; an action that turned up again further down
            // would appear twice.
            if (got.empty() || got.back() != d) got.push_back(d);
        }
        return got;
    }
};

}  // namespace

TEST(FormatToolbar, EachButtonPushesExactlyItsCommand) {
    Toolbar t;
    std::vector<std::string> seen;
    int menus = 0;  // buttons that opened a menu instead
    // Far enough to the left that the first menu button, at x 40 or later, counts as new.
    float last_menu_x = -100;
    const float y = Toolbar::kTop + 15;
    for (float x = Toolbar::kLeft; x < Toolbar::kLeft + 460; x += 3) {
        t.actions.clear();
        t.ui.click(ImVec2(x, y));
        ASSERT_LE(t.actions.size(), 1u) << "at x " << x;
        if (t.open_popup()) {
            // Hits on the same button are 3 pixels apart, so a larger distance means another one:
            // 40 and 43 count once. This relies on menu buttons not being direct neighbours.
            if (x - last_menu_x > 4) ++menus;
            last_menu_x = x;
            t.close_menu();
            ASSERT_EQ(t.open_popup(), nullptr);
            continue;
        }
        if (t.actions.empty()) continue;
        const std::string d = describe(t.actions.front());
        if (seen.empty() || seen.back() != d) seen.push_back(d);
    }
    const std::vector<std::string> expected = {format(K::Task),          format(K::Bold), format(K::Italic),
                                               format(K::Highlight),     format(K::Strikethrough),
                                               format(K::Link),          format(K::Table), format(K::Code)};
    EXPECT_EQ(seen, expected);
    // "H ⏷" before the task button, "☰ ⏷" after it, the image button before "</>".
    EXPECT_EQ(menus, 3);
}

TEST(FormatToolbar, MenuEntriesPushTheirCommandsAndCloseTheMenu) {
    Toolbar t;
    const float y = Toolbar::kTop + 15;
    // The last entry is level 0, which removes a heading.
    EXPECT_EQ(t.menu_entries(ImVec2(Toolbar::kLeft + 10, y)),
              (std::vector<std::string>{format(K::Heading, 1), format(K::Heading, 2), format(K::Heading, 3),
                                        format(K::Heading, 0)}));
    t.close_menu();

    // The list menu button follows the heading button (40) and the task button (34).
    EXPECT_EQ(t.menu_entries(ImVec2(Toolbar::kLeft + 40 + 2 + 34 + 2 + 10, y)),
              (std::vector<std::string>{format(K::BulletList), format(K::NumberedList), format(K::Quote),
                                        format(K::HorizontalRule), format(K::MermaidExample)}));
    t.close_menu();

    // The image button: found from the right end, before "</>".
    std::optional<float> image_x;
    // From this side the first popup met is the image menu, since "</>" pushes a command and opens
    // none. No button widths have to be added up.
    for (float x = Toolbar::kLeft + 460; x > Toolbar::kLeft && !image_x; x -= 3) {
        t.actions.clear();
        t.ui.click(ImVec2(x, y));
        if (t.open_popup()) image_x = x;
        t.close_menu();
    }
    ASSERT_TRUE(image_x);
    // The clipboard entry pushes its command whatever the clipboard holds.
    EXPECT_EQ(t.menu_entries(ImVec2(*image_x, y)),
              (std::vector<std::string>{"ImageFromFile", "ImageFromClipboard"}));
}

TEST(FormatToolbar, HoveringAButtonShowsItsHoverText) {
    Toolbar t;
    t.ui.move_mouse(ImVec2(Toolbar::kLeft + 10, Toolbar::kTop + 15));
    t.ui.frame();
    // Dear ImGui's internal name for its first tooltip window. The window object outlives the
    // hover, so `Active` tells whether it is shown, and the same pointer serves after the mouse
    // has left.
    ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->Active);
    t.ui.move_mouse(ImVec2(Toolbar::kLeft + 5, Toolbar::kTop + 100));
    t.ui.frame();
    EXPECT_FALSE(tip->Active);
}

TEST(FormatToolbar, ImageContextMenu) {
    ImGuiHarness ui{ImVec2(800, 600)};
    std::vector<Action> actions;
    std::optional<std::size_t> removal;
    ui.set_ui([&] {
        ImGui::Button("Bild");
        // The popup belongs to the item drawn just before it and opens when the right button is
        // released over it.
        if (ImGui::BeginPopupContextItem("img_ctx")) {
            image_context_menu(removal, 3, actions, "/v/Bilder/a.png");
            ImGui::EndPopup();
        }
    });
    ui.frames(2);
    const ImVec2 button(12, 12);
    auto open_menu = [&] {
        ui.move_mouse(button);
        ui.button(1, true);
        ui.button(1, false);
        // Dear ImGui measures a new popup in a hidden first frame; one more frame makes it ready
        // to be clicked.
        ui.frames(1);
        return GImGui->OpenPopupStack.Size == 1 ? GImGui->OpenPopupStack[0].Window : nullptr;
    };
    ImGuiWindow* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    // The distance from one entry to the next, used below to reach the second.
    const float row = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
    const ImVec2 first(menu->Pos.x + 25, menu->Pos.y + menu->WindowPadding.y + 0.5f * ImGui::GetFontSize());
    ui.click(first);
    // Removal is reported through the optional, with the index handed to the menu, and queues no
    // action.
    EXPECT_EQ(removal, 3u);
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);

    // Cleared so that the second entry can be shown to leave it alone.
    removal.reset();
    menu = open_menu();
    ASSERT_NE(menu, nullptr);
    // The menu opens at the mouse, so the same right click brings it back to where `first` was
    // measured.
    ui.click(ImVec2(first.x, first.y + row));
    EXPECT_FALSE(removal);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(describe(actions[0]), "ShowInExplorer /v/Bilder/a.png");
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
}

TEST(FormatToolbar, WidthAndShadow) {
    // The width stops growing at 480; with 400 available it stays 20 below that.
    EXPECT_FLOAT_EQ(format_toolbar_width(1000), 480);
    EXPECT_FLOAT_EQ(format_toolbar_width(400), 380);
    EXPECT_GT(format_toolbar_shadow_alpha(true), format_toolbar_shadow_alpha(false));
    EXPECT_EQ(format_toolbar_shadow_alpha(true), 90);
    EXPECT_EQ(format_toolbar_shadow_alpha(false), 28);
}
