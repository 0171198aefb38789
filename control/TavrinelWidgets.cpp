// The library's C face: thin wrappers that keep every C++ exception on this side.
#include "control/include/TavrinelWidgets.h"

#include "control/TavrinelReload.h"

#include <cstdlib>

extern "C" {

void tavrinel_reload_widgets(const char* kind) {
    try {
        TavrinelReload::reloadWidgets(kind);
    } catch (...) {
        // A reload that could not be asked for is one the host never heard of: nothing to report.
    }
}

void tavrinel_refresh_gallery(void) {
    try {
        TavrinelReload::refreshGallery();
    } catch (...) {
    }
}

char* tavrinel_current_widgets(void) {
    try {
        return TavrinelReload::currentWidgets();
    } catch (...) {
        return nullptr;
    }
}

void tavrinel_free(char* p) {
    std::free(p);
}

}  // extern "C"
