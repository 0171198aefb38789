// A library with Py_BytesMain that needs a function nobody defines. Loading it binds every
// symbol at once only when asked to (RTLD_NOW), and then fails; a lazy load would succeed.

extern int tavrinelStubUnbound(void);

__attribute__((visibility("default"))) int Py_BytesMain(int argc, char** argv) {
    (void)argv;
    return argc > 100 ? tavrinelStubUnbound() : 0;
}
