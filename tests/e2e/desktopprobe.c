/* What the desktop scenarios ask of the X server beside xdotool:
 *   desktopprobe counter X Y WIDTH HEIGHT
 *       maps a plain window of another program there, prints "ready ID",
 *       then "press N" for every button press it gets;
 *   desktopprobe stack
 *       prints the root window's children, bottom first, one a line:
 *       "ID OVERRIDE MAPPED X Y WIDTH HEIGHT CLIENT NAME", where CLIENT is
 *       the window the window manager framed (the child itself when
 *       unframed) and NAME its WM_NAME;
 *   desktopprobe compositor
 *       succeeds while a compositing manager owns its selection. */
#include <xcb/xcb.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

static int counter(xcb_connection_t *c, xcb_screen_t *screen, char **argv)
{
    const int16_t x = (int16_t)atoi(argv[0]), y = (int16_t)atoi(argv[1]);
    const uint16_t w = (uint16_t)atoi(argv[2]), h = (uint16_t)atoi(argv[3]);
    xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {0x4a7f4a, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_EXPOSURE};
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
    int presses = 0;
    xcb_generic_event_t *event;
    while ((event = xcb_wait_for_event(c))) {
        if ((event->response_type & ~0x80) == XCB_BUTTON_PRESS) {
            printf("press %d\n", ++presses);
            fflush(stdout);
        }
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
    else
        fprintf(stderr, "usage: desktopprobe counter X Y W H | stack | compositor\n");
    xcb_disconnect(c);
    return status;
}
