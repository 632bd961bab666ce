// A bare WebKitGTK window, the yardstick for the host's start-up: it loads
// one page from a file and writes "disegnato" on standard error once the page
// has loaded and the window has drawn a frame after it, then ends.
//
//   finestra_nuda file:///path/to/dist/index.html

#include <cstdio>
#include <cstdlib>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

void dopo_il_disegno(GdkFrameClock *, gpointer) {
  std::fputs("disegnato\n", stderr);
  std::_Exit(0);
}

void su_caricamento(WebKitWebView *vista, WebKitLoadEvent evento, gpointer) {
  if (evento != WEBKIT_LOAD_FINISHED) return;
  GdkFrameClock *orologio = gtk_widget_get_frame_clock(GTK_WIDGET(vista));
  g_signal_connect(orologio, "after-paint", G_CALLBACK(dopo_il_disegno), nullptr);
  gtk_widget_queue_draw(GTK_WIDGET(vista));
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("uso: finestra_nuda <uri>\n", stderr);
    return 2;
  }
  gtk_init(&argc, &argv);
  GtkWidget *finestra = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(finestra), 1200, 800);
  GtkWidget *vista = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(finestra), vista);
  g_signal_connect(vista, "load-changed", G_CALLBACK(su_caricamento), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vista), argv[1]);
  gtk_widget_show_all(finestra);
  gtk_main();
  return 0;
}
