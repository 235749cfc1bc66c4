/* Prints the colour of one pixel of a window as "RRGGBB". Usage: xpixel WINDOW_ID X Y */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    Window w = (Window)strtoul(argv[1], NULL, 0);
    XImage* img = XGetImage(d, w, atoi(argv[2]), atoi(argv[3]), 1, 1, AllPlanes, ZPixmap);
    if (!img) return 1;
    unsigned long p = XGetPixel(img, 0, 0);
    printf("%02lX%02lX%02lX\n", (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    XDestroyImage(img);
    XCloseDisplay(d);
    return 0;
}
