// A stand-in for the Python runtime library. Its Py_BytesMain writes what the interpreter would
// be given (arguments, environment, how the library was loaded) to the file named by
// TAVRINEL_STUB_REPORT and returns the status in TAVRINEL_STUB_STATUS.

#define _GNU_SOURCE

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

extern char** environ;

// Found through the global scope only when the library was loaded with RTLD_GLOBAL.
__attribute__((visibility("default"))) int tavrinelStubMarker = 1;

__attribute__((visibility("default"))) int Py_BytesMain(int argc, char** argv) {
    const char* reportPath = getenv("TAVRINEL_STUB_REPORT");
    FILE* report = reportPath != NULL ? fopen(reportPath, "w") : NULL;
    if (report == NULL) {
        return 99;
    }
    fprintf(report, "argc=%d\n", argc);
    for (int i = 0; i < argc; ++i) {
        fprintf(report, "argv=%s\n", argv[i] != NULL ? argv[i] : "(null)");
    }
    fprintf(report, "terminated=%d\n", argv[argc] == NULL);
    // The main program's scope holds only what was loaded with RTLD_GLOBAL (a lookup from here
    // would also search this library's own scope).
    void* program = dlopen(NULL, RTLD_NOW);
    fprintf(report, "global=%d\n", dlsym(program, "tavrinelStubMarker") != NULL);
    for (char** entry = environ; *entry != NULL; ++entry) {
        fprintf(report, "env=%s\n", *entry);
    }
    fclose(report);

    const char* status = getenv("TAVRINEL_STUB_STATUS");
    return status != NULL ? atoi(status) : 0;
}
