// Build-time tool: writes the widget extension's intent declarations resource to the path it is
// given, so that the resource always matches the intents compiled into the extension.

#include "intents/Intents.h"
#include "platform/intents/DeclarationsResource.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argc > 0 ? argv[0] : "write-intents");
        return 2;
    }
    if (!appintents::writeDeclarations(tavrinel::intentRegistry(), argv[1])) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
