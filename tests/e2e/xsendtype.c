/* Types into a window with sent events, for displays without the testing
   extensions: a click at X,Y, Strg+End, then TEXT (Latin-1 characters), each
   character the layout lacks mapped to a spare key code just before its press
   and unmapped DELAY_MS after it, as typing tools do.
   Usage: xsendtype WINDOW_ID X Y DELAY_MS TEXT */
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Plays a fixed sequence of X events into one window: pointer move and click, a pause, Strg+End,
   then the text character by character. main() must set the shared connection and window before
   the first send(), which builds each event and waits for the server to take it. */
static Display* d;
static Window w;

static void send(int type, unsigned detail, unsigned state, int x, int y, long mask) {
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    /* The key layout also serves motion and button events, since Xlib lays these structures out
       alike for the fields set here: a button number goes where the key code would. */
    ev.xkey.type = type;
    ev.xkey.display = d;
    ev.xkey.window = w;
    ev.xkey.root = DefaultRootWindow(d);
    ev.xkey.time = CurrentTime;
    ev.xkey.x = x;
    ev.xkey.y = y;
    ev.xkey.state = state;
    ev.xkey.keycode = detail;
    ev.xkey.same_screen = True;
    XSendEvent(d, w, True, mask, &ev);
    XSync(d, False);
}

static void key(unsigned keycode, unsigned state) {
    send(KeyPress, keycode, state, 0, 0, KeyPressMask);
    send(KeyRelease, keycode, state, 0, 0, KeyReleaseMask);
}

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    d = XOpenDisplay(NULL);
    if (!d) return 1;
    w = (Window)strtoul(argv[1], NULL, 0);
    const int x = atoi(argv[2]), y = atoi(argv[3]);
    const useconds_t delay = (useconds_t)atoi(argv[4]) * 1000;

    send(MotionNotify, 0, 0, x, y, PointerMotionMask);
    send(ButtonPress, Button1, 0, x, y, ButtonPressMask);
    send(ButtonRelease, Button1, Button1Mask, x, y, ButtonReleaseMask);
    usleep(300000);
    const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
    send(KeyPress, ctrl, 0, 0, 0, KeyPressMask);
    key(XKeysymToKeycode(d, XK_End), ControlMask);
    /* An event's state holds the modifiers from just before it, so the press of Strg carries none
       and its release still carries ControlMask. */
    send(KeyRelease, ctrl, ControlMask, 0, 0, KeyReleaseMask);
    usleep(100000);

    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(d, &min, &max);
    KeySym* map = XGetKeyboardMapping(d, (KeyCode)min, max - min + 1, &per);
    int spare = 0;
    /* Takes the highest key code with no symbol in any column; 0 stands for none found. */
    for (int k = max; k >= min && !spare; --k) {
        int empty = 1;
        for (int j = 0; j < per; ++j) empty &= map[(k - min) * per + j] == NoSymbol;
        if (empty) spare = k;
    }
    XFree(map);
    if (!spare) return 1;

    for (const unsigned char* p = (const unsigned char*)argv[5]; *p; ++p) {
        unsigned c = *p;
        /* Joins a two-byte UTF-8 sequence: C3 B6 gives (3 << 6) | 0x36 = 0xF6, "ö". Latin-1 key
           symbols equal the character codes. */
        if (c >= 0xC0 && p[1]) c = ((c & 0x1F) << 6) | (*++p & 0x3F);
        const KeySym sym = c == ' ' ? XK_space : (KeySym)c;
        KeyCode code = XKeysymToKeycode(d, sym);
        if (code && XkbKeycodeToKeysym(d, code, 0, 0) == sym) {
            key(code, 0);
        } else if (code && XkbKeycodeToKeysym(d, code, 0, 1) == sym) {
            key(code, ShiftMask);
        } else {
            KeySym bound = sym;
            XChangeKeyboardMapping(d, spare, 1, &bound, 1);
            XSync(d, False);
            send(KeyPress, (unsigned)spare, 0, 0, 0, KeyPressMask);
            /* The symbol stays bound for the delay because the receiver translates the key code
               through the mapping after the event arrives. */
            usleep(delay);
            bound = NoSymbol;
            XChangeKeyboardMapping(d, spare, 1, &bound, 1);
            XSync(d, False);
            send(KeyRelease, (unsigned)spare, 0, 0, 0, KeyReleaseMask);
        }
        usleep(delay);
    }
    XCloseDisplay(d);
    return 0;
}
