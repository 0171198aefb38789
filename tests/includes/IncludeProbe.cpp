// Compiled only by the include checks (tests/includes/CMakeLists.txt): includes a header that its
// target does not link, and must fail to compile.
#include TAVRINEL_PROBE_HEADER
