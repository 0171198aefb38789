// A library that loads fine but has no Py_BytesMain.

__attribute__((visibility("default"))) int Py_Main(int argc, char** argv) {
    (void)argv;
    return argc;
}
