// Defaults for AddressSanitizer in the imaging test programs (read only by sanitizer builds).
//
// libvips is opened with dlopen, so it and GLib keep their thread-local data in dynamic TLS.
// The LeakSanitizer of Clang 14 misreads those blocks on this glibc and, now and then, its
// tracer faults at exit after every test passed ("Tracer caught signal 11 ... LeakSanitizer has
// encountered a fatal error"). Not intercepting __tls_get_addr keeps it away from them; leak
// checking itself stays on.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
