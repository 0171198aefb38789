// An empty program linked with the widget extension's run paths, so that they can be checked
// without the extension.
int main(void) {
    return 0;
}
