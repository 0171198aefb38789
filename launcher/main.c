// Tavrinel: the application's main executable. It finds the bundle's resources from its own path,
// prepares the environment of the embedded Python runtime, loads that runtime and hands the
// process over to it to run the host application's package `tavrinel`. It uses only the C
// library and the dynamic loader, and either ends in the interpreter or exits with status 1.

// realpath, setenv and the auxiliary vector lie outside ISO C.
#define _DEFAULT_SOURCE

#include <dlfcn.h>
#include <errno.h>
#include <libgen.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <unistd.h>

enum {
    // Every path is formed in a buffer of this size; longer values are cut at its end.
    kPathBufferSize = 1024,
    // The search path handed to the interpreter is formed in a buffer of this size.
    kSearchPathBufferSize = 2048,
};

// The entry point of the runtime library: the interpreter's whole command-line main.
typedef int (*PyBytesMainFunction)(int argc, char** argv);

// snprintf into a fixed buffer; a value that does not fit is cut at the buffer's end.
__attribute__((format(printf, 3, 4))) static void format(char* buffer, size_t size,
                                                         const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    vsnprintf(buffer, size, pattern, arguments);
    va_end(arguments);
}

// The path the program was started with, before any link or ".." is resolved: the file name
// the kernel was asked to execute, made absolute against the working folder. Fails when the
// kernel did not record it or when the absolute form does not fit the buffer.
static int executablePath(char* buffer, size_t size) {
    const char* started = (const char*)getauxval(AT_EXECFN);
    if (started == NULL || started[0] == '\0') {
        return -1;
    }
    if (started[0] == '/') {
        size_t length = strlen(started);
        if (length >= size) {
            return -1;
        }
        memcpy(buffer, started, length + 1);
        return 0;
    }
    char folder[kPathBufferSize];
    if (getcwd(folder, sizeof folder) == NULL) {
        return -1;
    }
    int length = snprintf(buffer, size, "%s/%s", folder, started);
    return length < 0 || (size_t)length >= size ? -1 : 0;
}

// realpath into a path buffer. The system's resolved paths may be longer than our buffers, so
// the result is allocated and then refused, with ENAMETOOLONG, when it does not fit.
static int resolvePath(const char* path, char* buffer, size_t size) {
    char* resolved = realpath(path, NULL);
    if (resolved == NULL) {
        return -1;
    }
    size_t length = strlen(resolved);
    if (length >= size) {
        free(resolved);
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(buffer, resolved, length + 1);
    free(resolved);
    return 0;
}

int main(int argc, char** argv) {
    // 1. The executable's path as started, unresolved.
    char executable[kPathBufferSize];
    if (executablePath(executable, sizeof executable) != 0) {
        return 1;
    }

    // 2. The same path without links or "..": the bundle is found from where the file really is.
    char resolvedExecutable[kPathBufferSize];
    if (resolvePath(executable, resolvedExecutable, sizeof resolvedExecutable) != 0) {
        return 1;
    }

    // 3. Contents/MacOS/../Resources.
    char macosFolder[kPathBufferSize];
    format(macosFolder, sizeof macosFolder, "%s", resolvedExecutable);
    char unresolvedResources[kPathBufferSize];
    format(unresolvedResources, sizeof unresolvedResources, "%s/../Resources",
           dirname(macosFolder));

    // 4. The resources path, absolute and without a trailing solidus.
    char resources[kPathBufferSize];
    if (resolvePath(unresolvedResources, resources, sizeof resources) != 0) {
        perror("Tavrinel: Resources não encontrado");
        return 1;
    }

    // 5. The runtime's home, executable name and library.
    char pythonHome[kPathBufferSize];
    format(pythonHome, sizeof pythonHome, "%s/python", resources);
    char pythonExecutable[kPathBufferSize];
    format(pythonExecutable, sizeof pythonExecutable, "%s/bin/python3", pythonHome);
    char pythonLibrary[kPathBufferSize];
    format(pythonLibrary, sizeof pythonLibrary, "%s/lib/libpython3.12.so", pythonHome);

    // 6. The bundle's tools first, then the usual system places, then whatever the caller had.
    // A PATH that was set but empty still adds its separator.
    const char* previousPath = getenv("PATH");
    char searchPath[kSearchPathBufferSize];
    format(searchPath, sizeof searchPath,
           "%s/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin%s%s", resources,
           previousPath != NULL ? ":" : "", previousPath != NULL ? previousPath : "");
    setenv("PATH", searchPath, 1);

    // 7. and 8. What the host application learns about the bundle.
    char wheels[kPathBufferSize];
    format(wheels, sizeof wheels, "%s/wheels", resources);
    setenv("TAVRINEL_WHEELS", wheels, 1);
    setenv("TAVRINEL_APP", executable, 1);

    // 9. Keep the runtime to the bundle: no user site folder, no caller's module path.
    setenv("PYTHONNOUSERSITE", "1", 1);
    unsetenv("PYTHONPATH");
    setenv("PYTHONHOME", pythonHome, 1);
    setenv("PYTHONEXECUTABLE", pythonExecutable, 1);

    // 10. and 11. Bind everything now, and share the runtime's symbols with the extension
    // modules it loads later. The library stays loaded on failure; the process ends anyway.
    void* runtime = dlopen(pythonLibrary, RTLD_NOW | RTLD_GLOBAL);
    PyBytesMainFunction pyBytesMain = NULL;
    if (runtime != NULL) {
        dlerror();
        *(void**)&pyBytesMain = dlsym(runtime, "Py_BytesMain");
    }
    if (pyBytesMain == NULL) {
        // A symbol that exists with a null address leaves no loader message to print.
        const char* reason = dlerror();
        fprintf(stderr, "Tavrinel: não consegui carregar o Python embutido: %s\n",
                reason != NULL ? reason : "Py_BytesMain é nulo");
        return 1;
    }

    // 12. The interpreter always runs the host package with exactly three arguments; anything
    // else the launcher was given is dropped.
    (void)argc;
    char moduleOption[] = "-m";
    char moduleName[] = "tavrinel";
    char* arguments[] = {argv[0], moduleOption, moduleName, NULL};
    return pyBytesMain(3, arguments);
}
