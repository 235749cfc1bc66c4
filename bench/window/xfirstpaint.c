/* Starts a program and prints the seconds from its start to the first time its
   window shows content: in the middle band of the window (x 35-95 %, y 8-60 %)
   one colour other than black covers half (the page) and some pixels stand
   out from it (text), in a light or a dark theme.
   Usage: xfirstpaint TIMEOUT_SECONDS PROGRAM [ARGS...]
   The program (with whatever it started) is ended once its content is seen;
   exit status 1 on timeout. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* Windows of the measured program come and go (splash screens, helper
   windows): one destroyed between listing and asking is no reason to stop. */
static int ignore_x_error(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static long window_pid(Display* d, Window w) {
    static Atom pid_atom = None;
    if (pid_atom == None) pid_atom = XInternAtom(d, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = NULL;
    long pid = -1;
    if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
        data && n == 1)
        pid = (long)*(unsigned long*)data;
    if (data) XFree(data);
    return pid;
}

/* A viewable top-level window of the process, or 0. */
static Window find_window(Display* d, pid_t pid) {
    Window root_ret, parent, *kids = NULL;
    unsigned int n = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &kids, &n)) return 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (window_pid(d, kids[i]) == pid && XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable &&
            a.width > 200 && a.height > 200)
            found = kids[i];
    }
    if (kids) XFree(kids);
    return found;
}

static int shows_content(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return 0;
    int x0 = a.width * 35 / 100, x1 = a.width * 95 / 100, y0 = a.height * 8 / 100, y1 = a.height * 60 / 100;
    XImage* img = XGetImage(d, w, x0, y0, (unsigned)(x1 - x0), (unsigned)(y1 - y0), AllPlanes, ZPixmap);
    if (!img) return 0;
    static long bins[4096];
    for (int i = 0; i < 4096; ++i) bins[i] = 0;
    long total = 0;
    for (int y = 0; y < y1 - y0; y += 2)
        for (int x = 0; x < x1 - x0; x += 2) {
            unsigned long p = XGetPixel(img, x, y);
            ++bins[((p >> 12) & 0xF00) | ((p >> 8) & 0xF0) | ((p >> 4) & 0xF)];
            ++total;
        }
    int page = 0;
    for (int i = 1; i < 4096; ++i)
        if (bins[i] > bins[page]) page = i;
    const int page_l = (((page >> 8) & 0xF) + ((page >> 4) & 0xF) + (page & 0xF)) * 17 / 3;
    long ink = 0;
    for (int y = 0; y < y1 - y0; y += 2)
        for (int x = 0; x < x1 - x0; x += 2) {
            unsigned long p = XGetPixel(img, x, y);
            int l = (int)(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
            ink += abs(l - page_l) > 80;
        }
    XDestroyImage(img);
    /* A page (not the black of a window never drawn) covering half the band, and text on it. */
    return page != 0 && bins[page] > total / 2 && ink > total / 400;
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const double timeout = atof(argv[1]);
    Display* d = XOpenDisplay(NULL);
    if (!d) return 2;
    XSetErrorHandler(ignore_x_error);
    const double start = now();
    pid_t pid = fork();
    if (pid == 0) {
        /* A process group of its own (helpers included, all ended together),
           and not our output, which carries the figure. */
        setpgid(0, 0);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int rc = 1;
    while (now() - start < timeout) {
        Window w = find_window(d, pid);
        if (w && shows_content(d, w)) {
            printf("%.3f\n", now() - start);
            rc = 0;
            break;
        }
        if (waitpid(pid, NULL, WNOHANG) == pid) break;
        usleep(2000);
    }
    kill(-pid, SIGTERM);
    usleep(200000);
    kill(-pid, SIGKILL);
    waitpid(pid, NULL, 0);
    XCloseDisplay(d);
    return rc;
}
