/* Writes a window's pixels to a file: PNG when the name ends in ".png", else binary PPM.
   Usage: xshot WINDOW_ID FILE [X Y WIDTH HEIGHT [SCALE]]
   With a rectangle only that part is written; SCALE enlarges it by pixel repetition. */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int write_ppm(const char* path, int w, int h, const unsigned char* rgb) {
    FILE* f = fopen(path, "wb");
    if (!f) return 0;
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    size_t n = (size_t)w * h * 3;
    int ok = fwrite(rgb, 1, n, f) == n;
    return fclose(f) == 0 && ok;
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 7 && argc != 8) return 2;
    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    Window win = (Window)strtoul(argv[1], NULL, 0);
    XWindowAttributes attr;
    if (!XGetWindowAttributes(d, win, &attr)) return 1;
    int x = 0, y = 0, w = attr.width, h = attr.height, scale = 1;
    if (argc >= 7) {
        x = atoi(argv[3]);
        y = atoi(argv[4]);
        w = atoi(argv[5]);
        h = atoi(argv[6]);
    }
    if (argc == 8) scale = atoi(argv[7]);
    if (w <= 0 || h <= 0 || scale <= 0 || scale > 16) return 2;
    XImage* img = XGetImage(d, win, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!img) return 1;
    const int ow = w * scale, oh = h * scale;
    unsigned char* rgb = malloc((size_t)ow * oh * 3);
    if (!rgb) return 1;
    for (int oy = 0; oy < oh; ++oy)
        for (int ox = 0; ox < ow; ++ox) {
            unsigned long p = XGetPixel(img, ox / scale, oy / scale);
            unsigned char* o = rgb + ((size_t)oy * ow + ox) * 3;
            o[0] = (p >> 16) & 0xFF;
            o[1] = (p >> 8) & 0xFF;
            o[2] = p & 0xFF;
        }
    XDestroyImage(img);
    XCloseDisplay(d);
    const size_t len = strlen(argv[2]);
    int ok = len > 4 && strcmp(argv[2] + len - 4, ".png") == 0 ? stbi_write_png(argv[2], ow, oh, 3, rgb, ow * 3)
                                                               : write_ppm(argv[2], ow, oh, rgb);
    free(rgb);
    return ok ? 0 : 1;
}
