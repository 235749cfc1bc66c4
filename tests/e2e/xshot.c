/* Writes a window's picture as a PNG file. Usage: xshot WINDOW_ID FILE.png */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    Window w = (Window)strtoul(argv[1], NULL, 0);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return 1;
    XImage* img = XGetImage(d, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
    if (!img) return 1;
    unsigned char* rgb = malloc((size_t)a.width * a.height * 3);
    if (!rgb) return 1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            unsigned long p = XGetPixel(img, x, y);
            unsigned char* o = rgb + ((size_t)y * a.width + x) * 3;
            o[0] = (p >> 16) & 0xFF;
            o[1] = (p >> 8) & 0xFF;
            o[2] = p & 0xFF;
        }
    int ok = stbi_write_png(argv[2], a.width, a.height, 3, rgb, a.width * 3);
    free(rgb);
    XDestroyImage(img);
    XCloseDisplay(d);
    return ok ? 0 : 1;
}
