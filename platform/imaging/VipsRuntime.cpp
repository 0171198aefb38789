#include "platform/imaging/VipsRuntime.h"

#include <dlfcn.h>
#include <errno.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace imaging {
namespace {

// The shared library whose ABI the headers describe: libvips names its soname after it.
std::string librarySoname() {
    return "libvips.so." + std::to_string(VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE);
}

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

void discardMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Entry points needed only while starting.
struct StartupFunctions {
    decltype(&::vips_version) version;
    decltype(&::vips_init) init;
    decltype(&::vips_cache_set_max) cacheSetMax;
    decltype(&::vips_concurrency_set) concurrencySet;
    decltype(&::vips_operation_block_set) operationBlockSet;
    decltype(&::vips_block_untrusted_set) blockUntrustedSet;
    decltype(&::g_log_set_handler) logSetHandler;
    decltype(&::g_module_open) moduleOpen;
};

bool resolveAll(void* library, StartupFunctions& s, VipsRuntime& r) {
    return resolve(library, "vips_version", s.version) && resolve(library, "vips_init", s.init) &&
           resolve(library, "vips_cache_set_max", s.cacheSetMax) &&
           resolve(library, "vips_concurrency_set", s.concurrencySet) &&
           resolve(library, "vips_operation_block_set", s.operationBlockSet) &&
           resolve(library, "vips_block_untrusted_set", s.blockUntrustedSet) &&
           resolve(library, "g_log_set_handler", s.logSetHandler) &&
           resolve(library, "g_module_open", s.moduleOpen) &&
           resolve(library, "vips_source_custom_new", r.sourceCustomNew) &&
           resolve(library, "g_signal_connect_data", r.signalConnectData) &&
           resolve(library, "vips_image_new_from_source", r.imageNewFromSource) &&
           resolve(library, "vips_image_get_typeof", r.imageGetTypeof) &&
           resolve(library, "vips_thumbnail_source", r.thumbnailSource) &&
           resolve(library, "vips_colourspace", r.colourspace) &&
           resolve(library, "vips_extract_band", r.extractBand) &&
           resolve(library, "vips_cast", r.cast) &&
           resolve(library, "vips_image_new_from_memory", r.imageNewFromMemory) &&
           resolve(library, "vips_image_write", r.imageWrite) &&
           resolve(library, "vips_error_clear", r.errorClear) &&
           resolve(library, "g_object_unref", r.objectUnref);
}

bool start(VipsRuntime& runtime) {
    // Never closed: libvips cannot be shut down and started again within a process.
    void* library = ::dlopen(librarySoname().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    StartupFunctions startup{};
    if (!resolveAll(library, startup, runtime)) {
        return false;
    }
    // The same check VIPS_INIT makes: the library must have the ABI the headers describe.
    if (startup.version(3) - startup.version(5) != VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE) {
        return false;
    }

    // libvips reports damaged files as warnings on its log domain, which GLib prints to stderr.
    // A missing or broken picture is an ordinary event here, so its messages go nowhere; this
    // is in place before libvips starts, so that start-up is quiet as well.
    startup.logSetHandler(
        "VIPS",
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
        discardMessage, nullptr);

    // At start-up libvips loads every module in its module folder, under the prefix it reads
    // from VIPSHOME (setting that variable itself when it is unset). On Debian these are the
    // HEIF, JPEG XL, ImageMagick, OpenSlide and poppler loaders, about 30 ms together, and all
    // but HEIF are untrusted loaders that are blocked below anyway. A VIPSHOME of /dev/null,
    // which can hold no folder, makes that scan find nothing; the HEIF module is then opened by
    // hand. A VIPSHOME that whoever started the process chose is left alone, modules and all.
    bool scanSkipped = false;
    if (std::getenv("VIPSHOME") == nullptr) {
        ::setenv("VIPSHOME", "/dev/null", 0);
        scanSkipped = true;
    }
    // libvips wants the program's own argv[0]: it names the program in libvips's messages and
    // in GLib's when no one has named it yet.
    if (startup.init(program_invocation_name) != 0) {
        return false;
    }
    if (scanSkipped) {
        std::string heif = std::string(TAVRINEL_VIPS_LIBDIR) + "/vips-modules-" +
                           std::to_string(startup.version(0)) + "." +
                           std::to_string(startup.version(1)) + "/vips-heif." G_MODULE_SUFFIX;
        // Without it, HEIF and AVIF files are simply not recognised.
        startup.moduleOpen(heif.c_str(), G_MODULE_BIND_LAZY);
    }

    // Every call decodes afresh, so the operation cache could only keep finished operations and
    // their pixels alive after the call, along with sources whose read handlers point at a file
    // that the call has closed.
    startup.cacheSetMax(0);
    // One worker thread computes each picture. With more, a failure found on the last rows (a
    // PNG whose image data fails its checksum, detected once the data is used up) races with
    // the end of the write, and now and then the picture gets through (about 1 decode in 70 of
    // PngSuite's xcsn0g01 on a busy machine). The decoders are sequential anyway, and callers
    // that want parallelism decode several pictures on threads of their own.
    startup.concurrencySet(1);
    // The matrix loader reads plain text ("2 2" and four numbers make a 2x2 image); a text
    // file is no picture.
    startup.operationBlockSet("VipsForeignLoadMatrix", TRUE);
    // Must follow module loading, or the modules' untrusted loaders escape the block.
    startup.blockUntrustedSet(TRUE);
    return true;
}

}  // namespace

const VipsRuntime* vipsRuntime() {
    static VipsRuntime runtime{};
    static bool started = false;
    static std::once_flag once;
    std::call_once(once, [] { started = start(runtime); });
    return started ? &runtime : nullptr;
}

}  // namespace imaging
