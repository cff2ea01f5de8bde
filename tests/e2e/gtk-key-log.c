/* A GTK 3 window of another application for the end-to-end tests: it writes down every key it
 * gets, one line each on standard output, as GDK hands the key to GTK's widgets:
 *
 *   focus in
 *   press KEYCODE KEYVAL_NAME
 *   release KEYCODE KEYVAL_NAME
 *   keymap changed            (GDK's keymap told of a new keyboard mapping: also when keys
 *                              come from another keyboard device, XTEST's, than before)
 *
 * Its title is "velmorix-gtk-key-log"; it comes up at (40, 560), below the program's window,
 * and runs until it is ended by a signal. */
#include <gtk/gtk.h>
#include <stdio.h>

/* A key bound to no keysym comes with keyval 0, which has no name: X calls it NoSymbol. */
static const char* keyval_name(guint keyval) {
  const char* name = gdk_keyval_name(keyval);
  return name ? name : keyval == 0 ? "NoSymbol" : "(no name)";
}

static gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  (void)widget;
  (void)data;
  printf("%s %u %s\n", event->type == GDK_KEY_PRESS ? "press" : "release", event->hardware_keycode,
         keyval_name(event->keyval));
  return FALSE;
}

static gboolean on_focus_in(GtkWidget* widget, GdkEventFocus* event, gpointer data) {
  (void)widget;
  (void)event;
  (void)data;
  printf("focus in\n");
  return FALSE;
}

static void on_keys_changed(GdkKeymap* keymap, gpointer data) {
  (void)keymap;
  (void)data;
  printf("keymap changed\n");
}

int main(int argc, char** argv) {
  setvbuf(stdout, NULL, _IOLBF, 0);
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "velmorix-gtk-key-log");
  gtk_window_set_default_size(GTK_WINDOW(window), 320, 160);
  gtk_window_move(GTK_WINDOW(window), 40, 560);
  gtk_container_add(GTK_CONTAINER(window), gtk_label_new("keys"));
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), NULL);
  g_signal_connect(window, "key-release-event", G_CALLBACK(on_key), NULL);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), NULL);
  g_signal_connect(gdk_keymap_get_for_display(gdk_display_get_default()), "keys-changed", G_CALLBACK(on_keys_changed),
                   NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
