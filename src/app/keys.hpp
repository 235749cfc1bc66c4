#pragma once
// Key codes (the values GLFW uses), so the application and the headless harness
// need no window-system header.
namespace qv::keys {
constexpr int Space = 32;
constexpr int A = 65, B = 66, C = 67, D = 68, E = 69, F = 70, G = 71, H = 72, I = 73, J = 74, K = 75, L = 76, M = 77,
              N = 78, O = 79, P = 80, Q = 81, R = 82, S = 83, T = 84, U = 85, V = 86, W = 87, X = 88, Y = 89, Z = 90;
constexpr int Escape = 256, Enter = 257, Tab = 258, Backspace = 259, Insert = 260, Delete = 261, Right = 262,
              Left = 263, Down = 264, Up = 265, PageUp = 266, PageDown = 267, Home = 268, End = 269;
constexpr int F1 = 290, F11 = 300;
constexpr int KeypadEnter = 335;
constexpr int LeftShift = 340, LeftCtrl = 341, LeftAlt = 342, LeftSuper = 343, RightShift = 344, RightCtrl = 345,
              RightAlt = 346, RightSuper = 347;
constexpr int Count = 512;

constexpr int ModShift = 0x1, ModCtrl = 0x2, ModAlt = 0x4, ModSuper = 0x8;
}  // namespace qv::keys
