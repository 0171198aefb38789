// Fontconfig keeps the pointers inside its patterns as offsets, which the leak checker cannot
// follow, so the fonts of the process-wide font set look leaked at exit although they are
// reachable to the end. Read by LeakSanitizer, when the tests are built with it.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
