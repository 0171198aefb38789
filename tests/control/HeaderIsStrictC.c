/* The public header as a C program sees it, built with the strictest C flags, and the
 * functions' promises when no bus is there at all. */
#include "TavrinelWidgets.h"

#include <stdio.h>

int main(void) {
    char* list;
    tavrinel_free(NULL);
    tavrinel_reload_widgets("tavrinel.slot.1");
    tavrinel_reload_widgets(NULL);
    tavrinel_refresh_gallery();
    list = tavrinel_current_widgets();
    if (list != NULL) {
        fprintf(stderr, "expected no answer without a bus, got \"%s\"\n", list);
        tavrinel_free(list);
        return 1;
    }
    return 0;
}
