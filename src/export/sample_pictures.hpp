#pragma once
// The four pictures of the sample vault, drawn from a few lines of arithmetic and
// a seeded generator, so that the same size always gives the same bytes. Every
// computation is done in 32-bit floats. A picture is 8-bit RGB, rows top to bottom.
#include <cstdint>
#include <vector>

namespace qv {

// xorshift32; a draw is the state after one step.
struct Xorshift32 {
    std::uint32_t state;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float fraction() { return static_cast<float>(next() % 10000u) / 10000.0f; }
};

struct PizzaTopping {
    float tx, ty;  // centre, as fractions of width and height
    float kind;    // above 0.55: tomato, else herb
};
// The 26 toppings for a picture of the given size (seed 777).
std::vector<PizzaTopping> pizza_toppings(std::uint32_t width, std::uint32_t height);

struct PlantLeaf {
    float cx, cy;          // centre in pixels
    float half_length, half_width;
    float angle;           // radians
    float r, g, b;         // colour before shading
};
// The 140 leaves for a picture of the given size (seed 12345).
std::vector<PlantLeaf> plant_leaves(std::uint32_t width, std::uint32_t height);

std::vector<std::uint8_t> draw_iceberg_image(std::uint32_t width, std::uint32_t height);
std::vector<std::uint8_t> draw_plants_image(std::uint32_t width, std::uint32_t height);
std::vector<std::uint8_t> draw_pizza_image(std::uint32_t width, std::uint32_t height);
std::vector<std::uint8_t> draw_printer_image(std::uint32_t width, std::uint32_t height);

}  // namespace qv
