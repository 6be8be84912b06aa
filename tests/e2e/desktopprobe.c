/* What the desktop scenarios ask of the X server beside xdotool:
 *   desktopprobe counter X Y WIDTH HEIGHT
 *       maps a plain window of another program there, prints "ready ID",
 *       then "press N" for every button press it gets and, to explain a
 *       failure, "configure WINDOW above SIBLING X Y WIDTH HEIGHT" whenever
 *       a window on the root is restacked, moved or resized and "active
 *       WINDOW" whenever the window manager names another active window,
 *       each with the time;
 *   desktopprobe stack
 *       prints the root window's children, bottom first, one a line:
 *       "ID OVERRIDE MAPPED X Y WIDTH HEIGHT CLIENT NAME", where CLIENT is
 *       the window the window manager framed (the child itself when
 *       unframed) and NAME its WM_NAME;
 *   desktopprobe compositor
 *       succeeds while a compositing manager owns its selection;
 *   desktopprobe idle SECONDS
 *       prints how many windows the root window saw configured (moved,
 *       resized or restacked) in that time;
 *   desktopprobe norepeat
 *       turns the X server's key repeat off and succeeds once it reports
 *       it off;
 *   desktopprobe ungrabbed
 *       succeeds when no client holds the pointer;
 *   desktopprobe ping WINDOW
 *       asks the window manager to put WINDOW in and out of a harmless state
 *       and returns once it answered both: the window manager has handled
 *       every request the X server took before;
 *   desktopprobe maximize WINDOW on|off [vert|horz]
 *       asks the window manager to maximise WINDOW, or to restore it, with
 *       the client message a task bar or a pager sends: both ways, or only
 *       vertically or horizontally;
 *   desktopprobe close WINDOW
 *       asks the window manager to close WINDOW with the client message a
 *       task bar or a pager sends (_NET_CLOSE_WINDOW);
 *   desktopprobe delete WINDOW
 *       sends WINDOW the WM_DELETE_WINDOW message a window manager sends
 *       for the close button of its title bar;
 *   desktopprobe answered WINDOW
 *       sends WINDOW's program a _NET_WM_PING and returns once it answers:
 *       the program has handled every event it was sent before (a map
 *       that sends a deferred activation, say); fails after ten seconds;
 *   desktopprobe drawn WINDOW X Y
 *       prints "ALPHA RED GREEN BLUE" of WINDOW's own picture at the screen
 *       point X Y: what the program drew there, whatever the screen shows. */
#include <xcb/xcb.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c,
                                                       xcb_intern_atom(c, 0, (uint16_t)strlen(name),
                                                                       name),
                                                       NULL);
    xcb_atom_t atom = r ? r->atom : XCB_NONE;
    free(r);
    return atom;
}

/* The wall clock as the program's log gives it. */
static const char *clock_text(void)
{
    static char text[32];
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    struct tm local;
    localtime_r(&t.tv_sec, &local);
    const size_t n = strftime(text, sizeof text, "%H:%M:%S", &local);
    snprintf(text + n, sizeof text - n, ".%03ld", t.tv_nsec / 1000000);
    return text;
}

static xcb_window_t active_window(xcb_connection_t *c, xcb_window_t root, xcb_atom_t active)
{
    xcb_get_property_reply_t *r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, active, XCB_ATOM_WINDOW, 0, 1), NULL);
    xcb_window_t window = XCB_NONE;
    if (r && xcb_get_property_value_length(r) >= (int)sizeof(xcb_window_t))
        window = *(const xcb_window_t *)xcb_get_property_value(r);
    free(r);
    return window;
}

