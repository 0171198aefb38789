// Tavrinel: the application's main executable. It finds the bundle's resources from its own path,
// prepares the environment of the embedded Python runtime, loads that runtime and hands the
// process over to it to run the host application's package `tavrinel`. It uses only the C
// library and the dynamic loader, and either ends in the interpreter or exits with status 1
// after one line on standard error that says why.

// realpath, setenv, strdup and the auxiliary vector lie outside ISO C.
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

// The entry point of the runtime library: the interpreter's whole command-line main.
typedef int (*PyBytesMainFunction)(int argc, char** argv);

// Paths are formed at whatever length they come: the bundle may lie as deep as the system lets
// a program be started from, and a path cut short at some buffer's end would only fail later,
// in a step that cannot say why. What the system itself refuses is reported by its reason.

// Writes "Tavrinel: <what>: <the system's description of `error`>" on one line.
static void reportFailure(const char* what, int error) {
    fprintf(stderr, "Tavrinel: %s: %s\n", what, strerror(error));
}

// A fresh heap string filled from `pattern`; NULL only when memory ran out.
__attribute__((format(printf, 1, 0))) static char* formattedList(const char* pattern,
                                                                 va_list arguments) {
    va_list measure;
    va_copy(measure, arguments);
    int length = vsnprintf(NULL, 0, pattern, measure);
    va_end(measure);
    if (length < 0) {
        return NULL;
    }
    char* text = malloc((size_t)length + 1);
    if (text != NULL) {
        vsnprintf(text, (size_t)length + 1, pattern, arguments);
    }
    return text;
}

__attribute__((format(printf, 1, 2))) static char* formatted(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    char* text = formattedList(pattern, arguments);
    va_end(arguments);
    return text;
}

// Like formatted, but ends the process with a message when memory ran out: nothing of the
// launcher's can go on without the path it forms.
__attribute__((format(printf, 1, 2))) static char* formattedOrExit(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    char* text = formattedList(pattern, arguments);
    va_end(arguments);
    if (text == NULL) {
        reportFailure("sem memória para formar um caminho", ENOMEM);
        exit(1);
    }
    return text;
}

// The path the program was started with, before any link or ".." is resolved: the file name
// the kernel was asked to execute, made absolute against the working folder. A fresh heap
// string, or NULL with errno set.
static char* executablePath(void) {
    const char* started = (const char*)getauxval(AT_EXECFN);
    if (started == NULL || started[0] == '\0') {
        errno = ENOENT;
        return NULL;
    }
    if (started[0] == '/') {
        return strdup(started);
    }
    char* folder = getcwd(NULL, 0);
    if (folder == NULL) {
        return NULL;
    }
    char* path = formatted("%s/%s", folder, started);
    free(folder);
    if (path == NULL) {
        errno = ENOMEM;
    }
    return path;
}

// The strings main forms, freed when the process ends however it ends, so that a leak checker
// sees only real leaks.
static char* ownedStrings[16];
static size_t ownedCount;

static void freeOwnedStrings(void) {
    while (ownedCount > 0) {
        free(ownedStrings[--ownedCount]);
    }
}

static char* owned(char* text) {
    if (text != NULL && ownedCount < sizeof ownedStrings / sizeof ownedStrings[0]) {
        ownedStrings[ownedCount++] = text;
    }
    return text;
}

int main(int argc, char** argv) {
    atexit(freeOwnedStrings);

    // 1. The executable's path as started, unresolved.
    char* executable = owned(executablePath());
    if (executable == NULL) {
        reportFailure("não consegui saber o caminho do executável", errno);
        return 1;
    }

    // 2. The same path without links or "..": the bundle is found from where the file really is.
    char* resolvedExecutable = owned(realpath(executable, NULL));
    if (resolvedExecutable == NULL) {
        reportFailure("não consegui resolver o caminho do executável", errno);
        return 1;
    }

    // 3. Contents/MacOS/../Resources.
    char* unresolvedResources =
        owned(formattedOrExit("%s/../Resources", dirname(resolvedExecutable)));

    // 4. The resources path, absolute and without a trailing solidus.
    char* resources = owned(realpath(unresolvedResources, NULL));
    if (resources == NULL) {
        perror("Tavrinel: Resources não encontrado");
        return 1;
    }

    // 5. The runtime's home, executable name and library.
    char* pythonHome = owned(formattedOrExit("%s/python", resources));
    char* pythonExecutable = owned(formattedOrExit("%s/bin/python3", pythonHome));
    char* pythonLibrary = owned(formattedOrExit("%s/lib/libpython3.12.so", pythonHome));

    // 6. The bundle's tools first, then the usual system places, then whatever the caller had.
    // A PATH that was set but empty still adds its separator.
    const char* previousPath = getenv("PATH");
    char* searchPath = owned(
        formattedOrExit("%s/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin%s%s", resources,
                        previousPath != NULL ? ":" : "", previousPath != NULL ? previousPath : ""));
    setenv("PATH", searchPath, 1);

    // 7. and 8. What the host application learns about the bundle.
    char* wheels = owned(formattedOrExit("%s/wheels", resources));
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
    // else the launcher was given is dropped. The environment holds copies of the strings formed
    // above; they are freed at exit.
    (void)argc;
    char moduleOption[] = "-m";
    char moduleName[] = "tavrinel";
    char* arguments[] = {argv[0], moduleOption, moduleName, NULL};
    return pyBytesMain(3, arguments);
}