static int counter(xcb_connection_t *c, xcb_screen_t *screen, char **argv)
{
    const int16_t x = (int16_t)atoi(argv[0]), y = (int16_t)atoi(argv[1]);
    const uint16_t w = (uint16_t)atoi(argv[2]), h = (uint16_t)atoi(argv[3]);
    xcb_window_t window = xcb_generate_id(c);
    /* White: a shadow over it shows, and anything painted over it. */
    const uint32_t values[] = {0xffffff, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, x, y, w, h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char *name = "Other program";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        (uint32_t)strlen(name), name);
    /* WM_NORMAL_HINTS with the position and size the user asked for. */
    uint32_t hints[18] = {0};
    hints[0] = 1 | 2;
    hints[1] = (uint32_t)x;
    hints[2] = (uint32_t)y;
    hints[3] = w;
    hints[4] = h;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_map_window(c, window);
    xcb_flush(c);
    printf("ready %u\n", window);
    fflush(stdout);
    const uint32_t root_mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY
            | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &root_mask);
    xcb_flush(c);
    const xcb_atom_t active = intern(c, "_NET_ACTIVE_WINDOW");
    int presses = 0;
    xcb_generic_event_t *event;
    while ((event = xcb_wait_for_event(c))) {
        const int type = event->response_type & ~0x80;
        if (type == XCB_BUTTON_PRESS) {
            printf("press %d %s\n", ++presses, clock_text());
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const xcb_configure_notify_event_t *e = (const xcb_configure_notify_event_t *)event;
            printf("configure %u above %u %d %d %d %d %s\n", e->window, e->above_sibling, e->x,
                   e->y, e->width, e->height, clock_text());
        } else if (type == XCB_PROPERTY_NOTIFY
                   && ((const xcb_property_notify_event_t *)event)->atom == active) {
            printf("active %u %s\n", active_window(c, screen->root, active), clock_text());
        }
        fflush(stdout);
        free(event);
    }
    return 0;
}

static xcb_window_t client_of(xcb_connection_t *c, xcb_window_t window, xcb_atom_t wm_state)
{
    xcb_get_property_reply_t *state = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, wm_state, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), NULL);
    const int has_state = state && state->type != XCB_NONE;
    free(state);
    if (has_state)
        return window;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), NULL);
    xcb_window_t found = XCB_NONE;
    if (tree) {
        xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_NONE; ++i)
            found = client_of(c, children[i], wm_state);
        free(tree);
    }
    return found;
}

static int stack(xcb_connection_t *c, xcb_screen_t *screen)
{
    const xcb_atom_t wm_state = intern(c, "WM_STATE");
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), NULL);
    if (!tree)
        return 1;
    xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        const xcb_window_t w = children[i];
        xcb_get_window_attributes_reply_t *a
                = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), NULL);
        xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), NULL);
        if (!a || !g) {
            free(a);
            free(g);
            continue;
        }
        xcb_window_t client = client_of(c, w, wm_state);
        if (client == XCB_NONE)
            client = w;
        xcb_get_property_reply_t *name
                = xcb_get_property_reply(c,
                                         xcb_get_property(c, 0, client, XCB_ATOM_WM_NAME,
                                                          XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                         NULL);
        const int length = name ? xcb_get_property_value_length(name) : 0;
        printf("%u %d %d %d %d %d %d %u %.*s\n", w, a->override_redirect,
               a->map_state == XCB_MAP_STATE_VIEWABLE, g->x, g->y, g->width, g->height, client,
               length, length ? (const char *)xcb_get_property_value(name) : "");
        free(name);
        free(a);
        free(g);
    }
    free(tree);
    return 0;
}

static int compositor(xcb_connection_t *c, int screen_number)
{
    char name[32];
    snprintf(name, sizeof name, "_NET_WM_CM_S%d", screen_number);
    xcb_get_selection_owner_reply_t *r
            = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, intern(c, name)), NULL);
    const int running = r && r->owner != XCB_NONE;
    free(r);
    return running ? 0 : 1;
}

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int idle(xcb_connection_t *c, xcb_screen_t *screen, double seconds)
{
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    const double end = now() + seconds;
    int configured = 0;
    while (now() < end) {
        xcb_generic_event_t *event = xcb_poll_for_event(c);
        if (!event) {
            struct timespec pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, NULL);
            continue;
        }
        if ((event->response_type & ~0x80) == XCB_CONFIGURE_NOTIFY)
            ++configured;
        free(event);
    }
    printf("%d\n", configured);
    return 0;
}

/* A key repeats when its release reaches the X server later than the repeat
 * delay after its press: a server or an xdotool held up that long under load
 * would type a key of a scenario twice. */
static int norepeat(xcb_connection_t *c)
{
    const uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
    xcb_change_keyboard_control(c, XCB_KB_AUTO_REPEAT_MODE, &off);
    xcb_get_keyboard_control_reply_t *r
            = xcb_get_keyboard_control_reply(c, xcb_get_keyboard_control(c), NULL);
    const int repeats = !r || r->global_auto_repeat;
    free(r);
    return repeats ? 1 : 0;
}

static int ungrabbed(xcb_connection_t *c, xcb_screen_t *screen)
{
    xcb_grab_pointer_reply_t *r = xcb_grab_pointer_reply(
            c,
            xcb_grab_pointer(c, 0, screen->root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                             XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
            NULL);
    const int free_ = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    free(r);
    if (free_)
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_flush(c);
    return free_ ? 0 : 1;
}

static int has_state(xcb_connection_t *c, xcb_window_t window, xcb_atom_t state, xcb_atom_t value)
{
    xcb_get_property_reply_t *r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64), NULL);
    int found = 0;
    if (r) {
        const xcb_atom_t *atoms = xcb_get_property_value(r);
        const int n = xcb_get_property_value_length(r) / (int)sizeof(xcb_atom_t);
        for (int i = 0; i < n; ++i)
            found |= atoms[i] == value;
    }
    free(r);
    return found;
}

/* Sends destination a 32-bit client message about window. */
static void send_client_message(xcb_connection_t *c, xcb_window_t destination, uint32_t mask,
                                xcb_window_t window, xcb_atom_t type, const uint32_t data[5])
{
    xcb_client_message_event_t e;
    memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = type;
    memcpy(e.data.data32, data, sizeof e.data.data32);
    xcb_send_event(c, 0, destination, mask, (const char *)&e);
    xcb_flush(c);
}

/* The X server may drop what a client sent just before it went: the round
   trip makes sure the message was delivered. */
static void round_trip(xcb_connection_t *c)
{
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
}

static void request_state(xcb_connection_t *c, xcb_screen_t *screen, xcb_window_t window,
                          xcb_atom_t state, xcb_atom_t value, int on)
{
    /* Asked with source indication 2, as a pager asks for the user. */
    const uint32_t data[5] = {on ? 1 : 0, value, 0, 2, 0};
    send_client_message(c, screen->root,
                        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                        window, state, data);
}

static int ping(xcb_connection_t *c, xcb_screen_t *screen, xcb_window_t window)
{
    const xcb_atom_t state = intern(c, "_NET_WM_STATE");
    const xcb_atom_t value = intern(c, "_NET_WM_STATE_SKIP_PAGER");
    for (int on = 1; on >= 0; --on) {
        request_state(c, screen, window, state, value, on);
        while (has_state(c, window, state, value) != on) {
            struct timespec pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, NULL);
        }
    }
    return 0;
}

static int maximize(xcb_connection_t *c, xcb_screen_t *screen, xcb_window_t window, int on,
                    const char *way)
{
    const xcb_atom_t state = intern(c, "_NET_WM_STATE");
    const xcb_atom_t vert = intern(c, "_NET_WM_STATE_MAXIMIZED_VERT");
    const xcb_atom_t horz = intern(c, "_NET_WM_STATE_MAXIMIZED_HORZ");
    uint32_t data[5] = {on ? 1 : 0, vert, horz, 2, 0};
    if (way && strcmp(way, "vert") == 0) {
        data[2] = XCB_NONE;
    } else if (way && strcmp(way, "horz") == 0) {
        data[1] = horz;
        data[2] = XCB_NONE;
    }
    send_client_message(c, screen->root,
                        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                        window, state, data);
    round_trip(c);
    return 0;
}

static int close_window(xcb_connection_t *c, xcb_screen_t *screen, xcb_window_t window)
{
    /* No time stamp, and source indication 2, as a pager asks for the user. */
    const uint32_t data[5] = {XCB_CURRENT_TIME, 2, 0, 0, 0};
    send_client_message(c, screen->root,
                        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                        window, intern(c, "_NET_CLOSE_WINDOW"), data);
    round_trip(c);
    return 0;
}

static int delete_window(xcb_connection_t *c, xcb_window_t window)
{
    const uint32_t data[5] = {intern(c, "WM_DELETE_WINDOW"), XCB_CURRENT_TIME, 0, 0, 0};
    send_client_message(c, window, XCB_EVENT_MASK_NO_EVENT, window, intern(c, "WM_PROTOCOLS"),
                        data);
    round_trip(c);
    return 0;
}

static int answered(xcb_connection_t *c, xcb_screen_t *screen, xcb_window_t window)
{
    const xcb_atom_t protocols = intern(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = intern(c, "_NET_WM_PING");
    /* The answer goes to the root window, for those that select its
       structure (Qt) or its substructure. */
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    const uint32_t stamp = (uint32_t)now() ^ (uint32_t)window;
    const uint32_t data[5] = {ping, stamp, window, 0, 0};
    send_client_message(c, window, XCB_EVENT_MASK_NO_EVENT, window, protocols, data);
    const double end = now() + 10;
    while (now() < end) {
        xcb_generic_event_t *event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c))
                return 1;
            struct timespec pause = {0, 5 * 1000 * 1000};
            nanosleep(&pause, NULL);
            continue;
        }
        const xcb_client_message_event_t *m = (const xcb_client_message_event_t *)event;
        const int answer = (event->response_type & ~0x80) == XCB_CLIENT_MESSAGE
                && m->type == protocols && m->data.data32[0] == ping
                && m->data.data32[1] == stamp && m->data.data32[2] == window;
        free(event);
        if (answer)
            return 0;
    }
    return 1;
}

static int drawn(xcb_connection_t *c, xcb_screen_t *screen, xcb_window_t window, int16_t x,
                 int16_t y)
{
    xcb_translate_coordinates_reply_t *place = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, screen->root, window, x, y), NULL);
    if (!place)
        return 1;
    const int16_t wx = place->dst_x;
    const int16_t wy = place->dst_y;
    free(place);
    xcb_get_image_reply_t *image = xcb_get_image_reply(c,
                                                       xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                                     window, wx, wy, 1, 1, ~0u),
                                                       NULL);
    if (!image)
        return 1;
    int status = 1;
    /* One pixel of a 24 or 32 bit deep window: a 32 bit word, ARGB. */
    if (xcb_get_image_data_length(image) >= 4 && image->depth >= 24) {
        uint32_t pixel;
        memcpy(&pixel, xcb_get_image_data(image), sizeof pixel);
        const unsigned alpha = image->depth == 32 ? pixel >> 24 : 0xff;
        printf("%u %u %u %u\n", alpha, (pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
        status = 0;
    }
    free(image);
    return status;
}

int main(int argc, char **argv)
{
    int screen_number = 0;
    xcb_connection_t *c = xcb_connect(NULL, &screen_number);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "desktopprobe: no X server\n");
        return 2;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_number; ++i)
        xcb_screen_next(&it);
    xcb_screen_t *screen = it.data;
    int status = 2;
    if (argc == 6 && strcmp(argv[1], "counter") == 0)
        status = counter(c, screen, argv + 2);
    else if (argc == 2 && strcmp(argv[1], "stack") == 0)
        status = stack(c, screen);
    else if (argc == 2 && strcmp(argv[1], "compositor") == 0)
        status = compositor(c, screen_number);
    else if (argc == 3 && strcmp(argv[1], "idle") == 0)
        status = idle(c, screen, atof(argv[2]));
    else if (argc == 2 && strcmp(argv[1], "norepeat") == 0)
        status = norepeat(c);
    else if (argc == 2 && strcmp(argv[1], "ungrabbed") == 0)
        status = ungrabbed(c, screen);
    else if (argc == 3 && strcmp(argv[1], "ping") == 0)
        status = ping(c, screen, (xcb_window_t)strtoul(argv[2], NULL, 0));
    else if ((argc == 4 || argc == 5) && strcmp(argv[1], "maximize") == 0)
        status = maximize(c, screen, (xcb_window_t)strtoul(argv[2], NULL, 0),
                          strcmp(argv[3], "on") == 0, argc == 5 ? argv[4] : NULL);
    else if (argc == 3 && strcmp(argv[1], "close") == 0)
        status = close_window(c, screen, (xcb_window_t)strtoul(argv[2], NULL, 0));
    else if (argc == 3 && strcmp(argv[1], "delete") == 0)
        status = delete_window(c, (xcb_window_t)strtoul(argv[2], NULL, 0));
    else if (argc == 3 && strcmp(argv[1], "answered") == 0)
        status = answered(c, screen, (xcb_window_t)strtoul(argv[2], NULL, 0));
    else if (argc == 5 && strcmp(argv[1], "drawn") == 0)
        status = drawn(c, screen, (xcb_window_t)strtoul(argv[2], NULL, 0),
                       (int16_t)atoi(argv[3]), (int16_t)atoi(argv[4]));
    else
        fprintf(stderr, "usage: desktopprobe counter X Y W H | stack | compositor | idle SECONDS"
                        " | norepeat | ungrabbed | ping WINDOW | maximize WINDOW on|off [vert|horz] | close WINDOW"
                        " | delete WINDOW | answered WINDOW"
                        " | drawn WINDOW X Y\n");
    xcb_disconnect(c);
    return status;
}
